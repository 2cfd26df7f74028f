#pragma once

#include <QString>

class QTableView;
class QTableWidget;
class QWidget;

// Window-side shared routines: folder picker, waiting with the interface
// alive, screen captures of a drawing area, string grids and Excel exports.

// Header role through which a model names the field behind a column (for the
// "WorkSn" rule of DataGridToExcel); a QSqlQueryModel needs none, its record
// gives the field names.
constexpr int kFieldNameRole = Qt::UserRole;

// The folder picker (folders only). True with *path set to the chosen folder;
// false when the user cancels.
bool BrowseForFolder(QWidget *owner, const QString &title, QString *path);

// Returns after ms milliseconds, processing window events all the while.
void WaitWithMessages(int ms);

// Saves what the widget shows, at its size, as a bitmap file. False when the
// file cannot be written.
bool SavePaintBoxImage(QWidget *paintBox, const QString &file);

// Empties the text of every cell (the headings are not cells); with
// resetColor each cleared cell loses its own background and is painted in the
// grid's base colour again.
void ClearGridCells(QTableWidget *grid, bool resetColor);

// Exports a string grid to a new Excel workbook and opens it: the title in
// A1, the column headings in row 2, each grid row below. Shows
// "系统不能连接到Excel,请确认Excel是否安装！" and returns false when the
// workbook cannot be written or opened.
bool GridToExcel(const QString &title, QTableWidget *grid);

// Same for the records shown by a data grid: the visible columns in the order
// shown, their titles in row 2, one row per record with the texts the grid
// shows (captions of coded columns included); the column of the field
// "WorkSn" (named by kFieldNameRole, the SQL record or its heading) gets its
// text followed by " \r" so that it stays text. Without a model (or with a
// model that holds no query result) shows "查询过程没有执行，没有数据库可以发送！".
bool DataGridToExcel(const QString &title, QTableView *grid);
