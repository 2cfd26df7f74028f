// A bid the desk shows is on disk: the scripted desk run (desk_driver) is
// killed with SIGKILL at random moments and restarted until it has sold every
// lot; then every bid it reported as shown is in the file, the file passes its
// integrity check, and every result row matches its lot's state.
//
// The kill moments come from a seed printed at the start; set
// QUILLON_DURABILITY_SEED to replay a run.
#include "TestDb.h"

#include "app/TDM.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

class TestDeskDurability : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void killedDeskKeepsEveryShownBidAndWholeDeals();

private:
    int count(const QString &sql, const QVariantList &params = {});

    TDM m_dm;
    TestDb m_db;
};

namespace {
constexpr int kLots = 60;
constexpr int kPaddles = 6;
constexpr int kMaxKills = 25;

// What the driver printed; a line without its end (cut off by the kill) does not count.
struct Reported
{
    QList<int> shown;
    QList<QPair<int, QString>> closed; // lot ID, bill
    bool done = false;

    void add(const QByteArray &out)
    {
        const QList<QByteArray> lines = out.split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) { // the last piece has no line end
            const QList<QByteArray> f = lines.at(i).split(' ');
            if (f.value(0) == "SHOWN" && f.size() == 2)
                shown << f.at(1).toInt();
            else if (f.value(0) == "CLOSED" && f.size() == 3)
                closed << qMakePair(f.at(1).toInt(), QString::fromUtf8(f.at(2)));
            else if (f.value(0) == "DONE")
                done = true;
        }
    }
};
} // namespace

void TestDeskDurability::init()
{
    if (TestDb::wantsPostgres())
        QSKIP("the kill test runs on the SQLite file of one desk");
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    DbTransaction tx(m_dm);
    const int pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")},
                                                             {QStringLiteral("PubTitle"), QStringLiteral("秋季拍卖会")},
                                                             {QStringLiteral("SaleAddress"), QStringLiteral("一号厅")}});
    for (int hp = 1; hp <= kPaddles; ++hp) {
        const int buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("买受人%1").arg(hp)},
                                                               {QStringLiteral("UserType"), 0}});
        m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), hp}});
        m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), pub},
                                                      {QStringLiteral("DvpID"), buyer},
                                                      {QStringLiteral("HPCode"), hp},
                                                      {QStringLiteral("AllPP"), 1}});
    }
    for (int i = 1; i <= kLots; ++i)
        m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub},
                                             {QStringLiteral("PMSort"), i},
                                             {QStringLiteral("ResCode"), QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'))},
                                             {QStringLiteral("ResName"), QStringLiteral("拍品%1").arg(i)},
                                             {QStringLiteral("ResType"), 5},
                                             {QStringLiteral("Qty"), 1},
                                             {QStringLiteral("MoneyStart"), 100},
                                             {QStringLiteral("MoneyStep"), 10},
                                             {QStringLiteral("SaleStu"), 0}});
    QVERIFY(tx.commit());
}

void TestDeskDurability::cleanup()
{
    m_db.tearDown();
}

int TestDeskDurability::count(const QString &sql, const QVariantList &params)
{
    auto q = m_dm.select(sql, params);
    return q && q->next() ? q->value(0).toInt() : -1;
}

