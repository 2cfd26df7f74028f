#include "bidding/Increment.h"

#include <cmath>

namespace {

// Beyond this R no longer fits the digit work comfortably in 64 bits (the
// carry of the 2580 rule adds one digit); such prices are left alone.
constexpr double kMaxTicks = 1e18;

// R = price × 10000 rounded half to even; nullopt for prices the rules leave
// alone (not finite, not above zero, too large).
std::optional<qint64> ticksOf(double price)
{
    if (!std::isfinite(price) || price <= 0)
        return std::nullopt;
    const double r = std::nearbyint(price * 10000.0);
    if (!(r > 0) || r >= kMaxTicks)
        return std::nullopt;
    return static_cast<qint64>(r);
}

// The same rounding for any finite amount (comparisons of money values);
// nullopt when it is not finite or out of range.
std::optional<qint64> signedTicks(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value * 10000.0);
    if (std::fabs(r) >= kMaxTicks)
        return std::nullopt;
    return static_cast<qint64>(r);
}

double fromTicks(qint64 r) { return static_cast<double>(r) / 10000.0; }

int unitForText(const QString &text)
{
    const qsizetype rest = text.size() - 4;
    if (rest <= 1)
        return 0;
    return static_cast<int>(std::min<qsizetype>(rest - 2, Increment::kMaxUnit));
}

struct Split
{
    QString text;  // the digits of R
    qsizetype f = 0; // 1-based position of the digit to change
    qint64 p = 0;  // the number in front of it
    int d = 0;     // the digit
    QString tail;  // the digits after it
};

std::optional<Split> split(double price, int unit)
{
    const auto r = ticksOf(price);
    if (!r)
        return std::nullopt;
    Split s;
    s.text = QString::number(*r);
    s.f = s.text.size() - std::max(unit, 0) - 4;
    if (s.f <= 1)
        return std::nullopt;
    s.d = s.text.at(s.f - 1).digitValue();
    s.p = s.text.left(s.f - 1).toLongLong();
    s.tail = s.text.mid(s.f);
    return s;
}

double finish(const Split &s, const QString &newText, int &unit)
{
    const qint64 value = newText.toLongLong();
    if (newText.size() != s.text.size())
        unit = unitForText(newText);
    return fromTicks(value);
}

} // namespace

namespace Increment {

QStringList unitCaptions()
{
    return {QStringLiteral("元"),   QStringLiteral("十"),   QStringLiteral("百"),   QStringLiteral("千"),
            QStringLiteral("万"),   QStringLiteral("十万"), QStringLiteral("百万"), QStringLiteral("千万"),
            QStringLiteral("亿"),   QStringLiteral("十亿"), QStringLiteral("百亿")};
}

QStringList styleCaptions() { return {QStringLiteral("2580阶梯"), QStringLiteral("等幅")}; }

int unitFor(double price)
{
    const auto r = ticksOf(price);
    return r ? unitForText(QString::number(*r)) : 0;
}

double next2580(double price, int &unit)
{
    const auto s = split(price, unit);
    if (!s)
        return price;
    qint64 p = s->p;
    int digit = 0;
    switch (s->d) {
    case 0:
    case 1: digit = 2; break;
    case 2:
    case 3:
    case 4: digit = 5; break;
    case 5:
    case 6:
    case 7: digit = 8; break;
    default:
        digit = 0;
        ++p;
        break;
    }
    return finish(*s, QString::number(p) + QString::number(digit) + s->tail, unit);
}

double prev2580(double price, int &unit)
{
    const auto s = split(price, unit);
    if (!s)
        return price;
    qint64 p = s->p;
    QString tail = s->tail;
    int digit = 0;
    switch (s->d) {
    case 0:
        digit = 8;
        --p;
        if (p == 0) {
            // 1000 → 980: one digit shorter, so the step gets finer.
            p = 9;
            tail.chop(1);
        }
        break;
    case 1:
    case 2: digit = 0; break;
    case 3:
    case 4:
    case 5: digit = 2; break;
    case 6:
    case 7:
    case 8: digit = 5; break;
    default: digit = 8; break;
    }
    return finish(*s, QString::number(p) + QString::number(digit) + tail, unit);
}

double nextByLadder(double price, const Ladder &ladder, int &unit)
{
    if (!std::isfinite(price))
        return price;
    const double wan = price / 10000.0;
    for (const LadderBracket &b : ladder) {
        if (!(b.minMoney <= wan && wan < b.maxMoney))
            continue;
        if (b.style == kStyleFixed)
            return price + b.step;
        const double next = next2580(price, unit);
        // A price the rule cannot raise (below 10) stays as it is: cutting
        // its decimals would propose a price below the current one.
        if (next == price)
            return price;
        return std::trunc(next);
    }
    return price;
}

namespace {
double plusIncrement(double p, double increment)
{
    const auto a = signedTicks(p);
    const auto b = signedTicks(increment);
    if (!a || !b)
        return p;
    return fromTicks(*a + *b);
}
} // namespace

double nextPrice(double p, const Rule &rule, int &unit)
{
    double next = p;
    if (rule.ladderOn) {
        unit = unitFor(p);
        next = nextByLadder(p, rule.ladder, unit);
    } else if (rule.use2580) {
        next = next2580(p, unit);
    } else {
        return plusIncrement(p, rule.increment);
    }
    // The price that stands is never proposed: where the ladder or the 2580
    // rule cannot raise it (a price with no digit in front of the unit, one
    // outside every bracket), the increment field does.
    const auto rp = signedTicks(p);
    const auto rn = signedTicks(next);
    if (rp && rn && *rn <= *rp)
        return plusIncrement(p, rule.increment);
    return next;
}

double plus(double p, double nextField, const Rule &rule, int &unit)
{
    if (p == 0)
        return nextField;
    return nextPrice(p, rule, unit);
}

std::optional<double> minus(double p, double increment, double startPrice, double latest, bool use2580,
                            int &unit)
{
    // Compared on four-decimal integers, so 0.3 − 0.1 is not below 0.2.
    const auto rp = signedTicks(p);
    const auto rs = signedTicks(increment);
    const auto rm = signedTicks(startPrice);
    const auto rl = signedTicks(latest);
    if (!rp || !rs || !rm || !rl || *rp - *rs < *rm)
        return std::nullopt;
    if (use2580) {
        int u = unit;
        const double q = prev2580(p, u);
        const auto rq = signedTicks(q);
        if (!rq || *rq == *rp || *rq < *rl || *rq < *rm)
            return std::nullopt;
        unit = u;
        return q;
    }
    if (*rs == 0)
        return std::nullopt;
    return fromTicks(*rp - *rs);
}

std::optional<double> reduce(double p, double increment, double latest, bool use2580, int &unit)
{
    const auto rp = signedTicks(p);
    const auto rs = signedTicks(increment);
    const auto rl = signedTicks(latest);
    if (!rp || !rs || !rl)
        return std::nullopt;
    if (use2580) {
        int u = unit;
        const double q = prev2580(p, u);
        const auto rq = signedTicks(q);
        if (!rq || *rq == *rp || *rq < *rl)
            return std::nullopt;
        unit = u;
        return q;
    }
    const qint64 q = *rp - *rs;
    if (*rs == 0 || q < 0)
        return std::nullopt;
    return fromTicks(q);
}

} // namespace Increment
