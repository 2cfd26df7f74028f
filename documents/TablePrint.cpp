/*
 * Turns a record grid model into a print table and lays that table out as a rich-text document for
 * printing. tableFromRecords keeps the visible columns, formats each cell value and can append a
 * footer row; layOutTable then clears the target document, writes a centred bold title and builds
 * a bordered table under it. The header may span several rows, since each caption is split on "|".
 * Column widths become percentages of their sum, so the table fills the page width in the same
 * proportions.
 */
#include "documents/TablePrint.h"

#include "app/RecordTableModel.h"
#include "app/TextUtil.h"

#include <QTextDocument>
#include <QFont>
#include <QTextCursor>
#include <QTextTable>

#include <algorithm>

int PrintTable::headerRowCount() const
{
    // At least one header row; a caption with n "|" signs needs n+1 rows, so "Amount|Net" gives
    // two.
    int rows = 1;
    for (const PrintColumn &c : columns)
        rows = std::max(rows, CountOccurrences(QStringLiteral("|"), c.header) + 1);
    return rows;
}

QString PrintTable::headerText(int column, int row) const
{
    const QStringList parts = columns.at(column).header.split(u'|');
    // A caption with fewer parts than the header has rows repeats its last part below: "Name" in a
    // two-row header shows "Name" in both rows.
    return parts.at(std::min<qsizetype>(row, parts.size() - 1));
}

PrintTable tableFromRecords(const QString &title, const RecordTableModel &model, const QList<int> &widths,
                            int rowHeight, bool withFooter)
{
    PrintTable t;
    t.title = title;
    // A row height of zero or less falls back to 16.
    t.rowHeight = rowHeight > 0 ? rowHeight : 16;
    const QList<GridColumn> &cols = model.columns();
    QList<int> printed;
    for (int i = 0; i < cols.size(); ++i) {
        const GridColumn &gc = cols.at(i);
        // A width from the list wins over the column's own; a column past the end of the list uses
        // its own width, or 80 when that is not positive. A hidden column, or one given a width of
        // zero or less, is not printed.
        const int width = i < widths.size() ? widths.at(i) : (gc.width > 0 ? gc.width : 80);
        if (gc.hidden || width <= 0)
            continue;
        PrintColumn pc;
        pc.header = gc.caption;
        pc.width = width;
        const Qt::Alignment h = gc.align & Qt::AlignHorizontal_Mask;
        // Only the horizontal part of the alignment is kept; with none, the column is
        // left-aligned.
        pc.align = h ? h : Qt::AlignLeft;
        t.columns.append(pc);
        // printed maps each print column back to its model column, so the data rows and the footer
        // read the same columns in the same order.
        printed.append(i);
    }
    const int rows = model.rowCount();
    // One more than the model's rows, for the footer row.
    t.rows.reserve(rows + 1);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        cells.reserve(printed.size());
        for (int c : printed)
            cells.append(formatGridValue(model.data(model.index(r, c), RecordTableModel::RawValueRole), cols.at(c)));
        t.rows.append(cells);
    }
    if (withFooter) {
        QStringList cells;
        for (int c : printed)
            cells.append(model.footerText(c));
        t.rows.append(cells);
        t.hasFooter = true;
    }
    return t;
}

void layOutTable(const PrintTable &table, QTextDocument *doc)
{
    doc->clear();
    // With undo off, the inserts below keep no undo records.
    doc->setUndoRedoEnabled(false);
    doc->setMetaInformation(QTextDocument::DocumentTitle, table.title);
    QFont body = doc->defaultFont();
    body.setPointSizeF(10);
    doc->setDefaultFont(body);

    QTextCursor cursor(doc);
    QTextBlockFormat titleBlock;
    titleBlock.setAlignment(Qt::AlignHCenter);
    titleBlock.setBottomMargin(8);
    QTextCharFormat titleChars;
    titleChars.setFontPointSize(15);
    titleChars.setFontWeight(QFont::Bold);
    cursor.setBlockFormat(titleBlock);
    cursor.insertText(table.title, titleChars);
    // With no columns the document holds only the title, and the percentage widths below never
    // divide by a zero total.
    if (table.columns.isEmpty())
        return;

    const int headerRows = table.headerRowCount();
    QTextTableFormat tf;
    tf.setHeaderRowCount(headerRows);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorder(0.5);
    tf.setBorderBrush(Qt::black);
    tf.setCellSpacing(0);
    tf.setCellPadding(2);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    qreal total = 0;
    for (const PrintColumn &c : table.columns)
        total += c.width;
    QList<QTextLength> constraints;
    for (const PrintColumn &c : table.columns)
        constraints.append(QTextLength(QTextLength::PercentageLength, 100.0 * c.width / total));
    tf.setColumnWidthConstraints(constraints);

    const int columns = int(table.columns.size());
    // The footer, when there is one, is the last of table.rows, so it is counted here with the
    // data rows.
    QTextTable *grid = cursor.insertTable(headerRows + int(table.rows.size()), columns, tf);

    QTextCharFormat headerChars;
    headerChars.setFontWeight(QFont::Bold);
    QTextBlockFormat headerBlock;
    headerBlock.setAlignment(Qt::AlignHCenter);
    QTextCharFormat headerCell;
    headerCell.setBackground(QColor(0xe8, 0xe8, 0xe8));
    for (int row = 0; row < headerRows; ++row) {
        for (int col = 0; col < columns; ++col) {
            QTextTableCell cell = grid->cellAt(row, col);
            cell.setFormat(headerCell);
            QTextCursor cc = cell.firstCursorPosition();
            cc.setBlockFormat(headerBlock);
            cc.insertText(table.headerText(col, row), headerChars);
        }
    }

    QTextCharFormat footerChars;
    footerChars.setFontWeight(QFont::Bold);
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList &cells = table.rows.at(r);
        const bool footer = table.hasFooter && r == table.rows.size() - 1;
        for (int col = 0; col < columns; ++col) {
            QTextCursor cc = grid->cellAt(headerRows + r, col).firstCursorPosition();
            QTextBlockFormat block;
            // AlignAbsolute keeps left and right as given, even in right-to-left text.
            block.setAlignment(table.columns.at(col).align | Qt::AlignAbsolute);
            // The minimum line height is the row height less 4, the cell padding of 2 above and
            // below.
            block.setLineHeight(table.rowHeight - 4, QTextBlockFormat::MinimumHeight);
            cc.setBlockFormat(block);
            // A row with fewer cells than there are columns leaves the remaining cells empty.
            const QString text = col < cells.size() ? cells.at(col) : QString();
            if (footer)
                cc.insertText(text, footerChars);
            else
                cc.insertText(text);
        }
    }
}
