#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <optional>

class TDM;

// The region lists behind the area chooser: provinces (TCustprovince) and
// the cities and districts of each (TCustcity), which the operator may extend.
class AreaStore
{
public:
    explicit AreaStore(TDM &dm) : m_dm(dm) {}

    // Message texts the chooser shows.
    static QString readError();  // "读取数据发生错误！"
    static QString saveError();  // "存储数据发生错误！"
    // The code every city added by the operator carries.
    static QString userCityCode(); // "000111"

    // Every province, ordered by the pinyin of its name (安徽省, 澳门特别行政区,
    // 北京市 …); nullopt and *error when the table cannot be read.
    std::optional<QList<QSqlRecord>> provinces(QString *error = nullptr);
    // The cities of one province, ordered by the pinyin of their names.
    std::optional<QList<QSqlRecord>> cities(const QString &provinceId, QString *error = nullptr);

    // Appends a city to the province with the next free ID (highest + 1, or 1
    // on an empty table) and returns that ID; -1 and *error on failure or when
    // the province or the trimmed name is empty.
    int addCity(const QString &provinceId, const QString &name, QString *error = nullptr);
    // Gives a city a new name; false and *error when no row was written.
    bool renameCity(int id, const QString &name, QString *error = nullptr);
    bool deleteCity(int id, QString *error = nullptr);

    // Orders rows by the pinyin of a text field (Chinese collation; a few
    // place-name readings differ from the everyday one, e.g. 长春 is "chang").
    static void sortByPinyin(QList<QSqlRecord> &rows, const QString &field);

private:
    std::optional<QList<QSqlRecord>> readAll(const QString &sql, const QVariantList &params, QString *error);

    TDM &m_dm;
};
