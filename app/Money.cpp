/*
 * Converts, formats, rounds and parses money amounts. Stored amounts are in 万元, and
 * toDesk()/fromDesk() scale them by 10000 for lots bid in yuan. fixed() and toUnits() share one
 * half-away-from-zero rounding, so formatted figures and unit sums agree. Parsing cleans the typed
 * text in parseWithWord(), and parseAmountIn() then applies any unit word.
 */
#include "app/Money.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace Money {

QString unitLabel(int moneyUnit)
{
    return moneyUnit == Yuan ? QStringLiteral("元") : QStringLiteral("万元");
}

double toDesk(double wan, int moneyUnit)
{
    return moneyUnit == Yuan ? wan * 10000.0 : wan;
}

double fromDesk(double desk, int moneyUnit)
{
    return moneyUnit == Yuan ? desk / 10000.0 : desk;
}

QString fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(0.0, 'f', decimals);
    // Stored doubles sit a hair below or above the decimal they stand for
    // (2.675 is 2.67499…); nudging by a relative epsilon before rounding
    // gives the half-up result a person expects from the printed digits.
    const double scale = std::pow(10.0, decimals);
    double scaled = std::abs(value) * scale;
    // Example: 2.675 with 2 decimals scales to 267.4999…, the nudge lifts it to at least 267.5,
    // and floor(+0.5) gives 268, so the result is 2.68.
    scaled = std::floor(scaled * (1.0 + 4 * std::numeric_limits<double>::epsilon()) + 0.5);
    const double rounded = std::copysign(scaled / scale, value);
    // A negative value that rounds to nothing, such as -0.004 with 2 decimals, becomes -0.0 here
    // and prints as "0.00".
    if (rounded == 0.0)
        return QString::number(0.0, 'f', decimals);
    return QString::number(rounded, 'f', decimals);
}

QString grouped(double value)
{
    QLocale c(QLocale::C);
    // The C locale omits group separators by default; the default options turn them on, so 1234567
    // becomes "1,234,567". Numbers outside qlonglong stay unseparated.
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString whole = fixed(value, 0);
    bool ok = false;
    const qlonglong n = whole.toLongLong(&ok);
    return ok ? c.toString(n) : whole;
}

QString groupedFixed(double value, int decimals)
{
    QString s = fixed(value, decimals);
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    qsizetype end = point < 0 ? s.size() : point;
    const qsizetype start = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Example: "-1234567.50" gets commas at 5 and then 2, giving "-1,234,567.50". Stopping above
    // start keeps a comma from following the sign.
    for (qsizetype i = end - 3; i > start; i -= 3)
        s.insert(i, QLatin1Char(','));
    return s;
}

qint64 toUnits(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0;
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::floor(std::abs(value) * scale * (1.0 + 4 * std::numeric_limits<double>::epsilon()) + 0.5);
    const qint64 units = qint64(scaled);
    return value < 0 ? -units : units;
}

double fromUnits(qint64 units, int decimals)
{
    return double(units) / std::pow(10.0, decimals);
}

double exactSum(const QList<double> &values, int decimals)
{
    // Units are summed as integers, so {0.125, 0.125} at 2 decimals is 13 + 13 fen = 0.26,
    // matching the printed 0.13 + 0.13.
    qint64 sum = 0;
    for (double v : values)
        sum += toUnits(v, decimals);
    return fromUnits(sum, decimals);
}

QString deskText(double deskValue, int moneyUnit)
{
    return fixed(deskValue, moneyUnit == Yuan ? 2 : 4);
}

bool deskAbove(double a, double b)
{
    return toUnits(a, 4) > toUnits(b, 4);
}

namespace {
// parseAmount(), telling which unit word ended the text (empty for none).
std::optional<double> parseWithWord(const QString &text, QString *unitWord)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Full-width digits map to ASCII, so "１２，３４５．６" becomes "12345.6".
        if (u >= 0xFF10 && u <= 0xFF19) // full-width digits
            s += QChar(u - 0xFF10 + '0');
        else if (u == 0xFF0E || u == 0x3002) // full-width point, ideographic full stop
            s += QLatin1Char('.');
        else if (c.isSpace() || u == ',' || u == 0xFF0C)
            continue;
        else
            s += c;
    }
    if (s.startsWith(QChar(0x00A5)) || s.startsWith(QChar(0xFFE5)))
        s.remove(0, 1);
    // "万元" is tried before "元", so "5万元" drops both characters instead of leaving "5万".
    for (const QString &word : {QStringLiteral("万元"), QStringLiteral("元"), QStringLiteral("万")}) {
        if (s.endsWith(word)) {
            s.chop(word.size());
            *unitWord = word;
            break;
        }
    }
    if (s.isEmpty())
        return std::nullopt;
    int points = 0;
    // Only digits, at most one point and a sign in first place pass. Exponents, letters and inner
    // signs give nullopt.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('.'))
            ++points;
        else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i == 0)
            continue;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    if (points > 1 || s == QLatin1String(".") || s == QLatin1String("-") || s == QLatin1String("+"))
        return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    // A long string of digits can parse to infinity; that is refused here.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

std::optional<double> parseAmount(const QString &text)
{
    QString word;
    return parseWithWord(text, &word);
}

std::optional<double> parseAmountIn(const QString &text, int moneyUnit)
{
    QString word;
    const std::optional<double> v = parseWithWord(text, &word);
    if (!v)
        return std::nullopt;
    const bool inWan = word == QStringLiteral("万") || word == QStringLiteral("万元");
    const bool inYuan = word == QStringLiteral("元");
    double out = *v;
    // Example: "5万" on a yuan lot gives 50000, and "80000元" on a 万元 lot gives 8. Without a unit
    // word the number is taken in the lot's own unit.
    if (inWan && moneyUnit == Yuan)
        out = *v * 10000.0;
    else if (inYuan && moneyUnit == Wan)
        out = *v / 10000.0;
    if (!std::isfinite(out))
        return std::nullopt;
    return out;
}

} // namespace Money
