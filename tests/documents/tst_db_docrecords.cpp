// The records the document windows read and write back, on a real database:
// the header lines of each kind, records that are gone, the write-back that
// changes no column and fails when the row or the connection is gone.
#include "TestDb.h"

#include "app/AppPaths.h"
#include "documents/DocRecords.h"

#include <QSqlRecord>
#include <QtTest>

using DocRecords::Kind;

// Each test function gets a fresh database: init builds its rows before every function and cleanup
// tears them down after it, so the deletes and the closed connection in one function never reach
// the next.
class TestDbDocRecords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readsEachKind();
    void missingRecordsReadAsNone();
    void failedReadsSaySo();
    void writeBackChangesNoColumn_data();
    void writeBackChangesNoColumn();
    void writeBackFailures();
    void noticePrintedMark();
    void dealOfLotTakesTheNewestResult();
    void foldersAndContractDate();

private:
    TDM m_dm;
    TestDb m_db;
    // Row IDs that init fills in and that stay -1 until it has run; init verifies the ones the
    // reads use, but not m_buyer and m_consignor.
    int m_pub = -1, m_buyer = -1, m_consignor = -1, m_lot = -1, m_bid = -1, m_deal = -1, m_reg = -1;
};

void TestDbDocRecords::init()
{
    // The database is opened before the first insert; insert returns the new row's ID, which the
    // later rows use as their PubID, ResID, DvpID and ProvID.
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-7")},
                                                     {QStringLiteral("SaleAddress"), QStringLiteral("二号厅")}});
    m_buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("王五")},
                                                   {QStringLiteral("UserType"), 0}});
    // UserType 1 marks this TBuy row apart from the buyer's 0; the lot below points at it through
    // ProvID, which is where readFeeDeal's consignorName comes from.
    m_consignor = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("江城国土局")},
                                                       {QStringLiteral("UserType"), 1}});
    // ResType 3 is the lotType that readBid, readDeal and readFeeDeal report, and Unit is the
    // deal's unit, so those values are looked up through the lot's ID rather than stored on the
    // bid or deal.
    m_lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                 {QStringLiteral("ResCode"), QStringLiteral("A-1")},
                                                 {QStringLiteral("ResName"), QStringLiteral("江北地块")},
                                                 {QStringLiteral("ResType"), 3},
                                                 {QStringLiteral("Unit"), QStringLiteral("宗")},
                                                 {QStringLiteral("ProvID"), m_consignor}});
    m_bid = m_dm.insert(QStringLiteral("TSaleDetailed"), {{QStringLiteral("PubID"), m_pub},
                                                          {QStringLiteral("ResID"), m_lot},
                                                          {QStringLiteral("HPCode"), 8},
                                                          {QStringLiteral("Total"), 120.0}});
    // The deal row holds no name, venue code or unit of its own, so readDeal's pubCode, resName,
    // buyerName and unit prove it joins TPubMain, TRes and TBuy through PubID, ResID and DvpID.
    m_deal = m_dm.insert(QStringLiteral("TSaleSuccess"),
                         {{QStringLiteral("BillID"), QStringLiteral("2026-0003")},
                          {QStringLiteral("PubID"), m_pub},
                          {QStringLiteral("ResID"), m_lot},
                          {QStringLiteral("ResCode"), QStringLiteral("A-1")},
                          {QStringLiteral("DvpID"), m_buyer},
                          {QStringLiteral("SaleType"), 1},
                          {QStringLiteral("Total"), 120.0},
                          {QStringLiteral("OcrTime"), QDateTime(QDate(2026, 12, 25), QTime(15, 30))}});
    // HPCode 8 matches the bid's paddle; the registration has no lot of its own, which is why its
    // lotType reads as 0 below.
    m_reg = m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("BillID"), QStringLiteral("BM202612-0002")},
                                                          {QStringLiteral("PubID"), m_pub},
                                                          {QStringLiteral("DvpID"), m_buyer},
                                                          {QStringLiteral("HPCode"), 8}});
    // A failed insert yields a non-positive ID, so this stops every test on a broken fixture
    // before any read.
    QVERIFY(m_pub > 0 && m_lot > 0 && m_bid > 0 && m_deal > 0 && m_reg > 0);
}

void TestDbDocRecords::cleanup() { m_db.tearDown(); }

