// Registrations with their lots, joint bidders and identity pictures:
// numbering, the all-or-nothing save, the paddle and number guards against a
// second desk, the page's list, deletion and state changes, on both engines.
#include "TestDb.h"

#include "app/BillNumbers.h"
#include "app/Clock.h"
#include "app/TDM.h"
#include "bidding/BidStore.h"
#include "registration/RegisterStore.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
// 15 March 2026 at 09:30 is pinned as the clock in init. Every registration number the tests
// expect therefore falls in month 202603, as in "BM202603-0001".
const QDateTime kNow(QDate(2026, 3, 15), QTime(9, 30));
}

class TestDbRegistrations : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts from a fresh database, with the clock pinned and two bidders. It also has
    // one announcement, GG-01, with two lots whose deposits are 10 and 25; those amounts drive the
    // expectations in depositQuestion.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        Clock::setNow(kNow);
        m_bidder = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0},
                                                        {QStringLiteral("Name"), QStringLiteral("张三")},
                                                        {QStringLiteral("Code"), QStringLiteral("ZS")}});
        m_partner = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0},
                                                         {QStringLiteral("Name"), QStringLiteral("李四")},
                                                         {QStringLiteral("Code"), QStringLiteral("LS")}});
        m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-01")}});
        m_lot1 = addLot(m_pub, 1, 10);
        m_lot2 = addLot(m_pub, 2, 25);
        QVERIFY(m_bidder > 0 && m_partner > 0 && m_pub > 0 && m_lot1 > 0 && m_lot2 > 0);
    }
    void cleanup()
    {
        // Clears the pinned time so the next test starts from kNow again, set by init.
        Clock::setNow(QDateTime());
        m_db.tearDown();
    }

    void numberRestartsEachMonth_data();
    void numberRestartsEachMonth();
    void dealBillsPast9999();
    void savesRowLotsJointBiddersAndPictures();
    void editingReplacesListsAndKeepsNumber();
    void numberTakenMeanwhileGivesTheNextOne();
    void failedSaveLeavesNeitherRowsNorPictures();
    void refusalsNameTheirReason_data();
    void refusalsNameTheirReason();
    void uniqueIndexesGuardNumberAndPaddle();
    void secondDeskSavingAtTheSameMoment_data();
    void secondDeskSavingAtTheSameMoment();
    void depositQuestion_data();
    void depositQuestion();
    void firstChecksComeInOrder();
    void deleteTakesLotsJointBiddersAndFiles();
    void listFiltersAndStateChanges();

private:
    // ErnMoney is the lot's deposit. depositQuestion expects it back formatted, for example 10 as
    // "10.00万元".
    int addLot(int pubId, int pmSort, double ern)
    {
        return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pubId},
                                                    {QStringLiteral("PMSort"), pmSort},
                                                    {QStringLiteral("ResCode"), QStringLiteral("P%1").arg(pmSort)},
                                                    {QStringLiteral("ResName"), QStringLiteral("拍品%1").arg(pmSort)},
                                                    {QStringLiteral("ErnMoney"), ern}});
    }
    // The bill number comes from newRegistration at the moment of the call. Two calls before any
    // save therefore share the same number, as numberTakenMeanwhileGivesTheNextOne relies on.
    // Callers add lots, joint bidders and pictures themselves.
    Registration makeReg(int hpCode, bool allPP = true)
    {
        Registration reg = RegisterStore::newRegistration(m_dm);
        reg.dvpId = m_bidder;
        reg.dvpName = QStringLiteral("张三");
        reg.pubId = m_pub;
        reg.pubNo = QStringLiteral("GG-01");
        reg.hpCode = hpCode;
        reg.allPP = allPP;
        return reg;
    }
    // Returns an empty path when the file cannot be created. deleteTakesLotsJointBiddersAndFiles
    // checks for that with isEmpty.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_db.installDir() + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(bytes);
        return path;
    }
    QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Gives -1 when the query fails or returns no row, so a broken query cannot pass as a count of
    // 0.
    int count(const QString &sql, const QVariantList &params = {})
    {
        auto q = m_dm.select(sql, params);
        return q && q->next() ? q->value(0).toInt() : -1;
    }
    // Every file in the registrations' folder, hidden temporary copies included.
    QStringList folderFiles()
    {
        return QDir(RegisterStore::fileFolder()).entryList(QDir::Files | QDir::Hidden);
    }
    // Renaming a table away makes every statement that names it fail. The tests use this to force
    // a failure at a chosen step, then rename the table back so cleanup finds the schema intact.
    bool renameTable(const QString &from, const QString &to)
    {
        return m_dm.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
    }

    TDM m_dm;
    TestDb m_db;
    int m_bidder = -1, m_partner = -1, m_pub = -1, m_lot1 = -1, m_lot2 = -1;
};

