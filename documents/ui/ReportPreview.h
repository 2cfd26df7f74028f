#pragma once

#include <QList>

class QSqlRecord;
class QWidget;
struct ReportTemplate;

// Runs a settlement report as its template says: output "preview" opens the
// print preview of the pages (titled with the report's title), from which the
// operator prints or saves a PDF; output "print" opens the print dialog
// straight away. A failure to print is shown in a message.
void PreviewReport(QWidget *parent, const ReportTemplate &t, const QList<QSqlRecord> &rows);
