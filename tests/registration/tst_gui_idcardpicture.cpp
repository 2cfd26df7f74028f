// One identity-card picture of a registration: choosing a file, the full-size
// view, and scans from SANE's test scanner (choice, progress, cancel, no
// scanner, a scanner that fails mid-scan).
#include "ModalDialog.h"
#include "SaneTestBackend.h"
#include "UserInput.h"

#include "app/ui/MsgBox.h"
#include "documents/Attachments.h"
#include "documents/ui/PictureFrame.h"
#include "registration/ui/IdCardPicture.h"

#include <QBuffer>
#include <QComboBox>
#include <QPointer>
#include <QDir>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Refusal expected for every file that does not read as a complete picture.
const QString kBadFile = QStringLiteral("选定的文件可能不是完整的图片文件，不能打开查看！");
// Message expected when the test backend offers no device.
const QString kNoScanner =
    QStringLiteral("没有找到扫描仪！请检查扫描仪是否已经连接并打开电源，然后再试。");
// The test scanner's page at 100 dpi, sent in slow pieces (it pauses 0.2 s
// after each 64 KB), so the progress dialog stays for about a second: long
// enough to be seen and cancelled.
const QByteArray kSlow = "resolution 100.0\nread-limit true\nread-limit-size 4096\nread-delay true\n"
                         "read-delay-duration 200000\n";
// Size of the page the test scanner delivers with kSlow's settings. It is compared for both the
// saved file and the frame.
const QSize kFrame(314, 393);

// Writes a solid-colour JPEG of the given size. It returns the path, or an empty string when
// saving fails.
QString writePicture(const QString &path, const QSize &size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "JPG") ? path : QString();
}

// Writes the bytes as they are, without checking them. It returns an empty string only if the file
// cannot be opened or is written short, so empty bytes still give an existing empty file.
QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// Finds a push button among the widget's descendants by object name; null if none matches.
QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestIdCardPicture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chosenFileWaitsAsOwnCopy();
    void fileThatIsNoCompletePictureIsRefused_data();
    void fileThatIsNoCompletePictureIsRefused();
    void storedPictureReturnsWhenNewOneIsCleared();
    void originalShownAtFullSizeInScrollingWindow();
    void scanFromChosenScannerShowsThePage();
    void singleScannerScansWithoutAsking();
    void cancelledScanKeepsThePicture();
    void noScannerSaysSo();
    void scannerFailingMidScanKeepsThePicture();

private:
    // Looked up by object name on each call; the frame draws the widget's current picture.
    PictureFrame *frame() const { return m_w->findChild<PictureFrame *>(QStringLiteral("imgPicture")); }
    // Queues the name for the next file dialog, then presses the choose button; returns whether
    // the press happened.
    bool choose(const QString &file);
    // Presses "获取图象" and waits until the widget is ready again.
    bool scan();

    // Created once for all slots; each scan test reconfigures its device count and options before
    // scanning.
    std::unique_ptr<SaneTestBackend> m_sane;
    // A new folder for each test's source pictures, removed in cleanup after the widget.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IdCardPicture> m_w;
};

void TestIdCardPicture::initTestCase()
{
    m_sane = std::make_unique<SaneTestBackend>();
}

// Each test gets a new 400 by 320 widget, shown and exposed, so the presses and geometry checks
// work.
void TestIdCardPicture::init()
{
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    m_dir = std::make_unique<QTemporaryDir>();
    m_w = std::make_unique<IdCardPicture>();
    m_w->resize(400, 320);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
}

void TestIdCardPicture::cleanup()
{
    m_w.reset();
    m_dir.reset();
}

bool TestIdCardPicture::choose(const QString &file)
{
    FileDialog::queueFileName(file);
    return press(m_w.get(), "btnChooseFile");
}

bool TestIdCardPicture::scan()
{
    if (!press(m_w.get(), "btnAcquire"))
        return false;
    // Acquire is disabled during a scan and enabled again afterwards. Waiting up to 10 s for it
    // covers scans that finish, are cancelled or fail.
    return QTest::qWaitFor([this] { return button(m_w.get(), "btnAcquire")->isEnabled(); }, 10000);
}

