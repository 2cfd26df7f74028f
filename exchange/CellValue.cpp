// The values of workbook cells and the conversions both readers share. Kept
// apart from the readers so that quillon-xlsread, which links no more than
// QtCore and FreeXL, builds its cells with the same code.
#include "exchange/Workbook.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Cell values

QVariant CellValue::toVariant() const
{
    // Booleans are kept in number as 1 or 0. The trailing return covers a kind value outside the
    // enum.
    switch (kind) {
    case Kind::Empty:
        return {};
    case Kind::Text:
        return text;
    case Kind::Number:
        return number;
    case Kind::DateTime:
        return dateTime;
    case Kind::Boolean:
        return number != 0;
    }
    return {};
}

QString CellValue::toText() const
{
    switch (kind) {
    case Kind::Empty:
        return {};
    case Kind::Text:
        return text;
    case Kind::Number:
        return workbookNumberText(number);
    case Kind::DateTime:
        // A date-time at exactly midnight prints as the date alone; any other time adds hh:mm:ss.
        return dateTime.time() == QTime(0, 0) ? dateTime.toString(QStringLiteral("yyyy-MM-dd"))
                                              : dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case Kind::Boolean:
        return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return {};
}

CellValue CellValue::fromText(const QString &text)
{
    CellValue v;
    // Empty text gives an Empty cell, not an empty Text cell.
    if (!text.isEmpty()) {
        v.kind = Kind::Text;
        v.text = text;
    }
    return v;
}

CellValue CellValue::fromNumber(double value)
{
    CellValue v;
    v.kind = Kind::Number;
    v.number = value;
    return v;
}

CellValue CellValue::fromDateTime(const QDateTime &value)
{
    CellValue v;
    v.kind = Kind::DateTime;
    v.dateTime = value;
    return v;
}

CellValue CellValue::fromBool(bool value)
{
    CellValue v;
    v.kind = Kind::Boolean;
    v.number = value ? 1 : 0;
    return v;
}

QString workbookNumberText(double value)
{
    // NaN and infinities are passed to QString::number unchanged.
    if (!std::isfinite(value))
        return QString::number(value);
    // Whole numbers as digits (identity card numbers, codes), never "1e+17".
    if (value == std::trunc(value) && std::fabs(value) < 1e21) {
        // Fixed notation with no decimals prints every digit, e.g. 123456789012.0 gives
        // "123456789012"; a negative zero prints "-0" and is turned into "0".
        QString s = QString::number(value, 'f', 0);
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
        return s;
    }
    // Fractions keep 15 significant digits, so 0.1 + 0.2 prints "0.3" rather than
    // "0.30000000000000004".
    return QString::number(value, 'g', 15);
}

QDateTime excelSerialToDateTime(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0)
        return {};
    // The serial is split into whole days and the fraction as milliseconds. Rounding can reach a
    // full day: 0.9999999999 rounds to 86400000 ms, which becomes 00:00 of the next day.
    double days = std::floor(serial);
    qint64 msecs = qint64(std::llround((serial - days) * 86400000.0));
    if (msecs >= 86400000) {
        msecs -= 86400000;
        days += 1;
    }
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(qint64(days));
    } else if (days < 60) {
        // Excel counts 1900-01-01 as day 1 and then a 1900-02-29 that never was.
        date = QDate(1899, 12, 31).addDays(qint64(days));
        // Serial 0, the day part of a time-only value, is placed on 1899-12-30, the same base that
        // serials after 60 use.
        if (days == 0)
            date = QDate(1899, 12, 30);
    } else if (days == 60) {
        // Serial 60 stands for the nonexistent 1900-02-29 and is shown as 1900-02-28.
        date = QDate(1900, 2, 28);
    } else {
        // From day 61 on, counting from 1899-12-30 absorbs the phantom day, so serial 61 gives
        // 1900-03-01.
        date = QDate(1899, 12, 30).addDays(qint64(days));
    }
    // A date past 9999-12-31 or outside QDate's range gives a null date-time.
    if (!date.isValid() || date > QDate(9999, 12, 31))
        return {};
    // Built in one go: every local date-time construction asks the time zone
    // database, which costs more than reading the cell.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

bool isDateNumberFormat(int numFmtId, const QString &formatCode)
{
    // Built-in format IDs in these ranges count as date or time formats, whatever their code says.
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 27 && numFmtId <= 36)
        || (numFmtId >= 45 && numFmtId <= 47) || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    if (formatCode.isEmpty())
        return false;
    // The code is scanned outside quoted literals and bracketed sections. The first y, m, d, h or
    // s, in either case, marks a date format: "yyyy-mm-dd" is one, while "0.00" and "[Red]0" are
    // not.
    bool inQuotes = false;
    int bracket = 0;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"'))
                inQuotes = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == QLatin1Char('[')) {
            ++bracket;
        } else if (c == QLatin1Char(']')) {
            bracket = std::max(0, bracket - 1);
        } else if (bracket > 0) {
            continue;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i; // the next character is shown as it stands
        } else {
            switch (c.toLower().unicode()) {
            case 'y':
            case 'm':
            case 'd':
            case 'h':
            case 's':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

QString workbookCellName(int row, int column)
{
    QString letters;
    // Bijective base 26 over zero-based indices: column 0 is A, 25 is Z, 26 is AA and 27 is AB;
    // the row is shown one-based, so (0, 27) gives AB1.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

bool appendCappedCellText(QString &out, QStringView text)
{
    // Appends as much of text as fits under kMaxCellChars and returns true only when something was
    // cut. If out is already over the cap, room is negative, nothing is added and true is
    // returned.
    const qsizetype room = WorkbookLimits::kMaxCellChars - out.size();
    if (text.size() <= room) {
        out += text;
        return false;
    }
    out += text.left(std::max<qsizetype>(room, 0));
    return true;
}
