// The parameters row and the manager password, on both engines.
#include "TestDb.h"

#include "app/ManagerPassword.h"
#include "app/Scramble.h"
#include "app/SysParams.h"
#include "db/Schema.h"

#include <QtTest>

using namespace SysParamsStore;

// Each test opens a fresh database with its seeded TPara row and starts from a default Para(), the
// global that ReadyPara fills.
class TestSysParams : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        // Para() is global and survives between tests; resetting it keeps one test's loaded or
        // changed settings from being seen by the next.
        Para() = SysParams{};
    }
    void cleanup() { m_db.tearDown(); }

    void readyParaLoadsTheRow();
    void savingWritesEveryColumnLiterally();
    void savingOnAnEmptyTableAppendsTheRow();
    void readyParaKeepsSettingsWhenTheTableIsEmpty();
    void passwordChange_data();
    void passwordChange();
    void changedPasswordSurvivesARestart();
    void scrambledPasswordOfAnOlderDatabaseStillWorks();

private:
    TDM m_dm;
    TestDb m_db;
};

// ReadyPara copies the seeded row into Para(). bannerText is the company name followed by a fixed
// suffix, and the password check accepts the initial password from Schema but not 88888.
void TestSysParams::readyParaLoadsTheRow()
{
    QVERIFY(ReadyPara(m_dm));
    QCOMPARE(Para().entName, QStringLiteral("Quillon"));
    QCOMPARE(Para().bannerText(), QStringLiteral("Quillon拍卖管理系统"));
    QCOMPARE(Para().hpSelectGridColor, 5951908);
    QVERIFY(Para().showHisPubOnStart);
    QVERIFY(Para().hintAutoBakOnClose);
    QVERIFY(!Para().canUseDec);
    QVERIFY(checkManagerPassword(Schema::initialManagerPassword()));
    QVERIFY(!checkManagerPassword(QStringLiteral("88888")));
}

void TestSysParams::savingWritesEveryColumnLiterally()
{
    ParaRow row;
    QVERIFY(readRow(m_dm, row));
    // The name holds an apostrophe, percent, underscore and backslash, so the round trip shows
    // such text is stored exactly as typed.
    row.entName = QStringLiteral("浙江'嘉禾'拍卖有限公司 100%_\\");
    row.entAddress = QStringLiteral("杭州市西湖区文三路1号");
    row.orderCity = QStringLiteral("杭州市");
    row.orderCitySmp = QStringLiteral("杭");
    row.bankName = QStringLiteral("工商银行");
    row.bankNo = QStringLiteral("1202 0000 0000 1234");
    row.serverCustStyle = 1;
    row.defaultTLCust = 300;
    row.checkZCRInfo = true;
    row.showHisPubOnStart = false;
    row.canUseDec = true;
    row.jjHPNoReg = true;
    row.hintAutoBakOnClose = false;
    row.useCJZS = true;
    row.hpSelectGridColor = 0x00FF8040;
    // The room screen belongs to each desk: the shared row keeps its values.
    row.webServe = true;
    row.webPort = 18099;
    // saveRow on a row read from the table updates that row in place, so its id stays the same.
    const int id = row.id;
    QVERIFY(saveRow(m_dm, row));
    QCOMPARE(row.id, id);

    QVERIFY(ReadyPara(m_dm));
    const SysParams &p = Para();
    QCOMPARE(p.entName, QStringLiteral("浙江'嘉禾'拍卖有限公司 100%_\\"));
    QCOMPARE(p.orderCitySmp, QStringLiteral("杭"));
    QCOMPARE(p.bankNo, QStringLiteral("1202 0000 0000 1234"));
    QCOMPARE(p.serverCustStyle, 1);
    // defaultTLCust comes back as a double, hence the comparison with 300.0.
    QCOMPARE(p.defaultTLCust, 300.0);
    QVERIFY(p.checkZCRInfo && p.canUseDec && p.jjHPNoReg && p.useCJZS);
    QVERIFY(!p.showHisPubOnStart && !p.hintAutoBakOnClose);
    QCOMPARE(p.hpSelectGridColor, 0x00FF8040);
    // After the reload webServe is false and webPort is 8090, not the values set on the row before
    // saving.
    QVERIFY(!p.webServe);
    QCOMPARE(p.webPort, 8090);
    // The password is not a dialog field: saving leaves it alone.
    QVERIFY(checkManagerPassword(Schema::initialManagerPassword()));
}

