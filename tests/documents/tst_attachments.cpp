// Attachment file names, the picture check and the confirm step of the
// picture attachment dialog, on real folders and real JPEG files.
#include "app/Clock.h"
#include "app/PendingFiles.h"
#include "documents/Attachments.h"

#include <QtTest>

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

// Each test runs in a fresh temporary folder holding an empty FJImage subfolder, with the clock
// fixed by init and released by cleanup.
class TestAttachments : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newFileName_data();
    void newFileName();
    void nameFromFile_data();
    void nameFromFile();
    void readablePicture_data();
    void readablePicture();
    void shrinkToFit_data();
    void shrinkToFit();

    void confirmRefuses_data();
    void confirmRefuses();
    void confirmCopiesTheChosenBytes();
    void confirmCreatesAMissingFolder();
    void confirmTakesAFreshNameWhenTheProposedOneWasTaken();
    void confirmStagesAReplacementUntilTheLotIsSaved();
    void confirmWithoutAnotherPictureKeepsTheFile();
    void failedCopyKeepsTheOldPicture_data();
    void failedCopyKeepsTheOldPicture();

private:
    // Recreated in init, so files written by one test never reach the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Always ends in "/", so callers join file names with a plain +; newFileName also checks the
    // form without it.
    QString folder() const { return m_dir->path() + QStringLiteral("/FJImage/"); }
};

namespace {

// The picture is always drawn as RGB32 and converted to format only when written, which is how the
// grey JPEG row gets a one-channel file. Progressive selects progressive scan writing.
QByteArray jpegBytes(QSize size = QSize(320, 240), QColor colour = Qt::darkGreen, bool progressive = false,
                     QImage::Format format = QImage::Format_RGB32)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    // Some detail, so the picture is more than a few bytes of one colour.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); x += 7)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(img.convertToFormat(format));
    return out;
}

// A valid PNG, used under a .jpg name to show that a decodable picture of another type is still
// refused.
QByteArray pngBytes()
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// Creates the parent folders first. Returns true only when the file opened and every byte was
// written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, so comparing a missing file with real
// bytes fails.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestAttachments::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(folder()));
    ::umask(022);
    // The expected file names below are this moment written as year, month, day, hours, minutes
    // and seconds.
    Clock::setNow(QDateTime(QDate(2026, 5, 18), QTime(14, 30, 7)));
}

void TestAttachments::cleanup()
{
    // Hands Clock a null moment, then drops the temporary folder, which QTemporaryDir deletes
    // together with every file the test left.
    Clock::setNow(QDateTime());
    m_dir.reset();
}

// Collisions are matched without regard to letter case but only within the same extension. The
// suffix is the first free number from _1 upward: with the plain name, _1 and _2 taken, the result
// is _3.
void TestAttachments::newFileName_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty folder, 24-hour clock") << QStringList() << QStringLiteral("JPG")
                                                 << QStringLiteral("20260518143007.JPG");
    QTest::newRow("document") << QStringList() << QStringLiteral("RVF") << QStringLiteral("20260518143007.RVF");
    QTest::newRow("same second taken")
        << QStringList{QStringLiteral("20260518143007.JPG")} << QStringLiteral("JPG")
        << QStringLiteral("20260518143007_1.JPG");
    QTest::newRow("taken in another letter case")
        << QStringList{QStringLiteral("20260518143007.jpg")} << QStringLiteral("JPG")
        << QStringLiteral("20260518143007_1.JPG");
    QTest::newRow("first suffixes taken")
        << QStringList{QStringLiteral("20260518143007.JPG"), QStringLiteral("20260518143007_1.JPG"),
                       QStringLiteral("20260518143007_2.jpg")}
        << QStringLiteral("JPG") << QStringLiteral("20260518143007_3.JPG");
    QTest::newRow("a picture of that second does not block a document")
        << QStringList{QStringLiteral("20260518143007.JPG")} << QStringLiteral("RVF")
        << QStringLiteral("20260518143007.RVF");
}

void TestAttachments::newFileName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    // Only names matter here: each existing file holds one byte.
    for (const QString &name : existing)
        QVERIFY(writeFile(folder() + name, "x"));
    QCOMPARE(newAttachmentFileName(folder(), ext), expected);
    // The folder may be given without its trailing "/".
    QCOMPARE(newAttachmentFileName(folder().chopped(1), ext), expected);
}

// The name is the file name up to its first dot; dots in folder names are ignored, and a name with
// no dot is kept whole.
void TestAttachments::nameFromFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("several dots") << QStringLiteral("/pics/a.b.c.jpg") << QStringLiteral("a");
    QTest::newRow("dots in the folder only") << QStringLiteral("/pics/2024.05/现场照片.jpeg")
                                             << QStringLiteral("现场照片");
    QTest::newRow("no extension") << QStringLiteral("/pics/map") << QStringLiteral("map");
    QTest::newRow("chinese with dots") << QStringLiteral("宗地.东区.1号.JPG") << QStringLiteral("宗地");
}

