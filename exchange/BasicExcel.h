#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The blank template workbooks of the BasicExcel/ folder: one sheet named
// like the file ("拍品表", "委托人", "竞买人", "报名表"), the headings the
// imports look for in row 1 and nothing else. The .xlsx files are written
// here; the .xls files are made by scripts/make-basic-excel.py and shipped
// in assets/BasicExcel/ (the test compares both against these headings).
namespace BasicExcel {

struct Column
{
    QString heading;
    // The column holds codes (numbers, paddles, phone and identity numbers):
    // the .xlsx formats it as text ("@") so that leading zeros are kept.
    bool text = false;
    double width = 10; // in characters, as Excel counts them
};

// "拍品表", "委托人", "竞买人", "报名表": the file names without extension
// and the sheet names without "$".
QStringList templateNames();

// The key data captions of the lot import in their order ("拍品编号" …
// "保留价"), as LotImport::keyData() has them.
QStringList lotKeyCaptions();

// The columns of a template in sheet order; empty for an unknown name.
QList<Column> templateColumns(const QString &name);
QStringList templateHeadings(const QString &name);

// Writes the template as a new .xlsx at file (replacing it): headings bold,
// the heading row frozen, code columns formatted as text. False with *error
// when it cannot be written; no partial file is left then.
bool writeXlsx(const QString &name, const QString &file, QString *error = nullptr);

} // namespace BasicExcel
