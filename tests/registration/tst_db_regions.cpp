// The region lists a new database ships with, and the cities the operator
// adds, renames and deletes, on both engines.
#include "TestDb.h"

#include "db/Regions.h"
#include "registration/AreaStore.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class TestRegions : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function and each data row of
    // shippedCities. Later functions rely on this: renameAndDelete needs 杭州市 back after
    // firstCityOnAnEmptyTableGetsIdOne has emptied TCustcity, and unreadableTableIsReported drops
    // TCustprovince.
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void everyProvinceLevelDivisionIsShipped();
    void shippedCities_data();
    void shippedCities();
    void cityRowsAreConsistent();
    void provincesAndCitiesReadInPinyinOrder();
    void addedCityTakesNextIdAndJoinsItsProvince();
    void firstCityOnAnEmptyTableGetsIdOne();
    void addingWithoutNameOrProvinceWritesNothing();
    void renameAndDelete();
    void unreadableTableIsReported();

private:
    // Callers pass the query without its leading SELECT, starting at the column list, as in
    // "count(*) FROM TCustprovince". The floating result is truncated to int, so this helper fits
    // counts and integer IDs only. renameAndDelete also uses it to read a city's ID.
    int count(const QString &sql, const QVariantList &params = {})
    {
        return int(m_dm.GetFltDataBySQL(sql, params));
    }
    // Keeps the records' order, so a QCOMPARE on the result checks both which names came back and
    // the order the store returned them in.
    QStringList names(const QList<QSqlRecord> &rows, const QString &field)
    {
        QStringList out;
        for (const QSqlRecord &r : rows)
            out << r.value(field).toString();
        return out;
    }

    TDM m_dm;
    TestDb m_db;
};

// All three counts must be 34. Equal distinct counts mean that no province code and no province
// name appears twice among the 34 rows.
void TestRegions::everyProvinceLevelDivisionIsShipped()
{
    QCOMPARE(count(QStringLiteral("count(*) FROM TCustprovince")), 34);
    QCOMPARE(count(QStringLiteral("count(DISTINCT provinceID) FROM TCustprovince")), 34);
    QCOMPARE(count(QStringLiteral("count(DISTINCT province) FROM TCustprovince")), 34);

    auto q = m_dm.select(QStringLiteral("SELECT provinceID, province FROM TCustprovince"));
    QVERIFY(q);
    QHash<QString, QString> byCode;
    // Six digits, a first digit of 1 to 8, and four trailing zeros. City codes are checked later
    // never to end in 0000, so the two kinds of code cannot be mistaken for each other.
    const QRegularExpression provinceCode(QStringLiteral("^[1-8][0-9]0000$"));
    while (q->next()) {
        QVERIFY2(provinceCode.match(q->value(0).toString()).hasMatch(), qPrintable(q->value(0).toString()));
        byCode.insert(q->value(0).toString(), q->value(1).toString());
    }
    // 23 provinces, 5 autonomous regions, 4 municipalities, 2 SARs.
    int provinces = 0, regions = 0, municipalities = 0, sars = 0;
    // A name that matches no suffix is counted nowhere. The four totals below add up to 23 + 5 + 4
    // + 2 = 34, so every shipped name must end in exactly one of these suffixes.
    for (const QString &name : std::as_const(byCode)) {
        if (name.endsWith(QStringLiteral("特别行政区")))
            ++sars;
        else if (name.endsWith(QStringLiteral("自治区")))
            ++regions;
        else if (name.endsWith(QStringLiteral("省")))
            ++provinces;
        else if (name.endsWith(QStringLiteral("市")))
            ++municipalities;
    }
    QCOMPARE(provinces, 23);
    QCOMPARE(regions, 5);
    QCOMPARE(municipalities, 4);
    QCOMPARE(sars, 2);
    // These spot checks tie particular codes to particular names, so codes swapped between two
    // provinces fail here even though the totals above still match.
    QCOMPARE(byCode.value(QStringLiteral("330000")), QStringLiteral("浙江省"));
    QCOMPARE(byCode.value(QStringLiteral("110000")), QStringLiteral("北京市"));
    QCOMPARE(byCode.value(QStringLiteral("150000")), QStringLiteral("内蒙古自治区"));
    QCOMPARE(byCode.value(QStringLiteral("710000")), QStringLiteral("台湾省"));
    QCOMPARE(byCode.value(QStringLiteral("810000")), QStringLiteral("香港特别行政区"));
    QCOMPARE(byCode.value(QStringLiteral("820000")), QStringLiteral("澳门特别行政区"));
}

