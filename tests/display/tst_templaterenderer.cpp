// The one renderer of display templates: fitting pictures, the live texts
// (progress table, countdown, clock), wrapping, centring and the small
// window's scale, checked on real images.
#include "display/TemplateRenderer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtTest>

class TestTemplateRenderer : public QObject
{
    Q_OBJECT
private slots:
    void fitRect_data();
    void fitRect();
    void liveTexts();
    void wrapping_data();
    void wrapping();
    void smallWindowScalesFontAndPlace();
    void centringKeepsWideTextAtItsLeft();
    void countdownOnlyWhenOnOrInTheDesigner();
    void frameHasPaperBackgroundAndPicture();

private:
    // Builds a black text item at the given place and point size in a CJK font. Every other field
    // is left as TDisplayText constructs it, so a test that wants wrapping or centring sets that
    // itself.
    static TDisplayText item(const QString &text, int left = 100, int top = 100, int size = 32)
    {
        TDisplayText t;
        t.Text = text;
        t.Left = left;
        t.Top = top;
        t.FontName = QStringLiteral("Noto Sans CJK SC");
        t.FontSize = size;
        t.FontColor = 0x000000;
        return t;
    }
    // Returns true as soon as one pixel of r, clipped to the image, differs from the paper colour.
    // A rectangle lying wholly outside the image gives false.
    static bool hasInk(const QImage &img, const QRect &r)
    {
        for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
            for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
                if (img.pixelColor(x, y) != TemplateRenderer::paperColor())
                    return true;
        return false;
    }
};

// Worked rows: 800 × 400 into 400 × 400 scales by 0.5 to 400 × 200, with top 10 + (400 − 200) / 2
// = 110. 100 × 50 in 400 × 300 is not enlarged: left (400 − 100) / 2 = 150, top (300 − 50) / 2 =
// 125. 300 × 900 into 768 rows gives 256 × 768, with left (1024 − 256) / 2 = 384. An empty picture
// gives a zero-sized rectangle at the area's top-left corner.
void TestTemplateRenderer::fitRect_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("fitted");
    QTest::newRow("larger: shrunk, proportions kept") << QSize(800, 400) << QRect(10, 10, 400, 400) << QRect(10, 110, 400, 200);
    QTest::newRow("smaller: kept and centred") << QSize(100, 50) << QRect(0, 0, 400, 300) << QRect(150, 125, 100, 50);
    QTest::newRow("tall") << QSize(300, 900) << QRect(0, 0, 1024, 768) << QRect(384, 0, 256, 768);
    QTest::newRow("empty picture") << QSize() << QRect(5, 5, 10, 10) << QRect(5, 5, 0, 0);
}

void TestTemplateRenderer::fitRect()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, area);
    QFETCH(QRect, fitted);
    QCOMPARE(TemplateRenderer::fitRect(picture, area), fitted);
}

void TestTemplateRenderer::liveTexts()
{
    // A fixed moment, so the clock and countdown strings can be compared exactly.
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 5, 7));
    // Hours, minutes and seconds are each zero-padded to two digits, with a unit character after
    // each.
    QCOMPARE(TemplateRenderer::clockText(now), QStringLiteral("09时05分07秒"));
    // 3600 × 26 + 61 seconds is 26 h 1 min 1 s. The hours run past 24 and are not folded into
    // days.
    QCOMPARE(TemplateRenderer::countdownText(now, now.addSecs(3600 * 26 + 61)), QStringLiteral("26小时01分01秒"));
    // A target already passed shows all zeros, not a negative time.
    QCOMPARE(TemplateRenderer::countdownText(now, now.addSecs(-5)), QStringLiteral("00小时00分00秒"));

    // The progress item keeps its placeholder; each frame draws the lines of the moment.
    RenderScene scene;
    scene.now = now;
    scene.items << item(QStringLiteral("[<拍卖进度表>]"), 10, 10, 16);
    scene.items.last().WorWarp = 1;
    scene.progressLines = {QStringLiteral("第1宗 拍卖中  甲"), QStringLiteral("第2宗 待交易  乙")};
    const QImage two = TemplateRenderer::render(scene);
    // render writes the item's extent back into the scene but leaves its placeholder text, so the
    // next frame can substitute the lines again.
    QCOMPARE(scene.items.first().Text, QStringLiteral("[<拍卖进度表>]"));
    const QFontMetrics fm(TemplateRenderer::itemFont(scene.items.first(), 1));
    // Two lines: each line after the first adds int(height × 1.5), then 1 and the last line's
    // height follow.
    QCOMPARE(scene.items.first().Bottom, 10 + int(fm.height() * 1.5) + 1 + fm.height());
    scene.progressLines << QStringLiteral("第3宗 待交易  丙");
    TemplateRenderer::render(scene);
    // A third progress line adds exactly one more line step to Bottom.
    QCOMPARE(scene.items.first().Bottom, 10 + 2 * int(fm.height() * 1.5) + 1 + fm.height());
    // Checks the first frame, kept from before the third line was added.
    QVERIFY(hasInk(two, QRect(10, 10, 200, 60)));
}

void TestTemplateRenderer::wrapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("perLine");
    QTest::addColumn<int>("lines");
    QTest::newRow("two lines by CR LF") << QStringLiteral("第一行\r\n第二行") << 10 << 2;
    QTest::newRow("trailing CR LF adds no line") << QStringLiteral("一\r\n二\r\n") << 10 << 2;
    QTest::newRow("25 characters by 10") << QString(25, QChar(0x62CD)) << 10 << 3;
    QTest::newRow("0 means 10") << QString(11, QLatin1Char('a')) << 0 << 2;
}

