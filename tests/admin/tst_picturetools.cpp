// The bulk bitmap conversion on real files: listing (letter case, subfolders,
// order), the JPEG beside each bitmap, bitmaps kept, broken bitmaps skipped
// and reported while the others convert, stopping between files, and the
// collection of hostile bitmaps (with the fuzzer's corpus).
#include "CorpusRows.h"
#include "admin/PictureTools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using namespace PictureTools;

namespace {

// The colour argument lets later checks tell two pictures apart by their pixels.
bool writeBitmap(const QString &path, QSize size, QColor colour = Qt::red)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(path, "BMP");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Gives an empty array for a file that cannot be opened, so a comparison with expected bytes fails
// instead of aborting.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Forces JPEG decoding, so content that is no JPEG yields a null image whatever the file's suffix.
QImage readJpeg(const QString &path)
{
    return QImageReader(path, "jpg").read();
}

// Reduces the entries to their relative paths in listing order, for a direct comparison with a
// QStringList.
QStringList names(const QList<BmpEntry> &entries)
{
    QStringList out;
    for (const BmpEntry &e : entries)
        out << e.relativePath;
    return out;
}

} // namespace

class TestPictureTools : public QObject
{
    Q_OBJECT
private slots:
    void jpegName_data();
    void jpegName();
    void listsBitmapsOfAllLetterCasesAndSubfolders();
    void twoBitmapsBecomeTwoJpegsAndStay();
    void subfolderBitmapIsConvertedInItsOwnFolder();
    void existingJpegIsReplacedWhateverItsLetterCase();
    void brokenBitmapsAreSkippedAndReported();
    void unwritableTargetAndVanishedBitmapAreReported();
    void cancelStopsBetweenFiles();
    void finishMessageListsAtMostTwentyNames();
    void corpus_data();
    void corpus();
};

// Each row maps a listed path to its JPEG name: only the final suffix, in any letter case, becomes
// ".JPG", and folders and earlier dots stay, so "lot.12.v2.bmp" gives "lot.12.v2.JPG" and ".bmp"
// alone gives ".JPG".
void TestPictureTools::jpegName_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("jpeg");
    QTest::newRow("lower") << "a.bmp" << "a.JPG";
    QTest::newRow("upper") << "SCAN01.BMP" << "SCAN01.JPG";
    QTest::newRow("mixed") << "b.Bmp" << "b.JPG";
    QTest::newRow("subfolder") << "scans/c.bmp" << "scans/c.JPG";
    QTest::newRow("dots in name") << "lot.12.v2.bmp" << "lot.12.v2.JPG";
    QTest::newRow("chinese") << "拍品图片.bmp" << "拍品图片.JPG";
    QTest::newRow("only the suffix") << ".bmp" << ".JPG";
}

void TestPictureTools::jpegName()
{
    QFETCH(QString, entry);
    QFETCH(QString, jpeg);
    QCOMPARE(GetJpegName(entry), jpeg);
}

void TestPictureTools::listsBitmapsOfAllLetterCasesAndSubfolders()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(QDir(root).mkpath(QStringLiteral("sub/deeper")));
    for (const char *name : {"b.bmp", "A.BMP", "c.Bmp", "sub/d.bmp", "sub/deeper/e.BMP", "拍品.bmp"})
        QVERIFY(writeBitmap(root + QLatin1Char('/') + QString::fromUtf8(name), QSize(2, 2)));
    // Files whose names do not end in ".bmp" in some letter case, and a folder named "folder.bmp",
    // must be left out of the listing.
    QVERIFY(writeBytes(root + QStringLiteral("/notes.txt"), "x"));
    QVERIFY(writeBytes(root + QStringLiteral("/a.bmp.jpg"), "x"));
    QVERIFY(writeBytes(root + QStringLiteral("/bmp"), "x"));
    QVERIFY(QDir(root).mkpath(QStringLiteral("folder.bmp"))); // a folder, not a file

    // Expected order is by relative path: "A.BMP" before "b.bmp", "c.Bmp" before the "sub/"
    // entries, and the Chinese name last because its code points lie above ASCII.
    const QStringList expected{QStringLiteral("A.BMP"),      QStringLiteral("b.bmp"),
                               QStringLiteral("c.Bmp"),      QStringLiteral("sub/d.bmp"),
                               QStringLiteral("sub/deeper/e.BMP"), QStringLiteral("拍品.bmp")};
    const QList<BmpEntry> listed = ListBitmaps(root);
    QCOMPARE(names(listed), expected);
    // Every entry keeps the chosen root as its folder, even for files in subfolders, so the folder
    // plus relativePath names the file.
    for (const BmpEntry &e : listed)
        QCOMPARE(e.folder, root);
    // A trailing "/" changes nothing.
    QCOMPARE(names(ListBitmaps(root + QLatin1Char('/'))), expected);
    // A folder that does not exist and an empty path both give an empty list rather than an error.
    QVERIFY(ListBitmaps(root + QStringLiteral("/missing")).isEmpty());
    QVERIFY(ListBitmaps(QString()).isEmpty());
}

