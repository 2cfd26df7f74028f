/*
 * Builds the built-in display templates, one for each TemplateKinds kind, and writes them into an
 * empty template table. Each template is a painted 1024×768 background, text items full of
 * "[<name>]" placeholders, and a TemplateRow that, for the lot-information and bidding kinds,
 * gives a picture area. build calls rowOf, background and itemsOf for each kind. The picture
 * rectangles are shared by rowOf and by the background's picture frames, so each frame surrounds
 * exactly the area where the picture goes. install saves each template through
 * TemplateStore::SaveData inside one DbTransaction, and only when TFaceModel has no rows.
 */
#include "display/DefaultTemplates.h"

#include "app/TDM.h"
#include "display/TemplateKinds.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

// The canvas every background is painted on; centring, rules and frames are all measured against
// it.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The palette: night blue ground, gold ornament, warm white text. Prices
// and paddles get the brightest tones so they read from the back row.
const QColor kGold(212, 175, 55);
const QColor kLightGold(243, 217, 139);
const QColor kBrightGold(255, 215, 64);
const QColor kWarmWhite(250, 246, 232);
const QColor kPaddle(255, 128, 96);
const QColor kShadow(0, 0, 0);

// The font names are stored in every item's FontName.
const QString kSans = QStringLiteral("Noto Sans CJK SC");
const QString kSerif = QStringLiteral("Noto Serif CJK SC");

// The settings of one text item, so that makeItem can be given a brace list with defaults for the
// rest.
struct ItemSpec
{
    QString text;
    int left = 0;
    int top = 0;
    int size = 24;
    QColor color = kWarmWhite;
    bool bold = false;
    bool screenCentre = false;
    QString font = kSans;
};

TDisplayText makeItem(const ItemSpec &s)
{
    TDisplayText t;
    t.Text = s.text;
    t.Left = s.left;
    t.Top = s.top;
    // The extent as it would be drawn: one em per character, a CJK line
    // being about 1.45 em high. The display recomputes it on every draw.
    const int px = s.size * 96 / 72;
    // An estimate of the size: 24 points is 24*96/72 = 32 px, so ten characters reach left+320 and
    // the bottom is top + 32*145/100 = top+46. Placeholder brackets count as characters here.
    t.Right = s.left + px * int(s.text.size());
    t.Bottom = s.top + px * 145 / 100;
    t.FontName = s.font;
    t.FontSize = s.size;
    // Colours are stored in the item through TemplateItem::winColor, shadow included.
    t.FontColor = TemplateItem::winColor(s.color);
    t.FontBold = s.bold;
    t.UseShadow = true;
    t.ShadowColor = TemplateItem::winColor(kShadow);
    // Every item gets WorWarpWZCount 10; multiline and the lot-name item overwrite it.
    t.WorWarpWZCount = 10;
    t.HShowCenter = s.screenCentre;
    return t;
}

TDisplayText centred(const QString &text, int top, int size, const QColor &color, bool bold = false,
                     const QString &font = kSans)
{
    // Same point-to-pixel estimate as makeItem. A 40-point title of four characters is 53 px per
    // character, 212 px wide, so left = (1024-212)/2 = 406.
    const int px = size * 96 / 72;
    // Clamped at 0 so that text estimated wider than the window is placed at the left edge rather
    // than at a negative position.
    const int left = qMax(0, (kWidth - px * int(text.size())) / 2);
    return makeItem({text, left, top, size, color, bold, true, font});
}

TDisplayText at(const QString &text, int left, int top, int size, const QColor &color, bool bold = false)
{
    return makeItem({text, left, top, size, color, bold, false, kSans});
}

// Centred between left and right (the area, not the window).
TDisplayText inArea(const QString &text, int left, int right, int top, int size, const QColor &color, bool bold)
{
    // Right is overwritten with the area's edge and HAlign is set, so the item's box spans the
    // area instead of the text's estimated width.
    TDisplayText t = makeItem({text, left, top, size, color, bold, false, kSans});
    t.Right = right;
    t.HAlign = true;
    return t;
}

TDisplayText multiline(const QString &text, int left, int top, int size, const QColor &color)
{
    TDisplayText t = makeItem({text, left, top, size, color, false, false, kSans});
    // Sets WorWarp to 1 and WorWarpWZCount to 40, replacing makeItem's 10.
    t.WorWarp = 1;
    t.WorWarpWZCount = 40;
    return t;
}

