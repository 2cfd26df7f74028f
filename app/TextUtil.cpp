#include "app/TextUtil.h"

QString NormalizeNumberText(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char(' '));
    if (s == QLatin1String(".") || s == QLatin1String(".0"))
        s = QStringLiteral("0.0");
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s.isEmpty())
        s = QStringLiteral("0");
    return s;
}
