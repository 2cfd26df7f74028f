// Lookups through the data module on a SQLite file of realistic size.
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Built once per process: a temporary installation, its schema created on a raw SQLite connection,
// then one announcement and 5,000 lots inserted through the data module.
struct Fixture
{
    QTemporaryDir dir;
    TDM dm;
    // Number of TRes rows inserted; BM_LookupByCode cycles its codes over 1..lots, so every lookup
    // names a row that exists.
    int lots = 5000;

    Fixture()
    {
        const QString root = dir.path() + QLatin1Char('/');
        AppPaths::ensureLayout(root);
        {
            // The schema goes in through a separate named connection, which is closed and, once
            // its handle leaves scope at the brace, removed, before the data module opens the same
            // file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
            db.setDatabaseName(root + QStringLiteral("DB/ZYDB.dat"));
            db.open();
            Schema::create(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
        dm.open(DbConfig::forInstallation(root));
        // All inserts below are committed together by t.commit().
        DbTransaction t(dm);
        const int pub = dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2026-12")}});
        // Codes are zero-padded to five digits: i = 7 gives "L00007" with MoneyStart 10.5.
        for (int i = 1; i <= lots; ++i)
            dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub},
                                               {QStringLiteral("PMSort"), i},
                                               {QStringLiteral("ResCode"), QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0'))},
                                               {QStringLiteral("ResName"), QStringLiteral("拍品%1").arg(i)},
                                               {QStringLiteral("MoneyStart"), i * 1.5}});
        t.commit();
    }
};

Fixture &fixture()
{
    // Function-local static, so both benchmarks share one fixture and the rows are inserted only
    // once.
    static Fixture f;
    return f;
}

void BM_LookupByCode(benchmark::State &state)
{
    Fixture &f = fixture();
    int i = 0;
    for (auto _ : state) {
        // Codes cycle through the lots: i = 0 gives "L00001", i = 4999 gives "L05000", i = 5000
        // wraps back to "L00001".
        const QString code = QStringLiteral("L%1").arg(1 + (i++ % f.lots), 5, 10, QLatin1Char('0'));
        benchmark::DoNotOptimize(f.dm.GetDataBySQL(QStringLiteral("SELECT ResName FROM TRes WHERE ResCode=?"), {code}));
    }
}
BENCHMARK(BM_LookupByCode);

void BM_SumOverAnnouncement(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.dm.GetFltDataBySQL(QStringLiteral("sum(MoneyStart) FROM TRes WHERE PubID=?"), {1}));
}
BENCHMARK(BM_SumOverAnnouncement);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
