// Opening and showing a sheet of 10,000 lots: a 10,000-row × 20-column
// .xlsx written by libxlsxwriter (text, numbers and dates, as the lot
// templates hold them) is opened, its sheet read into the table and every
// cell taken through the grid's model as the grid shows it.
//
// The floor it is measured against, in the same run: `unzip -p book.xlsx
// xl/worksheets/sheet1.xml` read by a plain QXmlStreamReader pass that only
// walks the tokens. At the end the medians and the ratio reader/floor.
//
// The same sheet as an .xls (BIFF8, written here): read through
// quillon-xlsread as the program reads it, and read through FreeXL inside
// this process as the program did before FreeXL moved out of it.
#include "BenchSamples.h"
#include "exchange/SheetTableModel.h"
#include "exchange/Workbook.h"
#include "exchange/tools/XlsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <xlsxwriter.h>

#include <QtEndian>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The data rows under one heading row; each benchmark checks the model's row and column counts
// against these two constants.
constexpr int kRows = 10000;
constexpr int kColumns = 20;

// Writes the .xlsx once into a temporary directory that is removed when the Fixture is destroyed
// at exit.
struct Fixture
{
    QTemporaryDir dir;
    QString book;
    Fixture()
    {
        book = dir.filePath(QStringLiteral("lots.xlsx"));
        // encodeName gives the local 8-bit form of the path, which is what the C library expects.
        lxw_workbook *wb = workbook_new(QFile::encodeName(book).constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, "拍品表");
        lxw_format *date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        // Row 0 holds the column headings; data fills rows 1 to kRows, so the sheet has kRows + 1
        // rows in all.
        for (int c = 0; c < kColumns; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), QStringLiteral("列%1").arg(c + 1).toUtf8().constData(), nullptr);
        lxw_datetime when = {2024, 5, 18, 0, 0, 0};
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                // Columns cycle by c % 4: columns 0, 4, 8, 12 and 16 get distinct text, 1, 5, 9…
                // get numbers, 2, 6, 10… get dates, and the rest get the same character. For
                // example, row 3, column 1 holds 3 × 12.5 + 1 = 38.5.
                switch (c % 4) {
                case 0:
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c),
                                           QStringLiteral("青花瓷瓶%1-%2").arg(r).arg(c).toUtf8().constData(), nullptr);
                    break;
                case 1:
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * 12.5 + c, nullptr);
                    break;
                case 2:
                    // Every date cell holds the same datetime, written with the one date format
                    // created above.
                    worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &when, date);
                    break;
                default:
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), "件", nullptr);
                    break;
                }
            }
        }
        // A workbook that fails to close aborts the run, so a broken fixture is never timed.
        if (workbook_close(wb) != LXW_NO_ERROR)
            std::abort();
    }
};

// A function-local static built on first call. The .xlsx benchmarks and xlsBook share it, so the
// .xls file lands in the same temporary directory.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// --- A BIFF8 workbook in a compound file, just enough for FreeXL. ---

void put16(QByteArray &b, quint16 v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}