void TestIdCardPicture::chosenFileWaitsAsOwnCopy()
{
    QVERIFY(!m_w->hasNewPicture());
    QVERIFY(!button(m_w.get(), "btnViewOriginal")->isEnabled());
    const QString source = writePicture(m_dir->filePath(QStringLiteral("card.jpg")), QSize(800, 500), Qt::red);
    QVERIFY(choose(source));
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QVERIFY(m_w->hasNewPicture());
    const QString copy = m_w->newPictureFile();
    // The new picture is an absolute path outside the test folder: the widget's own copy, not the
    // source.
    QVERIFY(QFileInfo(copy).isAbsolute());
    QVERIFY(!copy.startsWith(m_dir->path()));
    QCOMPARE(readCompletePicture(copy).size(), QSize(800, 500));
    QCOMPARE(frame()->image().size(), QSize(800, 500));
    // Shrunk into the frame, centred.
    const QRect shown = frame()->pictureRect();
    QVERIFY(frame()->contentsRect().contains(shown));
    // The picture fills the full contents width, so width is its limiting side, and it is centred
    // to within one pixel.
    QCOMPARE(shown.width(), frame()->contentsRect().width());
    QVERIFY(qAbs(shown.center().x() - frame()->contentsRect().center().x()) <= 1);
    QVERIFY(button(m_w.get(), "btnViewOriginal")->isEnabled());

    // The source may go; the copy stays until the editor has it.
    QVERIFY(QFile::remove(source));
    QVERIFY(QFileInfo::exists(copy));
    // A second choice replaces the first copy.
    QVERIFY(choose(writePicture(m_dir->filePath(QStringLiteral("b.jpeg")), QSize(100, 60), Qt::blue)));
    // Replacing a choice deletes the earlier copy, so repeated choices leave no stray files.
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(readCompletePicture(m_w->newPictureFile()).size(), QSize(100, 60));

    // Cancelling the file dialog changes nothing.
    const QString current = m_w->newPictureFile();
    // No name is queued here, so this press stands for a cancelled file dialog.
    QVERIFY(press(m_w.get(), "btnChooseFile"));
    QCOMPARE(m_w->newPictureFile(), current);
}

void TestIdCardPicture::fileThatIsNoCompletePictureIsRefused_data()
{
    // Four bad inputs, each later written under a .jpg name: plain text, a JPEG cut at half its
    // bytes, PNG bytes and an empty file.
    QTest::addColumn<QByteArray>("bytes");
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.save(&buffer, "JPG");
    }
    QImage png(20, 20, QImage::Format_RGB32);
    png.fill(Qt::white);
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    QTest::newRow("text under a .jpg name") << QByteArray("not a picture\n");
    QTest::newRow("download cut off") << jpeg.left(jpeg.size() / 2);
    QTest::newRow("another format renamed") << pngBytes;
    QTest::newRow("empty file") << QByteArray();
}

void TestIdCardPicture::fileThatIsNoCompletePictureIsRefused()
{
    QFETCH(QByteArray, bytes);
    // A stored picture is set first, to show that a refused file leaves it displayed at 80 by 50.
    const QString stored = writePicture(m_dir->filePath(QStringLiteral("1.JPG")), QSize(80, 50), Qt::red);
    m_w->setStoredFile(stored);
    QVERIFY(choose(writeBytes(m_dir->filePath(QStringLiteral("bad.jpg")), bytes)));
    QCOMPARE(MsgBox::shownTexts(), QStringList{kBadFile});
    QVERIFY(!m_w->hasNewPicture());
    QCOMPARE(frame()->image().size(), QSize(80, 50));
}