// --- backgrounds ------------------------------------------------------------

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

void paintGround(QPainter &p)
{
    // A radial gradient centred a little above the middle, at (512, 322.56), with a radius of 768,
    // so the corners take the darkest blue.
    QRadialGradient g(QPointF(kWidth / 2.0, kHeight * 0.42), kWidth * 0.75);
    g.setColorAt(0.0, QColor(28, 52, 108));
    g.setColorAt(0.55, QColor(14, 30, 70));
    g.setColorAt(1.0, QColor(5, 12, 32));
    p.fillRect(QRect(0, 0, kWidth, kHeight), g);

    // A faint diagonal weave gives the blue some depth on a projector.
    p.setPen(QPen(QColor(255, 255, 255, 7), 1));
    // Lines at 45° every 14 px. Starting at -768 lets lines whose bottom end lies left of the
    // canvas still cross its lower-left part, so the weave covers the whole canvas.
    for (int x = -kHeight; x < kWidth; x += 14)
        p.drawLine(x, kHeight, x + kHeight, 0);
}

void paintFrame(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGold, 3));
    // The half-pixel coordinates place the line centres on pixel centres. Both rectangles are
    // symmetric: the outer spans 14.5 to 1009.5, the inner 22.5 to 1001.5 across the width.
    p.drawRect(QRectF(14.5, 14.5, kWidth - 29, kHeight - 29));
    p.setPen(QPen(withAlpha(kLightGold, 170), 1));
    p.drawRect(QRectF(22.5, 22.5, kWidth - 45, kHeight - 45));

    // Corner ornaments: a diamond with two quarter arcs.
    const QPointF corners[] = {{22.5, 22.5}, {kWidth - 22.5, 22.5}, {22.5, kHeight - 22.5}, {kWidth - 22.5, kHeight - 22.5}};
    for (const QPointF &c : corners) {
        // save/restore around translate keeps the corner offsets from adding up from one corner to
        // the next.
        p.save();
        p.translate(c);
        QPainterPath diamond;
        diamond.moveTo(0, -9);
        diamond.lineTo(9, 0);
        diamond.lineTo(0, 9);
        diamond.lineTo(-9, 0);
        diamond.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kGold);
        p.drawPath(diamond);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(kGold, 200), 1.5));
        p.drawEllipse(QPointF(0, 0), 18, 18);
        p.drawEllipse(QPointF(0, 0), 26, 26);
        p.restore();
    }
}

// A gold rule fading out at both ends, with a diamond in the middle.
void paintRule(QPainter &p, int y, int left = 80, int right = kWidth - 80)
{
    // Fully transparent at both ends and solid gold from 20% to 80%; the default span runs from 80
    // to 944 px.
    QLinearGradient g(left, y, right, y);
    g.setColorAt(0.0, withAlpha(kGold, 0));
    g.setColorAt(0.2, kGold);
    g.setColorAt(0.8, kGold);
    g.setColorAt(1.0, withAlpha(kGold, 0));
    p.setPen(QPen(QBrush(g), 2));
    p.drawLine(left, y, right, y);
    const int mid = (left + right) / 2;
    QPainterPath d;
    d.moveTo(mid, y - 7);
    d.lineTo(mid + 7, y);
    d.lineTo(mid, y + 7);
    d.lineTo(mid - 7, y);
    d.closeSubpath();
    // Pen and brush are left changed after drawing the diamond, so every later helper sets both
    // before it draws.
    p.setPen(Qt::NoPen);
    p.setBrush(kLightGold);
    p.drawPath(d);
}

void paintPanel(QPainter &p, const QRectF &r)
{
    // A vertical gradient of faint white, 22 alpha at the top and 8 at the bottom, over the dark
    // ground.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, QColor(255, 255, 255, 22));
    g.setColorAt(1.0, QColor(255, 255, 255, 8));
    p.setBrush(g);
    p.setPen(QPen(withAlpha(kGold, 150), 1.5));
    p.drawRoundedRect(r, 10, 10);
}