void put32(QByteArray &b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

// Each record is a 2-byte type, then a 2-byte length, then the data. The length is cut to 16 bits,
// so callers must keep data within 65535 bytes; the shared-string chunks stay within 8224.
void putRecord(QByteArray &b, quint16 type, const QByteArray &data)
{
    put16(b, type);
    put16(b, quint16(data.size()));
    b += data;
}

// The `kind` argument differs between the globals substream and the sheet substream at the two
// call sites; the other fields are the same for both.
QByteArray bof(quint16 kind)
{
    QByteArray d;
    for (quint16 v : {quint16(0x0600), kind, quint16(0x0DBB), quint16(0x07CC)})
        put16(d, v);
    put32(d, 0);
    put32(d, 6);
    return d;
}

// Length in UTF-16 units, one flag byte, then two little-endian bytes per unit. s.size() counts
// UTF-16 units, so the length matches what follows.
QByteArray xlString(const QString &s)
{
    QByteArray d;
    put16(d, quint16(s.size()));
    d.append('\x01');
    for (QChar c : s)
        put16(d, c.unicode());
    return d;
}

// The cell records are gathered first because the string table, which comes earlier in the stream,
// is complete only after every label has been numbered.
QByteArray biffWorkbook()
{
    QStringList strings;
    QHash<QString, quint32> index;
    // Repeated text gets the index it first got. Here that makes 20 headings, 5 × 10,000 distinct
    // labels and one shared character: 50,021 strings.
    const auto sst = [&](const QString &s) {
        auto it = index.constFind(s);
        if (it != index.constEnd())
            return *it;
        strings << s;
        return index[s] = quint32(strings.size() - 1);
    };
    QByteArray cells;
    const auto label = [&](int r, int c, const QString &text) {
        QByteArray d;
        put16(d, quint16(r));
        put16(d, quint16(c));
        // The label cell's format index is 0, the first of the two format records written below.
        put16(d, 0);
        put32(d, sst(text));
        putRecord(cells, 0x00FD, d);
    };
    const auto number = [&](int r, int c, double v, quint16 xf) {
        QByteArray d;
        put16(d, quint16(r));
        put16(d, quint16(c));
        put16(d, xf);
        quint64 bits;
        // The double's bits are copied into an integer so they can be written little-endian byte
        // for byte.
        std::memcpy(&bits, &v, 8);
        char x[8];
        qToLittleEndian(bits, x);
        d.append(x, 8);
        putRecord(cells, 0x0203, d);
    };
    for (int c = 0; c < kColumns; ++c)
        label(0, c, QStringLiteral("列%1").arg(c + 1));
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            switch (c % 4) {
            case 0:
                label(r, c, QStringLiteral("青花瓷瓶%1-%2").arg(r).arg(c));
                break;
            case 1:
                number(r, c, r * 12.5 + c, 0);
                break;
            case 2:
                number(r, c, 45430, 1); // 2024-05-18, format 14
                break;
            default:
                label(r, c, QStringLiteral("件"));
                break;
            }
        }
    }
    // The shared strings, in records of at most 8224 bytes; no string is
    // split between records.
    QByteArray sstRecords;
    QByteArray chunk;
    // Both counts are written as the number of distinct strings.
    put32(chunk, quint32(strings.size()));
    put32(chunk, quint32(strings.size()));
    quint16 type = 0x00FC;
    for (const QString &s : strings) {
        const QByteArray one = xlString(s);
        // A string that would push the chunk past 8224 bytes starts a new record. A column-0 label
        // such as 青花瓷瓶123-4 takes 2 + 1 + 2 × 10 = 23 bytes.
        if (chunk.size() + one.size() > 8224) {
            putRecord(sstRecords, type, chunk);
            chunk.clear();
            type = 0x003C; // CONTINUE
        }
        chunk += one;
    }
    // The last chunk is always written, including a first chunk that never filled.
    putRecord(sstRecords, type, chunk);

    QByteArray g;
    putRecord(g, 0x0809, bof(0x0005));
    QByteArray d;
    put16(d, 1200);
    putRecord(g, 0x0042, d);
    d.clear();
    put16(d, 0);
    putRecord(g, 0x0022, d);
    d.clear();
    for (quint16 v : {quint16(200), quint16(0), quint16(0x7FFF), quint16(400), quint16(0)})
        put16(d, v);
    d.append(4, '\0');
    d.append('\x05');
    d.append('\x01');
    for (QChar c : QStringLiteral("Arial"))
        put16(d, c.unicode());
    putRecord(g, 0x0031, d);
    // Two format records, at indices 0 and 1; the xf argument passed to number() picks between
    // them.
    for (quint16 fmt : {quint16(0), quint16(14)}) {
        d.clear();
        put16(d, 0);
        put16(d, fmt);
        d.append(16, '\0');
        putRecord(g, 0x00E0, d);
    }
    const QString sheetName = QStringLiteral("拍品表");
    // For the three-character sheet name this is 4 + 4 + 2 + 2 + 6 = 18 bytes: the record header
    // plus the data written below.
    const int boundSheetSize = 4 + 4 + 2 + 2 + 2 * int(sheetName.size());
    // The sheet's offset is known only after the records that precede it, so it is computed from
    // their sizes; the final 4 is the empty end record's header.
    const quint32 sheetPos = quint32(g.size() + boundSheetSize + sstRecords.size() + 4);
    d.clear();
    put32(d, sheetPos);
    d.append(2, '\0');
    d.append(char(sheetName.size()));
    d.append('\x01');
    for (QChar c : sheetName)
        put16(d, c.unicode());
    putRecord(g, 0x0085, d);
    g += sstRecords;
    putRecord(g, 0x000A, {});
    // Aborts if the offset written into the sheet record does not match where the sheet actually
    // starts.
    if (quint32(g.size()) != sheetPos)
        std::abort();
    putRecord(g, 0x0809, bof(0x0010));
    d.clear();
    put32(d, 0);
    // Row bounds 0 to kRows + 1 and column bounds 0 to kColumns, one past the last row and column
    // written.
    put32(d, kRows + 1);
    put16(d, 0);
    put16(d, kColumns);
    put16(d, 0);
    putRecord(g, 0x0200, d);
    g += cells;
    putRecord(g, 0x000A, {});
    return g;
}

