// Creating a fresh database: every data test pays this once per test case,
// and the PostgreSQL tests do it in a new schema each time. The PostgreSQL
// case runs when QUILLON_TEST_PG_HOST (and _PORT, _USER, _DB) name a server.
#include "db/Regions.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Each iteration deletes the file and opens a fresh connection, so create always meets an empty
// database. Only Schema::create itself is timed; removal, open and close happen while timing is
// paused.
void BM_SchemaCreateSQLite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/bench.dat");
    const QString conn = QStringLiteral("bench_sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(file);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(file);
            db.open();
            state.ResumeTiming();
            QString error;
            if (!Schema::create(db, &error))
                state.SkipWithError(qPrintable(error));
            state.PauseTiming();
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SchemaCreateSQLite)->Unit(benchmark::kMillisecond);

void BM_SchemaCreatePostgres(benchmark::State &state)
{
    // After SkipWithError the empty loop finishes the state's run with no iterations; the same
    // pattern follows each skip below.
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST")) {
        state.SkipWithError("QUILLON_TEST_PG_HOST not set");
        for (auto _ : state) {
        }
        return;
    }
    const QString conn = QStringLiteral("bench_pg");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
        db.setHostName(qEnvironmentVariable("QUILLON_TEST_PG_HOST"));
        // Unset variables fall back to port 5433, user postgres and database postgres.
        db.setPort(qEnvironmentVariable("QUILLON_TEST_PG_PORT", QStringLiteral("5433")).toInt());
        db.setUserName(qEnvironmentVariable("QUILLON_TEST_PG_USER", QStringLiteral("postgres")));
        db.setDatabaseName(qEnvironmentVariable("QUILLON_TEST_PG_DB", QStringLiteral("postgres")));
        if (!db.open()) {
            state.SkipWithError("cannot connect");
            for (auto _ : state) {
            }
            return;
        }
        QSqlQuery q(db);
        // Keeps the server's notices, such as those from DROP ... CASCADE, out of the output.
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
        // Named after the process id, so concurrent runs against one server use separate schemas.
        const QString schema = QStringLiteral("bench_schema_%1").arg(QCoreApplication::applicationPid());
        // Untimed, each iteration drops and recreates the schema and points search_path at it, so
        // Schema::create builds every table into an empty schema.
        for (auto _ : state) {
            state.PauseTiming();
            q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
            q.exec(QStringLiteral("CREATE SCHEMA %1").arg(schema));
            q.exec(QStringLiteral("SET search_path TO %1").arg(schema));
            state.ResumeTiming();
            QString error;
            if (!Schema::create(db, &error))
                state.SkipWithError(qPrintable(error));
        }
        // Dropped again at the end, so the server is left without the benchmark's tables.
        q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}
BENCHMARK(BM_SchemaCreatePostgres)->Unit(benchmark::kMillisecond);

// The share of the region lists in the above: the rows alone, written into
// the emptied tables of a created schema inside one transaction.
void seedLoop(benchmark::State &state, QSqlDatabase &db)
{
    QSqlQuery q(db);
    for (auto _ : state) {
        state.PauseTiming();
        q.exec(QStringLiteral("DELETE FROM TCustcity"));
        q.exec(QStringLiteral("DELETE FROM TCustprovince"));
        db.transaction();
        state.ResumeTiming();
        QString error;
        if (!Regions::seed(db, &error))
            state.SkipWithError(qPrintable(error));
        state.PauseTiming();
        db.commit();
        state.ResumeTiming();
    }
}

void BM_RegionsSeedSQLite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString conn = QStringLiteral("bench_seed_sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(dir.path() + QStringLiteral("/bench.dat"));
        db.open();
        // Built once, untimed; only the reseeding is measured.
        Schema::create(db);
        seedLoop(state, db);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}
BENCHMARK(BM_RegionsSeedSQLite)->Unit(benchmark::kMillisecond);

void BM_RegionsSeedPostgres(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST")) {
        state.SkipWithError("QUILLON_TEST_PG_HOST not set");
        for (auto _ : state) {
        }
        return;
    }
    const QString conn = QStringLiteral("bench_seed_pg");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
        db.setHostName(qEnvironmentVariable("QUILLON_TEST_PG_HOST"));
        db.setPort(qEnvironmentVariable("QUILLON_TEST_PG_PORT", QStringLiteral("5433")).toInt());
        db.setUserName(qEnvironmentVariable("QUILLON_TEST_PG_USER", QStringLiteral("postgres")));
        db.setDatabaseName(qEnvironmentVariable("QUILLON_TEST_PG_DB", QStringLiteral("postgres")));
        if (!db.open()) {
            state.SkipWithError("cannot connect");
            for (auto _ : state) {
            }
            return;
        }
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
        // Unlike BM_SchemaCreatePostgres, this schema is created once and only its two tables are
        // emptied per iteration.
        const QString schema = QStringLiteral("bench_seed_%1").arg(QCoreApplication::applicationPid());
        q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        q.exec(QStringLiteral("CREATE SCHEMA %1").arg(schema));
        q.exec(QStringLiteral("SET search_path TO %1").arg(schema));
        Schema::create(db);
        seedLoop(state, db);
        q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}
BENCHMARK(BM_RegionsSeedPostgres)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The Qt application object exists for every benchmark's database connections.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