void TestDbRegistrations::numberRestartsEachMonth_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first of the month") << QStringList{QStringLiteral("BM202602-0031")} << QStringLiteral("BM202603-0001");
    // Stored 0002 and 0007 give 0008: the highest number plus one. Counting the two rows would
    // have given 0003.
    QTest::newRow("highest plus one, not the count")
        << QStringList{QStringLiteral("BM202603-0002"), QStringLiteral("BM202603-0007")} << QStringLiteral("BM202603-0008");
    QTest::newRow("other year's March does not count")
        << QStringList{QStringLiteral("BM202503-0044")} << QStringLiteral("BM202603-0001");
    // As text "BM202603-9999" is the highest; as numbers it is not.
    QTest::newRow("past 9999")
        << QStringList{QStringLiteral("BM202603-0002"), QStringLiteral("BM202603-9999")} << QStringLiteral("BM202603-10000");
    // The numeric maximum is 10000, so the next number is 10001, even though 9999 sorts highest as
    // text.
    QTest::newRow("five digits beat four")
        << QStringList{QStringLiteral("BM202603-9999"), QStringLiteral("BM202603-10000"), QStringLiteral("BM202603-9998")}
        << QStringLiteral("BM202603-10001");
    // "0007x" and an empty suffix are skipped, which leaves 5 as the highest and gives 0006.
    QTest::newRow("hand-typed numbers that are no numbers are passed over")
        << QStringList{QStringLiteral("BM202603-0005"), QStringLiteral("BM202603-0007x"), QStringLiteral("BM202603-")}
        << QStringLiteral("BM202603-0006");
}

void TestDbRegistrations::numberRestartsEachMonth()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    // Rows are inserted directly with only a BillID, so the numbering reads whatever is stored,
    // including hand-typed values.
    for (const QString &bill : stored)
        QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("BillID"), bill}}) > 0);
    QCOMPARE(BillNumbers::nextRegistrationNumber(m_dm, Clock::today()).value_or(QString()), expected);
    // newRegistration must show the same number as BillNumbers, so a new form displays the number
    // that numbering would assign.
    QCOMPARE(RegisterStore::newRegistration(m_dm).billId, expected);
}

