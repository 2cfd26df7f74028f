// The bidding desk on a SQLite file whose lot already has 2,000 bids, every
// commit durable (synchronous=FULL):
//   BM_RecordBid       one bid through the desk: checks, insert, the bid list
//                      read again and the next price proposed
//   BM_FinishDeal      one deal through the store (a fresh lot each time)
//   BM_RawShellInsert  the same bid row inserted by the sqlite3 shell, one
//                      transaction per row, with the same journal mode and
//                      synchronous setting; one shell run over N statements,
//                      less an empty run, divided by N
// Times are wall-clock (the commit waits on the disk, not the CPU). At the end
// the medians and the ratios to the raw insert go to stderr.
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "bidding/BidStore.h"
#include "bidding/DeskState.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchSamples.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Bids written to the lot before any timing; the fixture checks the desk sees exactly this many,
// and BM_RawShellInsert starts its OcrOrder above it.
constexpr int kSeedBids = 2000;
// Statements per shell run; the per-row figure is the run's extra time over the empty run divided
// by this.
constexpr int kShellRows = 100;

// The five names passed with every bid and deal; the shell script writes the same names in the
// same order into ZCR, PMZC, JDR, JDJG and PMAddress.
const DeskPeople kPeople{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("公证处"),
                         QStringLiteral("一号厅")};

// One installation in a temporary folder holding two registered paddles and a lot with 2,000 bids,
// with a desk already started on that lot.
struct Fixture
{
    QTemporaryDir dir;
    TDM dm;
    int pub = -1;
    int lotId = -1;
    // PMSort for the next lot BM_FinishDeal creates; it starts at 2 because the bidding lot has
    // sort 1.
    int nextSort = 2;
    // Read back from the database so the shell peer runs with the same journal mode.
    QString journalMode;
    // Declared after dm: members are built in declaration order, so dm exists when the desk is
    // given it, and the desk is destroyed before dm.
    DeskState desk{dm};

    Fixture()
    {
        const QString root = dir.path() + QLatin1Char('/');
        AppPaths::setExePath(root);
        AppPaths::ensureLayout(root);
        const DbConfig config = DbConfig::forInstallation(root);
        QString error;
        // Any failure ends the program; none of the benchmarks can run without the database.
        if (!Schema::ensureDatabase(config, nullptr, &error) || !dm.open(config, &error))
            qFatal("bench database: %s", qPrintable(error));
        journalMode = dm.GetDataBySQL(QStringLiteral("PRAGMA journal_mode"));

        DbTransaction tx(dm);
        pub = dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")},
                                                     {QStringLiteral("PubTitle"), QStringLiteral("秋季拍卖会")}});
        // Two buyers, each registered to the announcement with paddle hp (1 and 2); BM_RecordBid
        // alternates between these two paddles.
        for (int hp = 1; hp <= 2; ++hp) {
            const int buyer = dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("买受人%1").arg(hp)}});
            dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), hp}});
            dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), pub},
                                                        {QStringLiteral("DvpID"), buyer},
                                                        {QStringLiteral("HPCode"), hp},
                                                        {QStringLiteral("AllPP"), 1}});
        }
        // The lot is inserted inside the same transaction, which is committed before BidStore::lot
        // reads it back.
        lotId = newLot(1);
        tx.commit();

        // The 2,000 earlier bids, written by the desk's own store in one go.
        const SaleLot lot = *BidStore::lot(dm, lotId);
        // All seed bids go in one transaction; paddle 1 + i % 2 alternates 2, 1, 2, … and the
        // price 100 + 10·i runs from 110 at i = 1 to 20,100 at i = 2000.
        DbTransaction bids(dm);
        for (int i = 1; i <= kSeedBids; ++i)
            BidStore::recordBid(dm, lot, {pub, QStringLiteral("PM-1"), 1 + i % 2, 100.0 + 10 * i, kPeople});
        bids.commit();

        // The desk is pointed at the announcement and the lot started; the size check that follows
        // confirms the desk's bid list loaded every seed bid.
        desk.chooseAnnouncement(pub, QStringLiteral("PM-1"), QStringLiteral("秋季拍卖会"));
        desk.startLot(kPeople);
        if (desk.bids().size() != kSeedBids)
            qFatal("bench lot has %lld bids", qlonglong(desk.bids().size()));
    }

    // Inserts a lot with the given sort as PMSort, code "A<sort>", start price 100 and step 10,
    // and returns the new row's id.
    int newLot(int sort)
    {
        return dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub},
                                                  {QStringLiteral("PMSort"), sort},
                                                  {QStringLiteral("ResCode"), QStringLiteral("A%1").arg(sort)},
                                                  {QStringLiteral("ResName"), QStringLiteral("拍品%1").arg(sort)},
                                                  {QStringLiteral("ResType"), 5},
                                                  {QStringLiteral("Qty"), 1},
                                                  {QStringLiteral("MoneyStart"), 100},
                                                  {QStringLiteral("MoneyStep"), 10},
                                                  {QStringLiteral("SaleStu"), 0}});
    }
};

