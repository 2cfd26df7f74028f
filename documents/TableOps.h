#pragma once

class QTextCursor;
class QTextTable;

// Table editing in a rich-text document at a cursor: the cell under the
// cursor or the cells of its selection. Each returns false (and changes
// nothing) when the cursor is not in a table or the step does not apply.
namespace TableOps {

// A white table with 1-pixel black borders, no padding or spacing; the
// cursor moves into its first cell.
QTextTable *insertTable(QTextCursor &cursor, int rows = 10, int columns = 6);

bool insertRow(QTextCursor &cursor, bool below);
bool insertColumn(QTextCursor &cursor, bool right);
// Removes the selected rows (columns); the whole table when all of them are
// selected.
bool deleteRows(QTextCursor &cursor);
bool deleteColumns(QTextCursor &cursor);
bool mergeCells(QTextCursor &cursor);
// Splits each selected cell into that many columns (vertical split) or rows
// (horizontal split), where the cell spans enough of them.
bool splitCells(QTextCursor &cursor, int rows, int columns);
enum class Unmerge { Rows, Columns, Both };
bool unmergeCells(QTextCursor &cursor, Unmerge how);
// Restyles the table: red 2-pixel borders, cell padding 3.
bool applyTableProperties(QTextCursor &cursor);

} // namespace TableOps
