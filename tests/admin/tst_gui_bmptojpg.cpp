// "BMP位图文件批量转换为JPG文件": the folder chosen through the picker, the
// list (its empty first entry, subfolder paths, a folder chosen twice), the
// run on the real buttons with its message and the JPEGs on disk, broken
// bitmaps named in the message, and a run stopped with "停止".
#include "ModalDialog.h"
#include "UserInput.h"

#include "admin/ui/TfrmBmpToJpg.h"
#include "app/ui/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Looks up a named child widget of the given type and stops the whole test run with qFatal when it
// is absent, so callers can use the pointer directly and a wrong object name fails loudly instead
// of crashing.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Collects the text of every row of "bitmapList" in row order; the tests expect row 0 to be an
// empty string, so a window with no folder chosen yields a one-element list holding QString().
QStringList listed(QWidget *d)
{
    QStringList out;
    const auto *list = child<QListWidget>(d, "bitmapList");
    for (int r = 0; r < list->count(); ++r)
        out << list->item(r)->text();
    return out;
}

// Returns the result of QImage::save, so the caller's QVERIFY fails when the bitmap could not be
// written.
bool writeBitmap(const QString &path, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    return img.save(path, "BMP");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Forces JPEG decoding, so a missing file or one that is not a JPEG gives a null image whose size
// matches none of the positive sizes the tests expect.
QSize jpegSize(const QString &path)
{
    return QImageReader(path, "jpg").read().size();
}

} // namespace

class TestGuiBmpToJpg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void choosingTwiceListsTwiceAndConverts();
    void subfoldersAndBrokenBitmaps();
    void stopEndsTheRunBetweenFiles();
};

// Runs before every test slot, so shownTexts() in each test holds only the messages that test
// caused.
void TestGuiBmpToJpg::init()
{
    MsgBox::setScripted(true);
    MsgBox::clearShown();
}

void TestGuiBmpToJpg::choosingTwiceListsTwiceAndConverts()
{
    QTemporaryDir dir;
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("a.bmp")), QSize(30, 20)));
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("b.BMP")), QSize(8, 8)));

    // The lambda is handed the TfrmBmpToJpg that ShowBmpToJpg opens below, and it ends by pressing
    // "exitButton" so that the dialog closes again.
    ModalDialog<TfrmBmpToJpg> window([&dir](TfrmBmpToJpg *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("BMP位图文件批量转换为JPG文件"));
        QVERIFY(child<QLineEdit>(d, "folderEdit")->isReadOnly());
        QCOMPARE(listed(d), QStringList{QString()});
        QVERIFY(!child<QPushButton>(d, "stopButton")->isEnabled());

        // Cancelling the picker changes nothing.
        QVERIFY(press(d, "chooseButton"));
        QCOMPARE(listed(d), QStringList{QString()});

        // Only a press preceded by queueFileName gets a folder; the earlier press had nothing
        // queued.
        FileDialog::queueFileName(dir.path());
        QVERIFY(press(d, "chooseButton"));
        // The edit shows the folder with native separators, so on Windows the slashes of
        // dir.path() appear as backslashes.
        QCOMPARE(child<QLineEdit>(d, "folderEdit")->text(), QDir::toNativeSeparators(dir.path()));
        // Choosing the same folder again appends its bitmaps a second time instead of replacing
        // them, giving 1 + 2 + 2 = 5 rows.
        FileDialog::queueFileName(dir.path());
        QVERIFY(press(d, "chooseButton"));
        QCOMPARE(listed(d), (QStringList{QString(), QStringLiteral("a.bmp"), QStringLiteral("b.BMP"),
                                         QStringLiteral("a.bmp"), QStringLiteral("b.BMP")}));

        QVERIFY(press(d, "startButton"));
        // The conversion goes on while the event loop runs, so the test polls isConverting()
        // instead of checking right after the press.
        QTRY_VERIFY(!d->isConverting());
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("批量转换结束！")});
        // Of the five rows only rows 1 to 4 hold bitmaps, so four conversions leave row 4 current
        // and the progress bar at 4 of 4.
        QCOMPARE(child<QListWidget>(d, "bitmapList")->currentRow(), 4);
        QCOMPARE(child<QProgressBar>(d, "progressBar")->value(), 4);
        QCOMPARE(child<QProgressBar>(d, "progressBar")->maximum(), 4);
        QVERIFY(press(d, "exitButton"));
    });
    ShowBmpToJpg(nullptr);
    QVERIFY(window.verify());

    // Each JPEG gets an upper-case ".JPG" suffix whatever the letter case of its bitmap's suffix,
    // and both bitmaps stay in place.
    QCOMPARE(jpegSize(dir.filePath(QStringLiteral("a.JPG"))), QSize(30, 20));
    QCOMPARE(jpegSize(dir.filePath(QStringLiteral("b.JPG"))), QSize(8, 8));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("a.bmp"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("b.BMP"))));
}

