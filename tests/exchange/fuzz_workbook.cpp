// libFuzzer target for the workbook reader (built twice, seeded with xlsx or
// with xls files; the reader tells the format by content): any bytes
// are opened as a workbook and every sheet read. The result is a table
// within the limits or a message, never a crash, a hang or a runaway
// allocation.
#include "exchange/Workbook.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir *g_dir = nullptr;
}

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
    return 0;
}
