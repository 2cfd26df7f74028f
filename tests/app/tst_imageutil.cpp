/*
 * Tests the bitmap-to-JPEG conversion and rectangle normalisation from ImageUtil. QtTest calls
 * init before every test function and every data row, so each run gets its own empty temporary
 * folder and no row sees files from another. The conversion tests write a BMP with a known
 * red/blue split, run BmpFileToJpeg, then read the result back to check its format, size and
 * colours. The failure rows spoil the input or the target folder and check that the call reports
 * an error and leaves any earlier target file untouched. The normalizeRect rows build rectangles
 * from corners dragged in every direction and compare the corners of the result.
 */
#include "app/ImageUtil.h"

#include <QtTest>

#include <QImageReader>

class TestImageUtil : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void bmpToJpeg_data();
    void bmpToJpeg();
    void bmpToJpegReplacesTarget();
    void bmpToJpegFailures_data();
    void bmpToJpegFailures();
    void normalizeRect_data();
    void normalizeRect();

private:
    // Replaced in init before each run; resetting the pointer destroys the previous QTemporaryDir,
    // which removes its folder and files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only usable after init has run; before that m_dir is null.
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

namespace {
// Left half red, right half blue: colours survive JPEG well enough to check.
QImage twoColourImage(QSize size, QImage::Format format)
{
    // Drawn in RGB32 so setPixelColor behaves the same whatever format is asked for; the
    // conversion at the end gives the layout under test, including a colour table for Indexed8.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            img.setPixelColor(x, y, Qt::blue);
    return img.convertToFormat(format);
}

bool near(QColor a, QColor b)
{
    // Each channel must be within 39 of the expected colour, which leaves room for the colour
    // shifts of lossy JPEG compression.
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}
} // namespace

void TestImageUtil::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Without a valid folder every path() below would point nowhere, so the test stops here.
    QVERIFY(m_dir->isValid());
}

void TestImageUtil::bmpToJpeg_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("24-bit") << QSize(64, 48) << QImage::Format_RGB888;
    // At 3 bytes a pixel a 101-pixel row is 303 bytes; BMP rows are padded to a multiple of 4, so
    // each row on disk carries one extra byte the converter has to skip.
    QTest::newRow("odd width pads its rows") << QSize(101, 37) << QImage::Format_RGB888;
    QTest::newRow("32-bit") << QSize(80, 60) << QImage::Format_RGB32;
    // An 8-bit BMP stores palette indices rather than colours, so the converter must look each
    // pixel up in the colour table.
    QTest::newRow("8-bit palette") << QSize(33, 20) << QImage::Format_Indexed8;
}

void TestImageUtil::bmpToJpeg()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    // A non-ASCII name with upper-case extensions: the conversion must not depend on an ASCII path
    // or a lower-case .bmp/.jpg suffix.
    const QString bmp = path(QStringLiteral("扫描.BMP"));
    QVERIFY(twoColourImage(size, format).save(bmp, "BMP"));
    const QString jpg = path(QStringLiteral("扫描.JPG"));
    QString error;
    QVERIFY2(BmpFileToJpeg(bmp, jpg, &error), qPrintable(error));

    QImageReader reader(jpg);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage back = reader.read();
    QCOMPARE(back.size(), size);
    // Samples sit at a quarter and three quarters of the width on the middle row, away from the
    // red/blue edge that JPEG blurs; for 64x48 these are (16,24) and (48,24).
    QVERIFY(near(back.pixelColor(size.width() / 4, size.height() / 2), Qt::red));
    QVERIFY(near(back.pixelColor(size.width() * 3 / 4, size.height() / 2), Qt::blue));
}

void TestImageUtil::bmpToJpegReplacesTarget()
{
    const QString bmp = path(QStringLiteral("a.bmp"));
    // A 16x16 picture compresses to far less than the 100000-byte junk file written below.
    QVERIFY(twoColourImage(QSize(16, 16), QImage::Format_RGB888).save(bmp, "BMP"));
    const QString jpg = path(QStringLiteral("a.JPG"));
    {
        QFile old(jpg);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The junk is larger than any result can be, so a smaller file afterwards shows the old
        // content was replaced as a whole rather than overwritten in place with a leftover tail.
        old.write(QByteArray(100000, 'x'));
    }
    QVERIFY(BmpFileToJpeg(bmp, jpg));
    // Reading it back as a 16x16 QImage proves the target now holds a valid picture.
    QCOMPARE(QImage(jpg).size(), QSize(16, 16));
    QVERIFY(QFileInfo(jpg).size() < 100000);
}