// The stream as the only one of a compound file: FAT sectors first, then
// the directory, then the stream (at least 4096 bytes: no mini stream).
QByteArray compoundFile(QByteArray stream)
{
    const quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD;
    // The true length, kept before padding, is what the directory records for the stream.
    const qsizetype streamSize = stream.size();
    stream.append(std::max<qsizetype>(0, 4096 - stream.size()), '\0');
    stream.append((512 - stream.size() % 512) % 512, '\0');
    const quint32 n = quint32(stream.size() / 512);
    quint32 fatSectors = 1;
    // Enough FAT sectors to hold one 4-byte entry per sector in the file, 128 per FAT sector,
    // counting the FAT sectors themselves, the directory and the stream. Example: a 1,000,000-byte
    // stream is 1954 sectors, and 15 FAT sectors cover 1920 < 1970 entries, so the loop stops at
    // 16.
    while (fatSectors * 128 < fatSectors + 1 + n)
        ++fatSectors;
    // The header holds only 109 FAT sector numbers, so a larger stream aborts.
    if (fatSectors > 109)
        std::abort();
    QByteArray fat;
    // Sectors 0 to fatSectors − 1 are the FAT itself, sector fatSectors is the directory, and the
    // stream starts at fatSectors + 1.
    for (quint32 i = 0; i < fatSectors; ++i)
        put32(fat, kFatSect);
    put32(fat, kEnd); // the directory
    for (quint32 i = 0; i < n; ++i)
        put32(fat, i + 1 < n ? fatSectors + 2 + i : kEnd);
    while (fat.size() < qsizetype(fatSectors) * 512)
        put32(fat, kFree);
    // Each entry comes to 128 bytes: 64 of name, then the name length, type, a flag byte, sibling
    // and child ids, 36 zero bytes, start sector and a 64-bit size.
    const auto entry = [&](const QString &name, quint8 type, quint32 child, quint32 start, quint64 size) {
        QByteArray e;
        for (QChar c : name)
            put16(e, c.unicode());
        // The name length counts the terminating zero; an empty name has length 0.
        if (!name.isEmpty())
            put16(e, 0);
        const quint16 nameBytes = quint16(e.size());
        e.append(64 - e.size(), '\0');
        put16(e, nameBytes);
        e.append(char(type));
        e.append('\x01');
        put32(e, kFree);
        put32(e, kFree);
        put32(e, child);
        e.append(36, '\0');
        put32(e, start);
        put32(e, quint32(size));
        put32(e, quint32(size >> 32));
        return e;
    };
    // The root entry's child is entry 1, the Workbook stream, which starts right after the
    // directory sector.
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0)
                     + entry(QStringLiteral("Workbook"), 2, kFree, fatSectors + 1, quint64(streamSize));
    // Pads the two 128-byte entries to one 512-byte sector.
    dir.append(256, '\0');
    QByteArray h("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.append(16, '\0');
    for (quint16 v : {quint16(0x3E), quint16(3), quint16(0xFFFE), quint16(9), quint16(6)})
        put16(h, v);
    h.append(6, '\0');
    for (quint32 v : {quint32(0), fatSectors, fatSectors, quint32(0), quint32(4096), kEnd, quint32(0), kEnd,
                      quint32(0)})
        put32(h, v);
    // The first fatSectors slots name sectors 0 onward as FAT sectors; the rest are free.
    for (quint32 i = 0; i < 109; ++i)
        put32(h, i < fatSectors ? i : kFree);
    return h + fat + dir + stream;
}

// Written once, on first call, into the fixture's temporary directory, so it is removed with the
// .xlsx.
const QString &xlsBook()
{
    static const QString path = [] {
        const QString p = fixture().dir.filePath(QStringLiteral("lots.xls"));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(compoundFile(biffWorkbook())) < 0)
            std::abort();
        return p;
    }();
    return path;
}

