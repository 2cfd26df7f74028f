// The advertising loop's logic: the pictures of a folder, the remembered
// folder, the order of the show and the transitions between pictures.
#include "app/AppPaths.h"
#include "display/AdLoop.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using AdLoop::Transition;

namespace {

// True only when the file opens and every byte is written.
bool touch(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A picture whose every part differs from every other: red across, green
// down, so a picture moved, cut or scaled is told apart from one that is not.
QImage gradient(const QSize &size, int blue)
{
    // Red runs from 0 to 255 across and green from 0 to 255 down: for width 200, x=0 gives 0 and
    // x=199 gives 255. qMax keeps a width or height of 1 from dividing by zero.
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(x * 255 / qMax(1, size.width() - 1), y * 255 / qMax(1, size.height() - 1), blue));
    return img;
}

QImage frame(Transition t, const QImage &from, const QImage &to, qreal progress, const QSize &canvas)
{
    // Magenta marks the pixels that paintTransition never paints.
    QImage out(canvas, QImage::Format_RGB32);
    out.fill(Qt::magenta);
    QPainter p(&out);
    AdLoop::paintTransition(p, t, from, to, progress, canvas);
    return out;
}

// Points spread over the canvas, corners and edges included.
QList<QPoint> samples(const QSize &canvas)
{
    QList<QPoint> pts;
    // w and h are the last pixel indexes. A 5 by 5 grid at quarters plus two off-grid points gives
    // 27 samples; on 320 by 240, fx=1 gives x=79.
    const int w = canvas.width() - 1;
    const int h = canvas.height() - 1;
    for (int fx : {0, 1, 2, 3, 4})
        for (int fy : {0, 1, 2, 3, 4})
            pts << QPoint(w * fx / 4, h * fy / 4);
    pts << QPoint(w / 3, h / 7) << QPoint(w * 5 / 7, h * 2 / 3);
    return pts;
}

} // namespace

class TestAdLoop : public QObject
{
    Q_OBJECT
private slots:
    void listsPicturesOfTheFolderOnly();
    void listsNothingForAMissingOrSubfolderOnlyFolder();
    void listsTenThousandPictures();
    void rememberedFolderRoundTrip_data();
    void rememberedFolderRoundTrip();
    void rememberedFolderFromAnOlderGbkFile();
    void intervalIsClamped();
    void order_data();
    void order();
    void firstRoundShowsTheSecondPictureFirst();
    void randomTransitionReachesEveryOne();
    void fittedKeepsProportionsOnBlack_data();
    void fittedKeepsProportionsOnBlack();
    void transitionsStartAtFromAndEndAtTo();
    void transitionsDifferHalfway();
};

void TestAdLoop::listsPicturesOfTheFolderOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString d = dir.path() + QLatin1Char('/');
    // Only jpg, jpeg, bmp and png count, in any case. The gif, the .jpg.txt and readme.txt are
    // left out, and so is the folder named sub.jpg.
    for (const char *name : {"b.jpg", "A.BMP", "c.Jpeg", "d.png", "e.gif", "f.jpg.txt", "readme.txt", "C2.JPG"})
        QVERIFY(touch(d + QLatin1String(name)));
    QVERIFY(QDir(d).mkpath(QStringLiteral("sub.jpg")));
    QVERIFY(touch(d + QStringLiteral("sub.jpg/inner.jpg")));

    // Names are sorted without regard to case, so A.BMP comes before b.jpg and c.Jpeg before
    // C2.JPG.
    QCOMPARE(AdLoop::pictureFiles(d),
             (QStringList{QStringLiteral("A.BMP"), QStringLiteral("b.jpg"), QStringLiteral("c.Jpeg"),
                          QStringLiteral("C2.JPG"), QStringLiteral("d.png")}));
    // Without the trailing "/" too.
    QCOMPARE(AdLoop::pictureFiles(dir.path()).size(), 5);
}