void TestDbDocRecords::readsEachKind()
{
    QString error;
    const auto bid = DocRecords::readBid(m_dm, m_bid, &error);
    QVERIFY2(bid, qPrintable(error));
    QCOMPARE(bid->id, m_bid);
    QCOMPARE(bid->lotId, m_lot);
    QCOMPARE(bid->lotType, 3);

    const auto deal = DocRecords::readDeal(m_dm, m_deal, &error);
    QVERIFY2(deal, qPrintable(error));
    QCOMPARE(deal->billId, QStringLiteral("2026-0003"));
    QCOMPARE(deal->pubCode, QStringLiteral("GG-7"));
    QCOMPARE(deal->resCode, QStringLiteral("A-1"));
    QCOMPARE(deal->resName, QStringLiteral("江北地块"));
    QCOMPARE(deal->buyerName, QStringLiteral("王五"));
    QCOMPARE(deal->unit, QStringLiteral("宗"));
    QCOMPARE(deal->lotType, 3);
    QCOMPARE(deal->ocrTime.date(), QDate(2026, 12, 25));

    const auto reg = DocRecords::readRegistration(m_dm, m_reg, &error);
    QVERIFY2(reg, qPrintable(error));
    QCOMPARE(reg->billId, QStringLiteral("BM202612-0002"));
    QCOMPARE(reg->buyerName, QStringLiteral("王五"));
    QCOMPARE(reg->venue, QStringLiteral("二号厅"));
    QCOMPARE(reg->lotType, 0); // the notice's templates: type 0 or every type

    // readFeeDeal takes the same TSaleSuccess ID as readDeal but adds the consignor's name from
    // the lot's provider.
    const auto fee = DocRecords::readFeeDeal(m_dm, m_deal, &error);
    QVERIFY2(fee, qPrintable(error));
    QCOMPARE(fee->billId, QStringLiteral("2026-0003"));
    QCOMPARE(fee->buyerName, QStringLiteral("王五"));
    QCOMPARE(fee->consignorName, QStringLiteral("江城国土局"));
    QCOMPARE(fee->lotType, 3);

    // A lot deleted since then leaves its lines empty, it does not hide the deal.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TRes where ID=?"), {m_lot}));
    // The error string is reused without clearing; only whether a record came back is checked
    // here.
    const auto orphan = DocRecords::readDeal(m_dm, m_deal, &error);
    QVERIFY(orphan);
    QCOMPARE(orphan->resName, QString());
    QCOMPARE(orphan->lotType, 0);
}

