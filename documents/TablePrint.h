#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

class QTextDocument;
class RecordTableModel;

// A list printed as a paged table under a title: the columns that print,
// one or more header rows and the cell texts, already formatted.
struct PrintColumn
{
    QString header;        // "|" splits it into header rows ("成交|总价")
    int width = 0;         // relative width (the grid's pixels)
    Qt::Alignment align = Qt::AlignLeft;
};

struct PrintTable
{
    QString title;
    int rowHeight = 16;           // minimum height of a data row, in pixels
    QList<PrintColumn> columns;
    QList<QStringList> rows;      // one text per column; the footer row last
    bool hasFooter = false;       // the last row is the footer row

    // The largest number of "|"-separated parts among the headers, at least 1.
    int headerRowCount() const;
    // Header row k of a column: its k-th part, or its last part when it has
    // fewer (so "拍品名称" fills both rows beside "成交|总价").
    QString headerText(int column, int row) const;
};

// The table of a list grid's rows as shown: a column prints unless it is
// hidden or its width is 0 or less; cells are formatted by their column
// (formats, code captions); with footer, the footer texts follow as the last
// row. widths gives the shown width per model column (missing: the column's
// own width, else 80).
PrintTable tableFromRecords(const QString &title, const RecordTableModel &model, const QList<int> &widths,
                            int rowHeight, bool withFooter);

// Replaces the document's content by the title and the table; the header
// rows repeat at the top of every page.
void layOutTable(const PrintTable &table, QTextDocument *doc);