void TestDbRegistrations::dealBillsPast9999()
{
    // The deal bills "yyyy-NNNN" share the numbering: the year's numeric maximum plus one.
    const QDateTime when(QDate(2026, 11, 2), QTime(10, 0));
    const auto store = [&](const QString &bill) {
        QVERIFY(m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), bill},
                                                             {QStringLiteral("PubID"), m_pub},
                                                             {QStringLiteral("ResID"), m_lot1}})
                > 0);
    };
    // An empty table starts the year at 0001.
    QCOMPARE(BidStore::GetNewSECode(m_dm, when).value_or(QString()), QStringLiteral("2026-0001"));
    store(QStringLiteral("2025-12000"));
    store(QStringLiteral("2026-9998"));
    store(QStringLiteral("2026-9999"));
    // 2025-12000 belongs to another year and is ignored. The 2026 maximum is 9999, so the next
    // bill is 2026-10000.
    QCOMPARE(BidStore::GetNewSECode(m_dm, when).value_or(QString()), QStringLiteral("2026-10000"));
    store(QStringLiteral("2026-10000"));
    QCOMPARE(BidStore::GetNewSECode(m_dm, when).value_or(QString()), QStringLiteral("2026-10001"));
    // A new year starts again at 0001 even though 2026 rows exist.
    QCOMPARE(BidStore::GetNewSECode(m_dm, when.addYears(1)).value_or(QString()), QStringLiteral("2027-0001"));

    // A number that cannot be read stops the caller instead of starting again at 1.
    QVERIFY(renameTable(QStringLiteral("TSaleSuccess"), QStringLiteral("TSaleSuccessGone")));
    QString error;
    // The failed read yields no value and an error text, instead of a number that would repeat an
    // existing bill.
    QVERIFY(!BidStore::GetNewSECode(m_dm, when, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(renameTable(QStringLiteral("TSaleSuccessGone"), QStringLiteral("TSaleSuccess")));
}

void TestDbRegistrations::savesRowLotsJointBiddersAndPictures()
{
    Registration reg = makeReg(8, false);
    reg.earnestMoney = 25;
    reg.lots << RegisterLot{-1, m_lot1, 1, QStringLiteral("P1"), QStringLiteral("拍品1"), 10}
             << RegisterLot{-1, m_lot2, 2, QStringLiteral("P2"), QStringLiteral("拍品2"), 25};
    reg.unions << RegisterUnion{-1, m_partner, QStringLiteral("李四")};
    reg.newFrontPicture = writeFile(QStringLiteral("front.jpg"), "front-bytes");
    reg.newBackPicture = writeFile(QStringLiteral("back.jpg"), "back-bytes");

    // The picture paths point to files outside the registrations' folder. save copies them under
    // the new registration's ID, as the frontPictureFile and backPictureFile reads below show.
    const RegisterStore::SaveResult res = RegisterStore::save(m_dm, reg);
    QVERIFY2(res.ok, qPrintable(res.message + res.error));
    QVERIFY(reg.id > 0);
    QCOMPARE(reg.billId, QStringLiteral("BM202603-0001"));
    QCOMPARE(readFile(RegisterStore::frontPictureFile(reg.id)), QByteArray("front-bytes"));
    QCOMPARE(readFile(RegisterStore::backPictureFile(reg.id)), QByteArray("back-bytes"));
    QCOMPARE(folderFiles().size(), 2); // no temporary copy left behind

    const QSqlRecord r = m_dm.row(QStringLiteral("TRegisterMain"), reg.id);
    // These are the state columns as save stores them for a new registration. The list filters in
    // listFiltersAndStateChanges depend on the same columns.
    QCOMPARE(r.value(QStringLiteral("CanBuy")).toInt(), 1);
    QCOMPARE(r.value(QStringLiteral("BZJStu")).toInt(), 0);
    QCOMPARE(r.value(QStringLiteral("ZGQRPrinted")).toInt(), 0);

    const std::optional<Registration> back = RegisterStore::load(m_dm, reg.id);
    QVERIFY(back);
    QCOMPARE(back->billId, reg.billId);
    QCOMPARE(back->dvpName, QStringLiteral("张三"));
    QCOMPARE(back->pubNo, QStringLiteral("GG-01"));
    QCOMPARE(back->hpCode, 8);
    QCOMPARE(back->earnestMoney, 25.0);
    QCOMPARE(back->allPP, false);
    // regTime comes back equal to the pinned clock, so save stamps the registration with Clock
    // time and not the system time.
    QCOMPARE(back->regTime, kNow);
    QCOMPARE(back->lots.size(), 2);
    QCOMPARE(back->lots.at(1).resId, m_lot2);
    QCOMPARE(back->lots.at(1).earnestMoney, 25.0);
    QCOMPARE(back->unions.size(), 1);
    QCOMPARE(back->unions.at(0).dvpName, QStringLiteral("李四"));
}

void TestDbRegistrations::editingReplacesListsAndKeepsNumber()
{
    Registration reg = makeReg(8, false);
    reg.lots << RegisterLot{-1, m_lot1, 1, QStringLiteral("P1"), QStringLiteral("拍品1"), 10};
    reg.unions << RegisterUnion{-1, m_partner, QStringLiteral("李四")};
    reg.newFrontPicture = writeFile(QStringLiteral("old.jpg"), "old");
    QVERIFY(RegisterStore::save(m_dm, reg).ok);

    Registration edit = *RegisterStore::load(m_dm, reg.id);
    Clock::setNow(kNow.addMonths(1)); // a later month never renumbers a stored registration
    // The edit swaps lot 1 for lot 2 and drops the joint bidder. The counts below show that both
    // lists are replaced, not appended to.
    edit.lots = {RegisterLot{-1, m_lot2, 2, QStringLiteral("P2"), QStringLiteral("拍品2"), 25}};
    edit.unions.clear();
    edit.hpCode = 9;
    edit.newFrontPicture = writeFile(QStringLiteral("new.jpg"), "new");
    QVERIFY(RegisterStore::save(m_dm, edit).ok);
    QCOMPARE(edit.id, reg.id);
    QCOMPARE(edit.billId, QStringLiteral("BM202603-0001"));
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterResDetail where MainID=? and ResID=?"), {reg.id, m_lot2}), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterResDetail")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterUnionDetail")), 0);
    // The new front picture overwrites the old file for the same registration ID.
    QCOMPARE(readFile(RegisterStore::frontPictureFile(reg.id)), QByteArray("new"));
    QCOMPARE(RegisterStore::load(m_dm, reg.id)->hpCode, 9);
}

