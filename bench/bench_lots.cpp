// The lot list of a large announcement and the save of one lot with its
// parameter rows, on a SQLite file: 5,000 lots with 20 parameter rows each.
// Set QUILLON_BENCH_LOTS_DB to a path to keep the file (for comparing the
// same query in the sqlite3 shell).
#include "app/RecordTableModel.h"
#include "app/TDM.h"
#include "catalogue/LotEditStore.h"
#include "catalogue/LotStore.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {
// Each lot gets kParas parameter rows, so the file holds 5,000 × 20 = 100,000 parameter rows under
// one publication.
constexpr int kLots = 5000;
constexpr int kParas = 20;

// Everything the benchmarks share: the database handle, the ids that fill() produced and the first
// setup error. A non-empty error makes every benchmark skip.
struct Fixture
{
    // Stays null when QUILLON_BENCH_LOTS_DB names a path, so the file then lives where the caller
    // asked.
    std::unique_ptr<QTemporaryDir> dir;
    TDM dm;
    // The ids stay -1 until fill() sets them. lotId is the lot inserted at i == kLots / 2, which
    // is the 2,500th.
    int pubId = -1;
    int lotId = -1;
    int modelId = -1;
    QString error;
};

// Built by the first call to fixture() and never replaced, so every benchmark and repetition reads
// the same filled file. main() also reads it for the closing line.
Fixture *g_fixture = nullptr;