// With TPara empty, readRow still succeeds but leaves id at -1. saveRow then inserts a row and
// writes its new id back, leaving exactly one row.
void TestSysParams::savingOnAnEmptyTableAppendsTheRow()
{
    QVERIFY(m_dm.exec(QStringLiteral("DELETE FROM TPara")));
    ParaRow row;
    QVERIFY(readRow(m_dm, row));
    QCOMPARE(row.id, -1);
    row.entName = QStringLiteral("新拍卖行");
    QVERIFY(saveRow(m_dm, row));
    QVERIFY(row.id > 0);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TPara")), QStringLiteral("1"));
    QVERIFY(ReadyPara(m_dm));
    QCOMPARE(Para().entName, QStringLiteral("新拍卖行"));
    // An appended row still has a password to compare with (the empty one).
    QVERIFY(checkManagerPassword(QString()));
}

// When no row exists, ReadyPara returns false and leaves Para() as the previous load set it.
void TestSysParams::readyParaKeepsSettingsWhenTheTableIsEmpty()
{
    QVERIFY(ReadyPara(m_dm));
    QVERIFY(m_dm.exec(QStringLiteral("DELETE FROM TPara")));
    QVERIFY(!ReadyPara(m_dm));
    QCOMPARE(Para().entName, QStringLiteral("Quillon"));
}

// Only Done rows change the password; WrongOld and Mismatch leave the initial one valid. New
// passwords include an apostrophe, Chinese text, percent, underscore and backslash, and the empty
// password is accepted.
void TestSysParams::passwordChange_data()
{
    QTest::addColumn<QString>("oldPass");
    QTest::addColumn<QString>("newPass");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("nowValid");
    const QString init = Schema::initialManagerPassword();
    QTest::newRow("wrong old") << "123" << "a" << "a" << int(PassChange::WrongOld) << init;
    QTest::newRow("mismatch") << init << "abc" << "abd" << int(PassChange::Mismatch) << init;
    QTest::newRow("apostrophe") << init << "it's" << "it's" << int(PassChange::Done) << "it's";
    QTest::newRow("chinese and symbols") << init << "密码%_\\" << "密码%_\\" << int(PassChange::Done) << "密码%_\\";
    QTest::newRow("empty allowed") << init << "" << "" << int(PassChange::Done) << "";
}

void TestSysParams::passwordChange()
{
    QFETCH(QString, oldPass);
    QFETCH(QString, newPass);
    QFETCH(QString, confirm);
    QFETCH(int, result);
    QFETCH(QString, nowValid);
    QVERIFY(ReadyPara(m_dm));
    // The enum is compared as int because the data column holds it as int.
    QCOMPARE(int(changeManagerPassword(m_dm, oldPass, newPass, confirm)), result);
    QVERIFY(checkManagerPassword(nowValid));
    const QString stored = m_dm.GetDataBySQL(QStringLiteral("SELECT ManagerPass FROM TPara"));
    // Whatever the outcome, the stored column is in hashed form and does not contain the plain
    // password.
    QVERIFY(ManagerPassword::isHashed(stored));
    // Skipped for the empty password, since every string contains the empty string.
    if (!nowValid.isEmpty())
        QVERIFY(!stored.contains(nowValid));
}

void TestSysParams::changedPasswordSurvivesARestart()
{
    QVERIFY(ReadyPara(m_dm));
    QCOMPARE(changeManagerPassword(m_dm, Schema::initialManagerPassword(), QStringLiteral("n3w"), QStringLiteral("n3w")),
             PassChange::Done);
    // Resetting Para() and reloading makes the check use the hash read back from the database, not
    // the value changeManagerPassword left in memory.
    Para() = SysParams{};
    QVERIFY(ReadyPara(m_dm));
    QVERIFY(checkManagerPassword(QStringLiteral("n3w")));
    QVERIFY(!checkManagerPassword(Schema::initialManagerPassword()));
}

void TestSysParams::scrambledPasswordOfAnOlderDatabaseStillWorks()
{
    // Stores the password in the form ScrambleText gives it, bypassing hashing. Checking still
    // accepts it, and a change then writes the hashed form.
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET ManagerPass=?"), {ScrambleText(QStringLiteral("OLD123"))}));
    QVERIFY(ReadyPara(m_dm));
    QVERIFY(checkManagerPassword(QStringLiteral("OLD123")));
    QCOMPARE(changeManagerPassword(m_dm, QStringLiteral("OLD123"), QStringLiteral("x"), QStringLiteral("x")),
             PassChange::Done);
    QVERIFY(ManagerPassword::isHashed(m_dm.GetDataBySQL(QStringLiteral("SELECT ManagerPass FROM TPara"))));
}

QTEST_GUILESS_MAIN(TestSysParams)
#include "tst_db_sysparams.moc"
