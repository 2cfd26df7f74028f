/*
 * Builds a one-sheet .xlsx workbook with libxlsxwriter from an XlsxTable, and offers two helpers
 * for exporting grids: turning cell text into a number when that keeps its value, and choosing a
 * free file name. WriteXlsxTable turns the title into a sheet name, writes the title, the headings
 * and the rows through writeCell, which sorts each value into a number, a string or an empty cell,
 * and then closes the workbook, which is when the file is actually written. On any failure the
 * file is removed.
 */
#include "app/XlsxExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <xlsxwriter.h>

#include <cmath>

namespace {
// Compared with QString::size, so the length is counted in UTF-16 code units.
constexpr int kMaxSheetNameLength = 31;

// Excel refuses []:*?/\ in sheet names, more than 31 characters and a name
// starting or ending with an apostrophe.
QString sheetNameFor(const QString &title)
{
    QString name = title;
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\\\x00-\\x1f]"));
    name.replace(forbidden, QStringLiteral("_"));
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    if (name.size() > kMaxSheetNameLength)
        name.truncate(kMaxSheetNameLength);
    // Truncating at 31 units can split a surrogate pair; dropping the lone high surrogate keeps
    // the name valid for toUtf8.
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    // Apostrophes are stripped again after truncation because cutting can leave one at the new
    // end: 30 letters followed by "'abc" become 30 letters and "'", and this loop drops the "'".
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    // Excel keeps "History" for itself.
    if (name.isEmpty() || name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Sheet1");
    return name;
}

bool isNumberType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QString cellText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

lxw_error writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QVariant &v)
{
    // A missing or null value leaves the cell blank and is not treated as an error.
    if (!v.isValid() || v.isNull())
        return LXW_NO_ERROR;
    if (isNumberType(v)) {
        const double d = v.toDouble();
        // NaN and infinities leave the cell empty instead of being written.
        if (!std::isfinite(d))
            return LXW_NO_ERROR;
        return worksheet_write_number(sheet, row, col, d, nullptr);
    }
    // Dates and date-times are written as fixed-format text, not as spreadsheet dates.
    const QString text = cellText(v);
    if (text.isEmpty())
        return LXW_NO_ERROR;
    return worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
}
} // namespace

bool WriteXlsxTable(const QString &file, const XlsxTable &table, QString *error)
{
    const QByteArray path = QFile::encodeName(file);
    lxw_workbook *book = workbook_new(path.constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("无法创建工作簿：") + file;
        return false;
    }
    const QByteArray sheetName = sheetNameFor(table.title).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.constData());
    // When the library rejects the cleaned name, "Sheet1" is tried before giving up.
    if (!sheet)
        sheet = workbook_add_worksheet(book, "Sheet1");
    if (!sheet) {
        // Closing frees the workbook, and anything the close wrote is then removed.
        workbook_close(book);
        QFile::remove(file);
        if (error)
            *error = QStringLiteral("无法创建工作表");
        return false;
    }
    lxw_error rc = LXW_NO_ERROR;

    if (rc == LXW_NO_ERROR)
        rc = writeCell(sheet, 0, 0, table.title);
    // Each loop tests rc, so the first failing cell stops all further writing; records start at
    // zero-based row 2 because row 0 holds the title and row 1 the headings.
    for (qsizetype c = 0; rc == LXW_NO_ERROR && c < table.headings.size(); ++c)
        rc = writeCell(sheet, 1, lxw_col_t(c), table.headings.at(c));
    for (qsizetype r = 0; rc == LXW_NO_ERROR && r < table.rows.size(); ++r) {
        const QVariantList &row = table.rows.at(r);
        for (qsizetype c = 0; rc == LXW_NO_ERROR && c < row.size(); ++c)
            rc = writeCell(sheet, lxw_row_t(r + 2), lxw_col_t(c), row.at(c));
    }

    // The workbook is only written out on close, which also frees it.
    const lxw_error closeRc = workbook_close(book);
    // The close always runs so the workbook is freed, but an earlier cell error is reported in
    // preference to a close error.
    if (rc == LXW_NO_ERROR)
        rc = closeRc;
    if (rc != LXW_NO_ERROR) {
        QFile::remove(file);
        if (error)
            *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return true;
}

QVariant XlsxCellFromText(const QString &text)
{
    // At most 15 significant digits: a double holds them exactly, as Excel does.
    static const QRegularExpression plainNumber(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]{1,14})?$"));
    // Example: "007" and "1,000" fail the pattern and stay text, while "-3.5" matches.
    if (!plainNumber.match(text).hasMatch())
        return text;
    QString digits = text;
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Example: "-0.0400" becomes "00400" and then "400", three significant digits, so it becomes a
    // number; "123456789012345.12" keeps 17 digits and stays text.
    if (digits.size() > 15)
        return text;
    return text.toDouble();
}

QString ExportFileName(const QString &title, const QDateTime &when, const QString &folder)
{
    QString dir = folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation) : folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    QString base = title;
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    base.replace(forbidden, QStringLiteral("_"));
    base = base.trimmed();
    // This keeps the base name from being empty and from starting with ".".
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base.prepend(QStringLiteral("导出"));
    base += QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMddHHmmss"));
    QString name = dir + base + QStringLiteral(".xlsx");
    // Example: if "T_<stamp>.xlsx" exists, "T_<stamp>_2.xlsx" is tried next, then "_3" and so on.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = dir + base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".xlsx");
    return name;
}