void TestImageUtil::bmpToJpegFailures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("not a bitmap") << QStringLiteral("text");
    QTest::newRow("a PNG named .bmp") << QStringLiteral("png");
    QTest::newRow("cut-off bitmap") << QStringLiteral("truncated");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("target folder missing") << QStringLiteral("no-folder");
}

void TestImageUtil::bmpToJpegFailures()
{
    // The situation string picks what to spoil; for "missing" nothing is written, so in.bmp does
    // not exist.
    QFETCH(QString, situation);
    const QString bmp = path(QStringLiteral("in.bmp"));
    QString jpg = path(QStringLiteral("out.jpg"));
    const QImage picture = twoColourImage(QSize(40, 30), QImage::Format_RGB888);
    if (situation == QLatin1String("text")) {
        QFile f(bmp);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
    } else if (situation == QLatin1String("png")) {
        QVERIFY(picture.save(bmp, "PNG"));
    } else if (situation == QLatin1String("truncated")) {
        QVERIFY(picture.save(bmp, "BMP"));
        QFile f(bmp);
        // Cuts the bitmap to 40 bytes, far short of the pixel data a 40x30 picture needs.
        QVERIFY(f.resize(40));
    } else if (situation == QLatin1String("no-folder")) {
        QVERIFY(picture.save(bmp, "BMP"));
        // The target goes into a subfolder that was never created.
        jpg = path(QStringLiteral("none/out.jpg"));
    }
    // An earlier picture at the target survives a failed conversion.
    const bool hadTarget = situation != QLatin1String("no-folder");
    // The no-folder row cannot hold an earlier file, because its folder does not exist.
    if (hadTarget) {
        QFile f(jpg);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    QString error;
    // Every row must fail and must also explain why in a non-empty message.
    QVERIFY(!BmpFileToJpeg(bmp, jpg, &error));
    QVERIFY(!error.isEmpty());
    if (hadTarget) {
        QFile f(jpg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
    } else {
        // A failed conversion must not leave a partial JPEG behind.
        QVERIFY(!QFileInfo::exists(jpg));
    }
}

void TestImageUtil::normalizeRect_data()
{
    QTest::addColumn<QPoint>("corner1");
    QTest::addColumn<QPoint>("corner2");
    QTest::addColumn<QRect>("expected");
    // QRect(QPoint, QPoint) keeps the corners as given, so swapped corners give a negative size:
    // (110,20) to (10,220) has width 10 - 110 + 1 = -99 until NormalizeRect fixes it.
    const QRect r(QPoint(10, 20), QPoint(110, 220));
    QTest::newRow("already normal") << QPoint(10, 20) << QPoint(110, 220) << r;
    QTest::newRow("dragged left") << QPoint(110, 20) << QPoint(10, 220) << r;
    QTest::newRow("dragged up") << QPoint(10, 220) << QPoint(110, 20) << r;
    QTest::newRow("dragged up and left") << QPoint(110, 220) << QPoint(10, 20) << r;
    // From (5,5) to (4,4) the width is 4 - 5 + 1 = 0, which QRect treats as empty; the normalised
    // result must still cover both pixels, (4,4) to (5,5).
    QTest::newRow("one pixel back") << QPoint(5, 5) << QPoint(4, 4) << QRect(QPoint(4, 4), QPoint(5, 5));
    // A single point is already normal, with width and height 1.
    QTest::newRow("single point") << QPoint(7, 7) << QPoint(7, 7) << QRect(QPoint(7, 7), QPoint(7, 7));
}

void TestImageUtil::normalizeRect()
{
    QFETCH(QPoint, corner1);
    QFETCH(QPoint, corner2);
    QFETCH(QRect, expected);
    const QRect n = NormalizeRect(QRect(corner1, corner2));
    QCOMPARE(n.topLeft(), expected.topLeft());
    QCOMPARE(n.bottomRight(), expected.bottomRight());
}

QTEST_MAIN(TestImageUtil)
#include "tst_imageutil.moc"
