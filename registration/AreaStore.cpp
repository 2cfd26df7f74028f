/*
 * Reads the province and city tables through TDM and edits the cities the operator adds. Reads go
 * through readAll, which drains a query into records, and then through sortByPinyin, which orders
 * them by Chinese collation after fixing the reading of a few first characters. addCity finds the
 * next ID and inserts inside one transaction. Rename and delete each go straight to a single TDM
 * call.
 */
#include "registration/AreaStore.h"

#include "app/TDM.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

QString AreaStore::readError()
{
    return QStringLiteral("读取数据发生错误！");
}

QString AreaStore::saveError()
{
    return QStringLiteral("存储数据发生错误！");
}

QString AreaStore::userCityCode()
{
    return QStringLiteral("000111");
}

namespace {
// The collation reads a character the common way; a few place names start
// with another reading (长春 cháng, not zhǎng; 蚌埠 bèng). Sorting them by a
// character of that reading puts them where a reader looks for them.
QString sortKey(const QString &name)
{
    static const struct
    {
        char16_t from;
        char16_t as;
    } kPlaceReadings[] = {{u'长', u'常'}, {u'蚌', u'迸'}};
    // An empty name is returned as is, so at(0) is only read when a first character exists.
    if (name.isEmpty())
        return name;
    for (const auto &r : kPlaceReadings) {
        // Only the first character is swapped: 长春 sorts as 常春, while a 长 later in a name keeps its
        // everyday reading.
        if (name.at(0) == QChar(r.from)) {
            QString key = name;
            key[0] = QChar(r.as);
            return key;
        }
    }
    return name;
}
} // namespace

void AreaStore::sortByPinyin(QList<QSqlRecord> &rows, const QString &field)
{
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    // Each key is computed once per row rather than on every comparison, and the record travels
    // with its key.
    QList<std::pair<QString, QSqlRecord>> keyed;
    keyed.reserve(rows.size());
    for (const QSqlRecord &r : rows)
        keyed.append({sortKey(r.value(field).toString()), r});
    // A stable sort keeps rows with equal keys in the order the query returned them.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });
    rows.clear();
    for (const auto &k : keyed)
        rows.append(k.second);
}

std::optional<QList<QSqlRecord>> AreaStore::readAll(const QString &sql, const QVariantList &params, QString *error)
{
    // A failed select gives nullopt, and error is passed straight to select for the reason.
    auto q = m_dm.select(sql, params, error);
    if (!q)
        return std::nullopt;
    QList<QSqlRecord> rows;
    while (q->next())
        rows.append(q->record());
    return rows;
}

std::optional<QList<QSqlRecord>> AreaStore::provinces(QString *error)
{
    // SQL orders Chinese text by code point, not by reading: sort here.
    auto rows = readAll(QStringLiteral("SELECT * FROM TCustprovince"), {}, error);
    if (rows)
        sortByPinyin(*rows, QStringLiteral("province"));
    return rows;
}

std::optional<QList<QSqlRecord>> AreaStore::cities(const QString &provinceId, QString *error)
{
    auto rows = readAll(QStringLiteral("SELECT * FROM TCustcity WHERE father=?"), {provinceId}, error);
    if (rows)
        sortByPinyin(*rows, QStringLiteral("city"));
    return rows;
}

int AreaStore::addCity(const QString &provinceId, const QString &name, QString *error)
{
    const QString city = name.trimmed();
    // Inputs are checked before a transaction is opened, so a bad call touches nothing.
    if (provinceId.isEmpty() || city.isEmpty()) {
        if (error)
            *error = QStringLiteral("no province or no name for the new city");
        return -1;
    }
    // Every early return below leaves t without a commit() call.
    DbTransaction t(m_dm);
    if (!t.isActive()) {
        if (error)
            *error = m_dm.lastError();
        return -1;
    }
    auto q = m_dm.select(QStringLiteral("SELECT max(ID) FROM TCustcity"), {}, error);
    if (!q)
        return -1;
    // max(ID) of 41 gives 42. An empty table returns NULL, and a missing row is also treated as 0,
    // so both give 1.
    const int id = (q->next() && !q->value(0).isNull() ? q->value(0).toInt() : 0) + 1;
    // Frees the select before the insert runs on the same TDM.
    q.reset();
    // Every operator-added city gets the same cityID, userCityCode(), so only ID tells them apart.
    if (!m_dm.exec(QStringLiteral("INSERT INTO TCustcity (ID, cityID, city, father) VALUES (?, ?, ?, ?)"),
                   {id, userCityCode(), city, provinceId}, error))
        return -1;
    if (!t.commit()) {
        if (error)
            *error = m_dm.lastError();
        return -1;
    }
    return id;
}

bool AreaStore::renameCity(int id, const QString &name, QString *error)
{
    const QString city = name.trimmed();
    if (city.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty city name");
        return false;
    }
    // The trimmed name is stored, and the result of TDM's update is returned unchanged.
    return m_dm.update(QStringLiteral("TCustcity"), id, {{QStringLiteral("city"), city}}, error);
}

bool AreaStore::deleteCity(int id, QString *error)
{
    return m_dm.exec(QStringLiteral("DELETE FROM TCustcity WHERE ID=?"), {id}, error);
}
