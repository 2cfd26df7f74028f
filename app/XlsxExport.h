#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A table as the grids export it: the title in A1, the headings in row 2 and
// one row per record from row 3 on.
struct XlsxTable
{
    QString title;
    QStringList headings;
    // A cell holding a number (int, double, ...) is written as a number; any
    // other value as its text; a null value leaves the cell empty.
    QList<QVariantList> rows;
};

// Writes the table as the only sheet of a new .xlsx workbook (the sheet is
// named after the title), replacing the file. False with *error when the
// workbook cannot be written; no partial file is left then.
bool WriteXlsxTable(const QString &file, const XlsxTable &table, QString *error = nullptr);

// The cell value a grid text becomes, as a spreadsheet takes typed text: a
// plain decimal number that keeps its exact value ("12", "-3.5", "0.0400")
// becomes a number; codes with leading zeros, long digit strings (identity
// card numbers), thousands separators and anything else stay text.
QVariant XlsxCellFromText(const QString &text);

// A new file name for an export: the folder (the system's temporary folder
// when empty), the title with characters not allowed in file names replaced
// by "_", the time stamp "yyyyMMddHHmmss" and ".xlsx"; a counter is added
// when that name is taken.
QString ExportFileName(const QString &title, const QDateTime &when = QDateTime::currentDateTime(),
                       const QString &folder = QString());
