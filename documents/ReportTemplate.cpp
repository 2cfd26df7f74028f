/*
 * Reads a report template from XML and paints it on a printer or a PDF, one page for each band's
 * worth of rows. parse and load decode the bytes and call parseText, which requires <report> as
 * the first element and hands it to Reader. Reader keeps only the first page and that page's first
 * band. It clamps every position, size, font and pen to the paper and to fixed limits, and caps
 * the numbers of items and columns. paintReport takes the page count from the template and calls
 * paintPage for each page, and PagePainter turns the template's millimetres from the paper's
 * corner into device dots.
 */
#include "documents/ReportTemplate.h"

#include "app/GridColumn.h"
#include "app/TextUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlRecord>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

// Font sizes from the file are kept within 4 to 72 pt, and text that does not fit is shrunk no
// further than kMinFontPt.
constexpr double kMinFontPt = 4;
constexpr double kMaxFontPt = 72;
// Pen widths and cell padding are in millimetres. A pen wider than 5 mm is cut to 5.
constexpr double kMaxPenMm = 5;
constexpr double kCellPadMm = 1;
// Far more than a box on a statement can show; a longer text is cut.
constexpr qsizetype kMaxTextChars = 2000;

// Every parse error message starts with this text.
const QString kDamaged = QStringLiteral("报表文件已损坏");

// A number attribute; the default when it is missing or not a finite number.
double number(const QXmlStreamAttributes &a, QLatin1String name, double fallback)
{
    // A missing attribute gives the fallback. So does a value that does not parse or that parses
    // to infinity or NaN. Surrounding blanks are ignored, so " 12.5 " reads as 12.5.
    if (!a.hasAttribute(name))
        return fallback;
    bool ok = false;
    const double v = a.value(name).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

bool flag(const QXmlStreamAttributes &a, QLatin1String name, bool fallback)
{
    if (!a.hasAttribute(name))
        return fallback;
    // Case is ignored. Any other word, such as "on", leaves the fallback.
    const QString v = a.value(name).trimmed().toString().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
        return false;
    return fallback;
}

QString textAttr(const QXmlStreamAttributes &a, QLatin1String name)
{
    // A missing attribute reads as an empty string, which the callers treat as "not set".
    return a.value(name).trimmed().toString();
}

Qt::Alignment horizontal(const QXmlStreamAttributes &a, Qt::Alignment fallback)
{
    const QString v = textAttr(a, QLatin1String("align")).toLower();
    if (v == QLatin1String("left"))
        return Qt::AlignLeft;
    // Both spellings are accepted. A missing or unknown align gives the caller's fallback.
    if (v == QLatin1String("center") || v == QLatin1String("centre"))
        return Qt::AlignHCenter;
    if (v == QLatin1String("right"))
        return Qt::AlignRight;
    return fallback;
}

Qt::Alignment vertical(const QXmlStreamAttributes &a)
{
    const QString v = textAttr(a, QLatin1String("valign")).toLower();
    if (v == QLatin1String("top"))
        return Qt::AlignTop;
    if (v == QLatin1String("bottom"))
        return Qt::AlignBottom;
    // Anything but top or bottom, including a missing valign, centres the text vertically.
    return Qt::AlignVCenter;
}

double clampFont(double pt, double fallback)
{
    // Zero, negative and missing sizes take the fallback. Example: 100 becomes 72 and 2 becomes 4.
    return pt > 0 ? std::clamp(pt, kMinFontPt, kMaxFontPt) : fallback;
}

double clampPen(double mm)
{
    return std::clamp(mm, 0.0, kMaxPenMm);
}

// A box kept on the paper: its corner on the paper, its size no more than
// what is left of it.
QRectF boxOnPaper(double x, double y, double w, double h, const QSizeF &paper)
{
    // Example on A4 (210 × 297): x 200 with w 40 gives w 10, and x -5 becomes 0. The box is
    // therefore never wider than what is left of the paper.
    x = std::clamp(x, 0.0, paper.width());
    y = std::clamp(y, 0.0, paper.height());
    w = std::clamp(w, 0.0, paper.width() - x);
    h = std::clamp(h, 0.0, paper.height() - y);
    return QRectF(x, y, w, h);
}

QPointF pointOnPaper(double x, double y, const QSizeF &paper)
{
    return QPointF(std::clamp(x, 0.0, paper.width()), std::clamp(y, 0.0, paper.height()));
}

QPageSize paperOf(const QXmlStreamAttributes &a)
{
    const double w = number(a, QLatin1String("width"), 0);
    const double h = number(a, QLatin1String("height"), 0);
    // An explicit width and height in millimetres win when both lie between 20 and 2000. Otherwise
    // the paper name decides, and an unknown or missing name gives A4.
    if (w >= 20 && h >= 20 && w <= 2000 && h <= 2000)
        return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QStringLiteral("Custom"), QPageSize::ExactMatch);
    const QString name = textAttr(a, QLatin1String("paper")).toUpper();
    if (name == QLatin1String("A3"))
        return QPageSize(QPageSize::A3);
    if (name == QLatin1String("A5"))
        return QPageSize(QPageSize::A5);
    if (name == QLatin1String("B5"))
        return QPageSize(QPageSize::B5);
    if (name == QLatin1String("LETTER"))
        return QPageSize(QPageSize::Letter);
    if (name == QLatin1String("LEGAL"))
        return QPageSize(QPageSize::Legal);
    return QPageSize(QPageSize::A4);
}

