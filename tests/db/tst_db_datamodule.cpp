#include "TestDb.h"

#include <QtTest>

class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }
    void lookupWithoutRowIsEmpty();

private:
    TDM m_dm;
    TestDb m_db;
};

void TestDataModule::lookupWithoutRowIsEmpty()
{
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT SaleAddress FROM TPubMain WHERE ID=?"), {42}), QString());
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_db_datamodule.moc"