void TestAttachments::nameFromFile()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(attachmentNameFromFile(path), expected);
}

// Every truncated copy is refused, even one cut at 90%, so the check needs the whole picture to
// decode. Text and PNG bytes under a .jpg name and an empty file are refused too.
void TestAttachments::readablePicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    const QByteArray jpeg = jpegBytes();
    QTest::newRow("baseline JPEG") << jpeg << true;
    QTest::newRow("progressive JPEG") << jpegBytes(QSize(200, 100), Qt::red, true) << true;
    QTest::newRow("grey JPEG") << jpegBytes(QSize(90, 60), Qt::gray, false, QImage::Format_Grayscale8) << true;
    QTest::newRow("cut off at 90%") << jpeg.left(jpeg.size() * 9 / 10) << false;
    QTest::newRow("cut off at half") << jpeg.left(jpeg.size() / 2) << false;
    QTest::newRow("header only") << jpeg.left(300) << false;
    QTest::newRow("text renamed .jpg") << QByteArray("这不是图片，只是改了扩展名的文本。\r\n") << false;
    QTest::newRow("PNG renamed .jpg") << pngBytes() << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestAttachments::readablePicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const QString file = path(QStringLiteral("picture.jpg"));
    QVERIFY(writeFile(file, bytes));
    QCOMPARE(isReadablePicture(file), readable);
    // readCompletePicture gives a null image exactly when the picture is not readable.
    QCOMPARE(readCompletePicture(file).isNull(), !readable);
    // A file that does not exist is never readable.
    QVERIFY(!isReadablePicture(path(QStringLiteral("missing.jpg"))));
}

// Worked rows: 1000 × 250 into 400 × 300 at (10, 20) scales by 0.4 to 400 × 100, with top 20 +
// (300 − 100) / 2 = 120. 300 × 900 scales by 1/3 to 100 × 300, with left (400 − 100) / 2 = 150. No
// picture gives a null rectangle, not a zero-sized one at the corner.
void TestAttachments::shrinkToFit_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("larger, same shape") << QSize(1024, 768) << QRect(0, 0, 400, 300) << QRect(0, 0, 400, 300);
    QTest::newRow("wide is letterboxed") << QSize(1000, 250) << QRect(10, 20, 400, 300) << QRect(10, 120, 400, 100);
    QTest::newRow("tall is pillarboxed") << QSize(300, 900) << QRect(0, 0, 400, 300) << QRect(150, 0, 100, 300);
    QTest::newRow("smaller is never enlarged") << QSize(100, 50) << QRect(0, 0, 400, 300)
                                               << QRect(150, 125, 100, 50);
    QTest::newRow("exactly the frame") << QSize(400, 300) << QRect(5, 5, 400, 300) << QRect(5, 5, 400, 300);
    QTest::newRow("no picture") << QSize() << QRect(0, 0, 400, 300) << QRect();
}

void TestAttachments::shrinkToFit()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    QCOMPARE(::shrinkToFit(picture, frame), expected);
}

// A missing picture is reported before a missing name. A name of spaces, a tab and a full-width
// space counts as no name.
void TestAttachments::confirmRefuses_data()
{
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("no picture") << false << QStringLiteral("宗地图") << QStringLiteral("请选择附件图片！");
    QTest::newRow("no picture and no name") << false << QString() << QStringLiteral("请选择附件图片！");
    QTest::newRow("no name") << true << QString() << QStringLiteral("请输入附件名称。");
    QTest::newRow("spaces only") << true << QStringLiteral("  \t　") << QStringLiteral("请输入附件名称。");
}