// Reads the report element's children; the reader stands on <report>.
class Reader
{
public:
    // Reader writes straight into the given template. Anything the XML does not set keeps the
    // template's own default.
    Reader(QXmlStreamReader &xml, ReportTemplate &t) : m_xml(xml), m_t(t) {}

    void readReport()
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        m_t.title = textAttr(a, QLatin1String("title"));
        // Any output value other than "print" leaves the template's default output.
        if (textAttr(a, QLatin1String("output")).toLower() == QLatin1String("print"))
            m_t.output = ReportTemplate::Output::Print;
        m_t.pageSize = paperOf(a);
        if (textAttr(a, QLatin1String("orientation")).toLower() == QLatin1String("landscape"))
            m_t.orientation = QPageLayout::Landscape;
        // paperMm depends on the page size and the orientation, so it is taken only after both are
        // set. Every later clamp of a position or size uses it.
        m_paper = m_t.paperMm();
        // The offset moves the whole page by at most 50 mm each way.
        m_t.offset = QPointF(std::clamp(number(a, QLatin1String("offsetX"), 0), -50.0, 50.0),
                             std::clamp(number(a, QLatin1String("offsetY"), 0), -50.0, 50.0));
        m_t.font = textAttr(a, QLatin1String("font"));

        bool pageRead = false;
        // readNextStartElement leaves each element either read through or skipped, so the loop
        // stays at this level and ends at </report>.
        while (m_xml.readNextStartElement()) {
            // Only the first page: a statement is one page repeated.
            if (m_xml.name() == QLatin1String("page") && !pageRead) {
                pageRead = true;
                m_t.pageName = textAttr(m_xml.attributes(), QLatin1String("name"));
                readPage();
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

private:
    bool roomForItem() const
    {
        // Texts, lines and rectangles count together against kMaxItems.
        return m_t.texts.size() + m_t.lines.size() + m_t.rects.size() < ReportTemplate::kMaxItems;
    }

    void readPage()
    {
        bool bandRead = false;
        while (m_xml.readNextStartElement()) {
            const QStringView name = m_xml.name();
            const QXmlStreamAttributes a = m_xml.attributes();
            // When the room runs out, an item element falls through to the else branch and is
            // skipped along with its children.
            if (name == QLatin1String("text") && roomForItem()) {
                ReportText item;
                item.name = textAttr(a, QLatin1String("name"));
                // The defaults make a 40 × 7 mm box at the paper's corner.
                item.box = boxOnPaper(number(a, QLatin1String("x"), 0), number(a, QLatin1String("y"), 0),
                                      number(a, QLatin1String("w"), 40), number(a, QLatin1String("h"), 7),
                                      m_paper);
                item.font = textAttr(a, QLatin1String("font"));
                item.size = clampFont(number(a, QLatin1String("size"), 10), 10);
                item.bold = flag(a, QLatin1String("bold"), false);
                item.align = horizontal(a, Qt::AlignLeft) | vertical(a);
                item.wrap = flag(a, QLatin1String("wrap"), true);
                // IncludeChildElements takes the text of nested elements too. The call leaves the
                // reader on the end tag, so no skip follows, unlike for lines and rectangles.
                item.text = m_xml.readElementText(QXmlStreamReader::IncludeChildElements).left(kMaxTextChars);
                m_t.texts.append(item);
            } else if (name == QLatin1String("line") && roomForItem()) {
                ReportLine item;
                item.line = QLineF(
                    pointOnPaper(number(a, QLatin1String("x1"), 0), number(a, QLatin1String("y1"), 0), m_paper),
                    pointOnPaper(number(a, QLatin1String("x2"), 0), number(a, QLatin1String("y2"), 0), m_paper));
                // The default pen width is 0.3 mm, and a width of 0 leaves the line undrawn.
                item.width = clampPen(number(a, QLatin1String("width"), 0.3));
                m_t.lines.append(item);
                m_xml.skipCurrentElement();
            } else if (name == QLatin1String("rect") && roomForItem()) {
                ReportRect item;
                // A rectangle with no size given has zero width and height.
                item.box = boxOnPaper(number(a, QLatin1String("x"), 0), number(a, QLatin1String("y"), 0),
                                      number(a, QLatin1String("w"), 0), number(a, QLatin1String("h"), 0),
                                      m_paper);
                item.width = clampPen(number(a, QLatin1String("width"), 0.3));
                m_t.rects.append(item);
                m_xml.skipCurrentElement();
            } else if (name == QLatin1String("band") && !bandRead) {
                bandRead = true;
                readBand(a);
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    void readBand(const QXmlStreamAttributes &a)
    {
        ReportBand &b = m_t.band;
        b.name = textAttr(a, QLatin1String("name"));
        // By default the band starts 10 mm from the left edge and 50 mm from the top.
        b.origin = pointOnPaper(number(a, QLatin1String("x"), 10), number(a, QLatin1String("y"), 50), m_paper);
        b.rowHeight = std::clamp(number(a, QLatin1String("rowHeight"), 7), 2.0, 100.0);
        b.grid = flag(a, QLatin1String("grid"), true);
        b.header = flag(a, QLatin1String("header"), true);
        b.font = textAttr(a, QLatin1String("font"));
        b.size = clampFont(number(a, QLatin1String("size"), 9), 9);
        // The header size defaults to the size of the band's rows.
        b.headerSize = clampFont(number(a, QLatin1String("headerSize"), b.size), b.size);
        // The lines that fit below the band's top, so a page never runs off
        // the paper.
        const double room = m_paper.height() - b.origin.y();
        // Example: A4 portrait, origin y 50 and row height 7 give room 247, and 247 / 7 ≈ 35.3
        // gives 35 rows. One row goes to the header, which leaves 34. The 1e-9 keeps an exact fit
        // from flooring one row short through rounding.
        const int fitting = int(std::floor(room / b.rowHeight + 1e-9)) - (b.header ? 1 : 0);
        const double lines = number(a, QLatin1String("lines"), 20);
        // The requested lines are first held to 1..kMaxLines and then to what fits, but never
        // below 1. Example: lines="40" becomes 34 in the example above.
        b.lines = std::clamp(int(std::clamp(lines, 1.0, double(ReportTemplate::kMaxLines))), 1,
                             std::max(1, fitting));
        // When not even one row fits, the rows shrink so that the header and one line share the
        // room, but never below 2 mm.
        if (fitting < 1)
            b.rowHeight = std::max(2.0, room / (b.header ? 2 : 1));

        // right follows the band's running right edge, so no column reaches past the paper.
        // Example: on A4 with origin x 10, columns of 150 and 80 mm become 150 and 50, and a
        // further column becomes 0.
        double right = b.origin.x();
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("column") && b.columns.size() < ReportTemplate::kMaxColumns) {
                const QXmlStreamAttributes c = m_xml.attributes();
                ReportColumn col;
                col.field = textAttr(c, QLatin1String("field"));
                col.title = textAttr(c, QLatin1String("title"));
                col.width = std::clamp(number(c, QLatin1String("w"), 20), 0.0, m_paper.width() - right);
                col.align = horizontal(c, Qt::AlignLeft);
                col.format = textAttr(c, QLatin1String("format"));
                right += col.width;
                b.columns.append(col);
            }
            // Every child is skipped after it is read, accepted columns included, because a
            // column's own children are ignored.
            m_xml.skipCurrentElement();
        }
    }

    QXmlStreamReader &m_xml;
    ReportTemplate &m_t;
    // m_paper holds the paper size in millimetres, with the orientation applied, and is set in
    // readReport before any item is read.
    QSizeF m_paper;
};

// The template, or nullopt with the line and reason of the fault in *where.
std::optional<ReportTemplate> parseText(const QString &text, QString *where)
{
    // Comments, the prolog and text before the first element are not start elements, so the loop
    // passes over them.
    QXmlStreamReader xml(text);
    ReportTemplate t;
    bool found = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() != QLatin1String("report")) {
            *where = QStringLiteral("第 %1 行：这不是报表，文件应以 <report> 开始").arg(xml.lineNumber());
            return std::nullopt;
        }
        found = true;
        Reader(xml, t).readReport();
        // Whatever follows the report must still be well-formed.
        while (!xml.atEnd())
            xml.readNext();
    }
    // The reader's error also covers syntax faults met inside Reader, because readNextStartElement
    // stops at the first error.
    if (xml.hasError()) {
        *where = QStringLiteral("第 %1 行：%2").arg(xml.lineNumber()).arg(xml.errorString());
        return std::nullopt;
    }
    if (!found) {
        *where = QStringLiteral("文件中没有报表");
        return std::nullopt;
    }
    return t;
}

QFont fontFor(const QString &family, const QString &fallbackFamily, double pt, bool bold)
{
    // The item's own family comes first, then the report's family. QFont tries the rest of the
    // list in order for characters an earlier family cannot draw.
    QFont f;
    QStringList families;
    const QString chosen = family.isEmpty() ? fallbackFamily : family;
    if (!chosen.isEmpty())
        families << chosen;
    // The fonts of the machine stand in for the Windows ones: a 黑体 (sans)
    // text stays sans, anything else reads as 宋体 (serif). Letters and
    // digits come from a Latin font first: in a PDF, the digits the CJK
    // fonts draw after a letter ("A001") cannot be read back as text, and a
    // statement's lot codes and bill numbers must be searchable.
    const bool sans = chosen.contains(u'黑') || chosen.contains(QLatin1String("Hei"), Qt::CaseInsensitive) ||
                      chosen.contains(QLatin1String("Sans"), Qt::CaseInsensitive) || chosen.contains(u'雅');
    if (sans)
        families << QStringLiteral("SimHei") << QStringLiteral("DejaVu Sans") << QStringLiteral("Noto Sans CJK SC")
                 << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("Noto Serif CJK SC");
    else
        families << QStringLiteral("SimSun") << QStringLiteral("DejaVu Serif") << QStringLiteral("Noto Serif CJK SC")
                 << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("WenQuanYi Micro Hei");
    f.setFamilies(families);
    f.setPointSizeF(pt);
    f.setBold(bold);
    return f;
}

// Draws with mm coordinates on a device whose units are its dots.
class PagePainter
{
public:
    PagePainter(QPainter &p, const QPagedPaintDevice &device, const QPointF &offsetMm) : m_p(p)
    {
        // Device dots per millimetre, from the device's logical resolution.
        m_dotsX = device.logicalDpiX() / 25.4;
        m_dotsY = device.logicalDpiY() / 25.4;
        // The device's origin is the corner of its paint area, inside any
        // margins; the template measures from the paper's corner.
        const QRectF paint = device.pageLayout().paintRect(QPageLayout::Millimeter);
        // Example: with a paint area starting 5 mm in from the edge and an offset of (2, 0), the
        // origin becomes (-3, -5). A point 10 mm from the paper's left edge then lands 7 mm into
        // the paint area.
        m_origin = offsetMm - paint.topLeft();
    }

