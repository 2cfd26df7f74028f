// Importing a catalogue of 10,000 lots with 10 parameters each: an .xlsx of
// 10,000 rows × 21 columns (the 11 key data and 10 parameters, written by
// libxlsxwriter) is opened, its sheet read and every row imported into a
// fresh database file, each lot in a transaction of its own, on the
// program's own settings (write-ahead log, synchronous=FULL).
//
// The peer, in the same run: the same rows as CSV given to the sqlite3
// shell's `.import` into a fresh file with one table of the same 21 columns.
// At the end the medians and the ratios: the whole import (open, read and
// write) and its writing part alone, each against `.import`.
#include "BenchSamples.h"
#include "app/TDM.h"
#include "db/Schema.h"
#include "exchange/LotImport.h"
#include "exchange/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>

namespace {

// Lots in the catalogue; an import that brings in fewer counts as failed.
constexpr int kRows = 10000;
constexpr int kParameters = 10;

// Key-datum captions in keyData order, then 指标1…指标10; used as the sheet's first row and the CSV
// header, and matched by autoMapped when columns are mapped.
QStringList headings()
{
    QStringList out;
    for (const LotImport::KeyDatum &k : LotImport::keyData())
        out << k.caption;
    for (int p = 1; p <= kParameters; ++p)
        out << QStringLiteral("指标%1").arg(p);
    return out;
}

// Row r as the sheet holds it: text, or a number where the value is one.
QVariantList row(int r)
{
    // Doubles sit at positions 5 and 7–10, the same columns BM_SqliteImport declares REAL. For r =
    // 3: r % 3 is 0, giving "单价", and r % 2 is 1, giving "万元".
    QVariantList v{QStringLiteral("A%1").arg(r, 5, 10, QLatin1Char('0')),
                   QStringLiteral("清乾隆青花缠枝莲纹瓶 第%1号").arg(r),
                   QStringLiteral("委托单位%1").arg(r % 50),
                   r % 3 ? QStringLiteral("总价") : QStringLiteral("单价"),
                   r % 2 ? QStringLiteral("万元") : QStringLiteral("元"),
                   1.0,
                   QStringLiteral("件"),
                   12.5 + r,
                   0.5,
                   2.0,
                   15.0 + r};
    // Every third parameter (p = 3, 6, 9) is a number: r = 2, p = 3 gives 3.5; the rest are text.
    for (int p = 1; p <= kParameters; ++p) {
        if (p % 3 == 0)
            v << double(r * 0.25 + p);
        else
            v << QStringLiteral("参数%1-%2").arg(r).arg(p);
    }
    return v;
}

// Writes the workbook and the CSV once, row for row the same, for both benchmarks to read.
struct Fixture
{
    QTemporaryDir dir;
    QString book;
    QString csv;
    Fixture()
    {
        book = dir.filePath(QStringLiteral("lots.xlsx"));
        csv = dir.filePath(QStringLiteral("lots.csv"));
        lxw_workbook *wb = workbook_new(QFile::encodeName(book).constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, "拍品表");
        const QStringList h = headings();
        QFile out(csv);
        // Aborts rather than benchmark against a missing CSV.
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        // Fields are joined without quoting; none of the generated values contains a comma or a
        // quote.
        QByteArray text = h.join(QLatin1Char(',')).toUtf8() + '\n';
        for (int c = 0; c < h.size(); ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), h.at(c).toUtf8().constData(), nullptr);
        for (int r = 1; r <= kRows; ++r) {
            const QVariantList v = row(r);
            QStringList fields;
            for (int c = 0; c < v.size(); ++c) {
                // The variant's type decides between a number cell and a text cell, so the sheet
                // holds real numbers where row() gave doubles.
                if (v.at(c).typeId() == QMetaType::Double) {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.at(c).toDouble(), nullptr);
                    // Up to 15 significant digits: 12.5 + 1 is written as "13.5".
                    fields << QString::number(v.at(c).toDouble(), 'g', 15);
                } else {
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.at(c).toString().toUtf8().constData(), nullptr);
                    fields << v.at(c).toString();
                }
            }
            text += fields.join(QLatin1Char(',')).toUtf8() + '\n';
        }
        out.write(text);
        out.close();
        // The .xlsx is written out at workbook_close; failure aborts.
        if (workbook_close(wb) != LXW_NO_ERROR)
            std::abort();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_LotImport(benchmark::State &state)
{
    Fixture &f = fixture();
    int run = 0;
    for (auto _ : state) {
        // Each iteration gets a fresh folder (install1/, install2/, …), so every import starts on
        // an empty database.
        const QString folder = f.dir.filePath(QStringLiteral("install%1/").arg(++run));
        QDir().mkpath(folder + QStringLiteral("DB"));
        DbConfig config;
        config.sqliteFile = folder + QStringLiteral("DB/ZYDB.dat");
        QString error;
        bool created = false;
        TDM dm;
        // Making the database and the announcement happen before t0, outside the timing.
        if (!Schema::ensureDatabase(config, &created, &error) || !dm.open(config, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        const int pub = dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2026-秋")}});

        // t0–t1 covers opening the workbook and reading the sheet, t1–t2 the import; "whole" is
        // t0–t2 and "write" t1–t2.
        const auto t0 = std::chrono::steady_clock::now();
        auto wb = Workbook::open(f.book, &error);
        SheetTable sheet;
        if (!wb || !wb->readSheet(QStringLiteral("拍品表$"), &sheet, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        LotImport::Options o;
        o.pubId = pub;
        o.lotType = 5;
        o.bidTemplate = o.dealTemplate = o.noSaleTemplate = 1;
        // Every key datum is mapped to the column found by its caption; since headings() uses the
        // same captions, each one finds its column.
        for (const LotImport::KeyDatum &k : LotImport::keyData())
            o.keyColumns << LotImport::autoMapped(sheet, k.caption);
        for (int p = 1; p <= kParameters; ++p)
            o.parameters.append({QStringLiteral("指标%1").arg(p), QStringLiteral("指标%1").arg(p)});
        o.pictureFolder = folder + QStringLiteral("DB/FJImage/");
        const LotImport::Report r = LotImport::importLots(dm, sheet, o);
        const auto t2 = std::chrono::steady_clock::now();
        // Anything short of all 10,000 lots imported, or any error text, stops the benchmark.
        if (!r.error.isEmpty() || r.imported != kRows) {
            state.SkipWithError(qPrintable(QStringLiteral("import: %1 lots, %2").arg(r.imported).arg(r.error)));
            return;
        }
        record(state, "whole", seconds(t0, t2));
        record(state, "write", seconds(t1, t2));
        dm.close();
    }
}
BENCHMARK(BM_LotImport)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SqliteImport(benchmark::State &state)
{
    Fixture &f = fixture();
    QStringList columns;
    // 21 columns c0…c20: REAL at 5 and 7–10 to match the numeric key values; numeric parameters
    // stay in TEXT columns.
    for (int c = 0; c < 11 + kParameters; ++c)
        columns << QStringLiteral("c%1 %2").arg(c).arg(c == 5 || (c >= 7 && c <= 10) ? QStringLiteral("REAL") : QStringLiteral("TEXT"));
    const QString create = QStringLiteral("CREATE TABLE t (%1);").arg(columns.join(QStringLiteral(", ")));
    int run = 0;
    for (auto _ : state) {
        const QString file = f.dir.filePath(QStringLiteral("peer%1.db").arg(++run));
        QProcess setup;
        // The table is created in a separate, untimed shell run, which must exit with code 0.
        setup.start(QStringLiteral("sqlite3"), {file, create});
        if (!setup.waitForFinished(60000) || setup.exitCode() != 0) {
            state.SkipWithError("sqlite3 is missing or failed");
            return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        QProcess sqlite;
        // --skip 1 drops the header row; the timed span includes starting the shell.
        sqlite.start(QStringLiteral("sqlite3"), {file, QStringLiteral(".mode csv"),
                                                 QStringLiteral(".import --skip 1 %1 t").arg(f.csv)});
        if (!sqlite.waitForFinished(120000) || sqlite.exitCode() != 0) {
            state.SkipWithError("sqlite3 .import failed");
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        record(state, "peer", seconds(t0, t1));
    }
}
BENCHMARK(BM_SqliteImport)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Medians are in seconds; ratios are printed only when the peer median is positive.
    const double whole = median(samples()["whole"]);
    const double write = median(samples()["write"]);
    const double peer = median(samples()["peer"]);
    std::fprintf(stderr, "median s: whole import %.3f (writing %.3f)  sqlite3 .import %.3f\n", whole, write, peer);
    if (peer > 0)
        std::fprintf(stderr, "ratio: whole/.import %.2f  writing/.import %.2f\n", whole / peer, write / peer);
    return 0;
}
