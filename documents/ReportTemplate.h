#pragma once

#include <QByteArray>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <Qt>

#include <optional>

class QPagedPaintDevice;
class QSqlRecord;

// The settlement statements are printed from report templates: XML files in
// the installation's BasicExcel/ folder that an operator can edit in any text
// editor. One file describes one page; all measures are millimetres from the
// top left corner of the paper.
//
//   <report title="买方结算单" paper="A4" orientation="portrait" output="preview"
//           font="宋体" offsetX="0" offsetY="0">
//     <page name="Report1.Page1">
//       <text name="Text3" x="24" y="30" w="120" h="7" size="10" bold="false"
//             align="left" valign="center" wrap="true" font="黑体">公告标题</text>
//       <line x1="10" y1="45" x2="200" y2="45" width="0.3"/>
//       <rect x="10" y="47" w="190" h="8" width="0.3"/>
//       <band name="Band1" x="10" y="47" rowHeight="7" lines="24" grid="true"
//             header="true" size="9" headerSize="9">
//         <column field="TotalB" title="成交价(元)" w="30" align="right" format="#,##0.00"/>
//       </band>
//     </page>
//   </report>
//
// report: title (the preview's caption), paper (A3, A4, A5, B5, Letter or
//   Legal; or width="…" height="…" in mm), orientation (portrait or
//   landscape), output ("preview": a preview window; "print": straight to the
//   print dialog), font (the default font of every text), offsetX/offsetY
//   (moves everything, to fit a printer's feed onto a pre-printed form).
// text: a named box; the program fills the boxes it knows by name and leaves
//   the others as written. align is left, center or right; valign top,
//   center or bottom; a text that does not fit is wrapped (wrap="false":
//   kept on one line) and, when still too large, printed smaller. "{page}"
//   and "{pages}" in a text print the page number and the page count.
// line, rect: width is the pen width in mm.
// band: the list of rows, `lines` lines per page; each column prints one field
//   of a row (matched without regard to case) with an optional format: "0",
//   "0.00", "#,##0.00" for numbers, "yyyy-MM-dd" and the like for dates. An
//   empty value prints nothing. grid="false" and header="false" print only
//   the values, for pre-printed forms. More rows than lines continue on
//   further pages, each with the page's other items again.
//
// Anything else in the file is ignored; missing or impossible values take
// their defaults and boxes are kept on the paper.

// A text box of a report page.
struct ReportText
{
    QString name;
    QRectF box; // mm
    QString font;
    double size = 10; // points
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = true;
    QString text;
};

struct ReportLine
{
    QLineF line; // mm
    double width = 0.3;
};

struct ReportRect
{
    QRectF box; // mm
    double width = 0.3;
};

struct ReportColumn
{
    QString field;
    QString title;
    double width = 20; // mm
    Qt::Alignment align = Qt::AlignLeft;
    QString format;
};

// The list of rows on each page.
struct ReportBand
{
    QString name;
    QPointF origin; // mm, top left of the header row (or of the first line)
    double rowHeight = 7;
    int lines = 0; // rows per page; 0 when the page has no band
    bool grid = true;
    bool header = true;
    QString font;
    double size = 9;
    double headerSize = 9;
    QList<ReportColumn> columns;

    double width() const;
};

struct ReportTemplate
{
    enum class Output { Preview, Print };

    QString title;
    Output output = Output::Preview;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPointF offset; // mm
    QString font;
    QString pageName;
    QList<ReportText> texts;
    QList<ReportLine> lines;
    QList<ReportRect> rects;
    ReportBand band;

    // Most items and columns a template may hold; the rest are ignored.
    static constexpr int kMaxItems = 500;
    static constexpr int kMaxColumns = 100;
    static constexpr int kMaxLines = 500;
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    // The template in the XML text (UTF-8, or GBK when not valid UTF-8);
    // nullopt with *error "报表文件已损坏（第 N 行：…）" when it is not one.
    static std::optional<ReportTemplate> parse(const QByteArray &xml, QString *error = nullptr);
    // The template in the file; nullopt with *error "找不到报表文件：<path>",
    // "报表文件已损坏：<path>（第 N 行：…）" or "无法读取报表文件：<path>".
    static std::optional<ReportTemplate> load(const QString &path, QString *error = nullptr);

    // Sets every text item of that name; false when the page has none, so
    // the caller can skip an item a template does not carry.
    bool setText(const QString &name, const QString &text);
    // The text of the first item of that name; empty when there is none.
    QString text(const QString &name) const;
    bool hasItem(const QString &name) const;

    // The paper in mm as it lies (landscape swaps the sides).
    QSizeF paperMm() const;
    // The page layout to print on: the paper, its orientation, no margins.
    QPageLayout pageLayout() const;
    // Pages needed for this many rows: the rows over the band's lines,
    // rounded up, at least 1.
    int pageCount(qsizetype rows) const;
};

// Paints the report with the rows on the device (a QPrinter or a QPdfWriter
// not yet painted on, laid out by ReportTemplate::pageLayout()). Positions
// are measured from the paper's corner whatever the device's margins. The
// number of pages painted, or -1 with *error when the device cannot be
// painted on.
int paintReport(const ReportTemplate &t, const QList<QSqlRecord> &rows, QPagedPaintDevice *device,
                QString *error = nullptr);

// Writes the report to a PDF file; false with *error when the file cannot be
// written.
bool printReportToPdf(const ReportTemplate &t, const QList<QSqlRecord> &rows, const QString &pdfPath,
                      QString *error = nullptr);