void TestIdCardPicture::storedPictureReturnsWhenNewOneIsCleared()
{
    const QString stored = writePicture(m_dir->filePath(QStringLiteral("7.JPG")), QSize(90, 60), Qt::red);
    m_w->setStoredFile(stored);
    QCOMPARE(frame()->image().size(), QSize(90, 60));
    QVERIFY(!m_w->hasNewPicture());
    QVERIFY(button(m_w.get(), "btnViewOriginal")->isEnabled());

    QVERIFY(choose(writePicture(m_dir->filePath(QStringLiteral("new.jpg")), QSize(300, 200), Qt::blue)));
    const QString fresh = m_w->newPictureFile();
    // The stored file named again (as after a save) does not hide the new one.
    m_w->setStoredFile(stored);
    QCOMPARE(frame()->image().size(), QSize(300, 200));
    // Clearing deletes the new copy and falls back to the stored picture, which stays on disk.
    m_w->clearNewPicture();
    QVERIFY(!m_w->hasNewPicture());
    QVERIFY(!QFileInfo::exists(fresh));
    QCOMPARE(frame()->image().size(), QSize(90, 60));
    QVERIFY(QFileInfo::exists(stored));

    // A registration whose file is gone shows nothing.
    m_w->setStoredFile(m_dir->filePath(QStringLiteral("8.JPG")));
    QVERIFY(frame()->image().isNull());
    QVERIFY(!button(m_w.get(), "btnViewOriginal")->isEnabled());
}

void TestIdCardPicture::originalShownAtFullSizeInScrollingWindow()
{
    // 2400 by 1500 is far larger than the 400-wide widget. The frame shows it shrunk, while the
    // original view must show it at full size.
    QVERIFY(choose(writePicture(m_dir->filePath(QStringLiteral("big.jpg")), QSize(2400, 1500), Qt::darkCyan)));
    QVERIFY(frame()->pictureRect().width() < 400);
    QVERIFY(press(m_w.get(), "btnViewOriginal"));
    auto *view = m_w->findChild<QScrollArea *>(QStringLiteral("wndOriginal"));
    QVERIFY(view);
    QVERIFY(view->isWindow());
    QVERIFY(view->isVisible());
    auto *label = view->findChild<QLabel *>(QStringLiteral("lblOriginal"));
    QVERIFY(label);
    // The pixmap and the label both keep the full size, which is what makes the scroll area
    // scroll.
    QCOMPARE(label->pixmap().size(), QSize(2400, 1500));
    QCOMPARE(label->size(), QSize(2400, 1500));
    // Larger than the window: it scrolls.
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
}

void TestIdCardPicture::scanFromChosenScannerShowsThePage()
{
    // Two devices with slow reads, so the widget must ask which one to use.
    m_sane->configure(2, kSlow);
    QStringList offered;
    // Scripts the chooser: records each offered name, picks the second one and confirms.
    ModalDialog<QInputDialog> choice([&offered](QInputDialog *d) {
        auto *combo = d->findChild<QComboBox *>();
        QVERIFY(combo);
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        combo->setCurrentIndex(1);
        press(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
    });
    int shownValue = -1;
    bool buttonsOffDuringScan = false;
    bool otherWindowWorks = false;
    // Runs while the progress dialog is up. The dialog may close by itself when the scan ends,
    // hence the QPointer checks before each use.
    ModalDialog<QProgressDialog> progress([&](QProgressDialog *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("获取图象"));
        buttonsOffDuringScan = !button(m_w.get(), "btnAcquire")->isEnabled()
                               && !button(m_w.get(), "btnChooseFile")->isEnabled();
        // The event loop runs while the page comes in: the bar moves and a
        // timer elsewhere in the program still fires.
        QTimer::singleShot(0, [&otherWindowWorks] { otherWindowWorks = true; });
        const QPointer<QProgressDialog> alive(d);
        // Waits up to 5 s for the bar to pass 20, or for the dialog to be gone.
        QTRY_VERIFY_WITH_TIMEOUT(!alive || alive->value() > 20, 5000);
        if (alive)
            shownValue = alive->value();
    });
    QVERIFY(scan());
    QVERIFY(choice.verify());
    QVERIFY(progress.verify());
    QCOMPARE(offered.size(), 2);
    // Names arrive in device order, so index 1 chose test:1.
    QVERIFY(offered.at(0).contains(QStringLiteral("test:0")));
    QVERIFY(offered.at(1).contains(QStringLiteral("test:1")));
    QVERIFY(shownValue > 20);
    QVERIFY(buttonsOffDuringScan);
    QVERIFY(otherWindowWorks);
    // On failure the recorded texts are printed, one per line.
    QVERIFY2(MsgBox::shownTexts().isEmpty(), qPrintable(MsgBox::shownTexts().join(QLatin1Char('\n'))));
    QVERIFY(m_w->hasNewPicture());
    QCOMPARE(readCompletePicture(m_w->newPictureFile()).size(), kFrame);
    QCOMPARE(frame()->image().size(), kFrame);
    // After the scan, no progress dialog remains visible.
    QVERIFY(!m_w->findChild<QProgressDialog *>() || !m_w->findChild<QProgressDialog *>()->isVisible());
}

