#include "app/BillNumbers.h"

#include "app/TDM.h"

namespace BillNumbers {

std::optional<QString> nextInSequence(TDM &dm, const QString &table, const QString &column,
                                      const QString &prefix, int digits, QString *error)
{
    // LIKE would treat "_" and "%" in the prefix as wildcards; comparing the
    // leading characters matches them literally on both engines.
    const QString sql = QStringLiteral("select Max(%1) from %2 where substr(%1, 1, ?) = ?").arg(column, table);
    std::optional<QSqlQuery> q = dm.select(sql, {int(prefix.size()), prefix}, error);
    if (!q)
        return std::nullopt;
    qlonglong next = 1;
    if (q->next() && !q->value(0).isNull()) {
        bool ok = false;
        const qlonglong last = q->value(0).toString().mid(prefix.size()).toLongLong(&ok);
        // A number somebody typed by hand does not stop the sequence.
        if (ok && last >= 0)
            next = last + 1;
    }
    return prefix + QStringLiteral("%1").arg(next, digits, 10, QLatin1Char('0'));
}

std::optional<QString> nextRegistrationNumber(TDM &dm, const QDate &day, QString *error)
{
    const QString prefix = QStringLiteral("BM") + day.toString(QStringLiteral("yyyyMM")) + QLatin1Char('-');
    return nextInSequence(dm, QStringLiteral("TRegisterMain"), QStringLiteral("BillID"), prefix, 4, error);
}

} // namespace BillNumbers