// Each row gives a province code, one of its city codes and names, and the number of cities that
// province ships in total. The rows cover one of each kind of entry: prefecture city, municipality
// district and county, league, autonomous prefecture, city directly under a province, and the SAR
// and Taiwan lists.
void TestRegions::shippedCities_data()
{
    QTest::addColumn<QString>("father");
    QTest::addColumn<QString>("cityID");
    QTest::addColumn<QString>("city");
    QTest::addColumn<int>("citiesOfProvince");
    QTest::newRow("prefecture city") << "330000" << "330100" << "杭州市" << 11;
    QTest::newRow("municipality district") << "110000" << "110105" << "朝阳区" << 16;
    QTest::newRow("municipality county") << "500000" << "500229" << "城口县" << 38;
    QTest::newRow("league") << "150000" << "152500" << "锡林郭勒盟" << 12;
    QTest::newRow("autonomous prefecture") << "530000" << "532800" << "西双版纳傣族自治州" << 16;
    QTest::newRow("city under the province") << "420000" << "429004" << "仙桃市" << 17;
    QTest::newRow("merged away: Laiwu is part of Jinan") << "370000" << "370100" << "济南市" << 16;
    QTest::newRow("Hong Kong") << "810000" << "810200" << "九龙" << 3;
    QTest::newRow("Macao") << "820000" << "820200" << "氹仔" << 3;
    QTest::newRow("Taiwan") << "710000" << "710100" << "台北市" << 22;
}

void TestRegions::shippedCities()
{
    QFETCH(QString, father);
    QFETCH(QString, cityID);
    QFETCH(QString, city);
    QFETCH(int, citiesOfProvince);
    // The lookup is by name alone, across all provinces, so the name must be unique in the whole
    // table and not just within its province.
    auto q = m_dm.select(QStringLiteral("SELECT cityID, father FROM TCustcity WHERE city=?"), {city});
    QVERIFY(q && q->next());
    QCOMPARE(q->value(0).toString(), cityID);
    QCOMPARE(q->value(1).toString(), father);
    QVERIFY2(!q->next(), "a shipped name appears twice");
    // The province's full list is counted too, so a missing or extra city elsewhere in that
    // province fails this row even when the looked-up city is correct.
    QCOMPARE(count(QStringLiteral("count(*) FROM TCustcity WHERE father=?"), {father}), citiesOfProvince);
}

