/*
 * Lays a rich-text document out in pages and paints those pages on a paged device. layOut makes a
 * private clone measured at 96 dots per inch on an image and sized to the device's printable area.
 * documentPageCount and paintDocumentPages both go through it, so a page count always matches what
 * gets painted. paintDocumentPages scales each layout page up to device dots, clips to it and
 * draws it. printDocumentToPdf sets up an A4 writer with the shared margins and hands it to
 * paintDocumentPages, and parseZoomPercent checks the text of the preview's zoom box.
 */
#include "documents/DocumentPrint.h"

#include "documents/RichDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <memory>

namespace {

// One unit of the clone's page size is one dot at this resolution, so an inch of printable area is
// 96 units wide.
constexpr int kLayoutDpi = 96;

// A clone of the document laid out in pages of the device's printable area,
// measured at kLayoutDpi. The image is the clone's paint device and must live
// as long as the clone.
struct PagedClone
{
    QImage dpiSource{1, 1, QImage::Format_RGB32};
    std::unique_ptr<QTextDocument> doc;
    QSizeF page;
};

std::unique_ptr<PagedClone> layOut(const QTextDocument &source, const QPagedPaintDevice &device)
{
    auto c = std::make_unique<PagedClone>();
    // QImage keeps its resolution in dots per metre: 96 / 0.0254 ≈ 3779.5, rounded to 3780.
    const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
    c->dpiSource.setDotsPerMeterX(dotsPerMeter);
    c->dpiSource.setDotsPerMeterY(dotsPerMeter);
    // The clone takes the page size, margin and paint device changes below, and the caller's
    // document keeps its own.
    c->doc.reset(source.clone());
    c->doc->setUndoRedoEnabled(false);
    // Fonts are measured on the image rather than on the device, so line and page breaks do not
    // change with the printer's resolution.
    c->doc->documentLayout()->setPaintDevice(&c->dpiSource);
    // The page layout's margins are the only margins of a printed page.
    c->doc->setDocumentMargin(0);
    const QRectF paint = device.pageLayout().paintRect(QPageLayout::Inch);
    // Example: A4 with 20 mm margins leaves 170 × 257 mm, about 6.69 × 10.12 in, which gives a
    // page of about 643 × 971 units.
    c->page = QSizeF(paint.width() * kLayoutDpi, paint.height() * kLayoutDpi);
    c->doc->setPageSize(c->page);
    return c;
}

} // namespace

int documentPageCount(const QTextDocument &doc, const QPagedPaintDevice &device)
{
    return layOut(doc, device)->doc->pageCount();
}

int paintDocumentPages(const QTextDocument &doc, QPagedPaintDevice *device, QString *error)
{
    const std::unique_ptr<PagedClone> c = layOut(doc, *device);
    QPainter painter;
    if (!painter.begin(device)) {
        if (error)
            *error = QStringLiteral("无法打印到所选的打印机或文件。");
        return -1;
    }
    // This is the scale from layout units to device dots: 12.5 at 1200 dpi, and 1 at 96 dpi.
    const qreal sx = qreal(device->logicalDpiX()) / kLayoutDpi;
    const qreal sy = qreal(device->logicalDpiY()) / kLayoutDpi;
    const int pages = c->doc->pageCount();
    QAbstractTextDocumentLayout *layout = c->doc->documentLayout();
    for (int i = 0; i < pages; ++i) {
        // After begin() the device already stands on the first page, and each later page must be
        // opened first.
        if (i > 0 && !device->newPage()) {
            if (error)
                *error = QStringLiteral("无法打印到所选的打印机或文件。");
            painter.end();
            return -1;
        }
        painter.save();
        painter.scale(sx, sy);
        // The clone is one tall strip. Page i starts i page-heights down, and the translation
        // moves that band to the top of the device page.
        const QRectF pageRect(QPointF(0, i * c->page.height()), c->page);
        painter.translate(0, -pageRect.top());
        painter.setClipRect(pageRect);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // Both the painter clip and the context clip keep neighbouring pages of the strip off this
        // one.
        ctx.clip = pageRect;
        // Text that has no colour of its own is drawn black, whatever the application palette
        // holds.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        // The background is painted once, under the first page only.
        if (i == 0)
            RichDocument::paintBackground(painter, *c->doc, pageRect);
        layout->draw(&painter, ctx);
        painter.restore();
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("无法打印到所选的打印机或文件。");
        return -1;
    }
    return pages;
}

bool printDocumentToPdf(const QTextDocument &doc, const QString &pdfPath, QString *error)
{
    QPdfWriter writer(pdfPath);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm),
                          QPageLayout::Millimeter);
    writer.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
    writer.setCreator(QStringLiteral("Quillon"));
    QString why;
    if (paintDocumentPages(doc, &writer, &why) < 0) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1").arg(QFileInfo(pdfPath).fileName());
        return false;
    }
    return true;
}

std::optional<int> parseZoomPercent(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(u'%'))
        t.chop(1);
    bool ok = false;
    const int value = t.toInt(&ok);
    // Example: "150%" and " 150 " both give 150. "12.5", "5" and "600" give nullopt.
    if (!ok || value < 10 || value > 500)
        return std::nullopt;
    return value;
}
