#pragma once

#include <QList>
#include <QString>

#include <optional>

// Money on the desk and in documents. Amounts are stored in 万元 with four
// decimals; a lot bid in yuan (MoneyUnit 1) is shown and typed in yuan.
namespace Money {

enum Unit { Wan = 0, Yuan = 1 }; // TRes.MoneyUnit

// "万元" or "元".
QString unitLabel(int moneyUnit);
// A stored 万元 amount in the desk unit of the lot, and back.
double toDesk(double wan, int moneyUnit);
double fromDesk(double desk, int moneyUnit);

// Fixed decimals, halves rounded away from zero as the printed forms always
// did ("0.0000", "0.00"); never "-0.00".
QString fixed(double value, int decimals);
inline QString f4(double value) { return fixed(value, 4); }
inline QString f2(double value) { return fixed(value, 2); }
// "#,0": whole number with thousands separators.
QString grouped(double value);
// Fixed decimals with thousands separators ("#,##0.00").
QString groupedFixed(double value, int decimals);

// An amount as whole units of its last shown decimal (fen for 2 decimals),
// rounded as fixed() rounds. Sums of shown money are made of these, so a
// total is the sum of the figures printed above it, to the last digit.
qint64 toUnits(double value, int decimals);
double fromUnits(qint64 units, int decimals);
// A yuan amount as charged: rounded to the fen, halves away from zero (what
// is stored for a fee, so the database adds up as the printed figures do).
inline double toFen(double yuan) { return fromUnits(toUnits(yuan, 2), 2); }
// The exact sum of the values as shown with this many decimals.
double exactSum(const QList<double> &values, int decimals);
// True when desk price a is above b once both are taken to four decimals,
// as the desk shows and stores them (so 180000 is not above 179999.99999997).
bool deskAbove(double a, double b);
// The desk price format: "0.00" for a yuan lot, "0.0000" for a 万元 lot.
QString deskText(double deskValue, int moneyUnit);

// A typed or pasted amount: blanks and thousands separators (",", "，")
// dropped, full-width digits and point accepted, a leading "¥" or "￥" and a
// trailing unit word ("元", "万元", "万") dropped: use parseAmountIn() where
// the word must count. nullopt for anything else
// (letters, two points, a sign in the middle, nothing at all, not finite).
std::optional<double> parseAmount(const QString &text);
// The same, in the desk unit of a lot (MoneyUnit): a unit word counts, so
// "5万" on a lot bid in yuan is 50000 and "80000元" on a lot bid in 万元 is 8.
std::optional<double> parseAmountIn(const QString &text, int moneyUnit);

} // namespace Money
