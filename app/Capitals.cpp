#include "app/Capitals.h"

#include <QList>

#include <cmath>

namespace {
const char16_t kDigitNames[] = u"零壹贰叁肆伍陆柒捌玖";

QChar digitName(int d)
{
    return QChar(kDigitNames[d]);
}

const QChar kLing(u'零');
const QChar kWan(u'万');
const QChar kYi(u'亿');

bool emptyOrLing(const QString &s)
{
    return s.isEmpty() || (s.size() == 1 && s.front() == kLing);
}

// The nine-digit walk over the amount formatted "%12.2f": positions 1 to 9
// carry the integer digits with the units below, 10 is the point.
QString moneyCapitalsOfFormatted(const QString &s)
{
    static const QString units = QStringLiteral("亿仟佰拾万仟佰拾元");
    QString r;
    int zeros = 0;
    QString lastZeroText;
    for (int i = 0; i < 10; ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char(' '))
            continue;
        if (c == QLatin1Char('.')) {
            if (emptyOrLing(lastZeroText)) {
                r.chop(1);
                zeros = 15;
            }
            if (zeros >= 1)
                r += QChar(u'元');
            continue;
        }
        const int d = c.digitValue();
        if (d > 0) {
            r += digitName(d);
            r += units.at(i);
            zeros = 0;
            continue;
        }
        const QString text = zeros == 0 ? QString(kLing) : QString();
        if (i == 4) {
            if (!r.endsWith(kLing)) {
                r += kWan;
            } else if (!r.endsWith(QStringLiteral("亿零"))) {
                // Only a 万 group with a digit gets its 万: 100000000 is 壹亿, not 壹亿万.
                r.chop(1);
                r += QStringLiteral("万零");
            }
        }
        r += text;
        lastZeroText = text;
        ++zeros;
    }
    const int jiao = s.at(10).digitValue();
    const int fen = s.at(11).digitValue();
    if (jiao == 0 && fen != 0) {
        r += kLing;
        r += digitName(fen);
        r += QChar(u'分');
    }
    if (jiao != 0) {
        if (zeros == 15)
            r += kLing;
        r += digitName(jiao);
        r += QChar(u'角');
        if (fen != 0) {
            r += digitName(fen);
            r += QChar(u'分');
        }
    }
    r += QChar(u'整');
    return r;
}

bool isZeroAmountText(const QString &formatted)
{
    for (QChar c : formatted) {
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    }
    return true;
}

// Text of the digit d at position k (counted from the right of "0.00", the 分
// digit being 0), given the texts already made for the positions to its right.
QString amountPositionText(int k, int d, const QList<QString> &t)
{
    if (d == 0) {
        if (k == 0 || k == 3)
            return QString();
        return emptyOrLing(t.at(k - 1)) ? QString() : QString(kLing);
    }
    QString r(digitName(d));
    switch (k) {
    case 0:
        r += QChar(u'分');
        break;
    case 1:
        r += QChar(u'角');
        break;
    case 4:
        r += QChar(u'拾');
        break;
    case 5:
        r += QChar(u'佰');
        break;
    case 6:
        r += QChar(u'仟');
        break;
    case 7:
        r += kWan;
        break;
    case 8:
        r += QChar(u'拾');
        if (emptyOrLing(t.at(7)))
            r += kWan;
        break;
    case 9:
        r += QChar(u'佰');
        if (emptyOrLing(t.at(8)) && emptyOrLing(t.at(7)))
            r += kWan;
        break;
    case 10:
        r += QChar(u'仟');
        if (emptyOrLing(t.at(9)) && emptyOrLing(t.at(8)) && emptyOrLing(t.at(7)))
            r += kWan;
        break;
    case 11:
        r += kYi;
        break;
    case 12:
        r += emptyOrLing(t.at(11)) ? QStringLiteral("拾亿") : QStringLiteral("拾");
        break;
    case 13:
        r += emptyOrLing(t.at(12)) && emptyOrLing(t.at(11)) ? QStringLiteral("佰亿") : QStringLiteral("佰");
        break;
    case 14:
        r += emptyOrLing(t.at(13)) && emptyOrLing(t.at(12)) && emptyOrLing(t.at(11)) ? QStringLiteral("仟亿")
                                                                                     : QStringLiteral("仟");
        break;
    default: // 3: the units digit has no unit of its own
        break;
    }
    return r;
}
} // namespace

QString MoneyToCapitals(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    const QString s = QString::asprintf("%12.2f", std::fabs(amount));
    if (s.size() != 12)
        return QString();
    const QString r = moneyCapitalsOfFormatted(s);
    return amount < 0 && !isZeroAmountText(s) ? QChar(u'欠') + r : r;
}

QString AmountToCapitals(const QString &amount, bool *ok)
{
    if (ok)
        *ok = false;
    bool converted = false;
    const double value = amount.trimmed().toDouble(&converted);
    if (!converted || !std::isfinite(value))
        return QString();
    const QString s = QString::asprintf("%.2f", std::fabs(value));
    const int n = int(s.size());
    if (n > 15)
        return QString();

    QList<QString> texts(n);
    for (int k = 0; k < n; ++k) {
        const QChar c = s.at(n - 1 - k);
        if (c == QLatin1Char('.'))
            continue;
        texts[k] = amountPositionText(k, c.digitValue(), texts);
    }
    QString r;
    for (int k = n - 1; k >= 0; --k)
        r += texts.at(k);
    if (r.startsWith(kLing))
        r.remove(0, 1);
    if (ok)
        *ok = true;
    return value < 0 && !r.isEmpty() ? QChar(u'欠') + r : r;
}

QString WanAmountToCapitals(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    // Four decimals are what is stored; rounding here keeps 120.99999 from
    // reading as 120万 plus a whole 壹仟 instead of 121万.
    const QString s = QString::asprintf("%.4f", std::fabs(amount));
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    const QString whole = s.left(point);
    const QString fraction = s.mid(point + 1);

    QString t = AmountToCapitals(whole);
    const qsizetype wan = t.indexOf(kWan);
    // The yuan reading puts the amount's 万 at 亿; when its 万 group of yuan is
    // empty (10000 万元 is 壹亿 yuan) no bare 万 may follow.
    bool wanGroupEmpty = false;
    if (wan >= 0) {
        t[wan] = kYi;
        wanGroupEmpty = t.endsWith(kYi);
    }
    if (fraction != QLatin1String("0000")) {
        const QString yuan = AmountToCapitals(fraction);
        if (wanGroupEmpty)
            t += kLing + yuan;
        else if (fraction.front() != QLatin1Char('0'))
            t += kWan + yuan;
        else
            t += QStringLiteral("万零") + yuan;
    } else if (wan >= 0 && !wanGroupEmpty) {
        t += kWan;
    }
    return amount < 0 && !t.isEmpty() ? QChar(u'欠') + t : t;
}

QString WanAmountToCapitalsWithUnit(double amount)
{
    QString t = WanAmountToCapitals(amount);
    const double rounded = std::round(std::fabs(amount) * 10000.0) / 10000.0;
    if (rounded == std::floor(rounded) && rounded < 10000.0)
        return t + QStringLiteral("万元");
    // Below one 万元 the yuan reading starts with a bare 万 (万伍仟): drop it.
    const bool negative = t.startsWith(QChar(u'欠'));
    if (negative)
        t.remove(0, 1);
    if (t.startsWith(QStringLiteral("万零")))
        t.remove(0, 2);
    else if (t.startsWith(kWan))
        t.remove(0, 1);
    return (negative ? QStringLiteral("欠") : QString()) + t + QStringLiteral("元");
}
