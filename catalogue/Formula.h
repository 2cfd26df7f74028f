#pragma once

#include <QString>

#include <functional>
#include <optional>

// Formulas of extended lot parameters. A formula is an arithmetic expression
// in the style users know from Access/Jet, in which a parameter is named in
// square brackets, e.g. "Round([面积] * 0.0015, 2)". It is evaluated here in
// memory (muParser); no part of it ever reaches the database.
//
// Supported:
//   numbers (1, 2.5, 1E3), True (-1), False (0), parentheses
//   + - * / ^ (power), \ (integer division), Mod
//   = <> < > <= >=  (true is 1, false 0)
//   And, Or, Not    (logical: non-zero is true; the result is 1 or 0)
//   Round(x[, n])   banker's rounding to n decimals like Jet's Round: an
//                   exact half goes to the even neighbour (2.5 -> 2, 3.5 -> 4)
//   Int(x)          the largest integer not above x (Int(-1.5) = -2)
//   Fix(x)          x with its fraction cut off (Fix(-1.5) = -1)
//   Abs(x), Sgn(x), Sqr(x) (square root), IIf(cond, a, b)
// Keywords and parameter names ignore letter case. \ and Mod round both
// operands to whole numbers first (banker's), as Jet does; they share the
// precedence of * and /. Anything else (strings, "&", ";", quotes, unknown
// words or parameters, a parameter whose value is not a number, a division
// by zero) makes the formula unusable, and its result is 0.
namespace Formula {

// The value of the parameter with this name (letter case already ignored by
// the caller or not, as it likes); nullopt when there is no such parameter.
using Lookup = std::function<std::optional<QString>(const QString &name)>;

// The value of the formula; nullopt when it cannot be evaluated.
std::optional<double> Evaluate(const QString &formula, const Lookup &lookup);
// The value, or 0 when it cannot be evaluated.
double EvaluateOrZero(const QString &formula, const Lookup &lookup);

// True when the formula names the parameter in brackets (letter case ignored).
bool DependsOn(const QString &formula, const QString &name);

// The display format of a computed value: "0", and when the parameter's
// format has a "." then "." and as many zeros as the format has characters
// after its first "." ("999999999.99" -> "0.00").
QString ResultFormat(const QString &formatStr);
// The value formatted with ResultFormat(formatStr).
QString FormatResult(double value, const QString &formatStr);

// Jet's Round: banker's rounding to the given number of decimals.
double JetRound(double x, int decimals = 0);

} // namespace Formula