// Every cell taken through the grid's model as the grid shows it.
qsizetype showAll(SheetTable table, int *rows, int *columns)
{
    SheetTableModel model;
    model.setTable(std::move(table));
    qsizetype chars = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c)
            chars += model.data(model.index(r, c)).toString().size();
    }
    *rows = model.rowCount();
    *columns = model.columnCount();
    return chars;
}

void BM_OpenAndShowXls(benchmark::State &state)
{
    const QString book = xlsBook();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QString error;
        auto wb = Workbook::open(book, &error);
        SheetTable table;
        // value(0) gives an empty name when the workbook lists no sheets.
        if (!wb || !wb->readSheet(wb->sheetNames().value(0), &table, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        int rows = 0, columns = 0;
        benchmark::DoNotOptimize(showAll(std::move(table), &rows, &columns));
        const auto t1 = std::chrono::steady_clock::now();
        // The size check comes after t1, so it is not timed; it expects kRows, one fewer than the
        // rows written, since row 0 holds the headings.
        if (rows != kRows || columns != kColumns) {
            state.SkipWithError("wrong table size");
            return;
        }
        // Files the seconds under "xls", the key main reads back through samples().
        record(state, "xls", std::chrono::duration<double>(t1 - t0).count());
    }
}
// With UseManualTime, the reported time is the t0-to-t1 span; each benchmark runs exactly 5
// iterations.
BENCHMARK(BM_OpenAndShowXls)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_XlsInProcess(benchmark::State &state)
{
    // XlsFile::open takes a C string, so the path is passed in its local 8-bit form.
    const QByteArray book = QFile::encodeName(xlsBook());
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        XlsFile file;
        std::vector<SheetCell> cells;
        std::vector<XlsRead::CellPos> cut;
        SheetTable table;
        QString error;
        if (!file.open(book.constData()).ok() || !file.readCells(0, &cells, &cut).ok()
            || !buildSheetTable(std::move(cells), &table, &error)) {
            state.SkipWithError("FreeXL failed");
            return;
        }
        int rows = 0, columns = 0;
        benchmark::DoNotOptimize(showAll(std::move(table), &rows, &columns));
        const auto t1 = std::chrono::steady_clock::now();
        if (rows != kRows || columns != kColumns) {
            state.SkipWithError("wrong table size");
            return;
        }
        record(state, "xls in process", std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_XlsInProcess)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_OpenAndShow(benchmark::State &state)
{
    // Measures the same open, read and show path as BM_OpenAndShowXls on the .xlsx, with the model
    // loop written inline.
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
        // Its "reader" samples are the numerator of the ratio printed by main.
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
        // unzip must be on the PATH; -p writes the sheet's XML to standard output, which is read
        // only after the process exits.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), book, QStringLiteral("xl/worksheets/sheet1.xml")});
        // Waits up to 60 s; a timeout or non-zero exit skips the benchmark instead of recording a
        // time.
        if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
            state.SkipWithError("unzip failed");
            return;
        }
        // Only walks the tokens, counting them so the loop is not optimised away; no cell is
        // built.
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
    // Created before the benchmarks run, since they use QProcess and other Qt classes.
    QCoreApplication app(argc, argv);
    // The build-time QUILLON_XLSREAD path is set only when the environment variable of that name
    // is unset or empty.
    if (qEnvironmentVariableIsEmpty("QUILLON_XLSREAD"))
        Workbook::setXlsReaderPath(QStringLiteral(QUILLON_XLSREAD));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Reads the samples back by the keys that the benchmarks passed to record().
    const double reader = median(samples()["reader"]);
    const double floor = median(samples()["floor"]);
    std::fprintf(stderr, "median s: open and show %d×%d %.3f  unzip -p + QXmlStreamReader %.3f\n", kRows, kColumns,
                 reader, floor);
    // The ratio is printed only when the floor median is positive, so there is no division by
    // zero.
    if (floor > 0)
        std::fprintf(stderr, "ratio: reader/floor %.2f\n", reader / floor);
    std::fprintf(stderr, "median s: .xls through quillon-xlsread %.3f  .xls through FreeXL in process %.3f\n",
                 median(samples()["xls"]), median(samples()["xls in process"]));
    return 0;
}