void TestRegions::cityRowsAreConsistent()
{
    const int cities = count(QStringLiteral("count(*) FROM TCustcity"));
    // The table must agree with the count that Regions reports, which
    // addedCityTakesNextIdAndJoinsItsProvince and renameAndDelete use to predict the next ID.
    QCOMPARE(cities, Regions::cityCount());
    QVERIFY2(cities > 400, "prefecture-level units plus the municipalities' districts");
    // IDs 1..N, so the first city the operator adds continues after them.
    QCOMPARE(count(QStringLiteral("min(ID) FROM TCustcity")), 1);
    QCOMPARE(count(QStringLiteral("max(ID) FROM TCustcity")), cities);
    // Both directions are checked: every city points to a shipped province, and every province has
    // at least one city.
    QCOMPARE(count(QStringLiteral("count(*) FROM TCustcity WHERE father NOT IN (SELECT provinceID FROM TCustprovince)")),
             0);
    QCOMPARE(count(QStringLiteral("count(*) FROM TCustprovince WHERE provinceID NOT IN (SELECT father FROM TCustcity)")),
             0);
    // The same city code must not appear twice under one province, and (next query) the same city
    // name must not either.
    QCOMPARE(count(QStringLiteral("count(*) FROM (SELECT father, cityID FROM TCustcity"
                                  " GROUP BY father, cityID HAVING count(*) > 1) d")),
             0);
    QCOMPARE(count(QStringLiteral("count(*) FROM (SELECT father, city FROM TCustcity"
                                  " GROUP BY father, city HAVING count(*) > 1) d")),
             0);
    // A city code lies inside its province's code range.
    auto q = m_dm.select(QStringLiteral("SELECT cityID, father FROM TCustcity"));
    QVERIFY(q);
    while (q->next()) {
        const QString code = q->value(0).toString();
        // For example, 330100 under 330000 passes: it has six characters, the same "33" prefix,
        // and ends in 0100 rather than 0000.
        QVERIFY2(code.size() == 6 && code.left(2) == q->value(1).toString().left(2) && !code.endsWith(QStringLiteral("0000")),
                 qPrintable(code));
    }
}

// Pinyin order puts 安徽 (ān) before 澳门 (ào) before 北京 (běi), and 浙江 (zhè) last, which is not the
// order of the characters' code points.
void TestRegions::provincesAndCitiesReadInPinyinOrder()
{
    AreaStore store(m_dm);
    const auto provinces = store.provinces();
    QVERIFY(provinces);
    const QStringList p = names(*provinces, QStringLiteral("province"));
    QCOMPARE(p.size(), 34);
    QCOMPARE(p.mid(0, 3), (QStringList{QStringLiteral("安徽省"), QStringLiteral("澳门特别行政区"), QStringLiteral("北京市")}));
    QCOMPARE(p.last(), QStringLiteral("浙江省"));
    // 重庆 reads chóng, after 北京 and before 福建.
    QVERIFY(p.indexOf(QStringLiteral("北京市")) < p.indexOf(QStringLiteral("重庆市")));
    QVERIFY(p.indexOf(QStringLiteral("重庆市")) < p.indexOf(QStringLiteral("福建省")));

    const auto cities = store.cities(QStringLiteral("220000"));
    QVERIFY(cities);
    // 长春 is cháng here, not zhǎng: between 白山 and 吉林.
    QCOMPARE(names(*cities, QStringLiteral("city")),
             (QStringList{QStringLiteral("白城市"), QStringLiteral("白山市"), QStringLiteral("长春市"),
                          QStringLiteral("吉林市"), QStringLiteral("辽源市"), QStringLiteral("四平市"),
                          QStringLiteral("松原市"), QStringLiteral("通化市"), QStringLiteral("延边朝鲜族自治州")}));
    // A province code with no cities gives a valid but empty list, not a failed read. The failure
    // case is tested separately in unreadableTableIsReported.
    const auto none = store.cities(QStringLiteral("999999"));
    QVERIFY(none && none->isEmpty());
}

// addCity trims the name, so " 萧山区 " is stored as "萧山区". It returns the new row's ID, which is one
// above the shipped maximum.
void TestRegions::addedCityTakesNextIdAndJoinsItsProvince()
{
    AreaStore store(m_dm);
    const int shipped = Regions::cityCount();
    QString error;
    const int id = store.addCity(QStringLiteral("330000"), QStringLiteral(" 萧山区 "), &error);
    QCOMPARE(id, shipped + 1);
    auto q = m_dm.select(QStringLiteral("SELECT cityID, city, father FROM TCustcity WHERE ID=?"), {id});
    QVERIFY(q && q->next());
    // The stored cityID is pinned to this exact string. It does not carry the province's "33"
    // prefix that shipped cities carry.
    QCOMPARE(q->value(0).toString(), QStringLiteral("000111"));
    QCOMPARE(q->value(1).toString(), QStringLiteral("萧山区"));
    QCOMPARE(q->value(2).toString(), QStringLiteral("330000"));
    QVERIFY(names(*store.cities(QStringLiteral("330000")), QStringLiteral("city")).contains(QStringLiteral("萧山区")));
    // The new city appears in its own province's list only, not in a neighbour's.
    QVERIFY(!names(*store.cities(QStringLiteral("320000")), QStringLiteral("city")).contains(QStringLiteral("萧山区")));

    // Quotes and backslashes are plain text in a name.
    const int second = store.addCity(QStringLiteral("320000"), QStringLiteral("O'Neil\\区"), &error);
    QCOMPARE(second, shipped + 2);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT city FROM TCustcity WHERE ID=?"), {second}),
             QStringLiteral("O'Neil\\区"));
}

