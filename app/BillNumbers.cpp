#include "app/BillNumbers.h"

#include "app/TDM.h"

#include <algorithm>

namespace BillNumbers {

std::optional<QString> nextInSequence(TDM &dm, const QString &table, const QString &column,
                                      const QString &prefix, int digits, QString *error)
{
    // LIKE would treat "_" and "%" in the prefix as wildcards; comparing the
    // leading characters matches them literally on both engines. The highest
    // number is found here, not by the engine: as text "2026-9999" sorts
    // after "2026-10000".
    const QString sql = QStringLiteral("select %1 from %2 where substr(%1, 1, ?) = ?").arg(column, table);
    std::optional<QSqlQuery> q = dm.select(sql, {int(prefix.size()), prefix}, error);
    if (!q)
        return std::nullopt;
    qlonglong last = 0;
    while (q->next()) {
        const QString tail = q->value(0).toString().mid(prefix.size());
        // A number somebody typed by hand does not stop the sequence.
        if (tail.isEmpty() || tail.size() > 18)
            continue;
        bool digits = true;
        for (const QChar c : tail)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (digits)
            last = std::max(last, tail.toLongLong());
    }
    const qlonglong next = last + 1;
    return prefix + QStringLiteral("%1").arg(next, digits, 10, QLatin1Char('0'));
}

std::optional<QString> nextRegistrationNumber(TDM &dm, const QDate &day, QString *error)
{
    const QString prefix = QStringLiteral("BM") + day.toString(QStringLiteral("yyyyMM")) + QLatin1Char('-');
    return nextInSequence(dm, QStringLiteral("TRegisterMain"), QStringLiteral("BillID"), prefix, 4, error);
}

} // namespace BillNumbers
