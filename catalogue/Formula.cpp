#include "catalogue/Formula.h"

#include <muParser.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Formula {

namespace {

// The helpers return this for undefined results; Evaluate's isfinite check then turns it into
// nullopt, so the formula counts as unusable.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// muParser's variable-argument callback. A wrong argument count throws, and Evaluate catches it.
// The decimals must be a whole number from 0 to 15, so Round(x, 2.5) or Round(x, -1) gives NaN.
double fnRound(const double *args, int argc)
{
    if (argc < 1 || argc > 2)
        throw mu::ParserError("Round takes one or two arguments");
    const double n = argc == 2 ? args[1] : 0.0;
    if (n < 0 || n > 15 || n != std::floor(n))
        return kNaN;
    return JetRound(args[0], static_cast<int>(n));
}

// Int floors and Fix truncates, so Int(-1.5) = -2 but Fix(-1.5) = -1. Sqr of a negative number is
// NaN. IIf takes any non-zero condition as true.
double fnInt(double x) { return std::floor(x); }
double fnFix(double x) { return std::trunc(x); }
double fnAbs(double x) { return std::fabs(x); }
double fnSgn(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
double fnSqr(double x) { return x < 0 ? kNaN : std::sqrt(x); }
double fnIIf(double c, double a, double b) { return c != 0.0 ? a : b; }
double fnNot(double x) { return x == 0.0 ? 1.0 : 0.0; }

double opIntDiv(double a, double b)
{
    const double x = JetRound(a), y = JetRound(b);
    if (y == 0.0)
        return kNaN;
    return std::trunc(x / y);
}

// After rounding, fmod keeps the sign of the dividend, so -7 Mod 3 = -1.
double opMod(double a, double b)
{
    const double x = JetRound(a), y = JetRound(b);
    if (y == 0.0)
        return kNaN;
    return std::fmod(x, y);
}

double opDiv(double a, double b)
{
    return b == 0.0 ? kNaN : a / b;
}

// QChar letters include CJK characters, so a Chinese word is read as one word. That word is then
// refused unless it is a keyword.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Jet spelling -> muParser spelling. Parameter values become variables
// p0, p1, ... so a value is never parsed as part of the expression text.
bool translate(const QString &in, const Lookup &lookup, std::string &out, std::vector<double> &vars)
{
    // Scans left to right and emits spaces around operators so that adjacent tokens never merge.
    // Any character or word with no mapping returns false.
    const int n = int(in.size());
    int i = 0;
    while (i < n) {
        const QChar c = in.at(i);
        if (c.isSpace()) {
            out += ' ';
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int close = in.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                return false;
            const QString name = in.mid(i + 1, close - i - 1);
            // With an empty lookup, any bracketed name fails.
            const std::optional<QString> value = lookup ? lookup(name) : std::nullopt;
            if (!value)
                return false;
            bool ok = false;
            const double v = value->trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(v))
                return false;
            out += 'p' + std::to_string(vars.size());
            vars.push_back(v);
            i = close + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && in.at(i + 1).isDigit())) {
            int j = i;
            while (j < n && (in.at(j).isDigit() || in.at(j) == QLatin1Char('.')))
                ++j;
            if (j < n && (in.at(j) == QLatin1Char('e') || in.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (in.at(k) == QLatin1Char('+') || in.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && in.at(k).isDigit()) {
                    while (k < n && in.at(k).isDigit())
                        ++k;
                    j = k;
                }
            }
            if (j < n && isWordChar(in.at(j)))
                return false;  // "12abc"
            out += in.mid(i, j - i).toStdString();
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && isWordChar(in.at(j)))
                ++j;
            const QString word = in.mid(i, j - i).toLower();
            i = j;
            if (word == QLatin1String("and"))
                out += " && ";
            else if (word == QLatin1String("or"))
                out += " || ";
            else if (word == QLatin1String("not"))
                out += " ~";
            else if (word == QLatin1String("mod"))
                out += " % ";
            else if (word == QLatin1String("true"))
                out += "(-1)";
            else if (word == QLatin1String("false"))
                out += "(0)";
            else if (word == QLatin1String("round") || word == QLatin1String("int") || word == QLatin1String("fix")
                     || word == QLatin1String("abs") || word == QLatin1String("sgn") || word == QLatin1String("sqr")
                     || word == QLatin1String("iif"))
                out += "j_" + word.toStdString();
            else
                return false;
        } else {
            // d is a null QChar at the end of the text, so a final '<' becomes a plain less-than.
            // Division goes to $ and integer division to #, which Evaluate defines.
            const QChar d = i + 1 < n ? in.at(i + 1) : QChar();
            switch (c.unicode()) {
            case '<':
                if (d == QLatin1Char('>')) {
                    out += " != ";
                    i += 2;
                } else if (d == QLatin1Char('=')) {
                    out += " <= ";
                    i += 2;
                } else {
                    out += " < ";
                    ++i;
                }
                break;
            case '>':
                if (d == QLatin1Char('=')) {
                    out += " >= ";
                    i += 2;
                } else {
                    out += " > ";
                    ++i;
                }
                break;
            case '=':
                out += " == ";
                ++i;
                break;
            case '\\':
                out += " # ";
                ++i;
                break;
            case '/':
                out += " $ ";
                ++i;
                break;
            case '+':
            case '-':
            case '*':
            case '^':
            case '(':
            case ')':
            case ',':
                out += char(c.unicode());
                ++i;
                break;
            default:
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Returns NaN and infinity unchanged. A fraction within the relative tolerance of 0.5 goes to the
// even neighbour. 2.345 at 2 decimals scales to about 234.4999…, which counts as a half and gives
// 2.34. For -2.5, fl is -3, which is odd, so the result is -2.
double JetRound(double x, int decimals)
{
    if (!std::isfinite(x))
        return x;
    const double scale = std::pow(10.0, decimals);
    const double y = x * scale;
    const double fl = std::floor(y);
    const double frac = y - fl;
    // A value that is a half up to the noise of binary fractions counts as an
    // exact half, the way the decimal value the user typed meant it.
    const double tol = 1e-9 * std::max(1.0, std::fabs(y));
    double r;
    if (std::fabs(frac - 0.5) <= tol)
        r = std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1.0;
    else
        r = std::round(y);
    return r / scale;
}

// vars must not change size after DefineVar, because muParser keeps the addresses of its elements.
// All definitions come before SetExpr.
std::optional<double> Evaluate(const QString &formula, const Lookup &lookup)
{
    const QString text = formula.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    std::string expr;
    std::vector<double> vars;
    if (!translate(text, lookup, expr, vars))
        return std::nullopt;
    try {
        mu::Parser p;
        p.DefineFun("j_round", fnRound);
        p.DefineFun("j_int", fnInt);
        p.DefineFun("j_fix", fnFix);
        p.DefineFun("j_abs", fnAbs);
        p.DefineFun("j_sgn", fnSgn);
        p.DefineFun("j_sqr", fnSqr);
        p.DefineFun("j_iif", fnIIf);
        // #, % and $ share the precedence of multiplication and associate left, so "10 / 4 * 2"
        // gives 5.
        p.DefineOprt("#", opIntDiv, mu::prMUL_DIV, mu::oaLEFT);
        p.DefineOprt("%", opMod, mu::prMUL_DIV, mu::oaLEFT);
        // Our own division, so that x/0 reads as a failure rather than inf.
        p.DefineOprt("$", opDiv, mu::prMUL_DIV, mu::oaLEFT);
        p.DefineInfixOprt("~", fnNot, mu::prLOGIC);
        for (size_t k = 0; k < vars.size(); ++k)
            p.DefineVar("p" + std::to_string(k), &vars[k]);
        p.SetExpr(expr);
        const double v = p.Eval();
        // Catches NaN from the helpers and overflow to infinity.
        if (!std::isfinite(v))
            return std::nullopt;
        return v;
    } catch (const mu::Parser::exception_type &) {
        return std::nullopt;
    }
}

double EvaluateOrZero(const QString &formula, const Lookup &lookup)
{
    return Evaluate(formula, lookup).value_or(0.0);
}

// A plain case-insensitive text search for "[name]". An empty name is always false.
bool DependsOn(const QString &formula, const QString &name)
{
    if (name.isEmpty())
        return false;
    return formula.contains(QLatin1Char('[') + name + QLatin1Char(']'), Qt::CaseInsensitive);
}

// Counts every character after the first dot: "999999999.99" gives "0.00", "9." gives "0." and
// "999" gives "0".
QString ResultFormat(const QString &formatStr)
{
    const int dot = formatStr.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(formatStr.size() - dot - 1, QLatin1Char('0'));
}

QString FormatResult(double value, const QString &formatStr)
{
    const QString f = ResultFormat(formatStr);
    // "0." gives 0 decimals, and "0.00" gives 2.
    const int decimals = f.size() > 1 ? int(f.size()) - 2 : 0;
    QString s = QString::number(value, 'f', decimals);
    // "-0.00" reads as a fault to the operator.
    bool allZero = true;
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    // For example, -0.001 with "0.00" prints as "-0.00" and is shown as "0.00".
    if (allZero && s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    return s;
}

} // namespace Formula