void TestDbRegistrations::numberTakenMeanwhileGivesTheNextOne()
{
    Registration first = makeReg(1);
    Registration second = makeReg(2); // opened at the same time: shows the same number
    QCOMPARE(second.billId, first.billId);
    QVERIFY(RegisterStore::save(m_dm, first).ok);
    const RegisterStore::SaveResult res = RegisterStore::save(m_dm, second);
    QVERIFY(res.ok);
    // The second save finds its number already stored, takes the next one and reports the change
    // through numberChanged.
    QVERIFY(res.numberChanged);
    QCOMPARE(second.billId, QStringLiteral("BM202603-0002"));
}

void TestDbRegistrations::failedSaveLeavesNeitherRowsNorPictures()
{
    Registration reg = makeReg(3, false);
    reg.lots << RegisterLot{-1, m_lot1, 1, QStringLiteral("P1"), QStringLiteral("拍品1"), 10};
    reg.unions << RegisterUnion{-1, m_partner, QStringLiteral("李四")};
    reg.newFrontPicture = writeFile(QStringLiteral("front.jpg"), "front");
    reg.newBackPicture = writeFile(QStringLiteral("back.jpg"), "back");
    // The joint bidders are written last of the rows.
    QVERIFY(renameTable(QStringLiteral("TRegisterUnionDetail"), QStringLiteral("TRegisterUnionGone")));
    const RegisterStore::SaveResult res = RegisterStore::save(m_dm, reg);
    QVERIFY(!res.ok);
    QCOMPARE(res.message, RegisterStore::saveErrorText());
    // The ID is put back to -1. A retry then inserts a new row instead of updating the one that
    // was rolled back.
    QCOMPARE(reg.id, -1);
    // A depth of 0 means the failed save closed its transaction, so later statements on m_dm do
    // not run inside it.
    QCOMPARE(m_dm.transactionDepth(), 0);
    QVERIFY(renameTable(QStringLiteral("TRegisterUnionGone"), QStringLiteral("TRegisterUnionDetail")));
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterMain")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterResDetail")), 0);
    // Neither the copied pictures nor any temporary copy remain in the folder.
    QCOMPARE(folderFiles(), QStringList());

    // A picture that cannot be read stops the save the same way.
    reg.newBackPicture = m_db.installDir() + QStringLiteral("missing.jpg");
    QVERIFY(!RegisterStore::save(m_dm, reg).ok);
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterMain")), 0);
    QCOMPARE(folderFiles(), QStringList());
}

void TestDbRegistrations::refusalsNameTheirReason_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("paddle held in the announcement") << "paddle" << RegisterStore::paddleTakenText(5);
    QTest::newRow("bidder deleted meanwhile") << "bidder" << RegisterStore::bidderGoneText();
    QTest::newRow("announcement deleted meanwhile") << "pub" << RegisterStore::pubGoneText();
    QTest::newRow("registration deleted meanwhile") << "registration" << RegisterStore::registrationGoneText();
}

