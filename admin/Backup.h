#pragma once

#include "db/DbConfig.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QString>

#include <atomic>
#include <functional>

// The backup archive (".PMBK"): a plain zip of every file under DB/, paths
// relative to DB/, the database as "ZYDB.dat" at the root. The functions here
// are synchronous and never touch the user interface: a window runs them on
// a worker thread and shows the Result.
namespace Backup {

// Progress of a long run, reported from the thread that runs it. The caller
// may set `cancel` from any thread; the run then stops at the next file,
// cleans up and returns a failed Result.
struct Progress
{
    // filesDone of filesTotal, bytesDone of bytesTotal (uncompressed bytes).
    std::function<void(int filesDone, int filesTotal, qint64 bytesDone, qint64 bytesTotal)> report;
    std::atomic<bool> cancel{false};
};

struct Result
{
    bool ok = false;
    bool cancelled = false; // stopped at the user's request, nothing changed
    QString message;        // the text for the user
    QString detail;  // what exactly failed, or a note on a success
};

// What an archive may hold before it is taken for a zip bomb.
struct Limits
{
    qint64 maxTotalBytes = qint64(20) * 1024 * 1024 * 1024; // all entries, uncompressed
    int maxEntries = 200000;
    // An entry larger than ratioFloorBytes may not unpack to more than
    // maxRatio times its compressed size.
    qint64 ratioFloorBytes = 1024 * 1024;
    int maxRatio = 200;
};

// "yyyyMMdd.PMBK" for the day.
QString defaultArchiveName(const QDate &date);
// The installation's Bak/ folder, ending with '/'.
QString defaultFolder();

// Backups taken while the program runs go to their own folder (Bak/Auto/),
// one archive per run named "yyyyMMdd-HHmmss.PMBK", so that keeping the
// newest few never touches a backup somebody made by hand.
QString timedFolder();
QString timedArchiveName(const QDateTime &when);
// Removes the oldest timed archives of the folder until `keep` remain;
// other files are left alone. Returns the names removed.
QStringList pruneTimed(const QString &folder, int keep);

// Writes every file under dbFolder (ending with '/') into a new archive at
// archivePath. On SQLite the database file is taken as a consistent snapshot
// through a separate connection while the program keeps it open; on
// PostgreSQL the archive holds the other files only and detail says how the
// server's data is saved. The archive is written beside the target and
// renamed over it when complete, so an existing archive is never left
// damaged; on failure nothing is left behind.
Result writeArchive(const QString &dbFolder, const QString &archivePath, const DbConfig &config,
                    Progress *progress = nullptr);

// Checks that the file is an intact archive safe to unpack: a zip whose
// entries stay inside the folder, within the limits, and (when
// requireDatabase) with "ZYDB.dat" at the root. With readData every entry is
// read and its checksum compared as well.
Result verifyArchive(const QString &archivePath, bool requireDatabase = true, bool readData = true,
                     const Limits &limits = {});

// Puts an archive back into dbFolder (ending with '/'). The archive is
// unpacked and checked (checksums; on SQLite the database's integrity and
// schema) in a folder beside dbFolder; only then is the new folder swapped in
// for the old one. Files of dbFolder that are not in the archive stay. Any
// failure leaves dbFolder as it was. On PostgreSQL only the files are put
// back; detail says so.
// The caller closes its database connection first and ends the program after
// a successful restore.
Result restoreArchive(const QString &archivePath, const QString &dbFolder, const DbConfig &config,
                      Progress *progress = nullptr, const Limits &limits = {});

} // namespace Backup