void TestDbDocRecords::missingRecordsReadAsNone()
{
    // Preset to a non-empty value so the checks prove that a missing ID clears the error: a row
    // that is not there is not a failure, only an empty result.
    QString error = QStringLiteral("stale");
    QVERIFY(!DocRecords::readBid(m_dm, 9999, &error));
    QVERIFY(error.isEmpty());
    error = QStringLiteral("stale");
    QVERIFY(!DocRecords::readDeal(m_dm, 9999, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(!DocRecords::readRegistration(m_dm, 9999, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(!DocRecords::readFeeDeal(m_dm, 9999, &error));
    QVERIFY(error.isEmpty());
}

void TestDbDocRecords::failedReadsSaySo()
{
    // With the connection closed every reader, dealOfLot included, returns nothing and fills in a
    // message, unlike a missing row in missingRecordsReadAsNone.
    m_dm.close();
    QString error;
    QVERIFY(!DocRecords::readBid(m_dm, m_bid, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!DocRecords::readDeal(m_dm, m_deal, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!DocRecords::readRegistration(m_dm, m_reg, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!DocRecords::readFeeDeal(m_dm, m_deal, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!DocRecords::dealOfLot(m_dm, m_lot, &error));
    QVERIFY(!error.isEmpty());
}

void TestDbDocRecords::writeBackChangesNoColumn_data()
{
    // The kind travels as an int because the data column is typed int; writeBackChangesNoColumn
    // casts it back to Kind.
    QTest::addColumn<int>("kind");
    QTest::newRow("highest bid") << int(Kind::HighestBid);
    QTest::newRow("deal") << int(Kind::Deal);
    QTest::newRow("qualification") << int(Kind::Qualification);
    QTest::newRow("fee bill") << int(Kind::ServiceFee);
}

void TestDbDocRecords::writeBackChangesNoColumn()
{
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    // Deal and ServiceFee both write back to the same TSaleSuccess row m_deal; only HighestBid and
    // Qualification have their own tables.
    const QString table = k == Kind::HighestBid      ? QStringLiteral("TSaleDetailed")
                          : k == Kind::Qualification ? QStringLiteral("TRegisterMain")
                                                     : QStringLiteral("TSaleSuccess");
    const int id = k == Kind::HighestBid ? m_bid : k == Kind::Qualification ? m_reg : m_deal;
    // Every column is snapshot before and compared position by position after, so any column
    // writeBack touched would fail the loop; equal counts keep the indices aligned.
    const QSqlRecord before = m_dm.row(table, id);
    QString error;
    QVERIFY2(DocRecords::writeBack(m_dm, k, id, &error), qPrintable(error));
    const QSqlRecord after = m_dm.row(table, id);
    QCOMPARE(after.count(), before.count());
    for (int i = 0; i < before.count(); ++i)
        QCOMPARE(after.value(i), before.value(i));
    // Depth 0 afterwards shows that no transaction is left open on the shared connection once
    // writeBack returns.
    QCOMPARE(m_dm.transactionDepth(), 0);
}

void TestDbDocRecords::writeBackFailures()
{
    // The row another desk deleted.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TSaleSuccess where ID=?"), {m_deal}));
    QString error;
    // A row deleted before the write-back is a failure with a message, not a silent no-op.
    QVERIFY(!DocRecords::writeBack(m_dm, Kind::Deal, m_deal, &error));
    QVERIFY(!error.isEmpty());
    // The failure path also leaves no open transaction behind.
    QCOMPARE(m_dm.transactionDepth(), 0);

    // A connection that cannot begin a transaction.
    {
        BlockedBegin blocked(m_dm);
        // Checked first so the failing writeBack below comes from the refused begin and not from a
        // blocker that never took hold.
        QVERIFY(blocked.isBlocking());
        error.clear();
        QVERIFY(!DocRecords::writeBack(m_dm, Kind::HighestBid, m_bid, &error));
    }
    // And one that is gone.
    m_dm.close();
    // The error is not cleared after the previous case; only the false result is checked here.
    QVERIFY(!DocRecords::writeBack(m_dm, Kind::Qualification, m_reg, &error));
}

void TestDbDocRecords::noticePrintedMark()
{
    // The flag starts at 0 in init's row and markNoticePrinted sets it to 1; ID 9999 has no row,
    // so the call reports false.
    QCOMPARE(m_dm.row(QStringLiteral("TRegisterMain"), m_reg).value(QStringLiteral("ZGQRPrinted")).toInt(), 0);
    QVERIFY(DocRecords::markNoticePrinted(m_dm, m_reg));
    QCOMPARE(m_dm.row(QStringLiteral("TRegisterMain"), m_reg).value(QStringLiteral("ZGQRPrinted")).toInt(), 1);
    QVERIFY(!DocRecords::markNoticePrinted(m_dm, 9999));
}

void TestDbDocRecords::dealOfLotTakesTheNewestResult()
{
    QString error;
    // The result is the deal's row ID wrapped in an optional.
    QCOMPARE(DocRecords::dealOfLot(m_dm, m_lot, &error), std::optional<int>(m_deal));
    // Re-auctioned and sold again: the second result is the lot's deal now.
    const int again = m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), QStringLiteral("2026-0009")},
                                                                    {QStringLiteral("ResID"), m_lot},
                                                                    {QStringLiteral("SaleType"), 1}});
    // Newest means the greater ID here, and this check makes sure the second row really got one
    // before the test relies on it.
    QVERIFY(again > m_deal);
    QCOMPARE(DocRecords::dealOfLot(m_dm, m_lot, &error), std::optional<int>(again));
    error = QStringLiteral("stale");
    // A lot with no deal gives an empty optional and clears the preset error, the same as the
    // record readers.
    QVERIFY(!DocRecords::dealOfLot(m_dm, 9999, &error));
    QVERIFY(error.isEmpty());
}

void TestDbDocRecords::foldersAndContractDate()
{
    // Each kind has its own folder under DB/ next to the executable path, ending with a slash so a
    // file name can be appended.
    QCOMPARE(DocRecords::folder(Kind::HighestBid), AppPaths::ExePath() + QStringLiteral("DB/HighPriceDoc/"));
    QCOMPARE(DocRecords::folder(Kind::Deal), AppPaths::ExePath() + QStringLiteral("DB/SaleEnDoc/"));
    QCOMPARE(DocRecords::folder(Kind::Qualification), AppPaths::ExePath() + QStringLiteral("DB/RegisterEnDoc/"));
    QCOMPARE(DocRecords::folder(Kind::ServiceFee), AppPaths::ExePath() + QStringLiteral("DB/ServerCustDoc/"));
    // Across the year's end.
    QCOMPARE(DocRecords::contractDate(QDateTime(QDate(2026, 12, 25), QTime(23, 59))), QDate(2027, 1, 4));
}

QTEST_GUILESS_MAIN(TestDbDocRecords)
#include "tst_db_docrecords.moc"