void TestDeskDurability::killedDeskKeepsEveryShownBidAndWholeDeals()
{
    bool seeded = false;
    const quint32 seed = qEnvironmentVariableIntValue("QUILLON_DURABILITY_SEED", &seeded);
    const quint32 usedSeed = seeded ? seed : QRandomGenerator::global()->generate();
    QRandomGenerator rng(usedSeed);
    qInfo("seed %u (QUILLON_DURABILITY_SEED replays it)", usedSeed);

    // The driver has the file to itself, as the desk does.
    m_dm.close();
    Reported reported;
    int kills = 0;
    qsizetype shownWhenKilled = 0;
    qint64 startupMs = 0;
    while (!reported.done) {
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(QUILLON_DESK_DRIVER), {m_db.installDir()});
        QVERIFY2(driver.waitForStarted(10000), qPrintable(driver.errorString()));
        const bool lastRun = kills >= kMaxKills;
        // The kill moment counts from the end of start-up, so that it falls
        // among the bids and deals rather than into opening the file.
        QByteArray out;
        QElapsedTimer startup;
        startup.start();
        while (!out.contains("READY\n") && driver.state() == QProcess::Running && startup.elapsed() < 10000) {
            driver.waitForReadyRead(50);
            out += driver.readAllStandardOutput();
        }
        startupMs = std::max(startupMs, startup.elapsed());
        // The kill falls after a random time or a random number of shown
        // bids, whichever comes first, so a fast machine cannot finish the
        // whole sale between two kills.
        const int delayMs = 20 + int(rng.bounded(381));
        const int bidsBeforeKill = 3 + int(rng.bounded(40));
        if (!lastRun) {
            QElapsedTimer running;
            running.start();
            while (driver.state() == QProcess::Running && running.elapsed() < delayMs) {
                if (out.count("\nSHOWN ") >= bidsBeforeKill)
                    break;
                driver.waitForReadyRead(2);
                out += driver.readAllStandardOutput();
            }
        }
        // A driver that ended by itself meanwhile is not killed: its process
        // ID is then 0, and kill(0) would hit this whole process group.
        const bool ended = driver.state() == QProcess::NotRunning || driver.waitForFinished(lastRun ? 60000 : 0);
        if (!ended) {
            QVERIFY2(!lastRun, "the uninterrupted run did not finish within a minute");
            const qint64 pid = driver.processId();
            QVERIFY(pid > 0);
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
            QVERIFY(driver.waitForFinished(10000));
            ++kills;
        } else {
            QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
            QCOMPARE(driver.exitCode(), 0);
        }
        reported.add(out + driver.readAllStandardOutput());
        if (!lastRun && !reported.done)
            shownWhenKilled = reported.shown.size();
    }
    qInfo("%d kills, %lld bids shown (%lld before the last kill), %lld lots closed, start-up up to %lld ms", kills,
          qlonglong(reported.shown.size()), qlonglong(shownWhenKilled), qlonglong(reported.closed.size()),
          qlonglong(startupMs));
    QVERIFY2(kills >= 2, "the driver finished before it could be killed twice");

    QString error;
    QVERIFY2(m_dm.open(m_db.config(), &error), qPrintable(error));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));

    // Every bid the list showed is in the file, and each was shown once.
    QSet<int> stored;
    auto ids = m_dm.select(QStringLiteral("select ID from TSaleDetailed"), {});
    QVERIFY(ids);
    while (ids->next())
        stored << ids->value(0).toInt();
    QVERIFY2(stored.size() >= 300, qPrintable(QStringLiteral("only %1 bids").arg(stored.size())));
    const QSet<int> shown(reported.shown.cbegin(), reported.shown.cend());
    QCOMPARE(shown.size(), reported.shown.size());
    for (int id : reported.shown)
        QVERIFY2(stored.contains(id), qPrintable(QStringLiteral("shown bid %1 is not stored").arg(id)));
    // A restarted desk continued the bid list rather than starting it anew.
    QCOMPARE(count(QStringLiteral("select count(*) from (select ResID, OcrOrder from TSaleDetailed"
                                  " group by ResID, OcrOrder having count(*) > 1) d")),
             0);

    // Every lot ended sold or passed, each with exactly one matching result
    // row and its audit row: never a state without its result or the reverse.
    QCOMPARE(count(QStringLiteral("select count(*) from TRes where SaleStu not in (1, 2)")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from TRes r where not exists (select 1 from TSaleSuccess s"
                                  " where s.ResID = r.ID and s.SaleType = r.SaleStu)")),
             0);
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleSuccess s left join TRes r on r.ID = s.ResID"
                                  " where r.ID is null or r.SaleStu <> s.SaleType")),
             0);
    QCOMPARE(count(QStringLiteral("select count(*) from (select ResID from TSaleSuccess group by ResID"
                                  " having count(*) > 1) d")),
             0);
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleSuccess")), kLots);
    QCOMPARE(count(QStringLiteral("select count(*) - count(distinct BillID) from TSaleSuccess")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from TAuditTrail where Action in (?, ?)"),
                   {QStringLiteral("成交"), QStringLiteral("流拍")}),
             kLots);
    QCOMPARE(count(QStringLiteral("select count(*) from TRes where SaleStu = 2")), kLots / 4);

    // Every closing the desk reported is the one stored for its lot.
    for (const auto &c : reported.closed) {
        const QString lot = m_dm.GetDataBySQL(QStringLiteral("select ResID from TSaleSuccess where BillID = ?"), {c.second});
        QVERIFY2(lot == QString::number(c.first), qPrintable(QStringLiteral("closed bill %1 not stored").arg(c.second)));
    }
}

QTEST_GUILESS_MAIN(TestDeskDurability)
#include "tst_desk_durability.moc"