void TestAdLoop::listsNothingForAMissingOrSubfolderOnlyFolder()
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    QVERIFY(QDir(d).mkpath(QStringLiteral("pics")));
    QVERIFY(touch(d + QStringLiteral("pics/a.jpg")));
    // Pictures in a subfolder are not listed. A missing folder and an empty path also give an
    // empty list.
    QVERIFY(AdLoop::pictureFiles(d).isEmpty());
    QVERIFY(AdLoop::pictureFiles(d + QStringLiteral("gone/")).isEmpty());
    QVERIFY(AdLoop::pictureFiles(QString()).isEmpty());
}

void TestAdLoop::rememberedFolderRoundTrip_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("readBack");
    // Read back, a folder always ends in one slash: a missing slash is added, a doubled one
    // becomes single, backslashes become forward slashes, and "/" stays "/".
    QTest::newRow("chinese, no trailing slash")
        << QStringLiteral("/srv/广告/图片") << QStringLiteral("/srv/广告/图片/");
    QTest::newRow("trailing slash kept single") << QStringLiteral("/srv/ads//") << QStringLiteral("/srv/ads/");
    QTest::newRow("backslashes of an old path") << QStringLiteral("D:\\ads\\") << QStringLiteral("D:/ads/");
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
}

void TestAdLoop::rememberedFolderRoundTrip()
{
    QFETCH(QString, folder);
    QFETCH(QString, readBack);
    QTemporaryDir dir;
    AppPaths::setExePath(dir.path() + QLatin1Char('/'));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Help")));
    // The file sits at Help/LastGGPath.Txt under the install root. Before anything is written,
    // reading it gives an empty string.
    QCOMPARE(AdLoop::lastPathFile(), dir.path() + QStringLiteral("/Help/LastGGPath.Txt"));
    QCOMPARE(AdLoop::readLastPath(), QString());
    QVERIFY(AdLoop::writeLastPath(folder));
    QCOMPARE(AdLoop::readLastPath(), readBack);
    // Written as UTF-8, one line.
    QFile f(AdLoop::lastPathFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file holds exactly the normalised folder and one newline.
    QCOMPARE(QString::fromUtf8(f.readAll()), readBack + QLatin1Char('\n'));
}

void TestAdLoop::rememberedFolderFromAnOlderGbkFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("LastGGPath.Txt"));
    QStringEncoder gbk("GBK");
    QVERIFY(gbk.isValid());
    // GBK bytes with CRLF line ends: only the first line is used, its CR is dropped and a trailing
    // slash is added.
    const QByteArray bytes = gbk.encode(QStringLiteral("/媒体/广告图片\r\nsecond line\r\n"));
    QVERIFY(touch(file, bytes));
    QCOMPARE(AdLoop::readLastPath(file), QStringLiteral("/媒体/广告图片/"));
    // An empty first line means no folder.
    QVERIFY(touch(file, "\r\n/ads/\r\n"));
    QCOMPARE(AdLoop::readLastPath(file), QString());
}

void TestAdLoop::intervalIsClamped()
{
    // The interval stays between 1 and 30, so -5 and 0 become 1 and 31 becomes 30. The default is
    // 8.
    QCOMPARE(AdLoop::clampInterval(-5), 1);
    QCOMPARE(AdLoop::clampInterval(0), 1);
    QCOMPARE(AdLoop::clampInterval(1), 1);
    QCOMPARE(AdLoop::clampInterval(8), 8);
    QCOMPARE(AdLoop::clampInterval(30), 30);
    QCOMPARE(AdLoop::clampInterval(31), 30);
    QCOMPARE(AdLoop::kDefaultInterval, 8);
}

