#include "documents/ui/ReportPreview.h"

#include "app/ui/MsgBox.h"
#include "documents/ReportTemplate.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QSqlRecord>

namespace {

// The printer set up for the template's paper. Positions are measured from
// the paper's corner, so the printer works on the full page: a pre-printed
// form must not move with the driver's margins.
void setUp(QPrinter &printer, const ReportTemplate &t)
{
    printer.setFullPage(true);
    printer.setPageLayout(t.pageLayout());
    // The job's name also proposes the PDF file's name: no "/" in it.
    QString jobName = t.title.isEmpty() ? QStringLiteral("结算单") : t.title;
    jobName.replace(u'/', u'-').replace(u'\\', u'-');
    printer.setDocName(jobName);
    printer.setCopyCount(1);
}

} // namespace

void PreviewReport(QWidget *parent, const ReportTemplate &t, const QList<QSqlRecord> &rows)
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, t);
    QString error;
    if (t.output == ReportTemplate::Output::Print) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(t.title.isEmpty() ? QStringLiteral("打印") : t.title);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (paintReport(t, rows, &printer, &error) < 0)
            MsgBox::error(parent, error);
        return;
    }
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(t.title.isEmpty() ? QStringLiteral("打印预览") : t.title);
    preview.setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    bool failed = false;
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *p) {
        if (paintReport(t, rows, p, &error) < 0)
            failed = true;
    });
    // A page at a readable size even where no window manager maximises.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        preview.resize(room.width() * 4 / 5, room.height() * 9 / 10);
        preview.move(room.center() - QPoint(preview.width() / 2, preview.height() / 2));
    }
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
    if (failed)
        MsgBox::error(parent, error);
}