void TestIdCardPicture::singleScannerScansWithoutAsking()
{
    m_sane->configure(1, kSlow);
    // With a single device no chooser opens; the empty handler only checks that a progress dialog
    // appeared.
    ModalDialog<QProgressDialog> progress([](QProgressDialog *) {});
    QVERIFY(scan());
    QVERIFY(progress.verify());
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QCOMPARE(readCompletePicture(m_w->newPictureFile()).size(), kFrame);
}

void TestIdCardPicture::cancelledScanKeepsThePicture()
{
    QVERIFY(choose(writePicture(m_dir->filePath(QStringLiteral("mine.jpg")), QSize(120, 80), Qt::red)));
    const QString mine = m_w->newPictureFile();
    // Files, hidden ones included, in the folder of the widget's copy, listed before the scan so
    // the listing can be compared afterwards.
    const QStringList before = QDir(QFileInfo(mine).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    m_sane->configure(1, kSlow);
    bool pressed = false;
    ModalDialog<QProgressDialog> progress([&pressed](QProgressDialog *d) {
        const QPointer<QProgressDialog> alive(d);
        // Cancels only once the scan has really started, with the bar past 5.
        QTRY_VERIFY_WITH_TIMEOUT(!alive || alive->value() > 5, 5000);
        QVERIFY(alive);
        // The dialog's only push button is the one pressed here to cancel.
        pressed = press(alive->findChild<QPushButton *>());
    });
    QVERIFY(scan());
    QVERIFY(progress.verify());
    QVERIFY(pressed);
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("传输被中止。")});
    QCOMPARE(m_w->newPictureFile(), mine);
    QCOMPARE(frame()->image().size(), QSize(120, 80));
    // Nothing of the stopped scan is left behind.
    QCOMPARE(QDir(QFileInfo(mine).absolutePath()).entryList(QDir::Files | QDir::Hidden), before);
}

void TestIdCardPicture::noScannerSaysSo()
{
    m_sane->configure(0);
    // Checks that no modal dialog opens: neither the chooser nor a progress dialog.
    NoModalDialog none;
    QVERIFY(scan());
    QVERIFY(none.verify());
    QCOMPARE(MsgBox::shownTexts(), QStringList{kNoScanner});
    QVERIFY(!m_w->hasNewPicture());
    // Choosing a file is possible again after the message.
    QVERIFY(button(m_w.get(), "btnChooseFile")->isEnabled());
}

void TestIdCardPicture::scannerFailingMidScanKeepsThePicture()
{
    const QString stored = writePicture(m_dir->filePath(QStringLiteral("3A.JPG")), QSize(90, 60), Qt::red);
    m_w->setStoredFile(stored);
    // The test scanner answers a read as a scanner pulled out mid-page does.
    m_sane->configure(1, "read-status-code \"SANE_STATUS_IO_ERROR\"\n");
    QVERIFY(scan());
    QCOMPARE(MsgBox::shownTexts(),
             QStringList{QStringLiteral("图像传输失败：扫描仪读写错误，可能已经断开连接。")});
    QVERIFY(!m_w->hasNewPicture());
    QCOMPARE(frame()->image().size(), QSize(90, 60));
}

QTEST_MAIN(TestIdCardPicture)
#include "tst_gui_idcardpicture.moc"
