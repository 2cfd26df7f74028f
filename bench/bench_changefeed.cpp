// From a save on one desk to the notice on another: a second connection
// commits an insert into TBuy, and the clock stops when this desk's change
// feed says so. Two runs of the same save:
//
//   BM_SaveToFeed/gather:100  the feed as the windows use it (bursts gathered for 100 ms)
//   BM_SaveToFeed/gather:0    the feed without gathering
//
// The peer is the engine's own delivery, "bare LISTEN": a third connection
// that only listens on the channel, timed from the same clock start for the
// same commit, so the feed's own cost is the ratio between the two.
//
// Needs a PostgreSQL server named by QUILLON_TEST_PG_HOST (and _PORT, _USER,
// _DB); each run works in a schema of its own, dropped at the end. Medians
// and 99th percentiles go to stderr side by side with the ratio against the
// bare LISTEN (target: p99 under one second).
#include "BenchSamples.h"

#include "app/ChangeFeed.h"
#include "app/TDM.h"
#include "db/DbConfig.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(q * double(v.size()))) - 1);
    return v[i];
}

DbConfig pgConfig(const QString &schema)
{
    DbConfig c;
    c.engine = DbConfig::Engine::PostgreSQL;
    c.host = qEnvironmentVariable("QUILLON_TEST_PG_HOST");
    c.port = qEnvironmentVariable("QUILLON_TEST_PG_PORT", QStringLiteral("5433")).toInt();
    c.userName = qEnvironmentVariable("QUILLON_TEST_PG_USER", QStringLiteral("postgres"));
    c.databaseName = qEnvironmentVariable("QUILLON_TEST_PG_DB", QStringLiteral("postgres"));
    c.schema = schema;
    return c;
}

// Runs one statement on a connection of its own (schema making and dropping).
bool admin(const DbConfig &config, const QString &sql)
{
    const QString name = QStringLiteral("bench_admin");
    bool ok = false;
    {
        DbConfig plain = config;
        plain.schema.clear();
        QSqlDatabase db = plain.addConnection(name);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void BM_SaveToFeed(benchmark::State &state)
{
    const int gatherMs = int(state.range(0));
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST")) {
        state.SkipWithError("QUILLON_TEST_PG_HOST not set");
        for (auto _ : state) {
        }
        return;
    }
    const QString schema = QStringLiteral("bench_feed_%1_%2").arg(QCoreApplication::applicationPid()).arg(gatherMs);
    const DbConfig config = pgConfig(schema);
    admin(config, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
    QString error;
    if (!admin(config, QStringLiteral("CREATE SCHEMA %1").arg(schema))
        || !Schema::ensureDatabase(config, nullptr, &error)) {
        state.SkipWithError(qPrintable(QStringLiteral("cannot make the database: ") + error));
        for (auto _ : state) {
        }
        return;
    }
    const char *const key = gatherMs > 0 ? "gathered" : "direct";
    const char *const bareKey = gatherMs > 0 ? "bare LISTEN, gathered run" : "bare LISTEN, direct run";
    {
        TDM dm;
        if (!dm.open(config, &error)) {
            state.SkipWithError(qPrintable(error));
            for (auto _ : state) {
            }
            return;
        }
        ChangeFeed feed(dm);
        feed.setGatherMs(gatherMs);
        if (!feed.start()) {
            state.SkipWithError("the feed does not listen");
            for (auto _ : state) {
            }
            return;
        }
        const QString other = QStringLiteral("bench_other_desk");
        const QString bare = QStringLiteral("bench_bare_listen");
        {
            QSqlDatabase db = config.addConnection(other);
            QSqlDatabase listener = config.addConnection(bare);
            if (!db.open() || !config.selectSchema(db, &error) || !listener.open()
                || !listener.driver()->subscribeToNotification(ChangeFeed::channel())) {
                state.SkipWithError("second or listening connection failed");
                for (auto _ : state) {
                }
                return;
            }
            QSqlQuery save(db);
            save.prepare(QStringLiteral("INSERT INTO TBuy (Name) VALUES (?)"));
            QEventLoop loop;
            bool told = false;
            bool heard = false;
            QElapsedTimer clock;
            double feedSeconds = 0;
            double bareSeconds = 0;
            QObject::connect(&feed, &ChangeFeed::changed, &loop, [&](const QSet<QString> &tables) {
                if (!told && tables.contains(QStringLiteral("TBuy"))) {
                    told = true;
                    feedSeconds = double(clock.nsecsElapsed()) / 1e9;
                    if (heard)
                        loop.quit();
                }
            });
            // The bare listener hears every schema on the server: only this one counts.
            QObject::connect(listener.driver(), &QSqlDriver::notification, &loop,
                             [&](const QString &, QSqlDriver::NotificationSource, const QVariant &payload) {
                                 if (heard || !payload.toString().startsWith(schema + QLatin1Char('.')))
                                     return;
                                 heard = true;
                                 bareSeconds = double(clock.nsecsElapsed()) / 1e9;
                                 if (told)
                                     loop.quit();
                             });
            QTimer giveUp;
            giveUp.setSingleShot(true);
            QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
            int n = 0;
            for (auto _ : state) {
                told = false;
                heard = false;
                save.addBindValue(QStringLiteral("买受人%1").arg(++n));
                clock.start();
                if (!save.exec()) {
                    state.SkipWithError("save failed");
                    break;
                }
                giveUp.start(5000);
                if (!told || !heard)
                    loop.exec();
                giveUp.stop();
                if (!told || !heard) {
                    state.SkipWithError("no notice within 5 s");
                    break;
                }
                record(state, key, feedSeconds);
                samples()[bareKey].push_back(bareSeconds);
            }
            save = QSqlQuery();
            db.close();
            listener.close();
        }
        QSqlDatabase::removeDatabase(other);
        QSqlDatabase::removeDatabase(bare);
        feed.stop();
        dm.close();
    }
    state.counters["median_ms"] = median(samples()[key]) * 1e3;
    state.counters["p99_ms"] = percentile(samples()[key], 0.99) * 1e3;
    state.counters["bare_median_ms"] = median(samples()[bareKey]) * 1e3;
    state.counters["bare_p99_ms"] = percentile(samples()[bareKey], 0.99) * 1e3;
    admin(config, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
}
BENCHMARK(BM_SaveToFeed)->ArgName("gather")->Arg(100)->Arg(0)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::pair<const char *, const char *> runs[] = {{"gathered", "bare LISTEN, gathered run"},
                                                          {"direct", "bare LISTEN, direct run"}};
    for (const auto &[key, bareKey] : runs) {
        const std::vector<double> &v = samples()[key];
        const std::vector<double> &b = samples()[bareKey];
        std::fprintf(stderr, "save to feed, %s: median %.2f ms  p99 %.2f ms  (%zu saves)\n", key, median(v) * 1e3,
                     percentile(v, 0.99) * 1e3, v.size());
        std::fprintf(stderr, "  peer, bare LISTEN on its own connection, same commits: median %.2f ms  p99 %.2f ms\n",
                     median(b) * 1e3, percentile(b, 0.99) * 1e3);
        std::fprintf(stderr, "  feed / bare LISTEN: median %.2fx  p99 %.2fx\n",
                     median(b) > 0 ? median(v) / median(b) : 0.0,
                     percentile(b, 0.99) > 0 ? percentile(v, 0.99) / percentile(b, 0.99) : 0.0);
    }
    std::fprintf(stderr, "target: p99 < 1000 ms\n");
    return 0;
}
