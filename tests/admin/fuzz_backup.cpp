// libFuzzer target for the backup archive reader: any bytes given as a
// ".PMBK" file are checked and restored into a scratch folder; the result is
// a restore or a message, never a crash, a hang or a file outside the folder.
#include "admin/Backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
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
    const QString root = g_dir->path() + QStringLiteral("/run/");
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("DB"));
    const QString archive = root + QStringLiteral("in.PMBK");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    Backup::Limits limits;
    limits.maxTotalBytes = 4 * 1024 * 1024;
    limits.maxEntries = 200;
    limits.ratioFloorBytes = 64 * 1024;

    const Backup::Result checked = Backup::verifyArchive(archive, false, true, limits);
    if (!checked.ok && checked.message.isEmpty())
        std::abort();

    // Files only (the database check needs a real database file): whatever
    // the entries are called, nothing lands outside the scratch folder.
    DbConfig config;
    config.engine = DbConfig::Engine::PostgreSQL;
    const Backup::Result restored = Backup::restoreArchive(archive, root + QStringLiteral("DB/"), config, nullptr, limits);
    if (!restored.ok && restored.message.isEmpty())
        std::abort();
    if (restored.ok && !checked.ok)
        std::abort();
    const QStringList top = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : top) {
        if (name != QLatin1String("DB") && name != QLatin1String("in.PMBK"))
            std::abort();
    }
    return 0;
}