void TestGuiBmpToJpg::subfoldersAndBrokenBitmaps()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("扫描件")));
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("good.bmp")), QSize(5, 4)));
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("扫描件/lot1.bmp")), QSize(6, 7)));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("bad.bmp")), "not a bitmap at all"));

    TfrmBmpToJpg d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    FileDialog::queueFileName(dir.path() + QLatin1Char('/'));
    QVERIFY(press(&d, "chooseButton"));
    // Rows are sorted by path relative to the chosen folder, and the trailing '/' queued above
    // leaves no extra separator in them.
    QCOMPARE(listed(&d), (QStringList{QString(), QStringLiteral("bad.bmp"), QStringLiteral("good.bmp"),
                                      QStringLiteral("扫描件/lot1.bmp")}));
    QVERIFY(press(&d, "startButton"));
    QTRY_VERIFY(!d.isConverting());
    // The one message names the broken bitmap after the finish line, while the two good bitmaps
    // still convert.
    QCOMPARE(MsgBox::shownTexts(),
             QStringList{QStringLiteral("批量转换结束！\n以下文件不是有效的位图，未转换：\nbad.bmp")});
    QCOMPARE(jpegSize(dir.filePath(QStringLiteral("good.JPG"))), QSize(5, 4));
    QCOMPARE(jpegSize(dir.filePath(QStringLiteral("扫描件/lot1.JPG"))), QSize(6, 7));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bad.JPG"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("bad.bmp"))));
}

void TestGuiBmpToJpg::stopEndsTheRunBetweenFiles()
{
    QTemporaryDir dir;
    for (const char *name : {"a.bmp", "b.bmp", "c.bmp"})
        QVERIFY(writeBitmap(dir.filePath(QLatin1String(name)), QSize(1200, 1200)));

    TfrmBmpToJpg d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Sixty large pictures: far longer than the click on "停止" takes.
    for (int i = 0; i < 20; ++i) {
        FileDialog::queueFileName(dir.path());
        QVERIFY(press(&d, "chooseButton"));
    }
    // Twenty choices of three bitmaps each give 60 rows, plus the empty first row, 61.
    QCOMPARE(listed(&d).size(), 61);

    QVERIFY(press(&d, "startButton"));
    // isConverting() is already true when the press returns, so the run does not finish inside the
    // click.
    QVERIFY(d.isConverting());
    QVERIFY(!child<QPushButton>(&d, "exitButton")->isEnabled());
    QVERIFY(!child<QPushButton>(&d, "chooseButton")->isEnabled());
    QVERIFY(!child<QPushButton>(&d, "startButton")->isEnabled());
    // Escape does not close the window under a running conversion.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    QVERIFY(press(&d, "stopButton"));
    QTRY_VERIFY(!d.isConverting());

    const QStringList shown = MsgBox::shownTexts();
    QCOMPARE(shown.size(), 1);
    // Only the count varies, since it depends on how far the run got before the stop.
    static const QRegularExpression stopped(QStringLiteral("^批量转换已停止，已转换(\\d+)个文件。$"));
    const QRegularExpressionMatch m = stopped.match(shown.first());
    QVERIFY2(m.hasMatch(), qPrintable(shown.first()));
    const int converted = m.captured(1).toInt();
    // Fewer than 60 shows the run ended early; zero is allowed because the stop may come before
    // the first file is done.
    QVERIFY(converted >= 0 && converted < 60);
    // The progress bar is left at the number of files actually converted.
    QCOMPARE(child<QProgressBar>(&d, "progressBar")->value(), converted);
    QVERIFY(child<QPushButton>(&d, "exitButton")->isEnabled());
    QVERIFY(!child<QPushButton>(&d, "stopButton")->isEnabled());
    QVERIFY(press(&d, "exitButton"));
    // Once the run has ended, "exitButton" closes the window.
    QVERIFY(!d.isVisible());
}

QTEST_MAIN(TestGuiBmpToJpg)
#include "tst_gui_bmptojpg.moc"