void TestDbRegistrations::refusalsNameTheirReason()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    Registration reg = makeReg(5);
    // Each case takes away a different precondition before the save. Another bidder holds paddle 5
    // in the same announcement; the bidder or the announcement is deleted; or the registration is
    // saved and then deleted, so the save becomes an update of a missing row.
    if (what == QLatin1String("paddle")) {
        Registration other = makeReg(5);
        other.dvpId = m_partner;
        QVERIFY(RegisterStore::save(m_dm, other).ok);
        // The message names the paddle in brackets, here "[5]".
        QVERIFY(RegisterStore::paddleTakenText(5).contains(QLatin1String("[5]")));
    } else if (what == QLatin1String("bidder")) {
        QVERIFY(m_dm.exec(QStringLiteral("Delete from TBuy where ID=?"), {m_bidder}));
    } else if (what == QLatin1String("pub")) {
        QVERIFY(m_dm.exec(QStringLiteral("Delete from TPubMain where ID=?"), {m_pub}));
    } else {
        QVERIFY(RegisterStore::save(m_dm, reg).ok);
        QVERIFY(m_dm.exec(QStringLiteral("Delete from TRegisterMain where ID=?"), {reg.id}));
    }
    const int before = count(QStringLiteral("select count(*) from TRegisterMain"));
    reg.lots << RegisterLot{-1, m_lot1, 1, QStringLiteral("P1"), QStringLiteral("拍品1"), 10};
    reg.newFrontPicture = writeFile(QStringLiteral("front.jpg"), "front");
    const RegisterStore::SaveResult res = RegisterStore::save(m_dm, reg);
    QVERIFY(!res.ok);
    QCOMPARE(res.message, message);
    // Every refusal leaves the table as it was, with no lot rows and no copied picture.
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterMain")), before);
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterResDetail")), 0);
    QCOMPARE(folderFiles(), QStringList());

    // The same paddle in another announcement is free.
    if (what == QLatin1String("paddle")) {
        const int pub2 = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-02")}});
        reg.pubId = pub2;
        reg.lots.clear();
        // The second announcement has no paddle 5, so the same registration now saves: paddles are
        // unique per announcement only.
        QVERIFY(RegisterStore::save(m_dm, reg).ok);
    }
}

void TestDbRegistrations::uniqueIndexesGuardNumberAndPaddle()
{
    const TDM::Values a = {{QStringLiteral("BillID"), QStringLiteral("BM202603-0001")},
                           {QStringLiteral("PubID"), m_pub},
                           {QStringLiteral("HPCode"), 1}};
    // These inserts go past RegisterStore straight to the table. The refusals that follow
    // therefore come from the database's unique indexes: a repeated BillID, then a repeated paddle
    // in the same announcement. Both make insert return -1.
    QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"), a) > 0);
    QCOMPARE(m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("BillID"), QStringLiteral("BM202603-0001")},
                                                           {QStringLiteral("PubID"), m_pub},
                                                           {QStringLiteral("HPCode"), 2}}),
             -1);
    QCOMPARE(m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("BillID"), QStringLiteral("BM202603-0002")},
                                                           {QStringLiteral("PubID"), m_pub},
                                                           {QStringLiteral("HPCode"), 1}}),
             -1);
    // Rows without a number or paddle yet (paddle 0) do not collide.
    QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub}}) > 0);
    // Two such rows in one announcement both insert, so neither index treats a missing bill number
    // or paddle 0 as a duplicate.
    QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub}}) > 0);
}

void TestDbRegistrations::secondDeskSavingAtTheSameMoment_data()
{
    QTest::addColumn<bool>("samePaddle");
    QTest::newRow("same number: the later desk takes the next") << false;
    QTest::newRow("same paddle: the later desk is told") << true;
}