void TestRegions::firstCityOnAnEmptyTableGetsIdOne()
{
    // With the table empty there is no highest ID. The next-ID rule must then start at 1 and
    // continue at 2, rather than fail or return 0.
    QVERIFY(m_dm.exec(QStringLiteral("DELETE FROM TCustcity")));
    AreaStore store(m_dm);
    QCOMPARE(store.addCity(QStringLiteral("110000"), QStringLiteral("东城区")), 1);
    QCOMPARE(store.addCity(QStringLiteral("110000"), QStringLiteral("西城区")), 2);
}

void TestRegions::addingWithoutNameOrProvinceWritesNothing()
{
    AreaStore store(m_dm);
    const int before = count(QStringLiteral("count(*) FROM TCustcity"));
    QString error;
    // A name of spaces only is empty once trimmed, so it is refused with -1 and an error text. An
    // empty province is refused the same way. The count check afterwards shows that neither
    // refusal inserted a row.
    QCOMPARE(store.addCity(QStringLiteral("330000"), QStringLiteral("   "), &error), -1);
    QVERIFY(!error.isEmpty());
    QCOMPARE(store.addCity(QString(), QStringLiteral("某地"), &error), -1);
    QCOMPARE(count(QStringLiteral("count(*) FROM TCustcity")), before);
}

void TestRegions::renameAndDelete()
{
    AreaStore store(m_dm);
    const int hangzhou = count(QStringLiteral("ID FROM TCustcity WHERE city=?"), {QStringLiteral("杭州市")});
    QVERIFY(hangzhou > 0);
    QString error;
    // Renaming succeeds for an existing ID. An empty name and an ID with no row (999999) are both
    // refused, and the latter sets an error text.
    QVERIFY(store.renameCity(hangzhou, QStringLiteral("杭州"), &error));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT city FROM TCustcity WHERE ID=?"), {hangzhou}),
             QStringLiteral("杭州"));
    QVERIFY(!store.renameCity(hangzhou, QString(), &error));
    QVERIFY(!store.renameCity(999999, QStringLiteral("无此地"), &error));
    QVERIFY(!error.isEmpty());

    const int before = count(QStringLiteral("count(*) FROM TCustcity"));
    QVERIFY(store.deleteCity(hangzhou, &error));
    // Deleting removes exactly one row, and the renamed city drops out of its province's list.
    QCOMPARE(count(QStringLiteral("count(*) FROM TCustcity")), before - 1);
    QVERIFY(!names(*store.cities(QStringLiteral("330000")), QStringLiteral("city")).contains(QStringLiteral("杭州")));
    // The next added city still takes the highest ID plus one.
    QCOMPARE(store.addCity(QStringLiteral("330000"), QStringLiteral("杭州市")), Regions::cityCount() + 1);
}

void TestRegions::unreadableTableIsReported()
{
    // With TCustprovince dropped, provinces() returns an empty result and fills the error text
    // instead of returning an empty list.
    QVERIFY(m_dm.exec(QStringLiteral("DROP TABLE TCustprovince")));
    AreaStore store(m_dm);
    QString error;
    QVERIFY(!store.provinces(&error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestRegions)
#include "tst_db_regions.moc"