// The frame the lot picture sits in.
void paintPictureFrame(QPainter &p, const QRectF &r)
{
    p.setBrush(QColor(0, 0, 0, 70));
    p.setPen(QPen(withAlpha(kLightGold, 200), 1));
    // Grown by 6 px on each side. The lot-information frame spans 64..496 by 154..566, which lies
    // inside its panel at 50..510 by 140..580.
    p.drawRect(r.adjusted(-6, -6, 6, 6));
}

void paintRays(QPainter &p, const QPointF &centre)
{
    p.save();
    p.translate(centre);
    p.setPen(Qt::NoPen);
    // 24 rays, one every 15°, each 6° wide (from i*15-3 to i*15+3) and 700 px long. Each ray fades
    // from alpha 60 at the centre to transparent at its end.
    for (int i = 0; i < 24; ++i) {
        QPainterPath ray;
        ray.moveTo(0, 0);
        ray.lineTo(700 * qCos(qDegreesToRadians(i * 15.0 - 3)), 700 * qSin(qDegreesToRadians(i * 15.0 - 3)));
        ray.lineTo(700 * qCos(qDegreesToRadians(i * 15.0 + 3)), 700 * qSin(qDegreesToRadians(i * 15.0 + 3)));
        ray.closeSubpath();
        QRadialGradient g(QPointF(0, 0), 700);
        g.setColorAt(0.0, withAlpha(kBrightGold, 60));
        g.setColorAt(1.0, withAlpha(kBrightGold, 0));
        p.setBrush(g);
        p.drawPath(ray);
    }
    p.restore();
}

void paintEmblem(QPainter &p, const QPointF &centre)
{
    p.setBrush(Qt::NoBrush);
    // Five ellipses, r = 90, 125, 160, 195, 230, with alpha falling from 60 to 20. Each is 1.9
    // times as wide as high, so the largest spans 75..949 across and 110..570 down around (512,
    // 340).
    for (int r = 90, a = 60; r <= 230; r += 35, a -= 10) {
        p.setPen(QPen(withAlpha(kGold, a), 1.5));
        p.drawEllipse(centre, r * 1.9, r);
    }
}

// Lot picture areas of the kinds that show one.
const QRect kLotInfoPicture(70, 160, 420, 400);
// Used both as the row's picture area and for the painted frame. At 676..968 by 176..468 it sits
// inside the right bidding panel at 660..984 by 166..726.
const QRect kBiddingPicture(676, 176, 292, 292);