void TestPictureTools::twoBitmapsBecomeTwoJpegsAndStay()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.bmp"));
    const QString b = dir.filePath(QStringLiteral("B.BMP"));
    QVERIFY(writeBitmap(a, QSize(40, 30), Qt::red));
    QVERIFY(writeBitmap(b, QSize(17, 5), Qt::blue));
    // The bitmap's bytes are kept to prove later that the conversion leaves the source unchanged.
    const QByteArray aBytes = readBytes(a);

    QList<int> reported;
    // A null cancel pointer means the run cannot be stopped; the callback receives each entry's
    // index, which must arrive once each, in order 0 and 1.
    const ConvertResult r = ConvertBitmaps(ListBitmaps(dir.path()), nullptr,
                                           [&reported](int index, const BmpEntry &) { reported << index; });
    QCOMPARE(r.converted, 2);
    QCOMPARE(r.processed, 2);
    QVERIFY(r.failures.isEmpty());
    QVERIFY(!r.cancelled);
    QCOMPARE(reported, (QList<int>{0, 1}));
    QCOMPARE(GetFinishMessage(r), QStringLiteral("批量转换结束！"));

    const QImage ja = readJpeg(dir.filePath(QStringLiteral("a.JPG")));
    const QImage jb = readJpeg(dir.filePath(QStringLiteral("B.JPG")));
    QCOMPARE(ja.size(), QSize(40, 30));
    QCOMPARE(jb.size(), QSize(17, 5));
    // JPEG is lossy, so the colour is checked with thresholds at a pixel in the middle instead of
    // exact values.
    QVERIFY(qRed(ja.pixel(20, 15)) > 200 && qBlue(ja.pixel(20, 15)) < 60);
    QVERIFY(qBlue(jb.pixel(8, 2)) > 200 && qRed(jb.pixel(8, 2)) < 60);
    QCOMPARE(readBytes(a), aBytes);
    QVERIFY(QFile::exists(b));

    // The same folder listed twice converts twice, to the same pictures.
    const QByteArray firstA = readBytes(dir.filePath(QStringLiteral("a.JPG")));
    QList<BmpEntry> twice = ListBitmaps(dir.path());
    twice += ListBitmaps(dir.path());
    // Converting the same entries again rewrites a.JPG with identical bytes, and the folder ends
    // with only the two bitmaps and two JPEGs, so no extra files are left behind.
    const ConvertResult again = ConvertBitmaps(twice);
    QCOMPARE(again.converted, 4);
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("a.JPG"))), firstA);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

void TestPictureTools::subfolderBitmapIsConvertedInItsOwnFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("scans")));
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("scans/c.bmp")), QSize(9, 9)));
    // A bitmap of the same name above it is its own picture.
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("c.bmp")), QSize(3, 3)));

    const ConvertResult r = ConvertBitmaps(ListBitmaps(dir.path()));
    QCOMPARE(r.converted, 2);
    QCOMPARE(readJpeg(dir.filePath(QStringLiteral("scans/c.JPG"))).size(), QSize(9, 9));
    QCOMPARE(readJpeg(dir.filePath(QStringLiteral("c.JPG"))).size(), QSize(3, 3));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("scans/c.bmp"))));
}

