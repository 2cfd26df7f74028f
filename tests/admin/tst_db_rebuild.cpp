// Clearing the data for a fresh start, on both engines: what goes and what
// stays for each choice, a failing statement passed over without undoing
// the others, and the document folders emptied with their folders kept.
#include "TestDb.h"

#include "admin/Rebuild.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// Makes the parent folders first, so nested paths such as FJImage/12/a.jpg can be written; the
// result is true only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
} // namespace

// Each test starts from the rows and files that init puts in place, and cleanup tears the database
// down again; the fixture covers tables that are always cleared, tables cleared only with base
// information, and tables that always stay.
class TestRebuild : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_db.tearDown(); }

    void statementList();
    void clearsWhatWasChosen_data();
    void clearsWhatWasChosen();
    void failingStatementIsPassedOver();

private:
    // Ends with a slash so that relative document paths can be appended directly.
    QString dbFolder() const { return m_db.installDir() + QStringLiteral("DB/"); }
    // The table name is formatted straight into the SQL, so only the literal names written in
    // these tests go through it.
    int count(const char *table)
    {
        return m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
    }

    TDM m_dm;
    TestDb m_db;
};

void TestRebuild::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // The publication row is inserted first because the lot and sale rows store its ID; the lot ID
    // is then used by the sale row.
    const int pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-1")}});
    const int lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub},
                                                         {QStringLiteral("ResCode"), QStringLiteral("A001")}});
    const int party = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("张三")}});
    // A positive ID is checked before it is used as a reference in the later rows.
    QVERIFY(pub > 0 && lot > 0 && party > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TBuyLinker"), {{QStringLiteral("MainID"), party}}) > 0);
    // HPCode 8 here matches the sale row's HPCode below.
    QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 8}}) > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TSaleDetailed"), {{QStringLiteral("PubID"), pub},
                                                          {QStringLiteral("ResID"), lot},
                                                          {QStringLiteral("HPCode"), 8},
                                                          {QStringLiteral("Price"), 12.5}}) > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TShowContent"), {{QStringLiteral("Content"), QStringLiteral("x")}}) > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelName"), QStringLiteral("竞价")}}) > 0);
    // ModelFile/1.TXT sits beside the document folders so the tests can show that the templates'
    // files survive while the documents go.
    for (const char *rel : {"FJImage/12/a.jpg", "SaleEnDoc/b.RVF", "RegisterEnDoc/c.RVF", "ServerCustDoc/d.RVF",
                            "ModelFile/1.TXT"})
        QVERIFY(writeFile(dbFolder() + QString::fromLatin1(rel), "data"));
}

void TestRebuild::statementList()
{
    const QStringList lines = Rebuild::statementLines();
    QCOMPARE(lines.size(), 15);
    // The "B_" prefix marks a base-information line. Of the 15 lines, statementsFor(false) keeps
    // 12 and leaves out the three base tables. statementsFor(true) keeps all 15, with the prefix
    // removed from the first three.
    QCOMPARE(lines.first(), QStringLiteral("B_Delete from THP"));
    QCOMPARE(lines.last(), QStringLiteral("Delete from TShowContent"));
    QCOMPARE(Rebuild::statementsFor(false).size(), 12);
    const QStringList all = Rebuild::statementsFor(true);
    QCOMPARE(all.size(), 15);
    QCOMPARE(all.mid(0, 3), (QStringList{QStringLiteral("Delete from THP"), QStringLiteral("Delete from TBuy"),
                                         QStringLiteral("Delete from TBuyLinker")}));
}

void TestRebuild::clearsWhatWasChosen_data()
{
    QTest::addColumn<bool>("clearBase");
    QTest::newRow("business data") << false;
    QTest::newRow("with base information") << true;
}

void TestRebuild::clearsWhatWasChosen()
{
    QFETCH(bool, clearBase);
    // Both counts are taken before the run so that afterwards they are compared with what was
    // there, not with fixed numbers; TPara gets no row from init, so its rows must already be in
    // the opened test database.
    const int templates = count("TFaceModel");
    const int paras = count("TPara");
    QVERIFY(templates > 0 && paras > 0);

    // On a full run both the skipped list and the uncleared list are expected to be empty.
    const Rebuild::Result r = Rebuild::run(m_dm, clearBase, dbFolder());
    QVERIFY(r.committed);
    QCOMPARE(r.skipped, QStringList());
    QCOMPARE(r.uncleared, QStringList());
    for (const char *table : {"TPubMain", "TRes", "TSaleDetailed", "TShowContent"})
        QCOMPARE(count(table), 0);
    // init put one row each in THP, TBuy and TBuyLinker, so they hold 1 row unless base
    // information was chosen, and then 0.
    const int base = clearBase ? 0 : 1;
    QCOMPARE(count("THP"), base);
    QCOMPARE(count("TBuy"), base);
    QCOMPARE(count("TBuyLinker"), base);
    QCOMPARE(count("TFaceModel"), templates);
    QCOMPARE(count("TPara"), paras);

    // The document folders are emptied and stay; the templates' files stay.
    for (const char *rel : {"FJImage/12/a.jpg", "SaleEnDoc/b.RVF", "RegisterEnDoc/c.RVF", "ServerCustDoc/d.RVF"})
        QVERIFY2(!QFile::exists(dbFolder() + QString::fromLatin1(rel)), rel);
    // The file under FJImage/12 is gone, but the folder itself must still exist.
    QVERIFY(QFileInfo(dbFolder() + QStringLiteral("FJImage/12")).isDir());
    QVERIFY(QFile::exists(dbFolder() + QStringLiteral("ModelFile/1.TXT")));
}

void TestRebuild::failingStatementIsPassedOver()
{
    // A table an older installation never had: its statement fails, and on
    // PostgreSQL that must not take the rest of the transaction with it.
    QVERIFY(m_dm.exec(QStringLiteral("DROP TABLE TResHP")));
    // Base information is not chosen, so the THP row must survive even though the other statements
    // ran after the skipped one.
    const Rebuild::Result r = Rebuild::run(m_dm, false, dbFolder());
    QVERIFY(r.committed);
    // Only the failed statement is listed; the TRes and TShowContent checks show that the
    // statements around it still took effect.
    QCOMPARE(r.skipped, QStringList{QStringLiteral("Delete from TResHP")});
    QCOMPARE(count("TRes"), 0);
    QCOMPARE(count("TShowContent"), 0);
    QCOMPARE(count("THP"), 1);
    // A statement passed over leaves every document: rows it left may name them.
    for (const char *rel : {"FJImage/12/a.jpg", "SaleEnDoc/b.RVF", "RegisterEnDoc/c.RVF", "ServerCustDoc/d.RVF"})
        QVERIFY2(QFile::exists(dbFolder() + QString::fromLatin1(rel)), rel);
}

// No GUI application is needed to test the rebuild itself.
QTEST_GUILESS_MAIN(TestRebuild)
#include "tst_db_rebuild.moc"