Fixture &fixture()
{
    // Function-local static shared by the three benchmarks and by main, which reads journalMode
    // after the runs; built on first call.
    static Fixture f;
    return f;
}

void BM_RecordBid(benchmark::State &state)
{
    Fixture &f = fixture();
    int hp = 1;
    for (auto _ : state) {
        // Flips 1 → 2 → 1, so consecutive bids come from different paddles.
        hp = 3 - hp;
        f.desk.setPaddleText(QString::number(hp));
        // Price one step of 10 above the latest, with no decimals: a latest price of 20100 gives
        // "20110".
        f.desk.setPriceText(QString::number(f.desk.latestPrice() + 10, 'f', 0));
        // Only recordBid lies inside the clock; filling the paddle and price fields is left out.
        const auto t0 = Clock::now();
        const QString msg = f.desk.recordBid(kPeople);
        const auto t1 = Clock::now();
        // A non-empty message means the desk refused the bid; the run stops and is marked as
        // failed.
        if (!msg.isEmpty()) {
            state.SkipWithError(qPrintable(msg));
            break;
        }
        // The sample goes under "bid", the key main takes its median from.
        record(state, "bid", std::chrono::duration<double>(t1 - t0).count());
    }
    // Shows how large the list grew: the 2,000 seed bids plus those recorded here.
    state.counters["bids_on_lot"] = double(f.desk.bids().size());
}
BENCHMARK(BM_RecordBid)->UseManualTime()->Iterations(150)->Unit(benchmark::kMillisecond);