void TestTemplateRenderer::wrapping()
{
    QFETCH(QString, text);
    QFETCH(int, perLine);
    QFETCH(int, lines);
    // 3780 dots per metre is about 96 dots per inch, matching the 96 / 72 point-to-pixel factor
    // checked in smallWindowScalesFontAndPlace.
    QImage img(1024, 768, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    QPainter p(&img);
    TDisplayText t = item(text, 0, 0, 20);
    t.WorWarp = 1;
    t.WorWarpWZCount = perLine;
    TemplateRenderer::DrawAText(p, t, 1024, 1, false);
    const QFontMetrics fm(TemplateRenderer::itemFont(t, 1));
    // Same height rule as the progress table: (lines − 1) steps of int(1.5 × height), plus 1, plus
    // one line height. A trailing CR LF must not count as a line.
    QCOMPARE(t.Bottom, (lines - 1) * int(fm.height() * 1.5) + 1 + fm.height());
}

void TestTemplateRenderer::smallWindowScalesFontAndPlace()
{
    TDisplayText t = item(QStringLiteral("拍品"), 300, 90, 32);
    // At scale 3 the size 32 becomes 10 points, then qRound(10 × 96 / 72) = qRound(13.33) = 13
    // pixels.
    QCOMPARE(TemplateRenderer::itemFont(t, 3).pixelSize(), qRound(10 * 96.0 / 72.0));
    // 341 × 256 is the 1024 × 768 frame divided by three and rounded down, and the place (300, 90)
    // divides to (100, 30).
    QImage img(341, 256, QImage::Format_RGB32);
    img.fill(TemplateRenderer::paperColor());
    QPainter p(&img);
    TemplateRenderer::DrawAText(p, t, 341, 3, false);
    p.end();
    // Drawn a third of the way in: at (100, 30), nothing left of it.
    QVERIFY(hasInk(img, QRect(100, 30, 40, 20)));
    // QRect(0, 0, 99, 256) covers columns 0 to 98, so ink from column 99 onward is allowed.
    QVERIFY(!hasInk(img, QRect(0, 0, 99, 256)));
}

void TestTemplateRenderer::centringKeepsWideTextAtItsLeft()
{
    QImage img(1024, 768, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    QPainter p(&img);
    TDisplayText narrow = item(QStringLiteral("居中"), 7, 0, 20);
    narrow.HShowCenter = true;
    TemplateRenderer::DrawAText(p, narrow, 1024, 1, false);
    const int w = QFontMetrics(TemplateRenderer::itemFont(narrow, 1)).horizontalAdvance(narrow.Text);
    // A narrow text starts at 512 − w / 2, whatever its Left, and Right is that start plus 1 plus
    // its advance.
    QCOMPARE(narrow.Right, 1024 / 2 - w / 2 + 1 + w);
    TDisplayText wide = item(QString(200, QChar(0x62CD)), 7, 100, 20);
    wide.HShowCenter = true;
    TemplateRenderer::DrawAText(p, wide, 1024, 1, false);
    const int ww = QFontMetrics(TemplateRenderer::itemFont(wide, 1)).horizontalAdvance(wide.Text);
    // 200 characters are wider than 1024, so centring would start left of the frame. The text
    // keeps its own Left of 7 instead.
    QCOMPARE(wide.Right, 7 + 1 + ww);
}

void TestTemplateRenderer::countdownOnlyWhenOnOrInTheDesigner()
{
    RenderScene scene;
    scene.now = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
    scene.items << item(QStringLiteral("拍卖会开始倒计时"), 100, 100, 24);
    // Neither designer nor countdown on: the countdown item draws nothing, and the whole frame
    // stays paper.
    QVERIFY(!hasInk(TemplateRenderer::render(scene), QRect(0, 0, 1024, 768)));
    scene.designer = true;
    // The designer shows the item even with no countdown running.
    QVERIFY(hasInk(TemplateRenderer::render(scene), QRect(90, 90, 300, 60)));
    scene.designer = false;
    scene.countdownOn = true;
    scene.countdownCaption = QStringLiteral("拍卖会开始倒计时");
    scene.countdownTarget = scene.now.addSecs(90);
    // With the countdown on, its caption set to the item's text and a target 90 s ahead, the item
    // is drawn in a normal frame.
    QVERIFY(hasInk(TemplateRenderer::render(scene), QRect(90, 90, 600, 60)));
}

void TestTemplateRenderer::frameHasPaperBackgroundAndPicture()
{
    RenderScene scene;
    scene.background = QImage(2048, 768, QImage::Format_RGB32);
    scene.background.fill(Qt::blue);
    scene.pictureVisible = true;
    scene.pictureArea = QRect(600, 100, 300, 300);
    scene.picture = QImage(600, 300, QImage::Format_RGB32);
    scene.picture.fill(Qt::red);
    const QImage frame = TemplateRenderer::render(scene);
    // The wide background is halved and centred: paper above and below it.
    QCOMPARE(frame.pixelColor(10, 10), TemplateRenderer::paperColor());
    // 2048 × 768 halved is 1024 × 384. Centred in 768 rows it covers rows 192 to 575, so row 10 is
    // paper and row 384 is blue.
    QCOMPARE(frame.pixelColor(10, 384), QColor(Qt::blue));
    // The picture fits its area: 300 × 150, centred vertically.
    QCOMPARE(frame.pixelColor(750, 250), QColor(Qt::red));
    // The fitted picture runs from row 100 + (300 − 150) / 2 = 175 to row 324: row 170 is above
    // it, and rows 250 and 300 are inside it.
    QCOMPARE(frame.pixelColor(750, 170), TemplateRenderer::paperColor());
    QCOMPARE(frame.pixelColor(750, 300), QColor(Qt::red));
}

QTEST_MAIN(TestTemplateRenderer)
#include "tst_templaterenderer.moc"
