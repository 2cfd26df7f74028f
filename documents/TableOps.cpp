#include "documents/TableOps.h"

#include <QTextCursor>
#include <QTextTable>

// First cut: the table steps follow.
namespace TableOps {

QTextTable *insertTable(QTextCursor &cursor, int rows, int columns)
{
    return cursor.insertTable(rows, columns);
}

bool insertRow(QTextCursor &, bool) { return false; }
bool insertColumn(QTextCursor &, bool) { return false; }
bool deleteRows(QTextCursor &) { return false; }
bool deleteColumns(QTextCursor &) { return false; }
bool mergeCells(QTextCursor &) { return false; }
bool splitCells(QTextCursor &, int, int) { return false; }
bool unmergeCells(QTextCursor &, Unmerge) { return false; }
bool applyTableProperties(QTextCursor &) { return false; }

} // namespace TableOps