void TestDbRegistrations::secondDeskSavingAtTheSameMoment()
{
    QFETCH(bool, samePaddle);
    // The race needs a second session writing while this one does, which these tests run only on
    // PostgreSQL.
    if (!m_dm.isPostgres())
        QSKIP("SQLite lets one desk write at a time; the race needs two server sessions");
    Registration reg = makeReg(7);
    QCOMPARE(reg.billId, QStringLiteral("BM202603-0001"));

    // The other desk stores its registration in an open transaction, so this
    // desk reads the same highest number and writes into the same index
    // entry; the server makes it wait and then refuses the duplicate.
    const DbConfig config = m_db.config();
    // 0: the other thread is still starting; 1: its row is inserted but not committed; 2:
    // committed; -1: it failed, with the reason in otherError.
    std::atomic<int> stage{0};
    QString otherError;
    std::thread other([&] {
        const QString name = QStringLiteral("otherDesk");
        {
            QSqlDatabase db = config.addConnection(name);
            QSqlQuery q(db);
            const bool ok = db.open() && config.selectSchema(db, &otherError) && db.transaction()
                            && q.prepare(QStringLiteral("insert into TRegisterMain (BillID, DvpID, PubID, HPCode, AllPP) "
                                                        "values (?, ?, ?, ?, 1)"));
            if (ok) {
                // With samePaddle the other row has no bill number and paddle 7, the same paddle
                // as reg. Otherwise it takes reg's number, BM202603-0001, with paddle 99.
                q.addBindValue(samePaddle ? QVariant() : QVariant(QStringLiteral("BM202603-0001")));
                q.addBindValue(m_partner);
                q.addBindValue(m_pub);
                q.addBindValue(samePaddle ? 7 : 99);
            }
            if (!ok || !q.exec()) {
                otherError += q.lastError().text() + db.lastError().text();
                stage = -1;
            } else {
                stage = 1;
                // The transaction stays open long enough for this desk's save to reach the
                // conflicting index entry and wait on it.
                QThread::msleep(400);
                db.commit();
                stage = 2;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    while (stage == 0)
        QThread::msleep(5);
    const bool otherReady = stage == 1;
    // The save runs only while the other row is pending; if the other desk failed, a default
    // result stands in.
    const RegisterStore::SaveResult res = otherReady ? RegisterStore::save(m_dm, reg) : RegisterStore::SaveResult();
    // The join comes before any QVERIFY. A failed check returns from the function, and destroying
    // a joinable std::thread calls std::terminate.
    other.join();
    QVERIFY2(otherReady, qPrintable(otherError));
    if (samePaddle) {
        QVERIFY(!res.ok);
        QCOMPARE(res.message, RegisterStore::paddleTakenText(7));
        // Only the other desk's row is stored; this desk's refused save wrote nothing.
        QCOMPARE(count(QStringLiteral("select count(*) from TRegisterMain")), 1);
    } else {
        QVERIFY2(res.ok, qPrintable(res.message + res.error));
        // After the other row commits, the retried number is one higher, and both rows are stored.
        QCOMPARE(reg.billId, QStringLiteral("BM202603-0002"));
        QVERIFY(res.numberChanged);
        QCOMPARE(count(QStringLiteral("select count(*) from TRegisterMain")), 2);
    }
}

void TestDbRegistrations::depositQuestion_data()
{
    QTest::addColumn<bool>("allPP");
    QTest::addColumn<int>("listed"); // 0 none, 1 lot 1, 2 both lots
    QTest::addColumn<double>("deposit");
    QTest::addColumn<QString>("expectedAmount"); // empty: no question
    QTest::newRow("all lots: the dearest lot's deposit") << true << 0 << 25.0 << QString();
    // With all lots chosen, the reference is the dearest lot in the announcement, 25. A deposit of
    // 10 or 0 triggers the question.
    QTest::newRow("all lots: less than the dearest lot") << true << 0 << 10.0 << QStringLiteral("25.00万元");
    QTest::newRow("all lots: nothing paid") << true << 0 << 0.0 << QStringLiteral("25.00万元");
    QTest::newRow("listed: the largest listed") << false << 2 << 25.0 << QString();
    // Only lot 1 is listed, so the reference is 10. A deposit of 25 still triggers the question,
    // so any difference from the reference is questioned, not just a shortfall.
    QTest::newRow("listed: one lot") << false << 1 << 25.0 << QStringLiteral("10.00万元");
}

void TestDbRegistrations::depositQuestion()
{
    QFETCH(bool, allPP);
    QFETCH(int, listed);
    QFETCH(double, deposit);
    QFETCH(QString, expectedAmount);
    Registration reg = makeReg(1, allPP);
    if (listed >= 1)
        reg.lots << RegisterLot{-1, m_lot1, 1, QStringLiteral("P1"), QStringLiteral("拍品1"), 10};
    if (listed >= 2)
        reg.lots << RegisterLot{-1, m_lot2, 2, QStringLiteral("P2"), QStringLiteral("拍品2"), 25};
    reg.earnestMoney = deposit;
    const QString q = RegisterStore::depositQuestion(m_dm, reg);
    if (expectedAmount.isEmpty()) {
        QCOMPARE(q, QString());
    } else {
        // The amount appears with two decimals and the unit "万元", followed by "\r" and the
        // question whether to go on saving.
        QVERIFY2(q.contains(QStringLiteral("列举拍品最大保证金：") + expectedAmount + QStringLiteral("\r是否继续保存？")),
                 qPrintable(q));
        QVERIFY(q.startsWith(QStringLiteral("您输入的保证金金额可能不正确")));
    }
}

void TestDbRegistrations::firstChecksComeInOrder()
{
    // A default Registration is used, so bidder and announcement are unset. Each step fixes one
    // field, showing that firstChecks reports only the first failing check, in a fixed order:
    // bidder, announcement, then at least one lot when allPP is false.
    Registration reg;
    reg.allPP = false;
    QCOMPARE(RegisterStore::firstChecks(reg), QStringLiteral("必须选择报名人！"));
    reg.dvpId = m_bidder;
    QCOMPARE(RegisterStore::firstChecks(reg), QStringLiteral("必须选择报名对应的公告！"));
    reg.pubId = m_pub;
    QCOMPARE(RegisterStore::firstChecks(reg), QStringLiteral("您取消了参与所有拍品竞价选项，至少需要选择一条竞价拍品记录！"));
    reg.allPP = true;
    QCOMPARE(RegisterStore::firstChecks(reg), QString());
    // Paddle checking is a separate call, so firstChecks can pass while the default paddle is
    // still refused.
    QCOMPARE(RegisterStore::paddleCheck(reg), QStringLiteral("竟价牌号必须指定！"));
}

void TestDbRegistrations::deleteTakesLotsJointBiddersAndFiles()
{
    // keep shares lot 1 with reg, so the delete must remove lot rows by their registration and
    // leave keep's row alone.
    Registration keep = makeReg(1, false);
    keep.lots << RegisterLot{-1, m_lot1, 1, QStringLiteral("P1"), QStringLiteral("拍品1"), 10};
    QVERIFY(RegisterStore::save(m_dm, keep).ok);
    Registration reg = makeReg(2, false);
    reg.lots << RegisterLot{-1, m_lot1, 1, QStringLiteral("P1"), QStringLiteral("拍品1"), 10};
    reg.unions << RegisterUnion{-1, m_partner, QStringLiteral("李四")};
    reg.newFrontPicture = writeFile(QStringLiteral("f.jpg"), "f");
    reg.newBackPicture = writeFile(QStringLiteral("b.jpg"), "b");
    QVERIFY(RegisterStore::save(m_dm, reg).ok);
    // The document file lives under the registrations' folder, next to the two pictures, so the
    // folder holds three files before the delete and none after.
    QVERIFY(!writeFile(QStringLiteral("DB/RegisterEnDoc/%1.RVF").arg(reg.id), "doc").isEmpty());
    QCOMPARE(folderFiles().size(), 3);

    QVERIFY(RegisterStore::deleteRegistration(m_dm, reg.id).ok);
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterMain")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterResDetail where MainID=?"), {keep.id}), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterResDetail")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterUnionDetail")), 0);
    QCOMPARE(folderFiles(), QStringList());

    // Deleted meanwhile by another desk: refused, nothing else touched.
    const RegisterStore::Result again = RegisterStore::deleteRegistration(m_dm, reg.id);
    QVERIFY(!again.ok);
    QCOMPARE(again.message, QStringLiteral("可能该信息已经被使用，不能删除！"));
    QCOMPARE(count(QStringLiteral("select count(*) from TRegisterResDetail")), 1);
}

