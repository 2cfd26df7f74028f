// The backup archive of a sale-sized DB/ folder: a 50 MB database and 2,000
// pictures (30 KB each, incompressible like JPEG files).
//   BM_Backup          Backup::writeArchive: the database snapshot, then
//                      every file deflated into the archive
//   BM_ZipR            `zip -r -q` of the same folder, the peer
//   BM_BidDuringBackup bids recorded by the desk's store, one every 20 ms,
//                      while a backup runs on another thread; each bid's
//                      wall time is one sample
//   BM_BidAlone        the same bids with no backup running, the peer
// At the end the medians, the ratio backup/zip, and the longest bid during a
// backup against the longest bid alone go to stderr.
#include "admin/Backup.h"
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "bidding/BidStore.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "BenchSamples.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Builds one installation in a temporary folder on first use and shares it among all four
// benchmarks: a seeded database padded to the target size, plus a picture tree under DB/FJImage/.
// The backup benchmarks write into Bak/. The bid benchmarks keep raising the one lot's price
// through the shared fixture, so every bid stays above the previous one, whichever benchmark runs
// first. Each timing lands in samples() under a name, and main() reads those names back after all
// runs to print medians, maxima and ratios.
constexpr qint64 kDatabaseBytes = qint64(50) * 1024 * 1024;
constexpr int kPictures = 2000;
constexpr int kPictureBytes = 30 * 1024;

const DeskPeople kPeople{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("公证处"),
                         QStringLiteral("一号厅")};

struct Fixture
{
    QTemporaryDir dir;
    QString root;
    TDM dm;
    DbConfig config;
    int pub = -1;
    int lotId = -1;
    // Starts at the lot's MoneyStart, and oneBid adds one MoneyStep before each bid, so the first
    // bid is 110.
    double price = 100;