void TestAdLoop::order_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("next");
    // The next index is pos + 1, wrapping to 0 at count. A position at or past count goes to 0 (7
    // with 3 files gives 0, not 2), and so does no files.
    QTest::newRow("start goes to the second") << 0 << 5 << 1;
    QTest::newRow("middle") << 2 << 5 << 3;
    QTest::newRow("last wraps to the first") << 4 << 5 << 0;
    QTest::newRow("one file stays") << 0 << 1 << 0;
    QTest::newRow("two files alternate") << 1 << 2 << 0;
    QTest::newRow("no files") << 0 << 0 << 0;
    QTest::newRow("position beyond a shrunk list") << 7 << 3 << 0;
}

void TestAdLoop::order()
{
    QFETCH(int, pos);
    QFETCH(int, count);
    QFETCH(int, next);
    QCOMPARE(AdLoop::nextIndex(pos, count), next);
}

void TestAdLoop::firstRoundShowsTheSecondPictureFirst()
{
    // Starting from 0, the first tick shows index 1, so picture 0 is shown last in each round.
    QList<int> shown;
    int pos = 0;
    for (int tick = 0; tick < 8; ++tick) {
        pos = AdLoop::nextIndex(pos, 4);
        shown << pos;
    }
    QCOMPARE(shown, (QList<int>{1, 2, 3, 0, 1, 2, 3, 0}));
}

void TestAdLoop::randomTransitionReachesEveryOne()
{
    // The fixed seed makes the 2000 draws repeat on every run. Every transition must turn up, and
    // each must have its own name.
    QVERIFY(AdLoop::kTransitionCount >= 10);
    QRandomGenerator rng(42);
    QSet<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(int(AdLoop::randomTransition(rng)));
    QCOMPARE(seen.size(), AdLoop::kTransitionCount);
    QSet<QString> names;
    for (Transition t : AdLoop::allTransitions())
        names.insert(AdLoop::transitionName(t));
    QCOMPARE(names.size(), AdLoop::kTransitionCount);
}

void TestAdLoop::fittedKeepsProportionsOnBlack_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("expected");
    // On a 1024 x 768 canvas.
    QTest::newRow("same shape, enlarged") << QSize(400, 300) << QRect(0, 0, 1024, 768);
    QTest::newRow("wide, bars above and below") << QSize(2048, 768) << QRect(0, 192, 1024, 384);
    QTest::newRow("tall, bars left and right") << QSize(300, 600) << QRect(320, 0, 384, 768);
    QTest::newRow("tiny square enlarged") << QSize(10, 10) << QRect(128, 0, 768, 768);
}

void TestAdLoop::fittedKeepsProportionsOnBlack()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, expected);
    const QSize canvas(1024, 768);
    QCOMPARE(AdLoop::fittedRect(picture, canvas), expected);

    QImage solid(picture, QImage::Format_RGB32);
    solid.fill(qRgb(200, 100, 50));
    const QImage out = AdLoop::fitted(solid, canvas);
    QCOMPARE(out.size(), canvas);
    // The picture must fill its rect up to one pixel inside each corner, and the pixel just
    // outside its left, top or right edge must be black.
    QCOMPARE(out.pixel(expected.center()), qRgb(200, 100, 50));
    QCOMPARE(out.pixel(expected.topLeft() + QPoint(1, 1)), qRgb(200, 100, 50));
    QCOMPARE(out.pixel(expected.bottomRight() - QPoint(1, 1)), qRgb(200, 100, 50));
    if (expected.left() > 0)
        QCOMPARE(out.pixel(expected.left() - 1, expected.center().y()), qRgb(0, 0, 0));
    if (expected.top() > 0)
        QCOMPARE(out.pixel(expected.center().x(), expected.top() - 1), qRgb(0, 0, 0));
    if (expected.right() < canvas.width() - 1)
        QCOMPARE(out.pixel(expected.right() + 1, expected.center().y()), qRgb(0, 0, 0));

    // A picture with transparency lies on black, not on whatever was there.
    QImage clear(picture, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // The transparent picture and the null image are checked at points inside the picture's rect
    // and at the canvas centre.
    QCOMPARE(AdLoop::fitted(clear, canvas).pixel(expected.center()), qRgb(0, 0, 0));
    // Nothing to show is all black.
    QCOMPARE(AdLoop::fitted(QImage(), canvas).pixel(512, 384), qRgb(0, 0, 0));
}