void BM_FinishDeal(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // A fresh lot with one bid, outside the timing.
        const int id = f.newLot(f.nextSort++);
        // The lot is read back after insertion so finishSale gets its stored row.
        const SaleLot lot = *BidStore::lot(f.dm, id);
        const BidStore::BidOutcome bid = BidStore::recordBid(f.dm, lot, {f.pub, QStringLiteral("PM-1"), 1, 150.0, kPeople});
        BidStore::Closing c;
        c.kind = 0;
        c.pubId = f.pub;
        // The closing names the bid just recorded on paddle 1.
        c.newest = bid.bid;
        c.hpCode = 1;
        // The current time is read before t0, so it is not timed.
        const QDateTime when = QDateTime::currentDateTime();
        const auto t0 = Clock::now();
        const BidStore::ClosingOutcome out = BidStore::finishSale(f.dm, lot, c, when);
        const auto t1 = Clock::now();
        // Both outcomes are checked only after timing; their messages are joined into the error.
        if (!bid.ok() || !out.ok()) {
            state.SkipWithError(qPrintable(bid.message + out.message));
            break;
        }
        record(state, "deal", std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_FinishDeal)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// Runs the sqlite3 shell over a script on a copy of the bench file; the wall
// time in seconds, or a negative value when the shell failed.
double runShell(const QString &dbFile, const QString &script)
{
    // Input comes from the script file and -bail stops the shell at the first failing statement; a
    // non-zero exit, a crash or the 600 s limit all yield -1. The time includes starting the
    // process, which is why callers subtract an empty run.
    QProcess shell;
    shell.setStandardInputFile(script);
    const auto t0 = Clock::now();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), dbFile});
    if (!shell.waitForFinished(600000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_RawShellInsert(benchmark::State &state)
{
    Fixture &f = fixture();
    // The shell works on a copy so its rows never reach the desk's file; the old copy is removed
    // first because QFile::copy will not overwrite an existing file.
    const QString copy = f.dir.path() + QStringLiteral("/raw.dat");
    QFile::remove(copy);
    if (!QFile::copy(f.dm.config().sqliteFile, copy)) {
        state.SkipWithError("cannot copy the bench file");
        return;
    }
    // Both scripts begin with the same journal mode as the bench file and synchronous=FULL.
    const QString pragmas = QStringLiteral("PRAGMA journal_mode=%1;\nPRAGMA synchronous=FULL;\n").arg(f.journalMode);
    const QString emptyScript = f.dir.path() + QStringLiteral("/empty.sql");
    const QString insertScript = f.dir.path() + QStringLiteral("/insert.sql");
    {
        QFile e(emptyScript);
        e.open(QIODevice::WriteOnly);
        e.write((pragmas + QStringLiteral("SELECT count(*) FROM TSaleDetailed;\n")).toUtf8());
    }
    // OcrOrder starts at 102,000, well above the seed bids, and keeps counting across iterations;
    // JPTimes is half of it.
    int order = kSeedBids + 100000;
    for (auto _ : state) {
        QString sql = pragmas;
        // Each row has its own BEGIN/COMMIT, so every row pays a durable commit as a desk bid
        // does.
        for (int i = 0; i < kShellRows; ++i, ++order)
            sql += QStringLiteral("BEGIN; INSERT INTO TSaleDetailed (PubID, PubNo, ResID, PMSort, OcrOrder, JPTimes,"
                                  " OcrTime, HPCode, DvpID, ZCR, PMZC, JDR, JDJG, PMAddress, Price, Total) VALUES"
                                  " (%1, 'PM-1', %2, 1, %3, %4, '%5', 1, 1, '张三', '李四', '王五', '公证处', '一号厅',"
                                  " %6, %6); COMMIT;\n")
                       .arg(f.pub)
                       .arg(f.lotId)
                       .arg(order)
                       .arg(order / 2)
                       .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs))
                       .arg(100.0 + 10 * order);
        {
            QFile s(insertScript);
            s.open(QIODevice::WriteOnly);
            s.write(sql.toUtf8());
        }
        // Both runs use the same copy, which grows by 100 rows each iteration.
        const double empty = runShell(copy, emptyScript);
        const double full = runShell(copy, insertScript);
        if (empty < 0 || full < 0) {
            state.SkipWithError("the sqlite3 shell failed (apt-get install sqlite3)");
            break;
        }
        // Clamped at zero when noise makes the empty run the slower one; full 0.9 s and empty 0.1
        // s give 8 ms per row.
        record(state, "raw", std::max(0.0, full - empty) / kShellRows);
    }
    state.counters["rows_per_run"] = kShellRows;
}
BENCHMARK(BM_RawShellInsert)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Medians over each benchmark's samples; ratios are printed only when both sides are positive.
    const double bid = median(samples()["bid"]);
    const double deal = median(samples()["deal"]);
    const double raw = median(samples()["raw"]);
    // Reading the static fixture here builds it even if no benchmark was selected.
    std::fprintf(stderr, "journal_mode=%s synchronous=FULL\n", qPrintable(fixture().journalMode));
    std::fprintf(stderr, "median ms: bid %.3f  deal %.3f  raw %.3f\n", bid * 1e3, deal * 1e3, raw * 1e3);
    if (raw > 0 && bid > 0)
        std::fprintf(stderr, "ratio: bid/raw %.2f\n", bid / raw);
    if (raw > 0 && deal > 0)
        std::fprintf(stderr, "ratio: deal/raw %.2f\n", deal / raw);
    return 0;
}