QList<TDisplayText> itemsOf(int kind)
{
    using K = TemplateKinds::Kind;
    QList<TDisplayText> items;
    // A kind not listed in the switch gets no items.
    switch (kind) {
    case K::SystemName:
        items << centred(QStringLiteral("[<主办单位名称>]"), 96, 30, kLightGold)
              << centred(QStringLiteral("[<拍卖会名称>]"), 306, 40, kBrightGold, true, kSerif)
              << centred(QStringLiteral("[<当前日期>]"), 500, 26, kWarmWhite)
              << centred(QStringLiteral("当前时间"), 580, 24, kWarmWhite)
              << centred(QStringLiteral("倒计时"), 650, 24, kLightGold);
        break;
    case K::Organiser:
        items << centred(QStringLiteral("承办信息"), 60, 40, kBrightGold, true, kSerif)
              << at(QStringLiteral("主办单位：[<主办单位名称>]"), 120, 220, 26, kWarmWhite)
              << at(QStringLiteral("单位地址：[<主办单位地址>]"), 120, 300, 26, kWarmWhite)
              << at(QStringLiteral("开户银行：[<开户银行>]"), 120, 380, 26, kWarmWhite)
              << at(QStringLiteral("银行帐号：[<银行帐号>]"), 120, 460, 26, kWarmWhite)
              << at(QStringLiteral("所属地市：[<所属地市>]"), 120, 540, 26, kWarmWhite)
              << centred(QStringLiteral("[<当前日期>]"), 660, 20, kLightGold);
        break;
    case K::Discipline: {
        items << centred(QStringLiteral("拍卖纪律"), 60, 40, kBrightGold, true, kSerif);
        const QStringList lines = {
            QStringLiteral("一、竞买人须凭本人号牌入场、应价，号牌不得转借他人。"),
            QStringLiteral("二、请遵守会场秩序，不得喧哗、随意走动或干扰他人竞价。"),
            QStringLiteral("三、竞买人之间不得恶意串通，不得阻挠他人竞买。"),
            QStringLiteral("四、举牌即视为应价，一经应价不得撤回。"),
            QStringLiteral("五、请将手机调至静音，未经许可不得录音、录像。"),
            QStringLiteral("六、违反拍卖纪律者，拍卖师有权取消其竞买资格。")};
        // Six lines spaced 72 px apart run from 200 to 560, inside the panel painted from 180 to
        // 630 for these kinds.
        for (int i = 0; i < lines.size(); ++i)
            items << at(lines.at(i), 100, 200 + i * 72, 22, kWarmWhite);
        break;
    }
    case K::Rules: {
        items << centred(QStringLiteral("拍卖规则"), 60, 40, kBrightGold, true, kSerif);
        const QStringList lines = {
            QStringLiteral("一、本场拍卖采用增价拍卖方式，价高者得。"),
            QStringLiteral("二、举牌应价，每次加价不低于规定的增价幅度。"),
            QStringLiteral("三、拍卖师落槌即为成交，最高应价者为买受人。"),
            QStringLiteral("四、最高应价未达保留价的，拍品不成交。"),
            QStringLiteral("五、买受人应当场签署成交确认书并支付佣金。"),
            QStringLiteral("六、拍品以现状拍卖，请于拍卖前自行了解拍品。")};
        for (int i = 0; i < lines.size(); ++i)
            items << at(lines.at(i), 100, 200 + i * 72, 22, kWarmWhite);
        break;
    }
    case K::LotInfo: {
        items << centred(QStringLiteral("拍品资料"), 40, 36, kBrightGold, true, kSerif)
              << at(QStringLiteral("第[<交易序号>]号拍品"), 545, 160, 28, kBrightGold, true);
        // Long land-parcel names wrap in the panel: three lines of 18 fit
        // above the facts below.
        TDisplayText name = at(QStringLiteral("[<拍品名称>]"), 545, 210, 18, kWarmWhite, true);
        name.WorWarp = 1;
        name.WorWarpWZCount = 18;
        items << name << at(QStringLiteral("拍品编码：[<拍品编码>]"), 545, 385, 20, kWarmWhite)
              << at(QStringLiteral("拍品类型：[<拍品类型>]"), 545, 425, 20, kWarmWhite)
              << at(QStringLiteral("数　　量：[<数量>] [<单位>]"), 545, 465, 20, kWarmWhite)
              << at(QStringLiteral("起 始 价：[<起始价>]"), 545, 505, 20, kLightGold)
              << at(QStringLiteral("增价幅度：[<增价幅度>]"), 545, 545, 20, kLightGold)
              << centred(QStringLiteral("[<拍卖会名称>]"), 620, 20, kLightGold)
              << centred(QStringLiteral("当前时间"), 670, 18, kWarmWhite);
        break;
    }
    case K::Bidding:
        items << centred(QStringLiteral("[<拍卖会名称>]"), 30, 20, kLightGold)
              << centred(QStringLiteral("第[<交易序号>]号  [<拍品名称>]"), 66, 28, kWarmWhite, true)
              << centred(QStringLiteral("拍品编码：[<拍品编码>]    [<拍品类型>]"), 116, 16, kLightGold)
              << at(QStringLiteral("起拍价：[<起拍价>]"), 70, 182, 22, kWarmWhite)
              << at(QStringLiteral("增价幅度：[<增价幅度>]"), 70, 228, 22, kWarmWhite)
              << at(QStringLiteral("当前总价"), 70, 292, 26, kLightGold, true)
              << inArea(QStringLiteral("[<总价>]"), 40, 640, 336, 66, kBrightGold, true)
              << at(QStringLiteral("单价：[<单价>]"), 70, 466, 20, kWarmWhite)
              << at(QStringLiteral("当前号牌"), 70, 522, 26, kLightGold, true)
              << at(QStringLiteral("[<号牌>]"), 260, 502, 54, kPaddle, true)
              << at(QStringLiteral("美元：[<美圆总价>]"), 70, 600, 16, kWarmWhite)
              << at(QStringLiteral("港币：[<港币总价>]"), 70, 634, 16, kWarmWhite)
              << at(QStringLiteral("欧元：[<欧圆总价>]"), 70, 668, 16, kWarmWhite)
              << at(QStringLiteral("计量单位：[<单位>]"), 680, 500, 16, kWarmWhite)
              << at(QStringLiteral("[<当前日期>]"), 680, 560, 16, kLightGold)
              << at(QStringLiteral("当前时间"), 680, 600, 16, kWarmWhite)
              << at(QStringLiteral("倒计时"), 680, 650, 14, kLightGold);
        break;
    case K::NoSale:
        items << centred(QStringLiteral("[<拍卖会名称>]"), 40, 22, kLightGold)
              << centred(QStringLiteral("第[<交易序号>]号拍品"), 170, 28, kWarmWhite)
              << centred(QStringLiteral("[<拍品名称>]"), 230, 32, kWarmWhite, true)
              << centred(QStringLiteral("拍品编码：[<拍品编码>]    [<拍品类型>]"), 300, 20, kLightGold)
              << centred(QStringLiteral("本拍品流拍"), 390, 72, kBrightGold, true, kSerif)
              << centred(QStringLiteral("（无人应价或未达保留价）"), 545, 22, kWarmWhite)
              << centred(QStringLiteral("[<当前日期>]"), 670, 18, kLightGold);
        break;
    case K::Deal:
        items << centred(QStringLiteral("[<拍卖会名称>]"), 36, 22, kLightGold)
              << centred(QStringLiteral("第[<交易序号>]号  [<拍品名称>]"), 96, 28, kWarmWhite, true)
              << centred(QStringLiteral("成　交"), 165, 80, kBrightGold, true, kSerif)
              << centred(QStringLiteral("恭喜 [<号牌>] 号竞买人"), 310, 38, kPaddle, true)
              << centred(QStringLiteral("成交价：[<成交价>]"), 400, 32, kWarmWhite, true)
              << centred(QStringLiteral("佣金：[<佣金>] 元"), 470, 24, kWarmWhite)
              << centred(QStringLiteral("含佣金总价：[<总价>] 元"), 525, 28, kLightGold, true)
              << centred(QStringLiteral("拍品编码：[<拍品编码>]"), 610, 18, kLightGold)
              << centred(QStringLiteral("[<当前日期>]"), 670, 18, kLightGold);
        break;
    case K::Intermission:
        // Thirteen progress lines (four lots back, eight ahead) fill the
        // panel at 11 points; the countdown runs under it.
        items << centred(QStringLiteral("中场休息"), 34, 44, kBrightGold, true, kSerif)
              << at(QStringLiteral("拍卖进度"), 130, 142, 20, kLightGold, true)
              << multiline(QStringLiteral("[<拍卖进度表>]"), 130, 184, 11, kWarmWhite)
              << at(QStringLiteral("稍事休息"), 680, 300, 28, kLightGold, true)
              << at(QStringLiteral("拍卖即将继续"), 680, 360, 24, kWarmWhite)
              << centred(QStringLiteral("倒计时"), 630, 26, kLightGold, true)
              << centred(QStringLiteral("当前时间"), 690, 20, kWarmWhite);
        break;
    default:
        break;
    }
    return items;
}