void TestPictureTools::existingJpegIsReplacedWhateverItsLetterCase()
{
    QTemporaryDir dir;
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("a.bmp")), QSize(12, 8)));
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("b.bmp")), QSize(6, 4)));
    // An existing JPEG is found whatever the letter case of its suffix, and is overwritten instead
    // of getting a second ".JPG" file beside it.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("a.jpg")), "old picture"));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("b.JPG")), "old picture"));

    QCOMPARE(ConvertBitmaps(ListBitmaps(dir.path())).converted, 2);
    QCOMPARE(readJpeg(dir.filePath(QStringLiteral("a.jpg"))).size(), QSize(12, 8));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.JPG"))));
    QCOMPARE(readJpeg(dir.filePath(QStringLiteral("b.JPG"))).size(), QSize(6, 4));
}

void TestPictureTools::brokenBitmapsAreSkippedAndReported()
{
    QTemporaryDir dir;
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("1-good.bmp")), QSize(5, 5)));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("2-text.bmp")), "这不是位图\r\n"));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("3-empty.bmp")), QByteArray()));
    // A real 24-bit bitmap from the test data; keeping only its first 20 bytes leaves a start that
    // looks like a bitmap but cannot be decoded.
    QFile valid(QStringLiteral(QUILLON_TEST_DATA "/bmp/ok-24bit-3x2.bmp"));
    QVERIFY(valid.open(QIODevice::ReadOnly));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("4-truncated.bmp")), valid.readAll().left(20)));
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("5-good.bmp")), QSize(7, 3)));
    // What stood there before a failed conversion stays.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("2-text.JPG")), "kept"));

    const ConvertResult r = ConvertBitmaps(ListBitmaps(dir.path()));
    // All five entries are processed; the three broken ones each fail as NotABitmap with a
    // non-empty detail, and the two good ones still convert.
    QCOMPARE(r.processed, 5);
    QCOMPARE(r.converted, 2);
    QCOMPARE(r.failures.size(), 3);
    for (const Failure &f : r.failures) {
        QCOMPARE(f.reason, FailReason::NotABitmap);
        QVERIFY(!f.detail.isEmpty());
    }
    QCOMPARE(readJpeg(dir.filePath(QStringLiteral("1-good.JPG"))).size(), QSize(5, 5));
    QCOMPARE(readJpeg(dir.filePath(QStringLiteral("5-good.JPG"))).size(), QSize(7, 3));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("2-text.JPG"))), QByteArray("kept"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("3-empty.JPG"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("4-truncated.JPG"))));
    for (const char *name : {"2-text.bmp", "3-empty.bmp", "4-truncated.bmp"})
        QVERIFY(QFile::exists(dir.filePath(QLatin1String(name))));
    // Failed names appear under one heading, one per line, in the order they were processed.
    QCOMPARE(GetFinishMessage(r), QStringLiteral("批量转换结束！\n以下文件不是有效的位图，未转换：\n"
                                                 "2-text.bmp\n3-empty.bmp\n4-truncated.bmp"));
}

void TestPictureTools::unwritableTargetAndVanishedBitmapAreReported()
{
    QTemporaryDir dir;
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("a.bmp")), QSize(4, 4)));
    QVERIFY(writeBitmap(dir.filePath(QStringLiteral("b.bmp")), QSize(4, 4)));
    // A folder where the JPEG should go cannot be replaced by a picture.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a.JPG")));
    // The listing is taken before b.bmp is deleted, so its entry names a file that is gone by the
    // time the conversion reaches it.
    const QList<BmpEntry> listed = ListBitmaps(dir.path());
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("b.bmp"))));

    const ConvertResult r = ConvertBitmaps(listed);
    QCOMPARE(r.converted, 0);
    QCOMPARE(r.failures.size(), 2);
    // Failures keep processing order, a before b, but the message puts the Missing section before
    // the WriteFailed section, so sections follow the reason, not the order of failures.
    QCOMPARE(r.failures.at(0).reason, FailReason::WriteFailed);
    QCOMPARE(r.failures.at(1).reason, FailReason::Missing);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("a.JPG"))).isDir());
    QCOMPARE(GetFinishMessage(r), QStringLiteral("批量转换结束！\n以下文件已不存在，未转换：\nb.bmp"
                                                 "\n以下文件的JPG文件无法写入，未转换：\na.bmp"));
}

