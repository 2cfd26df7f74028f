// The picture attachment dialog "新增/修改拍品附件" on the offscreen platform.
#include "ModalDialog.h"
#include "UserInput.h"

#include "app/Clock.h"
#include "app/ui/MsgBox.h"
#include "documents/ui/PictureFrame.h"
#include "documents/ui/TfrmResFJEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Saves a flat-colour picture as JPEG and returns the bytes actually on disk, so later comparisons
// use the compressed file. An empty array means the save or the read failed.
QByteArray writeJpeg(const QString &path, QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    if (!img.save(path, "JPG"))
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPictureAttachmentDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newAttachmentChoosesAndCopiesThePicture();
    void notAPictureKeepsThePreviousOne();
    void confirmWithoutPictureOrName();
    void editingWithoutAnotherPictureKeepsTheFile();
    void entryFunctionReturnsOnlyWhenConfirmed();

private:
    // Created in init and dropped in cleanup, so each case gets its own folder. folder() and
    // path() are only valid between the two.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The attachment folder inside the temporary directory; init creates it.
    QString folder() const { return m_dir->path() + QStringLiteral("/DB/FJImage/"); }
    // The pictures the operator chooses are made here, beside the attachment folder rather than
    // inside it.
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestPictureAttachmentDialog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(folder()));
    // A fixed clock makes the file name of a new attachment predictable.
    Clock::setNow(QDateTime(QDate(2026, 5, 18), QTime(9, 5, 3)));
    // Scripted message boxes record their text instead of waiting for a click. clearShown empties
    // the record that each case inspects.
    MsgBox::setScripted(true);
    MsgBox::clearShown();
}

void TestPictureAttachmentDialog::cleanup()
{
    // An invalid date-time hands the clock back to real time.
    Clock::setNow(QDateTime());
    m_dir.reset();
}

void TestPictureAttachmentDialog::newAttachmentChoosesAndCopiesThePicture()
{
    const QString source = path(QStringLiteral("宗地.东区.jpg"));
    const QByteArray bytes = writeJpeg(source, QSize(120, 60), Qt::darkCyan);
    QVERIFY(!bytes.isEmpty());

    // ID -1 with an empty attachment opens the dialog for a new attachment.
    TfrmResFJEdit dlg(-1, PictureAttachment{}, folder());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("新增/修改拍品附件"));
    // The name is taken from the fixed clock as year, month, day, hour, minute and second digits
    // plus ".JPG". It is fixed before any picture is chosen.
    QCOMPARE(dlg.fileName(), QStringLiteral("20260518090503.JPG"));
    QVERIFY(dlg.m_picture->image().isNull());
    dlg.resize(640, 520);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    // The queued name answers the next file dialog instead of showing one.
    FileDialog::queueFileName(source);
    QVERIFY(press(dlg.m_choose));
    QVERIFY(MsgBox::shownTexts().isEmpty());
    // The proposed name is the source file name cut at its first dot, so "宗地.东区.jpg" gives "宗地".
    QCOMPARE(dlg.m_name->text(), QStringLiteral("宗地"));
    QCOMPARE(dlg.m_picture->image().size(), QSize(120, 60));
    // Smaller than the frame: drawn at its own size, in the middle.
    const QRect drawn = dlg.m_picture->pictureRect();
    QCOMPARE(drawn.size(), QSize(120, 60));
    // A 120 by 60 picture fits inside the frame, so it is centred rather than scaled.
    QCOMPARE(drawn.center(), dlg.m_picture->contentsRect().center());
    // Nothing is written before the operator confirms.
    QVERIFY(!QFileInfo::exists(folder() + dlg.fileName()));

    // Space toggles the focused check box, as the operator would.
    QTest::keyClick(dlg.m_asMainMap, Qt::Key_Space);
    QVERIFY(dlg.m_asMainMap->isChecked());
    QVERIFY(press(dlg.m_ok));
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.attachment().name, QStringLiteral("宗地"));
    QCOMPARE(dlg.attachment().fileName, QStringLiteral("20260518090503.JPG"));
    QVERIFY(dlg.attachment().asMainMap);
    // The copy written on confirmation is byte for byte the chosen file, under the generated name.
    QCOMPARE(readFile(folder() + QStringLiteral("20260518090503.JPG")), bytes);
}