// Writes all rows inside one DbTransaction and returns false at the first failed insert. It sets
// no error text itself; fixture() takes that from the data manager.
bool fill(Fixture &f)
{
    QSqlDatabase db = f.dm.database();
    DbTransaction t(f.dm);
    if (!t.isActive())
        return false;
    f.pubId = f.dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2024-09")}});
    f.modelId = f.dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelName"), QStringLiteral("竞价")},
                                                           {QStringLiteral("ModelType"), 5},
                                                           {QStringLiteral("IncludePIC"), 1}});
    QList<int> provs;
    // Fifty buyer rows. Lot i is assigned provs[i % 50], which spreads the lots evenly over all of
    // them.
    for (int i = 0; i < 50; ++i)
        provs << f.dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("委托单位%1").arg(i)},
                                                      {QStringLiteral("Code"), QStringLiteral("WT%1").arg(i)}});
    // The lot and parameter statements are prepared once and rebound for each row by position.
    // Their indices follow the column lists in order.
    QSqlQuery lot(db);
    lot.prepare(QStringLiteral("Insert into TRes (PubID, PMSort, ResCode, ResName, ResType, PriceStyle, Qty, Unit, "
                               "MoneyStart, MoneyStep, ErnMoney, MoneyUnit, SaleStu, ProvID) "
                               "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    QSqlQuery para(db);
    para.prepare(QStringLiteral("Insert into TResPara (ResID, ParaName, ParaType, ParaValue, FormatStr, Unit) "
                                "values (?,?,?,?,?,?)"));
    for (int i = 1; i <= kLots; ++i) {
        // Worked example, lot i = 7: code PM-00007 (zero-padded to width 5), ResType 7, PriceStyle
        // 1, Qty 107.5, MoneyStart 10.07, MoneyUnit 1, SaleStu 3, ProvID provs[7].
        const QVariantList values{f.pubId, i, QStringLiteral("PM-%1").arg(i, 5, 10, QLatin1Char('0')),
                                  QStringLiteral("拍品第%1号 房产").arg(i), i % 14, i % 2, 100.5 + i, QStringLiteral("平方米"),
                                  10.0 + i / 100.0, 0.5, 2.0, i % 2, i % 4, provs.at(i % provs.size())};
        for (int k = 0; k < values.size(); ++k)
            lot.bindValue(k, values.at(k));
        if (!lot.exec())
            return false;
        // The new lot's row id, which each of its parameter rows stores as ResID.
        const int id = lot.lastInsertId().toInt();
        if (i == kLots / 2)
            f.lotId = id;
        for (int p = 0; p < kParas; ++p) {
            const QVariantList pv{id, QStringLiteral("指标%1").arg(p), QStringLiteral("文本"),
                                  QStringLiteral("值%1-%2").arg(i).arg(p), QString(), QStringLiteral("米")};
            for (int k = 0; k < pv.size(); ++k)
                para.bindValue(k, pv.at(k));
            if (!para.exec())
                return false;
        }
    }
    // Success depends on the commit; each of the 100,000 inserts before it has already been
    // checked.
    return t.commit();
}

// Setup failures are stored in error instead of being returned. Each benchmark can then skip with
// the message, and the same fixture is returned afterwards, so setup is never retried.
Fixture *fixture()
{
    if (g_fixture)
        return g_fixture;
    auto *f = new Fixture;
    QString file = qEnvironmentVariable("QUILLON_BENCH_LOTS_DB");
    if (file.isEmpty()) {
        f->dir = std::make_unique<QTemporaryDir>();
        file = f->dir->path() + QStringLiteral("/lots.dat");
    }
    // Clears a file kept from an earlier run, so a kept path never collects a second set of lots.
    QFile::remove(file);
    DbConfig config;
    config.sqliteFile = file;
    bool created = false;
    // Short-circuit order: the file is opened only after the schema is ensured, and filled only
    // after it is open. If the failing step left error empty, the data manager's last error is
    // used instead.
    if (!Schema::ensureDatabase(config, &created, &f->error) || !f->dm.open(config, &f->error) || !fill(*f)) {
        if (f->error.isEmpty())
            f->error = f->dm.lastError();
    }
    g_fixture = f;
    return f;
}

// The list as the panel loads it: the query into the grid's model.
void loadList(benchmark::State &state, const LotFilter &filter)
{
    Fixture *f = fixture();
    if (!f->error.isEmpty()) {
        state.SkipWithError(qPrintable(f->error));
        return;
    }
    // The query is built once, outside the timed loop, so only the model load is measured.
    const LotQuery q = LotStore::RreadyPubResList(f->pubId, filter);
    RecordTableModel model;
    model.setColumns(LotStore::listColumns());
    // Every iteration reloads the same model from the same SQL and parameters.
    for (auto _ : state) {
        if (!model.load(f->dm, q.sql, q.params))
            state.SkipWithError(qPrintable(f->dm.lastError()));
        benchmark::DoNotOptimize(model.rowCount());
    }
    // The row count left by the last load, shown beside the timing.
    state.counters["rows"] = model.rowCount();
}

void BM_LotListFiltered(benchmark::State &state)
{
    LotFilter filter;
    // Compared against BM_LotListAll below over the same publication, with no filter.
    filter.codeOrName = QStringLiteral("12");
    loadList(state, filter);
}
// Nine repetitions; only their mean, median and deviation are reported.
BENCHMARK(BM_LotListFiltered)->Unit(benchmark::kMillisecond)->Repetitions(9)->DisplayAggregatesOnly(true);

void BM_LotListAll(benchmark::State &state)
{
    loadList(state, {});
}
BENCHMARK(BM_LotListAll)->Unit(benchmark::kMillisecond)->Repetitions(9)->DisplayAggregatesOnly(true);

// The editor's save of one lot: the checks (unique code, the bidding
// template's picture), the lot row, two attachment rows and its 20 parameter
// rows rewritten, in one transaction (the database commits with
// synchronous=FULL).
void BM_SaveLotWithParams(benchmark::State &state)
{
    Fixture *f = fixture();
    if (!f->error.isEmpty()) {
        state.SkipWithError(qPrintable(f->error));
        return;
    }
    // Loaded once, untimed; the loop only saves.
    auto data = LotEditStore::ReadyData(f->dm, f->lotId, f->pubId, QString(), &f->error);
    if (!data) {
        state.SkipWithError(qPrintable(f->error));
        return;
    }
    LotRecord lot = data->lot;
    // All three template ids point at the fixture's single TFaceModel row, the one inserted with
    // IncludePIC 1.
    lot.jjModelId = lot.cjModelId = lot.lpModelId = f->modelId;
    LotAttachmentSet attachments;
    // The two attachment rows are built once and passed unchanged to every save.
    attachments.append({-1, LotAttachmentRow::Picture, QStringLiteral("远景"), QStringLiteral("1.JPG"), true});
    attachments.append({-1, LotAttachmentRow::Picture, QStringLiteral("近景"), QStringLiteral("2.JPG"), false});
    std::vector<ResParaRow> params = data->params;
    // round changes the name, start price and every parameter value each time, so each save writes
    // new values. For example, round 3 gives moneyStart 15.5.
    int round = 0;
    for (auto _ : state) {
        ++round;
        lot.resName = QStringLiteral("改名%1").arg(round);
        lot.moneyStart = 12.5 + round;
        for (ResParaRow &p : params)
            p.paraValue = QStringLiteral("新值%1").arg(round);
        const auto res = LotEditStore::SaveData(f->dm, lot, attachments, params);
        if (!res.ok)
            state.SkipWithError(qPrintable(res.check.message + res.error));
    }
}
BENCHMARK(BM_SaveLotWithParams)->Unit(benchmark::kMillisecond)->Repetitions(9)->DisplayAggregatesOnly(true);
} // namespace

// The Qt application object exists before any database use and lasts the whole run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unrecognized flags end the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed only if some benchmark built the fixture.
    if (g_fixture)
        std::printf("pub %d, %d lots with %d parameter rows each\n", g_fixture->pubId, kLots, kParas);
    return 0;
}
