// libFuzzer target for the settlement report templates: any bytes give a
// template or a message, never a crash or a hang, and a template read keeps
// its boxes on the paper and its counts within the limits.
#include "documents/ReportTemplate.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Page sizes and fonts need the GUI application object (no screen).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    std::optional<ReportTemplate> t =
        ReportTemplate::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (!t) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const QSizeF paper = t->paperMm();
    auto onPaper = [&](const QRectF &r) {
        return r.left() >= 0 && r.top() >= 0 && r.right() <= paper.width() + 1e-9 &&
               r.bottom() <= paper.height() + 1e-9 && r.width() >= 0 && r.height() >= 0;
    };
    if (t->texts.size() + t->lines.size() + t->rects.size() > ReportTemplate::kMaxItems)
        std::abort();
    for (const ReportText &item : t->texts) {
        if (!onPaper(item.box) || item.size < 4 || item.size > 72)
            std::abort();
    }
    for (const ReportRect &r : t->rects) {
        if (!onPaper(r.box))
            std::abort();
    }
    const ReportBand &b = t->band;
    if (b.columns.size() > ReportTemplate::kMaxColumns || b.lines < 0 || b.lines > ReportTemplate::kMaxLines)
        std::abort();
    if (b.lines > 0 && (b.rowHeight < 2 || b.origin.x() + b.width() > paper.width() + 1e-6))
        std::abort();
    if (t->pageCount(1000) < 1)
        std::abort();
    t->setText(QStringLiteral("Text3"), QStringLiteral("x"));
    return 0;
}
