/*
 * Shared window helpers: a folder picker over the scriptable FileDialog, a wait that keeps events
 * running, a widget capture to BMP, clearing of table cells, and two Excel exports. Both exports
 * fill an XlsxTable and pass it to writeAndOpen. writeAndOpen writes the workbook under
 * ExportFileName and opens it through the shell. If either step fails, it deletes the file and
 * shows one error box.
 */
#include "app/ui/PubUi.h"

#include "app/XlsxExport.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"

#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QPixmap>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

namespace {
const QString &cannotReachExcel()
{
    static const QString text = QStringLiteral("系统不能连接到Excel,请确认Excel是否安装！");
    return text;
}

bool writeAndOpen(QWidget *owner, const XlsxTable &table)
{
    const QString file = ExportFileName(table.title);
    // The file is removed on either failure, so no workbook is left behind when it could not be
    // written or opened.
    if (!WriteXlsxTable(file, table) || !OpenWithShell(file)) {
        QFile::remove(file);
        MsgBox::error(owner, cannotReachExcel());
        return false;
    }
    return true;
}

// The field behind a column: the header's field-name role, else the record
// of the SQL model under any proxies, else the heading itself (a grid that
// shows raw field names).
QString fieldNameOf(const QAbstractItemModel *model, int column)
{
    const QString named = model->headerData(column, Qt::Horizontal, kFieldNameRole).toString();
    if (!named.isEmpty())
        return named;
    const QString heading = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const QAbstractItemModel *m = model;
    int c = column;
    // Mapping row 0 through each proxy finds the source column. With no rows there is nothing to
    // map, so the heading is used.
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(m)) {
        if (proxy->rowCount() == 0)
            return heading;
        c = proxy->mapToSource(proxy->index(0, c)).column();
        m = proxy->sourceModel();
        if (!m || c < 0)
            return heading;
    }
    if (const auto *sql = qobject_cast<const QSqlQueryModel *>(m))
        return sql->record().fieldName(c);
    return heading;
}
} // namespace

bool BrowseForFolder(QWidget *owner, const QString &title, QString *path)
{
    const QString chosen = FileDialog::getExistingDirectory(owner, title);
    if (chosen.isEmpty())
        return false;
    if (path)
        *path = chosen;
    return true;
}

void WaitWithMessages(int ms)
{
    // With zero or negative ms, the pending events are processed once and no loop is started.
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    // The timer's context is the loop, so it quits only this loop. PreciseTimer keeps the wait
    // close to ms.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool SavePaintBoxImage(QWidget *paintBox, const QString &file)
{
    if (!paintBox)
        return false;
    return paintBox->grab().toImage().save(file, "BMP");
}

void ClearGridCells(QTableWidget *grid, bool resetColor)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            QTableWidgetItem *item = grid->item(r, c);
            // A cell that was never created has no item and is skipped.
            if (!item)
                continue;
            item->setText(QString());
            if (resetColor)
                item->setData(Qt::BackgroundRole, QVariant());
        }
    }
}

bool GridToExcel(const QString &title, QTableWidget *grid)
{
    XlsxTable table;
    table.title = title;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem *h = grid->horizontalHeaderItem(c);
        table.headings << (h ? h->text() : QString());
    }
    for (int r = 0; r < grid->rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem *item = grid->item(r, c);
            // XlsxCellFromText turns each text into a cell value; a missing item becomes an empty
            // cell.
            row << (item ? XlsxCellFromText(item->text()) : QVariant());
        }
        table.rows << row;
    }
    return writeAndOpen(grid->window(), table);
}

bool DataGridToExcel(const QString &title, QTableView *grid)
{
    QAbstractItemModel *model = grid->model();
    // A model with no columns holds no query result yet.
    if (!model || model->columnCount() == 0) {
        MsgBox::information(grid->window(), QStringLiteral("查询过程没有执行，没有数据库可以发送！"));
        return false;
    }
    // A query model hands its rows out in chunks: the export wants them all.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());

    const QHeaderView *header = grid->horizontalHeader();
    QList<int> columns;
    // Walking the visual positions and mapping each to its logical index keeps the column order
    // the user sees after moving columns. Hidden columns are skipped.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (logical >= 0 && !grid->isColumnHidden(logical))
            columns << logical;
    }
    XlsxTable table;
    table.title = title;
    // One flag per exported column, kept parallel to columns. A flag is set when its field is
    // WorkSn in any letter case, and it is worked out once per column rather than per cell.
    QList<bool> workSn;
    for (int c : columns) {
        table.headings << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // PostgreSQL hands unquoted names back in lower case.
        workSn << (fieldNameOf(model, c).compare(QLatin1String("WorkSn"), Qt::CaseInsensitive) == 0);
    }
    for (int r = 0; r < model->rowCount(); ++r) {
        QVariantList row;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QVariant v = model->index(r, columns.at(i)).data(Qt::DisplayRole);
            if (workSn.at(i))
                row << QVariant(v.toString() + QStringLiteral(" \r"));
            else if (v.typeId() == QMetaType::QString)
                row << XlsxCellFromText(v.toString());
            else
                row << v;
        }
        table.rows << row;
    }
    return writeAndOpen(grid->window(), table);
}
