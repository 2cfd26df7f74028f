/*
 * Turns a table view's contents into a printable table, lays it out into a text document, and then
 * shows a print preview or writes a PDF. tableFromView handles two cases: a RecordTableModel goes
 * through tableFromRecords with per-column widths, while any other model is read directly for its
 * visible columns' headers, widths, alignment and display text. PreviewTable and printTableToPdf
 * both build through buildDocument, and installTablePreview makes PreviewTable the list grid's
 * print hook.
 */
#include "documents/ui/TablePreview.h"

#include "app/RecordTableModel.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "documents/DocumentPrint.h"
#include "documents/TablePrint.h"
#include "documents/ui/TfrmPreviewDoc.h"

#include <QHeaderView>
#include <QTableView>
#include <QTextDocument>

#include <algorithm>

namespace {

const QString kNoResult = QStringLiteral("无查询结果！");

// A list grid's footer line sits beside its view; shown, it prints.
bool footerShown(const QTableView *view, const RecordTableModel &model)
{
    // A "gridFooter" widget among the grid's direct children decides by its visibility; without
    // one, the footer counts as shown if any column has a footer kind.
    if (QWidget *grid = view->parentWidget()) {
        if (auto *footer = grid->findChild<QWidget *>(QStringLiteral("gridFooter"), Qt::FindDirectChildrenOnly))
            return !footer->isHidden();
    }
    const QList<GridColumn> &cols = model.columns();
    return std::any_of(cols.cbegin(), cols.cend(),
                       [](const GridColumn &c) { return c.footer != GridColumn::Footer::None; });
}

int rowHeightOf(const QTableView *view)
{
    const int h = view->verticalHeader()->defaultSectionSize();
    // A zero or negative default section size falls back to 16.
    return h > 0 ? h : 16;
}

void tableFromPlainModel(const QString &title, const QTableView *view, PrintTable *t)
{
    const QAbstractItemModel *model = view->model();
    t->title = title;
    t->rowHeight = rowHeightOf(view);
    // Holds the model column of each printed column, so every row's cells line up with t->columns.
    QList<int> printed;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (view->isColumnHidden(c) || view->columnWidth(c) <= 0)
            continue;
        PrintColumn pc;
        pc.header = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        pc.width = view->columnWidth(c);
        if (model->rowCount() > 0) {
            // Alignment is read from row 0 only, and kept only when it has a horizontal part.
            const auto align = Qt::Alignment(model->index(0, c).data(Qt::TextAlignmentRole).toInt());
            if (align & Qt::AlignHorizontal_Mask)
                pc.align = align & Qt::AlignHorizontal_Mask;
        }
        t->columns.append(pc);
        printed.append(c);
    }
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c : printed)
            cells.append(model->index(r, c).data(Qt::DisplayRole).toString());
        t->rows.append(cells);
    }
}

bool buildDocument(const QString &title, const QTableView *view, QTextDocument *doc, QString *error)
{
    PrintTable table;
    if (!tableFromView(title, view, &table, error))
        return false;
    layOutTable(table, doc);
    return true;
}

} // namespace

bool tableFromView(const QString &title, const QTableView *view, PrintTable *table, QString *error)
{
    *table = PrintTable();
    const auto *records = qobject_cast<const RecordTableModel *>(view ? view->model() : nullptr);
    if (!records) {
        if (!view || !view->model()) {
            if (error)
                *error = kNoResult;
            return false;
        }
        tableFromPlainModel(title, view, table);
        return true;
    }
    // An unloaded record model gives the same no-result message as a missing view or model.
    if (!records->isLoaded()) {
        if (error)
            *error = kNoResult;
        return false;
    }
    QList<int> widths;
    for (int c = 0; c < records->columnCount(); ++c)
        widths.append(view->isColumnHidden(c) ? 0 : view->columnWidth(c));
    *table = tableFromRecords(title, *records, widths, rowHeightOf(view), footerShown(view, *records));
    return true;
}

void PreviewTable(QWidget *parent, const QString &title, QTableView *view)
{
    QTextDocument doc;
    QString error;
    if (!buildDocument(title, view, &doc, &error)) {
        MsgBox::information(parent, error);
        return;
    }
    TfrmPreviewDoc preview(doc, parent, QStringLiteral("打印预览窗口"), title);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

void installTablePreview()
{
    ListGrid::setPrintHook([](const QString &title, QTableView *view) {
        // A null view gives a null parent and ends in the no-result message.
        PreviewTable(view ? view->window() : nullptr, title, view);
    });
}

bool printTableToPdf(const QString &title, QTableView *view, const QString &pdfPath, QString *error)
{
    QTextDocument doc;
    if (!buildDocument(title, view, &doc, error))
        return false;
    return printDocumentToPdf(doc, pdfPath, error);
}
