/*
 * Builds case-insensitive substring searches: likeContains escapes the typed text into a bound
 * pattern, and likeCondition supplies the clause that reads that escape.
 */
#include "app/SqlUtil.h"

QString likeContains(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString likeCondition(const QString &column)
{
    return QStringLiteral("lower(%1) LIKE lower(?) ESCAPE '\\'").arg(column);
}