    Fixture()
    {
        root = dir.path() + QLatin1Char('/');
        AppPaths::setExePath(root);
        AppPaths::ensureLayout(root);
        config = DbConfig::forInstallation(root);
        QString error;
        if (!Schema::ensureDatabase(config, nullptr, &error) || !dm.open(config, &error))
            qFatal("bench database: %s", qPrintable(error));

        {
            DbTransaction tx(dm);
            pub = dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")}});
            dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 1}});
            // The only lot that is bid on. The filler lots below take PMSort 2 and up, so this lot
            // keeps sort 1.
            lotId = dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub},
                                                       {QStringLiteral("PMSort"), 1},
                                                       {QStringLiteral("ResCode"), QStringLiteral("A1")},
                                                       {QStringLiteral("ResType"), 5},
                                                       {QStringLiteral("Qty"), 1},
                                                       {QStringLiteral("MoneyStart"), 100},
                                                       {QStringLiteral("MoneyStep"), 10},
                                                       {QStringLiteral("SaleStu"), 0}});
            tx.commit();
        }
        // Lots with their described properties until the file holds 50 MB.
        QRandomGenerator rng(7);
        // Each description is 12 random 8-character slices of this text, each followed by a number
        // below 100000. The slice start is bounded by size - 8, so every slice is a full 8
        // characters.
        const QString words = QStringLiteral("清乾隆青花缠枝莲纹赏瓶，口沿微磨，底款六字篆书，附旧木座及老锦盒。");
        int sort = 2;
        // The size is checked only after each 2000-lot transaction, so the file can end up past
        // 52,428,800 bytes by up to one batch.
        while (QFileInfo(config.sqliteFile).size() < kDatabaseBytes) {
            DbTransaction tx(dm);
            for (int i = 0; i < 2000; ++i, ++sort) {
                QString text;
                for (int k = 0; k < 12; ++k)
                    text += words.mid(int(rng.bounded(words.size() - 8)), 8) + QString::number(rng.bounded(100000));
                const int id = dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub},
                                                                  {QStringLiteral("PMSort"), sort},
                                                                  {QStringLiteral("ResCode"), QStringLiteral("B%1").arg(sort)},
                                                                  {QStringLiteral("ResName"), text.left(40)}});
                dm.insert(QStringLiteral("TResPara"), {{QStringLiteral("ResID"), id},
                                                       {QStringLiteral("ParaName"), QStringLiteral("描述")},
                                                       {QStringLiteral("ParaValue"), text}});
            }
            tx.commit();
            // Into the file itself, so that its size tells.
            dm.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }

        // The buffer is refilled with random words on every pass. 7,680 quint32 values fill
        // exactly 30,720 bytes, which deflate cannot shrink.
        QByteArray picture(kPictureBytes, '\0');
        for (int i = 0; i < kPictures; ++i) {
            rng.fillRange(reinterpret_cast<quint32 *>(picture.data()), kPictureBytes / 4);
            // i / 20 puts 20 pictures in each folder, so the tree has 100 folders, numbered 0 to
            // 99.
            const QString folder = root + QStringLiteral("DB/FJImage/%1/").arg(i / 20);
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("%1.jpg").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(picture);
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_Backup(benchmark::State &state)
{
    Fixture &f = fixture();
    // The old archive is removed before each timed run so every iteration writes a new file.
    // archive_MB reports the last iteration's size.
    const QString out = f.root + QStringLiteral("Bak/bench.PMBK");
    for (auto _ : state) {
        QFile::remove(out);
        const auto t0 = SteadyClock::now();
        const Backup::Result r = Backup::writeArchive(f.root + QStringLiteral("DB/"), out, f.config);
        const auto t1 = SteadyClock::now();
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.detail));
            break;
        }
        record(state, "backup", std::chrono::duration<double>(t1 - t0).count());
        state.counters["archive_MB"] = double(QFileInfo(out).size()) / (1024 * 1024);
    }
}
// With three fixed iterations, the median main() prints is the middle of three runs.
BENCHMARK(BM_Backup)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ZipR(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = f.root + QStringLiteral("Bak/bench.zip");
    for (auto _ : state) {
        QFile::remove(out);
        QProcess zip;
        zip.setWorkingDirectory(f.root + QStringLiteral("DB"));
        const auto t0 = SteadyClock::now();
        zip.start(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), out, QStringLiteral(".")});
        // Waits up to 600,000 ms. A timeout, a zip that cannot start, or a nonzero exit all skip
        // the benchmark, which leaves "zip" empty and makes its median 0.
        if (!zip.waitForFinished(600000) || zip.exitCode() != 0) {
            state.SkipWithError("zip failed (apt-get install zip)");
            break;
        }
        const auto t1 = SteadyClock::now();
        record(state, "zip", std::chrono::duration<double>(t1 - t0).count());
        state.counters["archive_MB"] = double(QFileInfo(out).size()) / (1024 * 1024);
    }
}
BENCHMARK(BM_ZipR)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One bid through the desk's store at the next price; its wall time.
double oneBid(Fixture &f)
{
    // Read once, on the first call from either bid benchmark. It is dereferenced without a check,
    // so the lot must exist.
    static const SaleLot lot = *BidStore::lot(f.dm, f.lotId);
    f.price += 10;
    const auto t0 = SteadyClock::now();
    // Paddle 1 bids at the raised price. Only the store call is timed, not the price update or the
    // sleep that follows in the callers.
    const BidStore::BidOutcome out = BidStore::recordBid(f.dm, lot, {f.pub, QStringLiteral("PM-1"), 1, f.price, kPeople});
    const auto t1 = SteadyClock::now();
    if (!out.ok())
        qFatal("bid refused: %s", qPrintable(out.message));
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_BidDuringBackup(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = f.root + QStringLiteral("Bak/during.PMBK");
    for (auto _ : state) {
        std::atomic<bool> done{false};
        // The archive's progress starts once the database copy is made.
        std::atomic<bool> zipping{false};
        Backup::Progress progress;
        // Any progress report flips the flag for good. Bids taken afterwards count as "bid_zip",
        // earlier ones as "bid_copy".
        progress.report = [&](int, int, qint64, qint64) { zipping = true; };
        // The thread captures the locals by reference, so backup->wait() must run before this
        // iteration ends. The archive result is not checked here.
        QThread *backup = QThread::create([&] {
            Backup::writeArchive(f.root + QStringLiteral("DB/"), out, f.config, &progress);
            done = true;
        });
        backup->start();
        double slowest = 0;
        int bids = 0;
        while (!done) {
            // Sampled before the bid, so a bid that straddles the switch from copying to zipping
            // counts as copying.
            const bool inZip = zipping;
            const double t = oneBid(f);
            samples()["bid_during"].push_back(t);
            samples()[inZip ? "bid_zip" : "bid_copy"].push_back(t);
            slowest = std::max(slowest, t);
            ++bids;
            QThread::msleep(20);
        }
        backup->wait();
        delete backup;
        // The iteration time is the slowest bid of the run, not the backup's duration. If the
        // backup finishes before the first check, no bid is made and the time is 0.
        state.SetIterationTime(slowest);
        state.counters["bids"] = bids;
    }
}
BENCHMARK(BM_BidDuringBackup)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BidAlone(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const double t = oneBid(f);
        record(state, "bid_alone", t);
        QThread::msleep(20);
    }
}
// 150 bids with 20 ms gaps give a baseline comparable to the bids taken during three backups.
BENCHMARK(BM_BidAlone)->UseManualTime()->Iterations(150)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The Qt application object exists before any benchmark builds the fixture or starts QProcess
    // and QThread.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double backup = median(samples()["backup"]);
    const double zip = median(samples()["zip"]);
    const auto &during = samples()["bid_during"];
    const auto &alone = samples()["bid_alone"];
    std::fprintf(stderr, "journal_mode=%s\n", qPrintable(fixture().dm.GetDataBySQL(QStringLiteral("PRAGMA journal_mode"))));
    std::fprintf(stderr, "median s: backup %.3f  zip -r %.3f\n", backup, zip);
    // median() returns 0 for an empty list, so a skipped or failed benchmark suppresses the ratio
    // instead of dividing by zero.
    if (zip > 0 && backup > 0)
        std::fprintf(stderr, "ratio: backup/zip %.2f (target <= 1.2)\n", backup / zip);
    std::fprintf(stderr, "bids during backups: %zu, median %.2f ms, longest %.2f ms (target <= 50)\n", during.size(),
                 median(during) * 1e3, maximum(during) * 1e3);
    // These split the bids by the "zipping" flag, so the two counts add up to the count of bids
    // during backups.
    std::fprintf(stderr, "  while the database is copied: %zu, longest %.2f ms; while the files are zipped: %zu, longest %.2f ms\n",
                 samples()["bid_copy"].size(), maximum(samples()["bid_copy"]) * 1e3, samples()["bid_zip"].size(),
                 maximum(samples()["bid_zip"]) * 1e3);
    std::fprintf(stderr, "bids alone: %zu, median %.2f ms, longest %.2f ms\n", alone.size(), median(alone) * 1e3,
                 maximum(alone) * 1e3);
    // If no backup bids were taken, maximum(during) is 0 and the printed ratio is 0.
    if (maximum(alone) > 0)
        std::fprintf(stderr, "ratio: longest bid during/alone %.2f\n", maximum(during) / maximum(alone));
    return 0;
}
