#pragma once

// Sheets for the import tests, built the way the workbook reader builds them.
#include "exchange/Workbook.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <vector>

// A sheet from headings and rows of cells: a double is a number, a QDateTime
// a date, a bool a boolean, anything else text (an empty text is an empty cell).
inline SheetTable makeSheet(const QStringList &headings, const QList<QVariantList> &rows)
{
    std::vector<SheetCell> cells;
    for (int c = 0; c < headings.size(); ++c)
        cells.push_back({0, c, CellValue::fromText(headings.at(c))});
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant &v = rows.at(r).at(c);
            if (v.typeId() == QMetaType::Double)
                cells.push_back({r + 1, c, CellValue::fromNumber(v.toDouble())});
            else if (v.typeId() == QMetaType::QDateTime)
                cells.push_back({r + 1, c, CellValue::fromDateTime(v.toDateTime())});
            else if (v.typeId() == QMetaType::Bool)
                cells.push_back({r + 1, c, CellValue::fromBool(v.toBool())});
            else if (!v.toString().isEmpty())
                cells.push_back({r + 1, c, CellValue::fromText(v.toString())});
        }
    }
    SheetTable t;
    QString error;
    if (!buildSheetTable(std::move(cells), &t, &error))
        qFatal("sheet: %s", qPrintable(error));
    return t;
}
