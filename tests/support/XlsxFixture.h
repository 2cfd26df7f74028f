#pragma once

// Workbooks for the import tests, written by libxlsxwriter as an office
// program would save them.
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QVariant>

#include <xlsxwriter.h>

// One sheet: headings, then rows; a double is written as a number, a
// QDateTime as a date cell, anything else as text (an empty text is left out).
// The columns under textHeadings are formatted "@", as the templates' code
// columns are.
inline bool writeXlsxBook(const QString &file, const QString &sheet, const QStringList &headings,
                          const QList<QVariantList> &rows, const QStringList &textHeadings = {})
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(file).constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheet.toUtf8().constData());
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    for (int c = 0; c < headings.size(); ++c) {
        if (textHeadings.contains(headings.at(c)))
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 16, text);
        worksheet_write_string(ws, 0, lxw_col_t(c), headings.at(c).toUtf8().constData(), nullptr);
    }
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant &v = rows.at(r).at(c);
            const auto row = lxw_row_t(r + 1);
            const auto col = lxw_col_t(c);
            if (v.typeId() == QMetaType::Double) {
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
            } else if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime t = v.toDateTime();
                lxw_datetime when = {t.date().year(), t.date().month(), t.date().day(),
                                     t.time().hour(), t.time().minute(), double(t.time().second())};
                worksheet_write_datetime(ws, row, col, &when, date);
            } else if (!v.toString().isEmpty()) {
                const bool isText = textHeadings.contains(headings.value(c));
                worksheet_write_string(ws, row, col, v.toString().toUtf8().constData(), isText ? text : nullptr);
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}