void TestPictureAttachmentDialog::notAPictureKeepsThePreviousOne()
{
    const QString good = path(QStringLiteral("map.jpg"));
    QVERIFY(!writeJpeg(good, QSize(1600, 400), Qt::red).isEmpty());
    // A picture suffix with text inside, so only decoding the file can reject it.
    const QString fake = path(QStringLiteral("notes.txt.jpg"));
    {
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("只是一段文字");
    }

    TfrmResFJEdit dlg(-1, PictureAttachment{}, folder());
    dlg.resize(640, 520);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    FileDialog::queueFileName(good);
    QVERIFY(press(dlg.m_choose));
    QCOMPARE(dlg.m_name->text(), QStringLiteral("map"));
    // Wider than the frame: shrunk to its width, proportions kept.
    const QRect drawn = dlg.m_picture->pictureRect();
    QCOMPARE(drawn.width(), dlg.m_picture->contentsRect().width());
    // 1600 by 400 is 4 to 1, so four times the drawn height must be within four pixels of the
    // drawn width. The margin allows for rounding when scaling.
    QVERIFY(qAbs(drawn.height() * 4 - drawn.width()) <= 4);
    // Set by hand, so the test can show that a rejected choice leaves the operator's name alone.
    dlg.m_name->setText(QStringLiteral("区位图"));

    // A double click on the name chooses too.
    FileDialog::queueFileName(fake);
    QTest::mouseDClick(dlg.m_name, Qt::LeftButton);
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("选定的文件可能不是完整的图片文件，不能打开查看！")});
    // The path and image are still those of the previous good picture.
    QCOMPARE(dlg.picturePath(), good);
    QCOMPARE(dlg.m_picture->image().size(), QSize(1600, 400));
    QCOMPARE(dlg.m_name->text(), QStringLiteral("区位图"));

    // Leaving the file dialog changes nothing either.
    MsgBox::clearShown();
    // Nothing is queued this time, so the file dialog returns no name, as when the operator
    // cancels it.
    QVERIFY(press(dlg.m_choose));
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QCOMPARE(dlg.picturePath(), good);
}

void TestPictureAttachmentDialog::confirmWithoutPictureOrName()
{
    // A name is given but no picture, so the first refusal on confirm is the missing picture.
    TfrmResFJEdit dlg(-1, PictureAttachment{QStringLiteral("有名称"), QString(), false, QString()}, folder());
    dlg.show();
    QVERIFY(press(dlg.m_ok));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请选择附件图片！")});
    QVERIFY(dlg.isVisible());

    const QString source = path(QStringLiteral("photo.jpg"));
    QVERIFY(!writeJpeg(source, QSize(64, 48), Qt::green).isEmpty());
    FileDialog::queueFileName(source);
    QVERIFY(press(dlg.m_choose));
    // Only spaces: the name still counts as missing.
    dlg.m_name->setText(QStringLiteral("   "));
    MsgBox::clearShown();
    QVERIFY(press(dlg.m_ok));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请输入附件名称。")});
    QVERIFY(dlg.isVisible());
    // Neither refusal copies anything into the folder.
    QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());

    QVERIFY(press(dlg.m_cancel));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // Cancel after a chosen picture still leaves the folder empty.
    QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
}