void TestPictureTools::cancelStopsBetweenFiles()
{
    QTemporaryDir dir;
    for (const char *name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        QVERIFY(writeBitmap(dir.filePath(QLatin1String(name)), QSize(3, 3)));
    std::atomic_bool cancel{false};
    // The stop comes while the second file is being converted.
    const ConvertResult r = ConvertBitmaps(ListBitmaps(dir.path()), &cancel, [&cancel](int index, const BmpEntry &) {
        if (index == 1)
            cancel = true;
    });
    QVERIFY(r.cancelled);
    QCOMPARE(r.processed, 2);
    QCOMPARE(r.converted, 2);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("b.JPG"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("c.JPG"))));
    QCOMPARE(GetFinishMessage(r), QStringLiteral("批量转换已停止，已转换2个文件。"));

    // Stopped before it began: nothing is touched.
    std::atomic_bool early{true};
    // A flag already set before the run means not even the first entry is processed.
    const ConvertResult none = ConvertBitmaps(ListBitmaps(dir.path()), &early);
    QVERIFY(none.cancelled);
    QCOMPARE(none.processed, 0);
}

void TestPictureTools::finishMessageListsAtMostTwentyNames()
{
    ConvertResult r;
    // Names run f00 to f24, zero-padded to two digits.
    for (int i = 0; i < 25; ++i)
        r.failures.append({QStringLiteral("f%1.bmp").arg(i, 2, 10, QLatin1Char('0')), FailReason::NotABitmap, {}});
    const QStringList lines = GetFinishMessage(r).split(QLatin1Char('\n'));
    // One finish line, one heading, twenty names and one closing count line make 23 lines.
    QCOMPARE(lines.size(), 1 + 1 + 20 + 1);
    QCOMPARE(lines.at(2), QStringLiteral("f00.bmp"));
    QCOMPARE(lines.at(21), QStringLiteral("f19.bmp"));
    // The closing line gives the total of 25 failures, not the five that were left out.
    QCOMPARE(lines.last(), QStringLiteral("……共25个文件"));
}

void TestPictureTools::corpus_data()
{
    QTest::addColumn<QString>("path");
    addCorpusRows("bmp", 10);
}

// Each file, saved as a bitmap beside an older JPEG: "ok-*" must convert,
// "bad-*" must be reported as no bitmap, "large-*" as too large for a JPEG
// (refused from its header alone); whatever converts decodes to the
// bitmap's size, and whatever fails leaves the older JPEG as it was.
void TestPictureTools::corpus()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("input.bmp"));
    const QString jpg = dir.filePath(QStringLiteral("input.JPG"));
    QVERIFY(QFile::copy(path, bmp));
    QVERIFY(writeBytes(jpg, "older"));

    // input.JPG already holds "older", so the failure cases can check that a failed conversion
    // leaves it untouched.
    const ConvertResult r = ConvertBitmaps(ListBitmaps(dir.path()));
    QCOMPARE(r.processed, 1);
    const QString name = QFileInfo(path).fileName();
    // Files with none of the three prefixes are checked only by the rules after these branches.
    if (name.startsWith(QLatin1String("ok-")))
        QCOMPARE(r.converted, 1);
    if (name.startsWith(QLatin1String("bad-"))) {
        QCOMPARE(r.converted, 0);
        QCOMPARE(r.failures.value(0).reason, FailReason::NotABitmap);
    }
    if (name.startsWith(QLatin1String("large-"))) {
        QCOMPARE(r.converted, 0);
        QCOMPARE(r.failures.value(0).reason, FailReason::TooLarge);
        QVERIFY(GetFinishMessage(r).contains(QStringLiteral("以下位图的尺寸超出JPG文件的上限，未转换：")));
    }
    if (r.converted == 1) {
        // The JPEG's size is compared with what QImageReader decodes from the very same bitmap.
        QCOMPARE(readJpeg(jpg).size(), QImageReader(bmp, "bmp").read().size());
    } else {
        QCOMPARE(readBytes(jpg), QByteArray("older"));
        // Any file that did not convert must be named in the finish message.
        QVERIFY(GetFinishMessage(r).contains(QStringLiteral("input.bmp")));
    }
    QVERIFY(QFile::exists(bmp));
}

QTEST_GUILESS_MAIN(TestPictureTools)
#include "tst_picturetools.moc"
