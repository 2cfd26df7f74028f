#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDM;

// The results summary of one announcement, as the hall's display and the
// window "拍卖成果表" show it: a title and a grid of 12 columns whose row 0
// holds the headings, then one row per lot, then the total row.
struct SummaryTable
{
    QString title;
    // Every row has kSummaryColumns cells; row 0 holds the headings ("|"
    // marks a line break in a heading).
    QList<QStringList> rows;
    // The total row ("合计", the sums and the deal rate) was written.
    bool totalWritten = false;
};

constexpr int kSummaryColumns = 12;

// The twelve headings, "|" marking a line break.
QStringList SummaryHeadings();
// Column widths in pixels on the display and in the summary window.
QList<int> SummaryDisplayWidths();
QList<int> SummaryWindowWidths();
// A heading as a cell shows it: "|" becomes a line break.
QString SummaryHeadingText(const QString &heading);
// How a cell below the headings is aligned: quantity, money and bid count
// against the right edge, texts against the left; centred vertically.
Qt::Alignment SummaryCellAlignment(int column);

// Builds the summary of announcement pubId. The table always has its
// headings and lot count + 2 rows (2 without lots); a database error ends it
// at the row it reached, and then no total row is written. Withdrawn lots are
// left out; a lot's result is its newest result row, and only while the lot
// is sold or passed (a lot put back on sale waits for a new one).
SummaryTable ReadyCountData(TDM &dm, int pubId);