TemplateRow rowOf(int kind)
{
    // Indexed by kind, so this order has to match TemplateKinds; a kind past the list gets the
    // name "模板" from value()'s default.
    static const QStringList names = {
        QStringLiteral("拍卖会标题页"), QStringLiteral("承办单位信息"), QStringLiteral("拍卖纪律"),
        QStringLiteral("拍卖规则"),     QStringLiteral("拍品资料"),     QStringLiteral("竞价显示"),
        QStringLiteral("流拍显示"),     QStringLiteral("成交显示"),     QStringLiteral("中场休息")};
    TemplateRow r;
    r.ModelType = kind;
    r.ModelName = names.value(kind, QStringLiteral("模板"));
    QRect area;
    if (kind == TemplateKinds::LotInfo)
        area = kLotInfoPicture;
    else if (kind == TemplateKinds::Bidding)
        area = kBiddingPicture;
    // A default QRect is null, so only the lot-information and bidding kinds get IncludePIC = 1
    // and a picture area; the other rows keep TemplateRow's defaults.
    if (!area.isNull()) {
        r.IncludePIC = 1;
        r.PICLeft = area.left();
        r.PICTop = area.top();
        r.PICWidth = area.width();
        r.PICHeight = area.height();
    }
    return r;
}

} // namespace