void TestDbRegistrations::listFiltersAndStateChanges()
{
    // Runs listQuery's SQL with its bound parameters and formats each row as "BillID/DvpName" so
    // whole lists can be compared in order.
    auto billsOf = [this](const RegisterFilter &f) {
        const RegisterStore::Query q = RegisterStore::listQuery(f);
        QStringList out;
        auto rows = m_dm.select(q.sql, q.params);
        while (rows && rows->next())
            out << rows->value(QStringLiteral("BillID")).toString() + QLatin1Char('/')
                       + rows->value(QStringLiteral("DvpName")).toString();
        return out;
    };
    Registration a = makeReg(1);
    QVERIFY(RegisterStore::save(m_dm, a).ok);
    // The clock moves 60 seconds, so the two registrations differ in time. The unfiltered list
    // shows b, the later one, first.
    Clock::setNow(kNow.addSecs(60));
    Registration b = makeReg(2);
    b.dvpId = m_partner;
    QVERIFY(RegisterStore::save(m_dm, b).ok);

    RegisterFilter f; // deposit "未退", notice "全部"
    QCOMPARE(billsOf(f), (QStringList{QStringLiteral("BM202603-0002/李四"), QStringLiteral("BM202603-0001/张三")}));
    f.bidder = QStringLiteral("zs"); // by code, any letter case
    QCOMPARE(billsOf(f), QStringList{QStringLiteral("BM202603-0001/张三")});
    f.bidder = QStringLiteral("%");
    // A "%" in the bidder filter matches nothing, so it is not treated as a wildcard.
    QCOMPARE(billsOf(f), QStringList());
    f.bidder.clear();
    // A lower-case prefix of GG-01 matches both rows, so the announcement filter also ignores
    // letter case and matches part of the number.
    f.pubNo = QStringLiteral("gg-0");
    QCOMPARE(billsOf(f).size(), 2);
    f.printed = 1;
    // Both rows were stored unprinted, so filtering for printed ones returns none.
    QCOMPARE(billsOf(f), QStringList());

    // After the refund a leaves the default list (deposit not refunded) and is the only row when
    // the deposit filter is 1.
    QVERIFY(RegisterStore::confirmRefund(m_dm, a.id).ok);
    f = RegisterFilter();
    QCOMPARE(billsOf(f), QStringList{QStringLiteral("BM202603-0002/李四")});
    f.deposit = 1;
    QCOMPARE(billsOf(f), QStringList{QStringLiteral("BM202603-0001/张三")});

    QCOMPARE(RegisterStore::canBuyQuestion(1), QStringLiteral("您确认取消选定报名记录的竞买资格吗？"));
    QCOMPARE(RegisterStore::canBuyQuestion(0), QStringLiteral("您确认恢复选定报名记录的竞买资格吗？"));
    // The qualification is withdrawn with 0. Once the row is deleted, setCanBuy and confirmRefund
    // both fail with their own messages instead of succeeding on no row.
    QVERIFY(RegisterStore::setCanBuy(m_dm, a.id, 0).ok);
    QCOMPARE(m_dm.row(QStringLiteral("TRegisterMain"), a.id).value(QStringLiteral("CanBuy")).toInt(), 0);
    QVERIFY(m_dm.exec(QStringLiteral("Delete from TRegisterMain where ID=?"), {a.id}));
    const RegisterStore::Result gone = RegisterStore::setCanBuy(m_dm, a.id, 1);
    QVERIFY(!gone.ok);
    QCOMPARE(gone.message, QStringLiteral("存储数据发生错误，变更资格失败！"));
    QCOMPARE(RegisterStore::confirmRefund(m_dm, a.id).message, QStringLiteral("存储数据发生错误！"));
}

QTEST_GUILESS_MAIN(TestDbRegistrations)
#include "tst_db_registrations.moc"
