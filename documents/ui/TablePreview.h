#pragma once

#include <QString>

class QTableView;
class QTextDocument;
class QWidget;
struct PrintTable;

// The printed table of a list ("打印预览窗口"): the title, the shown columns
// with their widths and alignments, headers split at "|", the rows as the
// grid formats them and its footer row.

// The table of the view as shown. A list grid whose query never ran gives
// false with "无查询结果！". A view on another model prints its shown
// columns with the model's header and display texts.
bool tableFromView(const QString &title, const QTableView *view, PrintTable *table, QString *error);

// Opens the table preview modally; "无查询结果！" instead when there is no
// query result.
void PreviewTable(QWidget *parent, const QString &title, QTableView *view);

// Makes "打印" of every list grid open the table preview. Called once at start.
void installTablePreview();

// Writes the table of the view to a PDF file as the preview prints it.
bool printTableToPdf(const QString &title, QTableView *view, const QString &pdfPath, QString *error);
