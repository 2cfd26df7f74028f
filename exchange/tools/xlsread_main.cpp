// quillon-xlsread: reads an .xls workbook through FreeXL for the program and
// writes the result on standard output in the stream XlsReadStream.h
// describes. The program starts it once for the sheet names and once for
// each sheet it reads; if FreeXL crashes on a hostile file, only this
// process goes.
//
//   quillon-xlsread --names <file>
//   quillon-xlsread --sheet <index> <file>
//
// Exit code 0 whenever a stream was written, a failure stream included;
// 2 for wrong arguments, 3 when standard output refused the stream.
#include "exchange/tools/XlsFile.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/resource.h>

namespace {

// CPU seconds and address space this process may take. The program gives up
// on a sheet after a minute of wall time; the CPU limit ends a reader whose
// program went away. The address space leaves room for a sheet at the cell
// limit.
constexpr rlim_t kCpuSeconds = 90;
constexpr rlim_t kAddressSpace = 4ULL * 1024 * 1024 * 1024;

void limitResources()
{
    const rlimit cpu{kCpuSeconds, kCpuSeconds + 5};
    setrlimit(RLIMIT_CPU, &cpu);
    // A crash on a hostile file leaves no core file behind.
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_XLSREAD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_XLSREAD_ASAN 1
#endif
#endif
#ifndef QUILLON_XLSREAD_ASAN
    // AddressSanitizer reserves terabytes of shadow memory up front.
    const rlimit as{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &as);
#endif
}

int usage()
{
    std::fputs("usage: quillon-xlsread --names <file> | --sheet <index> <file>\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    limitResources();
    int sheet = -1;
    const char *path = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--names") == 0) {
        path = argv[2];
    } else if (argc == 4 && std::strcmp(argv[1], "--sheet") == 0) {
        char *end = nullptr;
        const long n = std::strtol(argv[2], &end, 10);
        if (!*argv[2] || *end || n < 0 || n >= XlsRead::kMaxSheets)
            return usage();
        sheet = int(n);
        path = argv[3];
    } else {
        return usage();
    }

    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 3;
    bool written = false;
    try {
        XlsFile file;
        XlsRead::Failure failure = file.open(path, sheet < 0 ? XlsFile::Contents::NamesOnly : XlsFile::Contents::Cells);
        if (!failure.ok()) {
            written = XlsRead::writeFailure(&out, failure);
        } else if (sheet < 0) {
            written = XlsRead::writeNames(&out, file.names());
        } else {
            std::vector<SheetCell> cells;
            std::vector<XlsRead::CellPos> cut;
            failure = file.readCells(sheet, &cells, &cut);
            if (failure.ok() && XlsRead::cellsStreamSize(cells, cut) > XlsRead::kMaxStreamBytes)
                failure = XlsRead::Failure{XlsRead::Status::TooLarge,
                                           QStringLiteral("内容超过 %1 MB").arg(XlsRead::kMaxStreamBytes >> 20)};
            written = failure.ok() ? XlsRead::writeCells(&out, cells, cut) : XlsRead::writeFailure(&out, failure);
        }
    } catch (const std::bad_alloc &) {
        // Nothing has been written yet: every stream is written after the
        // reading is done.
        written = XlsRead::writeFailure(&out, XlsRead::Failure{XlsRead::Status::TooLarge, QStringLiteral("内存不足")});
    }
    return written ? 0 : 3;
}