void TestPictureAttachmentDialog::editingWithoutAnotherPictureKeepsTheFile()
{
    const QString own = QStringLiteral("20250101080000.JPG");
    const QByteArray bytes = writeJpeg(folder() + own, QSize(200, 100), Qt::blue);
    QVERIFY(!bytes.isEmpty());
    const QDateTime stamp = QFileInfo(folder() + own).lastModified();

    // A positive ID with a stored file name opens an existing attachment and loads its picture
    // from the folder.
    TfrmResFJEdit dlg(7, PictureAttachment{QStringLiteral("旧名称"), own, true, QString()}, folder());
    QCOMPARE(dlg.fileName(), own);
    QCOMPARE(dlg.m_name->text(), QStringLiteral("旧名称"));
    QVERIFY(dlg.m_asMainMap->isChecked());
    QCOMPARE(dlg.m_picture->image().size(), QSize(200, 100));

    dlg.m_name->setText(QStringLiteral("新名称"));
    QTest::keyClick(dlg.m_asMainMap, Qt::Key_Space);
    QVERIFY(!dlg.m_asMainMap->isChecked());
    QVERIFY(press(dlg.m_ok));
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.attachment().name, QStringLiteral("新名称"));
    QCOMPARE(dlg.attachment().fileName, own);
    QVERIFY(!dlg.attachment().asMainMap);
    QCOMPARE(readFile(folder() + own), bytes);
    // The unchanged modification time shows the stored file was not rewritten, not even with the
    // same bytes.
    QCOMPARE(QFileInfo(folder() + own).lastModified(), stamp);
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{own});

    // Another picture for the same attachment keeps its file name; it waits
    // beside the stored picture until the lot editor saves.
    const QString source = path(QStringLiteral("newer.jpg"));
    const QByteArray newer = writeJpeg(source, QSize(300, 200), Qt::yellow);
    // Reopened with the attachment the first dialog returned, so the file name and ID stay the
    // same.
    TfrmResFJEdit again(7, dlg.attachment(), folder());
    FileDialog::queueFileName(source);
    QVERIFY(press(again.m_choose));
    QVERIFY(press(again.m_ok));
    QCOMPARE(again.attachment().fileName, own);
    QCOMPARE(readFile(folder() + own), bytes);
    // The new picture is copied under a separate staged name, while the stored file keeps its old
    // bytes.
    const QString staged = again.attachment().stagedFileName;
    QVERIFY(!staged.isEmpty());
    QCOMPARE(readFile(folder() + staged), newer);

    // Opened with the staged picture, the dialog shows that one.
    PictureAttachment pending = again.attachment();
    // With a staged name present, the dialog loads that picture instead of the stored one.
    TfrmResFJEdit third(7, pending, folder());
    QCOMPARE(third.m_picture->image().size(), QSize(300, 200));
    QCOMPARE(third.picturePath(), folder() + staged);
}

void TestPictureAttachmentDialog::entryFunctionReturnsOnlyWhenConfirmed()
{
    const QString source = path(QStringLiteral("a.b.c.jpg"));
    QVERIFY(!writeJpeg(source, QSize(40, 30), Qt::magenta).isEmpty());

    {
        // ModalDialog acts on the next dialog of that type once it runs modally, here by pressing
        // Cancel. verify reports whether that happened.
        ModalDialog<TfrmResFJEdit> cancel([](TfrmResFJEdit *dlg) { QVERIFY(press(dlg->m_cancel)); });
        // The entry function returns a value only when the dialog was accepted.
        QVERIFY(!EditPictureAttachment(nullptr, -1, PictureAttachment{}, folder()).has_value());
        QVERIFY(cancel.verify());
    }

    // The source path is captured by value because the handler runs later, inside
    // EditPictureAttachment.
    ModalDialog<TfrmResFJEdit> choose([source](TfrmResFJEdit *dlg) {
        FileDialog::queueFileName(source);
        QVERIFY(press(dlg->m_choose));
        QVERIFY(press(dlg->m_ok));
    });
    const std::optional<PictureAttachment> got = EditPictureAttachment(nullptr, -1, PictureAttachment{}, folder());
    QVERIFY(choose.verify());
    QVERIFY(got.has_value());
    // "a.b.c.jpg" gives "a", again cut at the first dot.
    QCOMPARE(got->name, QStringLiteral("a"));
    QCOMPARE(got->fileName, QStringLiteral("20260518090503.JPG"));
    QVERIFY(!got->asMainMap);
    // The entry function leaves the copied picture in the folder under its generated name.
    QVERIFY(QFileInfo::exists(folder() + got->fileName));
}

QTEST_MAIN(TestPictureAttachmentDialog)
#include "tst_gui_attachments.moc"
