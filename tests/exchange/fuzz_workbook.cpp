// libFuzzer target for the workbook reader (built twice, seeded with xlsx or
// with xls files; the reader tells the format by content): any bytes
// are opened as a workbook and every sheet read. The result is a table
// within the limits or a message, never a crash, a hang or a runaway
// allocation.
//
// The program reads .xls through quillon-xlsread; fuzz_xls runs what that
// reader runs, in this process: FreeXL's cells converted, written as the
// reader's stream and taken apart by the program's side, so that the
// conversion and the stream are fuzzed and not the process start.
#include "exchange/Workbook.h"
#ifdef QUILLON_FUZZ_XLS_INPROCESS
#include "exchange/XlsReadStream.h"
#include "exchange/tools/XlsFile.h"

#include <QBuffer>
#endif

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {
QTemporaryDir *g_dir = nullptr;

void checkTable(const SheetTable &table)
{
    if (table.types.size() != table.columns.size()
        || qint64(table.rowCount()) * table.columnCount() > WorkbookLimits::kMaxCells)
        std::abort();
    for (const auto &record : table.records) {
        if (int(record.size()) != table.columnCount())
            std::abort();
        for (const CellValue &v : record) {
            if (v.text.size() > WorkbookLimits::kMaxCellChars)
                std::abort();
        }
    }
}

#ifdef QUILLON_FUZZ_XLS_INPROCESS
// The stream must come back as written: what the reader writes, the
// program takes.
QByteArray written(const std::function<bool(QIODevice *)> &write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!write(&buffer))
        std::abort();
    return buffer.data();
}

int readXlsInProcess(const QString &path)
{
    XlsFile file;
    XlsRead::Failure failure = file.open(QFile::encodeName(path).constData());
    if (!failure.ok()) {
        QStringList names;
        const XlsRead::Failure back =
            XlsRead::readNames(written([&](QIODevice *d) { return XlsRead::writeFailure(d, failure); }), &names);
        if (back.status != failure.status)
            std::abort();
        return 0;
    }
    QStringList names;
    if (!XlsRead::readNames(written([&](QIODevice *d) { return XlsRead::writeNames(d, file.names()); }), &names).ok()
        || names != file.names())
        std::abort();
    for (int i = 0; i < names.size(); ++i) {
        std::vector<SheetCell> cells;
        std::vector<XlsRead::CellPos> cut;
        if (!file.readCells(i, &cells, &cut).ok())
            continue;
        std::vector<SheetCell> back;
        std::vector<XlsRead::CellPos> backCut;
        const QByteArray stream = written([&](QIODevice *d) { return XlsRead::writeCells(d, cells, cut); });
        if (qint64(stream.size()) != XlsRead::cellsStreamSize(cells, cut)
            || !XlsRead::readCells(stream, &back, &backCut).ok() || back.size() != cells.size()
            || backCut.size() != cut.size())
            std::abort();
        SheetTable table;
        QString error;
        if (buildSheetTable(std::move(back), &table, &error))
            checkTable(table);
        else if (error.isEmpty())
            std::abort();
    }
    return 0;
}
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    g_dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = g_dir->path() + QStringLiteral("/in." QUILLON_FUZZ_SUFFIX);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
#ifdef QUILLON_FUZZ_XLS_INPROCESS
    return readXlsInProcess(path);
#else
    QString error;
    auto book = Workbook::open(path, &error);
    if (!book) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    for (const QString &name : book->sheetNames()) {
        SheetTable table;
        error.clear();
        if (!book->readSheet(name, &table, &error)) {
            if (error.isEmpty() || table.columnCount() != 0 || table.rowCount() != 0)
                std::abort();
            continue;
        }
        checkTable(table);
    }
    return 0;
#endif
}