    QRectF rect(const QRectF &mm) const
    {
        return QRectF(point(mm.topLeft()), point(mm.bottomRight()));
    }
    QPointF point(const QPointF &mm) const
    {
        return QPointF((mm.x() + m_origin.x()) * m_dotsX, (mm.y() + m_origin.y()) * m_dotsY);
    }

    void setPen(double widthMm)
    {
        QPen pen(Qt::black);
        // A pen is at least one dot wide, so a hairline still shows. Square caps close the corners
        // where grid lines meet.
        pen.setWidthF(std::max(widthMm * m_dotsX, 1.0));
        pen.setCapStyle(Qt::SquareCap);
        m_p.setPen(pen);
        m_p.setBrush(Qt::NoBrush);
    }

    void line(const QLineF &mm, double widthMm)
    {
        if (widthMm <= 0)
            return;
        setPen(widthMm);
        m_p.drawLine(point(mm.p1()), point(mm.p2()));
    }

    // The text inside its box: wrapped when allowed, and made smaller until
    // it fits; whatever still does not fit is cut at the box.
    void text(const QRectF &boxMm, const QString &text, QFont font, Qt::Alignment align, bool wrap)
    {
        if (text.isEmpty() || boxMm.width() <= 0 || boxMm.height() <= 0)
            return;
        const QRectF box = rect(boxMm);
        int flags = int(align);
        if (wrap)
            flags |= Qt::TextWordWrap;
        QPen pen(Qt::black);
        m_p.setPen(pen);
        // There are at most 24 steps of 10 %. From 72 pt that reaches about 72 × 0.9^24 ≈ 5.7 pt,
        // and the loop also stops once the size reaches kMinFontPt.
        for (int step = 0; step < 24; ++step) {
            m_p.setFont(font);
            const QRectF need = m_p.boundingRect(box, flags, text);
            // The half-dot tolerance absorbs rounding in boundingRect, so text that fits exactly
            // is not shrunk.
            if ((need.width() <= box.width() + 0.5 && need.height() <= box.height() + 0.5) ||
                font.pointSizeF() <= kMinFontPt)
                break;
            font.setPointSizeF(std::max(kMinFontPt, font.pointSizeF() * 0.9));
        }
        m_p.save();
        // The clip cuts text that still overflows at the smallest size. save and restore keep the
        // clip from reaching later items.
        m_p.setClipRect(box);
        m_p.drawText(box, flags, text);
        m_p.restore();
    }

private:
    QPainter &m_p;
    double m_dotsX = 1;
    double m_dotsY = 1;
    QPointF m_origin;
};

QString pageText(QString text, int page, int pages)
{
    // Pages are numbered from 1. Example: on page 2 of 5, "{page}/{pages}" prints as "2/5".
    if (text.contains(u'{')) {
        text.replace(QLatin1String("{page}"), QString::number(page));
        text.replace(QLatin1String("{pages}"), QString::number(pages));
    }
    return text;
}

QString cellText(const QSqlRecord &row, const ReportColumn &col)
{
    // An empty field name, a field the record lacks and a null value all leave the cell empty.
    const int i = col.field.isEmpty() ? -1 : row.indexOf(col.field);
    if (i < 0 || row.isNull(i))
        return {};
    // The value is formatted through formatGridValue, with a GridColumn carrying only the field
    // and the format.
    GridColumn g;
    g.field = col.field;
    g.format = col.format;
    return formatGridValue(row.value(i), g);
}

void paintBand(PagePainter &pp, const ReportTemplate &t, const QList<QSqlRecord> &rows, qsizetype first)
{
    const ReportBand &b = t.band;
    // A band with no columns draws nothing, not even its grid.
    if (b.lines <= 0 || b.columns.isEmpty())
        return;
    const double left = b.origin.x();
    const double width = b.width();
    double y = b.origin.y();
    // The header takes one row height above the lines, and the grid covers both.
    const int rowCount = b.lines + (b.header ? 1 : 0);
    const double bottom = y + rowCount * b.rowHeight;

    if (b.header) {
        const QFont font = fontFor(b.font, t.font, b.headerSize, true);
        double x = left;
        for (const ReportColumn &c : b.columns) {
            // Each cell's text is inset by kCellPadMm on both sides. A column 2 mm wide or less
            // therefore shows no text, because text() skips boxes with no width.
            pp.text(QRectF(x + kCellPadMm, y, c.width - 2 * kCellPadMm, b.rowHeight), c.title, font,
                    Qt::AlignHCenter | Qt::AlignVCenter, true);
            x += c.width;
        }
        y += b.rowHeight;
    }
    const QFont font = fontFor(b.font, t.font, b.size, false);
    for (int line = 0; line < b.lines; ++line) {
        const qsizetype r = first + line;
        // Past the last record the remaining lines stay empty, but the grid below is still drawn
        // for all of them.
        if (r >= rows.size())
            break;
        double x = left;
        for (const ReportColumn &c : b.columns) {
            pp.text(QRectF(x + kCellPadMm, y + line * b.rowHeight, c.width - 2 * kCellPadMm, b.rowHeight),
                    cellText(rows.at(r), c), font, c.align | Qt::AlignVCenter, false);
            x += c.width;
        }
    }
    if (!b.grid)
        return;
    const double top = b.origin.y();
    for (int i = 0; i <= rowCount; ++i) {
        const double ly = top + i * b.rowHeight;
        // The top and bottom edges are 0.4 mm thick, and the lines between rows are 0.2 mm.
        pp.line(QLineF(left, ly, left + width, ly), (i == 0 || i == rowCount) ? 0.4 : 0.2);
    }
    double x = left;
    pp.line(QLineF(x, top, x, bottom), 0.4);
    for (qsizetype i = 0; i < b.columns.size(); ++i) {
        x += b.columns.at(i).width;
        // The last column line is the band's right edge, so it is drawn heavy like the left edge.
        pp.line(QLineF(x, top, x, bottom), i + 1 == b.columns.size() ? 0.4 : 0.2);
    }
}

void paintPage(QPainter &p, const QPagedPaintDevice &device, const ReportTemplate &t,
               const QList<QSqlRecord> &rows, int page, int pages)
{
    PagePainter pp(p, device, t.offset);
    // The painting order puts rectangles and lines under the band and the text boxes on top of
    // everything.
    for (const ReportRect &r : t.rects) {
        if (r.width <= 0)
            continue;
        pp.setPen(r.width);
        p.drawRect(pp.rect(r.box));
    }
    for (const ReportLine &l : t.lines)
        pp.line(l.line, l.width);
    // This is the index of the first row on the page. Example: page 3 with 20 lines starts at row
    // 40. The max(1) keeps the offset meaningful when the band has no lines.
    paintBand(pp, t, rows, qsizetype(page - 1) * std::max(1, t.band.lines));
    for (const ReportText &item : t.texts)
        pp.text(item.box, pageText(item.text, page, pages), fontFor(item.font, t.font, item.size, item.bold),
                item.align, item.wrap);
}

} // namespace

