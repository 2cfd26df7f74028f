#pragma once

#include <QStringList>
#include <QVector>

#include <optional>

// The desk's next-price rules: the fixed increment, the 2580 rule and the
// stepped ladders. Pure arithmetic in the desk unit (yuan for a lot bid in
// yuan, else 万元); nothing here touches the database or a window.
//
// The 2580 rule works on the decimal digits of R = price × 10000 rounded half
// to even, so the text always carries four extra digits for the decimals. The
// unit is the position (0 "元" … 10 "百亿") of the digit the rule changes.
// Prices that are not finite, not above zero, or too large for 64-bit digit
// work are returned unchanged.
namespace Increment {

// "元","十","百","千","万","十万","百万","千万","亿","十亿","百亿".
QStringList unitCaptions();
constexpr int kMaxUnit = 10;

// The unit that makes the second significant digit of the integer part the
// one to change: 5000 → "百", 52000 → "千", 520 → "十", below 100 → "元".
// Prices beyond the list stay on its last entry.
int unitFor(double price);

// The next 2580 price: the digit at the unit goes 0/1→2, 2-4→5, 5-7→8, 8/9→0
// with a carry. When the carry makes the price one digit longer, unit is set
// anew from the result. A price with no digit in front of the unit is
// returned unchanged.
double next2580(double price, int &unit);
// The previous 2580 price (0→8 with a borrow, 1/2→0, 3-5→2, 6-8→5, 9→8);
// 1000 with unit "百" gives 980 and unit "十".
double prev2580(double price, int &unit);

// One bracket of a ladder: bounds in whole 万元 (lower inclusive, upper
// exclusive), style 0 "2580阶梯" or 1 "等幅", step in the desk unit.
struct LadderBracket
{
    int minMoney = 0;
    int maxMoney = 0;
    int style = 0;
    int step = 0;
};
using Ladder = QVector<LadderBracket>; // ascending minMoney

constexpr int kStyle2580 = 0;
constexpr int kStyleFixed = 1;
// The stored upper bound that means "no upper bound" (shown "∞").
constexpr int kNoUpperBound = 1000000000;
// "2580阶梯", "等幅" (the index is the style).
QStringList styleCaptions();

// The next price by the first bracket with minMoney <= price/10000 <
// maxMoney: price + step for "等幅", the next 2580 price cut to a whole
// number for "2580阶梯". A price outside every bracket, or one the 2580 rule
// cannot raise, is returned unchanged.
double nextByLadder(double price, const Ladder &ladder, int &unit);

// The rule chosen on the bidding panel.
struct Rule
{
    bool ladderOn = false;
    Ladder ladder;
    bool use2580 = true;
    double increment = 0; // the increment field, desk unit
};

// The proposed next price of p: by the ladder (unit first set from p), else
// by 2580, else p + increment. Where the ladder or 2580 leaves p as it is,
// p + increment.
double nextPrice(double p, const Rule &rule, int &unit);

// "+": p is the price field (0 when empty), nextField the next-price field.
// An empty price takes the next-price field; any other the next price.
double plus(double p, double nextField, const Rule &rule, int &unit);

// "-": only while p − increment is not below the start price. With 2580 the
// previous 2580 price, kept only when it is neither below the latest recorded
// price nor below the start price; without it p − increment. nullopt when the
// price stays as it is. The ladder is never consulted.
std::optional<double> minus(double p, double increment, double startPrice, double latest, bool use2580,
                            int &unit);
// "减价": with 2580 the previous 2580 price unless it is below the latest
// recorded price; without it p − increment, free to go below the start price
// but never below zero. nullopt when the price stays as it is.
std::optional<double> reduce(double p, double increment, double latest, bool use2580, int &unit);

} // namespace Increment
