#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

// How one column of a list grid shows a field of its records.
struct GridColumn
{
    enum class Footer { None, Text, Count, Sum };

    QString field;          // record field, matched without regard to case
    QString caption;        // column title
    // Display format: "0", "0.00", "0.0000" … (fixed decimals), or a date
    // format such as "yyyy-MM-dd" / "yyyy-MM-dd hh:mm"; empty shows the text.
    QString format;
    QStringList codes;      // code captions: the value i is shown as codes[i]
    bool hidden = false;
    // A check box the operator toggles (click in the cell or Space); the
    // field holds the state in memory only, as a truthy value.
    bool check = false;
    // Pixels the column is given while the grid has room for it; 0: its
    // caption and content decide. A narrow grid may give it less.
    int width = 0;
    Qt::Alignment align = {};
    Footer footer = Footer::None;
    // Text: shown as it stands. Count: a pattern with "0" for the number of
    // rows ("0条", "0 条"). Sum: the number format of the column total.
    QString footerText;

    // Shorthands for the usual column kinds.
    static GridColumn text(const QString &field, const QString &caption, int width = 0);
    static GridColumn number(const QString &field, const QString &caption, const QString &format, int width = 0);
    static GridColumn coded(const QString &field, const QString &caption, const QStringList &codes, int width = 0);
    static GridColumn hiddenField(const QString &field);
    static GridColumn checkBox(const QString &field, const QString &caption, int width = 0);
    GridColumn &withFooter(Footer kind, const QString &textOrFormat);
};

// Formats a value as a column shows it: code captions, fixed decimals or a
// date format. A NULL value shows as empty.
QString formatGridValue(const QVariant &value, const GridColumn &column);
// Formats a number with a "0", "0.00", "0.0000" pattern, halves away from
// zero; a pattern with "," ("#,##0.00") groups the thousands.
QString formatNumber(double value, const QString &pattern);
// Decimals a number pattern shows.
int decimalsOf(const QString &pattern);

// Title clicks of the list grids share one direction flag: each call flips
// it, and the first call after start gives ascending.
namespace GridSort {
Qt::SortOrder nextOrder();
void reset();
} // namespace GridSort
