// Opening and showing a sheet of 10,000 lots: a 10,000-row × 20-column
// .xlsx written by libxlsxwriter (text, numbers and dates, as the lot
// templates hold them) is opened, its sheet read into the table and every
// cell taken through the grid's model as the grid shows it.
//
// The floor it is measured against, in the same run: `unzip -p book.xlsx
// xl/worksheets/sheet1.xml` read by a plain QXmlStreamReader pass that only
// walks the tokens. At the end the medians and the ratio reader/floor.
#include "BenchSamples.h"
#include "exchange/SheetTableModel.h"
#include "exchange/Workbook.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 20;

struct Fixture
{
    QTemporaryDir dir;
    QString book;
    Fixture()
    {
        book = dir.filePath(QStringLiteral("lots.xlsx"));
        lxw_workbook *wb = workbook_new(QFile::encodeName(book).constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, "拍品表");
        lxw_format *date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        for (int c = 0; c < kColumns; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), QStringLiteral("列%1").arg(c + 1).toUtf8().constData(), nullptr);
        lxw_datetime when = {2024, 5, 18, 0, 0, 0};
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                switch (c % 4) {
                case 0:
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c),
                                           QStringLiteral("青花瓷瓶%1-%2").arg(r).arg(c).toUtf8().constData(), nullptr);
                    break;
                case 1:
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * 12.5 + c, nullptr);
                    break;
                case 2:
                    worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &when, date);
                    break;
                default:
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), "件", nullptr);
                    break;
                }
            }
        }
        if (workbook_close(wb) != LXW_NO_ERROR)
            std::abort();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_OpenAndShow(benchmark::State &state)
{
    const QString book = fixture().book;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QString error;
        auto wb = Workbook::open(book, &error);
        SheetTable table;
        if (!wb || !wb->readSheet(wb->sheetNames().value(0), &table, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        SheetTableModel model;
        model.setTable(std::move(table));
        qsizetype chars = 0;
        for (int r = 0; r < model.rowCount(); ++r) {
            for (int c = 0; c < model.columnCount(); ++c)
                chars += model.data(model.index(r, c)).toString().size();
        }
        benchmark::DoNotOptimize(chars);
        const auto t1 = std::chrono::steady_clock::now();
        if (model.rowCount() != kRows || model.columnCount() != kColumns) {
            state.SkipWithError("wrong table size");
            return;
        }
        record(state, "reader", std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_OpenAndShow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_UnzipXmlFloor(benchmark::State &state)
{
    const QString book = fixture().book;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), book, QStringLiteral("xl/worksheets/sheet1.xml")});
        if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
            state.SkipWithError("unzip failed");
            return;
        }
        QXmlStreamReader x(unzip.readAllStandardOutput());
        qint64 tokens = 0;
        while (!x.atEnd()) {
            x.readNext();
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
        const auto t1 = std::chrono::steady_clock::now();
        record(state, "floor", std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_UnzipXmlFloor)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double reader = median(samples()["reader"]);
    const double floor = median(samples()["floor"]);
    std::fprintf(stderr, "median s: open and show %d×%d %.3f  unzip -p + QXmlStreamReader %.3f\n", kRows, kColumns,
                 reader, floor);
    if (floor > 0)
        std::fprintf(stderr, "ratio: reader/floor %.2f\n", reader / floor);
    return 0;
}
