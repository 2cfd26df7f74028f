/*
 * A right-aligned line edit that limits typing with a regular expression built by pattern(). It
 * converts its text to and from doubles through shared helpers.
 */
#include "app/ui/NumberEdit.h"

#include "app/GridColumn.h"
#include "app/TextUtil.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

NumberEdit::NumberEdit(int intDigits, int decimals, QWidget *parent)
    : QLineEdit(parent), m_intDigits(intDigits), m_decimals(decimals)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern(intDigits, decimals)), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString NumberEdit::pattern(int intDigits, int decimals, bool allowNegative)
{
    QString p = QStringLiteral("^");
    if (allowNegative)
        p += QStringLiteral("-?");
    // Example: pattern(5, 2) gives ^\d{0,5}(\.\d{0,2})?$. It accepts "", "123", "123." and "12.34"
    // but not "1.234". With decimals 0, no point is allowed.
    p += QStringLiteral("\\d{0,%1}").arg(intDigits);
    if (decimals > 0)
        p += QStringLiteral("(\\.\\d{0,%1})?").arg(decimals);
    return p + QLatin1Char('$');
}

double NumberEdit::value() const
{
    return NormalizeNumberText(text()).toDouble();
}

void NumberEdit::setValue(double value, const QString &format)
{
    setText(formatNumber(value, format));
}