namespace DefaultTemplates {

QImage background(int kind)
{
    using K = TemplateKinds::Kind;
    // QImage does not initialise its pixels; paintGround fills the whole canvas first, so nothing
    // of the raw buffer shows. Format_RGB32 makes the background opaque.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintGround(p);
    switch (kind) {
    case K::SystemName:
        // The emblem is drawn between the two rules at 260 and 440, around the centre at y 340.
        paintEmblem(p, QPointF(kWidth / 2.0, 340));
        paintRule(p, 260, 160, kWidth - 160);
        paintRule(p, 440, 160, kWidth - 160);
        break;
    case K::Organiser:
    case K::Discipline:
    case K::Rules:
        paintRule(p, 150);
        paintPanel(p, QRectF(70, 180, kWidth - 140, 450));
        break;
    case K::LotInfo:
        paintRule(p, 120);
        paintPanel(p, QRectF(50, 140, 460, 440));
        paintPanel(p, QRectF(525, 140, 449, 440));
        paintPictureFrame(p, kLotInfoPicture);
        break;
    case K::Bidding:
        paintRule(p, 152);
        paintPanel(p, QRectF(40, 166, 600, 560));
        paintPanel(p, QRectF(660, 166, 324, 560));
        // The total is the number the hall watches: give it its own well.
        p.setBrush(QColor(0, 0, 0, 60));
        p.setPen(QPen(withAlpha(kGold, 110), 1));
        p.drawRoundedRect(QRectF(60, 338, 560, 118), 8, 8);
        paintPictureFrame(p, kBiddingPicture);
        break;
    case K::NoSale:
        paintRule(p, 150);
        paintRule(p, 600);
        break;
    case K::Deal:
        paintRays(p, QPointF(kWidth / 2.0, 215));
        paintRule(p, 150);
        paintRule(p, 590);
        break;
    case K::Intermission:
        paintRule(p, 120);
        paintPanel(p, QRectF(90, 130, kWidth - 180, 470));
        break;
    default:
        break;
    }
    // Painted last so the gold border lies over panels, rays and rules.
    paintFrame(p);
    // Painting is ended before the image is returned, so the returned copy holds the finished
    // frame.
    p.end();
    return image;
}

QList<DisplayTemplate> build()
{
    QList<DisplayTemplate> list;
    // One template for each kind from 0 to TemplateKinds::Count-1, in kind order.
    for (int kind = 0; kind < TemplateKinds::Count; ++kind) {
        DisplayTemplate t;
        t.row = rowOf(kind);
        t.background = background(kind);
        t.items = itemsOf(kind);
        list << t;
    }
    return list;
}

bool install(TDM &dm, const QString &modelDir, QString *error)
{
    QString why;
    // A failed query, or a result without a row, returns false with the database's message;
    // nothing is written.
    auto count = dm.select(QStringLiteral("SELECT COUNT(*) FROM TFaceModel"), {}, &why);
    if (!count || !count->next()) {
        if (error)
            *error = why;
        return false;
    }
    // Any existing template, whatever its kind, leaves the table alone and counts as success, so
    // calling install again after it once succeeded changes nothing.
    if (count->value(0).toInt() > 0)
        return true;

    QList<int> written;
    // Removes the item file and background file of every template already saved by this call; the
    // template whose save failed is not in the list.
    auto dropWritten = [&] {
        for (int id : written) {
            QFile::remove(TemplateStore::itemFilePath(modelDir, id));
            QFile::remove(TemplateStore::backgroundPath(modelDir, id));
        }
    };
    DbTransaction tx(dm);
    // Each DisplayTemplate is taken by reference so that SaveData can set row.ID, which is then
    // recorded for cleanup.
    for (DisplayTemplate &t : build()) {
        QString message;
        if (!TemplateStore::SaveData(dm, t, modelDir, &message, &why)) {
            dropWritten();
            // The error joins SaveData's message and the database reason with a space.
            if (error)
                *error = message + QLatin1Char(' ') + why;
            // This return, like the one after a failed commit, leaves the transaction uncommitted.
            return false;
        }
        written << t.row.ID;
    }
    // Files are removed again here because they were written outside the database and are not
    // undone with it.
    if (!tx.commit()) {
        dropWritten();
        if (error)
            *error = dm.lastError();
        return false;
    }
    return true;
}

} // namespace DefaultTemplates