void TestAdLoop::transitionsStartAtFromAndEndAtTo()
{
    // Pictures of other shapes than the canvas, so the black bars are in the
    // comparison too.
    const QSize canvas(320, 240);
    // Both pictures differ in shape from the canvas and from each other, and their blue channels
    // differ, so no pixel of one matches the other by chance.
    const QImage from = gradient(QSize(200, 100), 0);
    const QImage to = gradient(QSize(90, 160), 255);
    const QImage fromFitted = AdLoop::fitted(from, canvas);
    const QImage toFitted = AdLoop::fitted(to, canvas);
    for (Transition t : AdLoop::allTransitions()) {
        const QByteArray name = AdLoop::transitionName(t).toUtf8();
        const QImage start = frame(t, from, to, 0, canvas);
        const QImage end = frame(t, from, to, 1, canvas);
        // Progress below 0 must look the same as 0.
        const QImage before = frame(t, from, to, -0.5, canvas);
        for (const QPoint &pt : samples(canvas)) {
            // The failure message names the transition and the first sample point that differs.
            if (start.pixel(pt) != fromFitted.pixel(pt) || before.pixel(pt) != fromFitted.pixel(pt))
                QFAIL(name + " does not start at the old picture at " + QByteArray::number(pt.x()) + ','
                      + QByteArray::number(pt.y()));
            if (end.pixel(pt) != toFitted.pixel(pt))
                QFAIL(name + " does not end at the new picture at " + QByteArray::number(pt.x()) + ','
                      + QByteArray::number(pt.y()));
        }
    }
}

void TestAdLoop::transitionsDifferHalfway()
{
    const QSize canvas(320, 240);
    // The old picture fills the canvas; the new one is upright and leaves bars at the sides.
    const QImage from = gradient(canvas, 0);
    const QImage to = gradient(QSize(240, 320), 255);
    const QImage fromFitted = AdLoop::fitted(from, canvas);
    const QImage toFitted = AdLoop::fitted(to, canvas);
    QList<QImage> halfway;
    for (Transition t : AdLoop::allTransitions()) {
        const QImage mid = frame(t, from, to, 0.5, canvas);
        // Half way is neither picture, and nothing is left unpainted.
        QVERIFY2(mid != fromFitted && mid != toFitted, qPrintable(AdLoop::transitionName(t)));
        for (const QPoint &pt : samples(canvas))
            QVERIFY2(mid.pixel(pt) != QColor(Qt::magenta).rgb(), qPrintable(AdLoop::transitionName(t)));
        for (int i = 0; i < halfway.size(); ++i)
            QVERIFY2(halfway.at(i) != mid, qPrintable(AdLoop::transitionName(t) + QStringLiteral(" looks like ")
                                                      + AdLoop::transitionName(Transition(i))));
        halfway << mid;
    }
}

void TestAdLoop::listsTenThousandPictures()
{
    // A folder an operator filled by mistake: only names are read, and all
    // of them come back in order.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (int i = 0; i < 10000; ++i) {
        // Five-digit zero padding makes name order match number order, from p00000.jpg to
        // p09999.jpg. The files are left empty.
        QFile f(dir.filePath(QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QStringList names = AdLoop::pictureFiles(dir.path());
    QCOMPARE(names.size(), 10000);
    QCOMPARE(names.first(), QStringLiteral("p00000.jpg"));
    QCOMPARE(names.last(), QStringLiteral("p09999.jpg"));
    // From the last of the 10000 pictures the show wraps back to the first.
    QCOMPARE(AdLoop::nextIndex(9999, int(names.size())), 0);
}

QTEST_GUILESS_MAIN(TestAdLoop)
#include "tst_adloop.moc"