void TestAttachments::confirmRefuses()
{
    QFETCH(bool, withPicture);
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString source = path(QStringLiteral("photo.jpg"));
    QVERIFY(writeFile(source, jpegBytes()));
    PictureConfirmInput in;
    in.folder = folder();
    in.fileName = QStringLiteral("20260518143007.JPG");
    in.picturePath = withPicture ? source : QString();
    in.name = name;
    const PictureConfirmResult r = confirmPictureAttachment(in);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    QVERIFY(!r.copied);
    // A refusal leaves the folder empty, hidden files included, so nothing half-written is left
    // behind.
    QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestAttachments::confirmCopiesTheChosenBytes()
{
    const QByteArray bytes = jpegBytes(QSize(640, 480));
    const QString source = path(QStringLiteral("site.photo.jpg"));
    QVERIFY(writeFile(source, bytes));
    PictureConfirmInput in;
    in.folder = folder();
    in.fileName = newAttachmentFileName(folder(), QStringLiteral("JPG"));
    in.picturePath = source;
    // The name is stored trimmed of its surrounding spaces.
    in.name = QStringLiteral("  现场照片 ");
    const PictureConfirmResult r = confirmPictureAttachment(in);
    QVERIFY(r.ok);
    QVERIFY(r.copied);
    QCOMPARE(r.name, QStringLiteral("现场照片"));
    QCOMPARE(r.fileName, QStringLiteral("20260518143007.JPG"));
    QCOMPARE(readFile(folder() + r.fileName), bytes);
    // The source file is left as it was.
    QCOMPARE(readFile(source), bytes);
    // 0x0044 selects the group-read and other-read bits, both of which must be set under the 022
    // mask from init.
    QCOMPARE(QFileInfo(folder() + r.fileName).permissions() & 0x0044, QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Nothing but the picture is left behind in the folder.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{r.fileName});
}

void TestAttachments::confirmCreatesAMissingFolder()
{
    const QString source = path(QStringLiteral("photo.jpg"));
    QVERIFY(writeFile(source, jpegBytes()));
    // Two levels are missing here, the new folder and FJImage inside it, and both must be created.
    const QString missing = m_dir->path() + QStringLiteral("/new/FJImage/");
    PictureConfirmInput in;
    in.folder = missing;
    in.fileName = QStringLiteral("20260518143007.JPG");
    in.picturePath = source;
    in.name = QStringLiteral("图");
    const PictureConfirmResult r = confirmPictureAttachment(in);
    QVERIFY(r.ok);
    QCOMPARE(readFile(missing + r.fileName), readFile(source));
}

void TestAttachments::confirmTakesAFreshNameWhenTheProposedOneWasTaken()
{
    // Two dialogs opened in the same second proposed the same name; the
    // first one's picture is there by now and must survive the second.
    const QString proposed = newAttachmentFileName(folder(), QStringLiteral("JPG"));
    const QByteArray first = jpegBytes(QSize(100, 100), Qt::red);
    QVERIFY(writeFile(folder() + proposed, first));
    const QByteArray second = jpegBytes(QSize(120, 90), Qt::blue);
    const QString source = path(QStringLiteral("second.jpg"));
    QVERIFY(writeFile(source, second));

    PictureConfirmInput in;
    in.folder = folder();
    in.fileName = proposed;
    // Because ownsFileName is false, a proposed name that is now taken is given up for the next
    // free suffix, _1, instead of being overwritten.
    in.ownsFileName = false;
    in.picturePath = source;
    in.name = QStringLiteral("second");
    const PictureConfirmResult r = confirmPictureAttachment(in);
    QVERIFY(r.ok);
    QCOMPARE(r.fileName, QStringLiteral("20260518143007_1.JPG"));
    QCOMPARE(readFile(folder() + proposed), first);
    QCOMPARE(readFile(folder() + r.fileName), second);
}

void TestAttachments::confirmStagesAReplacementUntilTheLotIsSaved()
{
    const QString own = QStringLiteral("20250101080000.JPG");
    const QByteArray old = jpegBytes(QSize(100, 100), Qt::red);
    QVERIFY(writeFile(folder() + own, old));
    const QByteArray replacement = jpegBytes(QSize(200, 150), Qt::blue);
    const QByteArray second = jpegBytes(QSize(90, 60), Qt::yellow);
    QVERIFY(writeFile(path(QStringLiteral("better.jpg")), replacement));
    QVERIFY(writeFile(path(QStringLiteral("best.jpg")), second));

    // Each confirm edits the attachment owning own. staged names the replacement already waiting,
    // or is empty when there is none.
    auto confirm = [&](const QString &picture, const QString &staged) {
        PictureConfirmInput in;
        in.folder = folder();
        in.fileName = own;
        in.ownsFileName = true;
        in.picturePath = picture;
        in.stagedFileName = staged;
        in.name = QStringLiteral("better");
        return confirmPictureAttachment(in);
    };

    // Runs the same steps twice, first ending with discard and then with a save, each starting
    // from the old picture.
    for (const bool save : {false, true}) {
        QVERIFY(writeFile(folder() + own, old));
        PendingFiles files;
        const PictureConfirmResult r = confirm(path(QStringLiteral("better.jpg")), QString());
        QVERIFY(r.ok);
        QVERIFY(r.copied);
        QCOMPARE(r.fileName, own);
        QVERIFY(!r.stagedFileName.isEmpty());
        // The stored picture is untouched until the lot is saved.
        QCOMPARE(readFile(folder() + own), old);
        QCOMPARE(readFile(folder() + r.stagedFileName), replacement);
        // PendingFiles records that the staged file is to replace own when the lot is saved.
        files.stage(folder() + r.stagedFileName, folder() + own);

        // Opened again: the staged picture is what the dialog shows, and
        // confirming it as it is keeps it staged.
        const PictureConfirmResult again = confirm(folder() + r.stagedFileName, r.stagedFileName);
        QVERIFY(again.ok);
        QVERIFY(!again.copied);
        QCOMPARE(again.stagedFileName, r.stagedFileName);

        // A third picture replaces the staged one, which goes at once.
        const PictureConfirmResult third = confirm(path(QStringLiteral("best.jpg")), r.stagedFileName);
        QVERIFY(third.ok);
        files.stage(folder() + third.stagedFileName, folder() + own);
        QVERIFY(!QFile::exists(folder() + r.stagedFileName));
        // Two files remain: own and the newest staged file.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);

        if (save) {
            QVERIFY(files.saved());
            QCOMPARE(readFile(folder() + own), second);
            // A file put in place from a temporary file is readable like any other.
            QCOMPARE(QFileInfo(folder() + own).permissions() & 0x7077,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                         | QFileDevice::ReadOther);
        } else {
            files.discard();
            QCOMPARE(readFile(folder() + own), old);
        }
        // Whether saved or discarded, no staged file is left: only own remains.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{own});
    }

    // Choosing the stored picture itself gives up what was staged.
    PendingFiles files;
    const PictureConfirmResult staged = confirm(path(QStringLiteral("better.jpg")), QString());
    files.stage(folder() + staged.stagedFileName, folder() + own);
    const PictureConfirmResult back = confirm(folder() + own, staged.stagedFileName);
    QVERIFY(back.ok);
    QVERIFY(back.stagedFileName.isEmpty());
    files.unstage(folder() + own);
    // After confirming own itself and unstaging it, the earlier staged file is gone and only own
    // is left.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{own});
    // A row dropped before the save takes its staged picture with it.
    const PictureConfirmResult dropped = confirm(path(QStringLiteral("better.jpg")), QString());
    files.stage(folder() + dropped.stagedFileName, folder() + own);
    files.dropOnSave(folder() + own);
    QVERIFY(files.saved());
    // dropOnSave makes the save remove own as well, so the folder ends empty.
    QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestAttachments::confirmWithoutAnotherPictureKeepsTheFile()
{
    const QString own = QStringLiteral("20250101080000.JPG");
    const QByteArray bytes = jpegBytes();
    QVERIFY(writeFile(folder() + own, bytes));
    const QDateTime before = QFileInfo(folder() + own).lastModified();

    PictureConfirmInput in;
    in.folder = folder();
    in.fileName = own;
    in.ownsFileName = true;
    // The dialog shows the attachment's file through a path of its own making.
    in.picturePath = m_dir->path() + QStringLiteral("/FJImage/../FJImage/") + own;
    in.name = QStringLiteral("新名称");
    const PictureConfirmResult r = confirmPictureAttachment(in);
    QVERIFY(r.ok);
    QVERIFY(!r.copied);
    QCOMPARE(r.name, QStringLiteral("新名称"));
    QCOMPARE(r.fileName, own);
    QCOMPARE(readFile(folder() + own), bytes);
    // An unchanged modification time shows the file was not rewritten, and only the name changed.
    QCOMPARE(QFileInfo(folder() + own).lastModified(), before);
}

void TestAttachments::failedCopyKeepsTheOldPicture_data()
{
    QTest::addColumn<QString>("source");
    // Chosen, then removed or unplugged before the operator confirmed.
    QTest::newRow("source gone") << QStringLiteral("gone.jpg");
    // Opens, then fails on the first read: a copy straight onto the target
    // would already have emptied the attachment's picture.
    QTest::newRow("source fails while read") << QStringLiteral("/proc/self/mem");
}

// A failed copy must report copyFailed with the copy-error message, keep own's bytes, and leave no
// temporary file beside it.
void TestAttachments::failedCopyKeepsTheOldPicture()
{
    QFETCH(QString, source);
    const QString own = QStringLiteral("20250101080000.JPG");
    const QByteArray bytes = jpegBytes();
    QVERIFY(writeFile(folder() + own, bytes));

    PictureConfirmInput in;
    in.folder = folder();
    in.fileName = own;
    in.ownsFileName = true;
    // Relative rows are placed inside the temporary folder, while /proc/self/mem is used as it is.
    in.picturePath = QDir::isAbsolutePath(source) ? source : path(source);
    in.name = QStringLiteral("gone");
    const PictureConfirmResult r = confirmPictureAttachment(in);
    QVERIFY(!r.ok);
    QVERIFY(r.copyFailed);
    QCOMPARE(r.message, QStringLiteral("从您选择的位置复制文件发生错误！"));
    QCOMPARE(readFile(folder() + own), bytes);
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{own});
}

QTEST_GUILESS_MAIN(TestAttachments)
#include "tst_attachments.moc"
