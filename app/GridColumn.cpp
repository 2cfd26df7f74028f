/*
 * Builds column descriptions for the list grids and turns record values into the text a cell
 * shows. Each shorthand starts from text() and sets one trait. formatGridValue checks those traits
 * in a fixed order: null, check box, codes, empty format, number pattern, and otherwise a date
 * format. GridSort keeps one direction flag that all the grids share for title clicks.
 */
#include "app/GridColumn.h"

#include "app/Money.h"

#include <QDateTime>
#include <QVariant>

GridColumn GridColumn::text(const QString &field, const QString &caption, int width)
{
    GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    return c;
}

GridColumn GridColumn::number(const QString &field, const QString &caption, const QString &format, int width)
{
    GridColumn c = text(field, caption, width);
    c.format = format;
    // Number columns are right aligned and vertically centred.
    c.align = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

GridColumn GridColumn::coded(const QString &field, const QString &caption, const QStringList &codes, int width)
{
    GridColumn c = text(field, caption, width);
    c.codes = codes;
    return c;
}

GridColumn GridColumn::hiddenField(const QString &field)
{
    GridColumn c = text(field, field);
    // The field name stands in as the caption, and the width stays 0.
    c.hidden = true;
    return c;
}

GridColumn GridColumn::checkBox(const QString &field, const QString &caption, int width)
{
    GridColumn c = text(field, caption, width);
    c.check = true;
    c.align = Qt::AlignCenter;
    return c;
}

GridColumn &GridColumn::withFooter(Footer kind, const QString &textOrFormat)
{
    footer = kind;
    footerText = textOrFormat;
    // Returning *this lets the call chain onto a shorthand, as in GridColumn::number(f, c,
    // "0.00").withFooter(Footer::Sum, "0.00").
    return *this;
}

int decimalsOf(const QString &pattern)
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    // Counts every character after the point: "0.00" gives 2, "0." gives 0, "#,##0" gives 0.
    return point < 0 ? 0 : int(pattern.size() - point - 1);
}

QString formatNumber(double value, const QString &pattern)
{
    const int decimals = decimalsOf(pattern);
    // A comma anywhere in the pattern turns grouping on.
    if (pattern.contains(QLatin1Char(',')))
        return Money::groupedFixed(value, decimals);
    return Money::fixed(value, decimals);
}

namespace {
bool isNumberFormat(const QString &f)
{
    // Only 0, point, # and comma make a number pattern, so a date format such as "yyyy-MM-dd"
    // fails this test and falls through to the date branch.
    if (f.isEmpty())
        return false;
    for (QChar c : f)
        if (c != QLatin1Char('0') && c != QLatin1Char('.') && c != QLatin1Char('#') && c != QLatin1Char(','))
            return false;
    return true;
}
} // namespace

QString formatGridValue(const QVariant &value, const GridColumn &column)
{
    if (value.isNull())
        return {};
    // Tested before codes, so a check column that also has codes still shows a tick or nothing.
    if (column.check)
        return value.toBool() ? QStringLiteral("√") : QString();
    if (!column.codes.isEmpty()) {
        bool ok = false;
        const int code = value.toInt(&ok);
        if (ok && code >= 0 && code < column.codes.size())
            return column.codes.at(code);
        // A code that is not an integer or lies outside the captions shows as empty rather than
        // indexing past the list.
        return {};
    }
    if (column.format.isEmpty())
        return value.toString();
    if (isNumberFormat(column.format)) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // A value that does not read as a number is shown as its raw text.
        return ok ? formatNumber(d, column.format) : value.toString();
    }
    // A date format. SQLite hands dates back as ISO text.
    QDateTime dt = value.toDateTime();
    if (!dt.isValid())
        dt = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return dt.isValid() ? dt.toString(column.format) : value.toString();
}

namespace GridSort {
namespace {
bool s_ascendingNext = true;
}
Qt::SortOrder nextOrder()
{
    // The current direction is returned and then flipped, so the calls alternate ascending,
    // descending, ascending, and so on until reset().
    const Qt::SortOrder order = s_ascendingNext ? Qt::AscendingOrder : Qt::DescendingOrder;
    s_ascendingNext = !s_ascendingNext;
    return order;
}
void reset()
{
    s_ascendingNext = true;
}
} // namespace GridSort
