// libFuzzer target for the update list reader: any bytes the update site
// (or whatever answers in its place) sends must give well-formed entries and
// line numbers, never a crash, and the files offered must come once each.
#include "admin/UpdateCheck.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const UpdateCheck::ParsedList list = UpdateCheck::parseList(bytes);

    for (const UpdateCheck::ListEntry &e : list.entries) {
        if (e.version.size() != UpdateCheck::kVersionWidth || e.file.isEmpty() || e.file != e.file.trimmed())
            std::abort();
        for (const QChar c : e.version + e.file) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0xfffd)
                std::abort();
        }
    }
    for (qsizetype i = 1; i < list.badLines.size(); ++i) {
        if (list.badLines.at(i) <= list.badLines.at(i - 1))
            std::abort();
    }
    if (UpdateCheck::badLinesMessage(list).isEmpty() != list.badLines.isEmpty())
        std::abort();
    const QStringList files = UpdateCheck::filesToUpdate(list.entries, QStringLiteral("2000.01.01"));
    if (QSet<QString>(files.cbegin(), files.cend()).size() != files.size())
        std::abort();
    return 0;
}
