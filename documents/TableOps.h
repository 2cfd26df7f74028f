#pragma once

class QTextCursor;
class QTextTable;

// Table editing in a rich-text document at a cursor: the cell under the
// cursor or the cells of its selection. Each returns false (and changes
// nothing) when the cursor is not in a table or the step does not apply.
// Each step is one step of the document's undo history.
namespace TableOps {

// A white table with 1-pixel black borders, no padding or spacing, the full
// width in equal columns; the cursor moves into its first cell (a selection
// is replaced). The outer border is drawn lowered (BorderStyle_Inset), which
// makes Qt draw the cell borders raised; each cell has its own border, so
// two cells side by side show two lines. Null when rows or columns < 1.
QTextTable *insertTable(QTextCursor &cursor, int rows = 10, int columns = 6);

// One row above or below the cells (a merged cell: below all of it); a
// merged cell the new row runs through grows by it. Likewise one column left
// or right; the columns then share the width equally again.
bool insertRow(QTextCursor &cursor, bool below);
bool insertColumn(QTextCursor &cursor, bool right);
// Removes the selected rows (columns); the whole table when all of them are
// selected.
bool deleteRows(QTextCursor &cursor);
bool deleteColumns(QTextCursor &cursor);
// Merges the selected cells (a selection that meets a merged cell grows to
// the rectangle around it); their texts go into the first cell. False for
// one cell.
bool mergeCells(QTextCursor &cursor);
// Splits each selected cell into that many rows (horizontal split, rows > 1)
// and/or columns (vertical split, columns > 1), within the cell's own span
// and never into more than it spans: a cell three columns wide split in two
// gives a cell two wide and one single. Its text stays in the first part.
// False when no cell spans more than one row (column) to split.
bool splitCells(QTextCursor &cursor, int rows, int columns);
// Undoes the merging of each selected cell: into single rows (keeping its
// width), single columns (keeping its height) or single cells.
enum class Unmerge { Rows, Columns, Both };
bool unmergeCells(QTextCursor &cursor, Unmerge how);
// Restyles the table: red 2-pixel borders, outside raised (Outset, so Qt
// draws the cells lowered), cell padding 3.
bool applyTableProperties(QTextCursor &cursor);

} // namespace TableOps