double ReportBand::width() const
{
    double w = 0;
    for (const ReportColumn &c : columns)
        w += c.width;
    return w;
}

std::optional<ReportTemplate> ReportTemplate::parse(const QByteArray &xml, QString *error)
{
    // This message stands when the size check below refuses the bytes before any parsing.
    QString where = QStringLiteral("文件过大");
    std::optional<ReportTemplate> t;
    // The size is checked before decoding, so an oversized file is never turned into text.
    if (xml.size() <= kMaxFileBytes)
        t = parseText(decodeText(xml), &where);
    if (!t && error)
        *error = QStringLiteral("%1（%2）").arg(kDamaged, where);
    return t;
}

std::optional<ReportTemplate> ReportTemplate::load(const QString &path, QString *error)
{
    QFile f(path);
    // isFile rejects directories as well as missing paths, before any attempt to open.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("找不到报表文件：%1").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取报表文件：%1（%2）").arg(QDir::toNativeSeparators(path), f.errorString());
        return std::nullopt;
    }
    // The size on disk is checked before readAll, so an oversized file is never loaded into
    // memory.
    if (f.size() > kMaxFileBytes) {
        if (error)
            *error = QStringLiteral("%1：%2（文件过大）").arg(kDamaged, QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    QString where;
    std::optional<ReportTemplate> t = parseText(decodeText(f.readAll()), &where);
    if (!t && error)
        *error = QStringLiteral("%1：%2（%3）").arg(kDamaged, QDir::toNativeSeparators(path), where);
    // The title defaults to the file name without its last suffix: "月报.v2.xml" gives "月报.v2".
    if (t && t->title.isEmpty())
        t->title = QFileInfo(path).completeBaseName();
    return t;
}

bool ReportTemplate::setText(const QString &name, const QString &value)
{
    bool found = false;
    // Every text item with this name, compared without case, gets the value. The result tells
    // whether there was at least one.
    for (ReportText &item : texts) {
        if (item.name.compare(name, Qt::CaseInsensitive) == 0) {
            item.text = value;
            found = true;
        }
    }
    return found;
}

QString ReportTemplate::text(const QString &name) const
{
    // The first match wins, and the result is empty when no item has the name.
    for (const ReportText &item : texts) {
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return item.text;
    }
    return {};
}

bool ReportTemplate::hasItem(const QString &name) const
{
    return std::any_of(texts.cbegin(), texts.cend(),
                       [&](const ReportText &item) { return item.name.compare(name, Qt::CaseInsensitive) == 0; });
}

QSizeF ReportTemplate::paperMm() const
{
    const QSizeF s = pageSize.size(QPageSize::Millimeter);
    // A landscape template swaps the paper's width and height.
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QPageLayout ReportTemplate::pageLayout() const
{
    // The margins are zero, so the template's millimetres measure from the paper's corner.
    // PagePainter still subtracts any paint-area offset the device keeps.
    return QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

int ReportTemplate::pageCount(qsizetype rows) const
{
    // At least one page is printed even with no rows, so the fixed texts and lines still appear.
    if (band.lines <= 0 || rows <= 0)
        return 1;
    // The page count is a ceiling division, capped at 100000. Example: 45 rows with 20 lines per
    // page give 3 pages.
    return int(std::min<qsizetype>((rows + band.lines - 1) / band.lines, 100000));
}

int paintReport(const ReportTemplate &t, const QList<QSqlRecord> &rows, QPagedPaintDevice *device, QString *error)
{
    const QString cannot = QStringLiteral("无法打印到所选的打印机或文件。");
    QPainter painter;
    // A null device is reported as the same failure as a device that cannot be painted on.
    if (!device || !painter.begin(device)) {
        if (error)
            *error = cannot;
        return -1;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const int pages = t.pageCount(rows.size());
    for (int page = 1; page <= pages; ++page) {
        // After begin() the device is already on page 1, so only later pages need newPage.
        if (page > 1 && !device->newPage()) {
            painter.end();
            if (error)
                *error = cannot;
            return -1;
        }
        paintPage(painter, *device, t, rows, page, pages);
    }
    if (!painter.end()) {
        if (error)
            *error = cannot;
        return -1;
    }
    return pages;
}

bool printReportToPdf(const ReportTemplate &t, const QList<QSqlRecord> &rows, const QString &pdfPath,
                      QString *error)
{
    QPdfWriter writer(pdfPath);
    writer.setPageLayout(t.pageLayout());
    // The resolution of 600 dpi sets how finely positions and text are placed in the PDF.
    writer.setResolution(600);
    writer.setTitle(t.title);
    writer.setCreator(QStringLiteral("Quillon"));
    if (paintReport(t, rows, &writer) < 0) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1").arg(QFileInfo(pdfPath).fileName());
        return false;
    }
    return true;
}
