/*
 * Backs up the data folder to a zip archive and restores it. writeArchive lists the folder, puts a
 * consistent SQLite snapshot in place of the live file, and has libzip write everything into a
 * hidden part file; that file is renamed over the archive only after zip_close succeeds, and
 * callbacks report progress, flush the output and cancel. restoreArchive first runs inspect over
 * the archive directory, then extracts into a fresh work folder, checking each entry's checksum
 * and length. It then checks the database, carries over old files the archive lacks, and swaps the
 * folders by rename. verifyArchive uses the same inspection and reads without writing.
 */
#include "admin/Backup.h"

#include "app/AppPaths.h"
#include "app/FileUtil.h"
#include "db/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <sqlite3.h>
#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace Backup {

namespace {

const QString kDbFile = QStringLiteral("ZYDB.dat");

// Each of these becomes the message of a Result, and the specific cause goes into its detail.
QString backupFailedText() { return QStringLiteral("备份文件发生错误，确认目标位置可写入！"); }
QString backupDoneText() { return QStringLiteral("数据文件备份成功！"); }
QString archiveDamagedText() { return QStringLiteral("备份文件已损坏，数据未作任何改动。"); }
QString restoreFailedText() { return QStringLiteral("数据还原失败，数据未作任何改动。"); }
QString restoreDoneText() { return QStringLiteral("还原数据成功，软件将关闭，请手工重新启动系统。"); }
QString cancelledText() { return QStringLiteral("操作已取消，数据未作任何改动。"); }

QString lastErrno() { return QString::fromLocal8Bit(std::strerror(errno)); }

// ok is never set here, so every Result built by fail counts as a failure; only the success paths
// set it to true.
Result fail(const QString &message, const QString &detail)
{
    Result r;
    r.message = message;
    r.detail = detail;
    return r;
}

// The rollback journal and WAL files of the live database belong to that
// file: they never go into an archive, and a stale one must not sit beside a
// restored database (SQLite would replay it into the wrong file).
Result cancelledResult()
{
    // The cancelled flag lets callers tell a user's cancel apart from a failure, even though both
    // carry ok unset.
    Result r = fail(cancelledText(), QString());
    r.cancelled = true;
    return r;
}

bool isDatabaseCompanion(const QString &rel)
{
    // Only the companions of the top-level database file match, because rel is relative to the
    // data folder; a file of that name inside a subfolder is kept.
    return rel == kDbFile + QStringLiteral("-journal") || rel == kDbFile + QStringLiteral("-wal")
        || rel == kDbFile + QStringLiteral("-shm");
}

// rel is the name inside the archive and relative to the data folder, while path is where the
// bytes are read from; for the database, path is the snapshot file.
struct FileEntry
{
    QString rel;
    QString path;
    qint64 size = 0;
};

std::vector<FileEntry> filesUnder(const QString &folder)
{
    std::vector<FileEntry> out;
    const QDir root(folder);
    // Hidden files are included; directories are not listed, so an empty folder is not archived.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        out.push_back({root.relativeFilePath(fi.filePath()), fi.filePath(), fi.size()});
    }
    // Sorting by relative path gives every run the same entry order, whatever order the directory
    // iteration returns.
    std::sort(out.begin(), out.end(), [](const FileEntry &a, const FileEntry &b) { return a.rel < b.rel; });
    return out;
}

// A unique connection name for the short-lived connections of this file.
QString connectionName(const char *what)
{
    // The UUID keeps two checks running at once from sharing a QSqlDatabase connection name.
    return QStringLiteral("backup-%1-%2")
        .arg(QLatin1String(what), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// A consistent copy of the live SQLite file, taken page by page through a
// connection of its own while the program's connection stays open. With the
// write-ahead log the copy reads one snapshot and the desk goes on writing
// meanwhile. The copy is an ordinary rollback-journal file, so that it opens
// anywhere, also from a read-only folder.
bool snapshotDatabase(const QString &liveFile, const QString &target, QString *error)
{
    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    // Both handles are closed on every failure (sqlite3_close accepts null). The message comes
    // from the handle that failed; a null handle means SQLite could not allocate one.
    auto fail = [&](sqlite3 *db, const char *what) {
        *error = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                             QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close(dst);
        sqlite3_close(src);
        return false;
    };
    if (sqlite3_open_v2(QFile::encodeName(liveFile).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail(src, "open");
    // A lock held by the program's own connection is waited on for up to 5 seconds instead of
    // failing at once.
    sqlite3_busy_timeout(src, 5000);
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK)
        return fail(dst, "create");
    // One read transaction for the whole copy: the steps below all see the
    // same snapshot, whatever the desk commits meanwhile.
    if (sqlite3_exec(src, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(src, "read");
    sqlite3_backup *copy = sqlite3_backup_init(dst, "main", src, "main");
    if (!copy)
        return fail(dst, "backup");
    // The copy goes to disk a few megabytes at a time (see flushOutput).
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
    int rc = SQLITE_OK;
    int busy = 0;
    while (true) {
        // Each step copies 1024 pages; at a page size of 4096 bytes, that is 4 MiB between syncs.
        rc = sqlite3_backup_step(copy, 1024);
        if (rc == SQLITE_OK) {
            if (fd >= 0)
                ::fdatasync(fd);
            continue;
        }
        // A busy or locked step is retried after 50 ms, up to 99 times (about 5 seconds). Any
        // other code, SQLITE_DONE included, ends the loop.
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busy < 100) {
            sqlite3_sleep(50);
            continue;
        }
        break;
    }
    if (fd >= 0)
        ::close(fd);
    sqlite3_backup_finish(copy);
    // This ends the read transaction begun above, after the backup object has let go of src.
    sqlite3_exec(src, "COMMIT", nullptr, nullptr, nullptr);
    // rc is checked only after the cleanup above, so the descriptor, backup object and read
    // transaction are released on every path.
    if (rc != SQLITE_DONE)
        return fail(dst, "copy");
    // The copy needs no -wal or -shm file beside it, so the single archived file holds the whole
    // database.
    if (sqlite3_exec(dst, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(dst, "journal");
    if (sqlite3_close(dst) != SQLITE_OK) {
        // dst is cleared so that the shared failure path does not close it a second time.
        dst = nullptr;
        return fail(nullptr, "close");
    }
    sqlite3_close(src);
    return true;
}

// Files that are compressed already (pictures, sound, office files) are
// stored as they are: deflating them again costs time and saves nothing.
bool storedAsIs(const QString &rel)
{
    static const QStringList suffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("gif"), QStringLiteral("zip"),  QStringLiteral("pmbk"),
                                      QStringLiteral("mp3"), QStringLiteral("mp4"),  QStringLiteral("xlsx"),
                                      QStringLiteral("docx"), QStringLiteral("7z"),  QStringLiteral("rar")};
    // Only the last suffix counts, and case is ignored: "photo.JPG" is stored as it is, while
    // "a.tar.gz" is deflated.
    return suffixes.contains(QFileInfo(rel).suffix().toLower());
}

// libzip calls these while it writes the archive in zip_close().
struct WriteState
{
    Progress *progress = nullptr;
    // For example, files of 10, 20 and 5 bytes give ends 10, 30 and 35, and total 35.
    std::vector<qint64> ends; // cumulative size after each entry
    qint64 total = 0;
    // libzip writes into "<part file>.XXXXXX" and renames it when done.
    QString outputDir;
    QString outputPrefix;
    // flushOutput opens this once the part file exists; the destructor closes it.
    int outputFd = -1;
    qint64 syncedAt = 0;
    ~WriteState()
    {
        if (outputFd >= 0)
            ::close(outputFd);
    }
};

// While a backup writes, a bid's commit waits for the disk to take whatever
// the file system must write out before it (on ext4 the other files' newly
// allocated data too). Flushing the archive every few megabytes keeps that
// small, so the desk never waits for a whole archive to reach the disk.
constexpr qint64 kFlushEveryBytes = 4 * 1024 * 1024;

void flushOutput(WriteState *s, qint64 done)
{
    // A sync happens at most once per 4 MiB of reported progress. Callbacks at 1, 3 and 5 MiB sync
    // only at 5 MiB, and the next sync then needs 9 MiB.
    if (done - s->syncedAt < kFlushEveryBytes)
        return;
    s->syncedAt = done;
    if (s->outputFd < 0) {
        // libzip adds its own suffix to the part file's name, so the file is found by listing the
        // prefix plus ".*". syncedAt has already moved on, so a miss is retried only after another
        // 4 MiB.
        const QStringList found =
            QDir(s->outputDir).entryList({s->outputPrefix + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        if (found.isEmpty())
            return;
        s->outputFd = ::open(QFile::encodeName(QDir(s->outputDir).filePath(found.first())).constData(),
                             O_RDONLY | O_CLOEXEC);
    }
    if (s->outputFd >= 0)
        ::fdatasync(s->outputFd);
}

void writeProgress(zip_t *, double fraction, void *ud)
{
    auto *s = static_cast<WriteState *>(ud);
    // libzip reports a fraction of the whole job, which is turned back into input bytes: 0.5 of 35
    // bytes gives 17.
    const qint64 done = qint64(fraction * double(s->total));
    flushOutput(s, done);
    if (!s->progress || !s->progress->report)
        return;
    // upper_bound counts the entries whose cumulative end is at or below done. With ends 10, 30,
    // 35 and done 17, that is 1 finished file.
    const int files = int(std::upper_bound(s->ends.begin(), s->ends.end(), done) - s->ends.begin());
    s->progress->report(files, int(s->ends.size()), done, s->total);
}

int writeCancelled(zip_t *, void *ud)
{
    auto *s = static_cast<WriteState *>(ud);
    // A nonzero return makes libzip abandon zip_close; writeArchive then sees the failure and
    // reports it as a cancel.
    return s->progress && s->progress->cancel.load() ? 1 : 0;
}

QString zipOpenError(int code)
{
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

// Closes (discarding) an archive opened for reading when it goes.
struct ZipReader
{
    zip_t *za = nullptr;
    ~ZipReader()
    {
        if (za)
            zip_discard(za);
    }
};

// Refuses any name that could land outside the extraction folder or be read differently on another
// system: empty, absolute, containing a backslash or a control character, starting with a drive
// letter such as "C:x", or having an empty, "." or ".." component. One trailing slash is allowed
// because it marks a folder entry, but "a//b" and "a/../b" fail.
bool isSafeEntryName(const QString &name, QString *why)
{
    if (name.isEmpty()) {
        *why = QStringLiteral("空的文件名");
        return false;
    }
    if (name.startsWith(QLatin1Char('/'))) {
        *why = QStringLiteral("绝对路径 %1").arg(name);
        return false;
    }
    if (name.contains(QLatin1Char('\\'))) {
        *why = QStringLiteral("含反斜杠的路径 %1").arg(name);
        return false;
    }
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter()) {
        *why = QStringLiteral("带盘符的路径 %1").arg(name);
        return false;
    }
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            *why = QStringLiteral("含控制字符的路径");
            return false;
        }
    }
    QString body = name;
    if (body.endsWith(QLatin1Char('/')))
        body.chop(1);
    for (const QString &part : body.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            *why = QStringLiteral("越出文件夹的路径 %1").arg(name);
            return false;
        }
    }
    return true;
}

// index is the entry's position in the archive directory, and size is the uncompressed size the
// directory records.
struct Entry
{
    zip_uint64_t index = 0;
    QString name;
    qint64 size = 0;
    bool isFolder = false;
};

struct Inspection
{
    std::vector<Entry> entries;
    qint64 total = 0;
    bool hasDatabase = false;
};

// Reads one entry through sink, checking its checksum (libzip reports a
// mismatch at the end of the data) and that it is no longer than it claims.
// A failing sink stops the read; *sinkFailed tells the two apart.
bool readEntry(zip_t *za, const Entry &e, const std::function<bool(const char *, qint64)> &sink, QString *why,
               bool *sinkFailed)
{
    *sinkFailed = false;
    // Flags 0 means libzip decompresses the data and checks its CRC.
    zip_file_t *zf = zip_fopen_index(za, e.index, 0);
    if (!zf) {
        *why = QStringLiteral("%1：%2").arg(e.name, QString::fromUtf8(zip_strerror(za)));
        return false;
    }
    std::vector<char> buf(256 * 1024);
    qint64 got = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
        if (n < 0) {
            *why = QStringLiteral("%1：%2").arg(e.name, QString::fromUtf8(zip_file_strerror(zf)));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        got += n;
        // The read stops as soon as the data exceeds the recorded size, so an entry cannot write
        // more than inspect allowed for it.
        if (got > e.size) {
            *why = QStringLiteral("%1：内容比记录的长度长").arg(e.name);
            ok = false;
            break;
        }
        if (!sink(buf.data(), n)) {
            *sinkFailed = true;
            ok = false;
            break;
        }
    }
    // zip_fclose reports the checksum result. It only becomes the cause when nothing failed
    // earlier, so the first error is kept.
    if (zip_fclose(zf) != 0 && ok) {
        *why = QStringLiteral("%1：校验失败").arg(e.name);
        ok = false;
    }
    // Data that is too short is also refused, for example 90 bytes read for an entry recorded as
    // 100.
    if (ok && got != e.size) {
        *why = QStringLiteral("%1：内容不完整").arg(e.name);
        ok = false;
    }
    return ok;
}

// Opens the archive and checks its directory; freeBytes < 0 means no room
// limit beyond `limits`.
Result inspect(const QString &archivePath, bool requireDatabase, const Limits &limits, qint64 freeBytes,
               ZipReader &reader, Inspection &out)
{
    const QFileInfo fi(archivePath);
    if (!fi.isFile())
        return fail(restoreFailedText(), QStringLiteral("找不到备份文件 %1").arg(archivePath));
    if (fi.size() == 0)
        return fail(archiveDamagedText(), QStringLiteral("备份文件 %1 是空文件").arg(archivePath));

    int code = 0;
    // ZIP_CHECKCONS has libzip compare the central directory with the local headers while opening.
    reader.za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!reader.za)
        return fail(archiveDamagedText(),
                    QStringLiteral("%1 不是完好的备份文件：%2").arg(archivePath, zipOpenError(code)));

    const zip_int64_t count = zip_get_num_entries(reader.za, 0);
    if (count <= 0)
        return fail(archiveDamagedText(), QStringLiteral("备份文件 %1 中没有任何文件").arg(archivePath));
    if (count > limits.maxEntries)
        return fail(archiveDamagedText(), QStringLiteral("备份文件中的文件过多（%1 个）").arg(count));

    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(reader.za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            return fail(archiveDamagedText(), QStringLiteral("无法读取备份文件的目录"));
        Entry e;
        e.index = zip_uint64_t(i);
        e.name = QString::fromUtf8(st.name);
        QString why;
        if (!isSafeEntryName(e.name, &why))
            return fail(archiveDamagedText(), QStringLiteral("备份文件含有不安全的文件名：%1").arg(why));
        e.isFolder = e.name.endsWith(QLatin1Char('/'));
        // Names that differ only in letter case are one file.
        QString key = e.name.toLower();
        if (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        if (seen.contains(key))
            return fail(archiveDamagedText(), QStringLiteral("备份文件中的文件名重复：%1").arg(e.name));
        seen.insert(key);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return fail(archiveDamagedText(), QStringLiteral("备份文件中的 %1 已加密").arg(e.name));
        // This is checked on the unsigned value before the cast to qint64, so a huge declared size
        // cannot turn negative and slip past the total check.
        if (st.size > zip_uint64_t(limits.maxTotalBytes))
            return fail(archiveDamagedText(), QStringLiteral("备份文件中的 %1 过大").arg(e.name));
        e.size = qint64(st.size);
        if (e.isFolder) {
            if (e.size != 0)
                return fail(archiveDamagedText(), QStringLiteral("备份文件的目录项 %1 有内容").arg(e.name));
        } else if (e.size > limits.ratioFloorBytes
                   && (st.comp_size == 0 || st.size / st.comp_size > zip_uint64_t(limits.maxRatio))) {
            return fail(archiveDamagedText(),
                        QStringLiteral("备份文件中的 %1 压缩比异常（疑为压缩炸弹）").arg(e.name));
        }
        out.total += e.size;
        // The running total catches many moderate entries that together exceed the limit.
        if (out.total > limits.maxTotalBytes)
            return fail(archiveDamagedText(), QStringLiteral("备份文件解压后过大（疑为压缩炸弹）"));
        if (e.name == kDbFile)
            out.hasDatabase = true;
        out.entries.push_back(e);
    }
    if (requireDatabase && !out.hasDatabase)
        return fail(archiveDamagedText(),
                    QStringLiteral("%1 不是本系统的备份文件（根目录下没有 %2）").arg(archivePath, kDbFile));
    // Free space is compared with the whole uncompressed total before anything is written;
    // verifyArchive passes -1 to skip this check.
    if (freeBytes >= 0 && out.total > freeBytes)
        return fail(restoreFailedText(), QStringLiteral("磁盘空间不足：解压需要 %1 字节，可用 %2 字节")
                                             .arg(out.total)
                                             .arg(freeBytes));
    Result ok;
    ok.ok = true;
    return ok;
}

// The restored database must be intact and ours before it replaces anything.
bool checkDatabase(const QString &file, QString *why)
{
    const QString name = connectionName("check");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) {
            *why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            QStringList problems;
            if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
                *why = q.lastError().text();
            } else {
                while (q.next())
                    problems << q.value(0).toString();
                // An intact file answers with the single row "ok"; otherwise at most the first
                // three problem rows are quoted.
                if (problems != QStringList{QStringLiteral("ok")})
                    *why = QStringLiteral("数据库完整性检查未通过：%1").arg(problems.mid(0, 3).join(QLatin1String("; ")));
                else if (!Schema::looksLikeOurs(db, why))
                    *why = QStringLiteral("不是本系统的数据库：%1").arg(*why);
                // What a later version added is added here as the program
                // would do at its next start; then every table must be there.
                else if (!Schema::upgrade(db, why))
                    *why = QStringLiteral("数据库无法升级：%1").arg(*why);
                else
                    ok = true;
            }
            if (ok) {
                QSet<QString> tables;
                ok = q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
                while (ok && q.next())
                    tables.insert(q.value(0).toString().toLower());
                for (const QString &t : Schema::tableNames()) {
                    if (!tables.contains(t.toLower())) {
                        *why = QStringLiteral("数据库缺少数据表 %1").arg(t);
                        ok = false;
                        break;
                    }
                }
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A folder name beside `base` that is not taken yet.
QString freshSibling(const QString &parent, const QString &stem)
{
    QString path = parent + QLatin1Char('/') + stem;
    // If "stem" is taken, "stem-2", then "stem-3" and so on are tried. A dangling symlink counts
    // as taken even though exists() reports false for it.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = parent + QLatin1Char('/') + stem + QLatin1Char('-') + QString::number(n);
    return path;
}

// Brings one old file into the new folder: a hard link where the file system
// allows (no second copy of large pictures), a copy otherwise.
bool carryOver(const QFileInfo &fi, const QString &target, QString *error)
{
    const QByteArray from = QFile::encodeName(fi.filePath());
    const QByteArray to = QFile::encodeName(target);
    if (fi.isSymLink()) {
        std::vector<char> buf(4096);
        // A symlink is recreated with the same target text rather than followed; the last buffer
        // byte is left free, so targets of up to 4095 bytes fit.
        const ssize_t n = ::readlink(from.constData(), buf.data(), buf.size() - 1);
        if (n < 0 || ::symlink(QByteArray(buf.data(), int(n)).constData(), to.constData()) != 0) {
            *error = QStringLiteral("%1：%2").arg(fi.filePath(), lastErrno());
            return false;
        }
        return true;
    }
    // The work folder is a sibling of DB/, so a hard link usually works. It keeps the data alive
    // after the old folder is deleted; otherwise the file is copied.
    if (::link(from.constData(), to.constData()) == 0)
        return true;
    return CopyFileStream(fi.filePath(), target, error);
}

} // namespace

QString defaultArchiveName(const QDate &date)
{
    // The name is the eight-digit date plus .PMBK, so a second manual backup on the same day gets
    // the same name.
    return date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".PMBK");
}

QString defaultFolder()
{
    return AppPaths::ExePath() + QStringLiteral("Bak/");
}

QString timedFolder()
{
    return defaultFolder() + QStringLiteral("Auto/");
}

QString timedArchiveName(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".PMBK");
}

QStringList pruneTimed(const QString &folder, int keep)
{
    // Only names made by timedArchiveName match, so other files in the folder are never removed.
    static const QRegularExpression pattern(QStringLiteral("^\\d{8}-\\d{6}\\.PMBK$"));
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (pattern.match(name).hasMatch())
            names << name;
    }
    // The names sort by the time they were taken.
    QStringList removed;
    // With keep 12 and 14 matching archives, the first two names are removed. A name whose file
    // cannot be deleted is still taken off the list, so the loop ends; it is simply not reported.
    while (names.size() > std::max(keep, 1)) {
        const QString oldest = names.takeFirst();
        if (QFile::remove(QDir(folder).filePath(oldest)))
            removed << oldest;
    }
    return removed;
}

Result writeArchive(const QString &dbFolder, const QString &archivePath, const DbConfig &config, Progress *progress)
{
    const QFileInfo target(archivePath);
    const QString targetDir = target.absolutePath();
    const QString cannotWrite = QStringLiteral("备份失败：磁盘空间不足或无法写入 %1").arg(archivePath);
    if (!QFileInfo(targetDir).isDir())
        return fail(backupFailedText(), QStringLiteral("备份失败：%1 不是文件夹").arg(targetDir));
    if (target.isDir())
        return fail(backupFailedText(), QStringLiteral("备份失败：%1 是文件夹").arg(archivePath));
    if (!QFileInfo(dbFolder).isDir())
        return fail(backupFailedText(), QStringLiteral("备份失败：找不到数据文件夹 %1").arg(dbFolder));

    std::vector<FileEntry> files;
    // The live database and its companions are left out here; for SQLite, the snapshot takes the
    // database's place below.
    for (FileEntry &f : filesUnder(dbFolder)) {
        if (f.rel != kDbFile && !isDatabaseCompanion(f.rel))
            files.push_back(std::move(f));
    }

    // The snapshot is made beside the archive: it belongs to the same disk.
    QTemporaryFile snapshot(targetDir + QStringLiteral("/.ZYDB-snapshot-XXXXXX"));
    if (!config.isPostgres()) {
        const QString live = QDir(dbFolder).filePath(kDbFile);
        if (!QFileInfo(live).isFile())
            return fail(backupFailedText(), QStringLiteral("备份失败：找不到数据库文件 %1").arg(live));
        if (!snapshot.open())
            return fail(backupFailedText(), QStringLiteral("%1（%2）").arg(cannotWrite, snapshot.errorString()));
        // The file is closed so that SQLite opens it on its own. The name stays reserved until the
        // QTemporaryFile is destroyed.
        snapshot.close();
        QString error;
        if (!snapshotDatabase(live, snapshot.fileName(), &error))
            return fail(backupFailedText(), QStringLiteral("%1（数据库快照：%2）").arg(cannotWrite, error));
        // The snapshot is put first, so it is the first file written to the archive.
        files.insert(files.begin(), FileEntry{kDbFile, snapshot.fileName(), QFileInfo(snapshot.fileName()).size()});
    }

    // The part file is hidden and sits in the target folder, so the final rename is within one
    // folder and an existing archive is untouched until then.
    const QString tempPath = freshSibling(targetDir, QStringLiteral(".") + target.fileName() + QStringLiteral(".part"));
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(tempPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return fail(backupFailedText(), QStringLiteral("%1（%2）").arg(cannotWrite, zipOpenError(code)));

    WriteState state;
    state.progress = progress;
    state.outputDir = targetDir;
    state.outputPrefix = QFileInfo(tempPath).fileName();
    for (const FileEntry &f : files) {
        // Each file is only registered here; libzip reads the data while writing in zip_close. The
        // sizes summed below are those found when the folder was listed.
        zip_source_t *src = zip_source_file(za, QFile::encodeName(f.path).constData(), 0, -1);
        const zip_int64_t idx = src ? zip_file_add(za, f.rel.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        // Level 6 is zlib's own default and what zip tools use; libzip's default is 9.
        const zip_int32_t method = storedAsIs(f.rel) ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (idx < 0 || zip_set_file_compression(za, zip_uint64_t(idx), method, method == ZIP_CM_STORE ? 0 : 6) != 0) {
            const QString error = QString::fromUtf8(zip_strerror(za));
            // Once zip_file_add succeeds, the archive owns the source; only when adding failed
            // must it be freed here.
            if (src && idx < 0)
                zip_source_free(src);
            zip_discard(za);
            return fail(backupFailedText(), QStringLiteral("备份失败：无法读取 %1（%2）").arg(f.path, error));
        }
        state.total += f.size;
        state.ends.push_back(state.total);
    }
    // libzip calls writeProgress at each 1% of progress, which also drives the flushes.
    zip_register_progress_callback_with_state(za, 0.01, writeProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(za, writeCancelled, nullptr, &state);

    // zip_close does all the compressing and writing. On failure the handle stays open, so its
    // error is read before zip_discard.
    if (zip_close(za) != 0) {
        const QString error = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        QFile::remove(tempPath);
        // A cancel surfaces as a zip_close failure, and the flag tells it apart from a write
        // error.
        if (progress && progress->cancel.load())
            return cancelledResult();
        return fail(backupFailedText(), QStringLiteral("%1（%2）").arg(cannotWrite, error));
    }
    QString error;
    SetUsualPermissions(tempPath);
    // The part file replaces an archive of the same name only once it is complete.
    if (!RenameOver(tempPath, archivePath, &error)) {
        QFile::remove(tempPath);
        return fail(backupFailedText(), QStringLiteral("%1（%2）").arg(cannotWrite, error));
    }

    Result r;
    r.ok = true;
    r.message = backupDoneText();
    if (config.isPostgres()) {
        // Nothing is dumped here; the command in the detail is only built from the connection
        // settings as a hint to the user.
        QString cmd = QStringLiteral("pg_dump -Fc -h %1 -p %2 -U %3").arg(config.host).arg(config.port).arg(config.userName);
        if (!config.schema.isEmpty())
            cmd += QStringLiteral(" -n %1").arg(config.schema);
        cmd += QStringLiteral(" -f quillon.dump %1").arg(config.databaseName);
        r.detail = QStringLiteral("数据库在 PostgreSQL 服务器上，备份文件只含 DB 文件夹中的其他文件。"
                                  "服务器上的数据请用 pg_dump 备份，例如：%1")
                       .arg(cmd);
    }
    return r;
}

Result verifyArchive(const QString &archivePath, bool requireDatabase, bool readData, const Limits &limits)
{
    ZipReader reader;
    Inspection found;
    // -1 skips the free-space check, since verification writes nothing.
    Result r = inspect(archivePath, requireDatabase, limits, -1, reader, found);
    if (!r.ok || !readData)
        return r;
    for (const Entry &e : found.entries) {
        if (e.isFolder)
            continue;
        QString why;
        bool sinkFailed = false;
        // The sink throws the data away, but the read still checks length and checksum.
        if (!readEntry(reader.za, e, [](const char *, qint64) { return true; }, &why, &sinkFailed))
            return fail(archiveDamagedText(), why);
    }
    return r;
}

Result restoreArchive(const QString &archivePath, const QString &dbFolder, const DbConfig &config, Progress *progress,
                      const Limits &limits)
{
    const QString dbPath = QDir::cleanPath(QFileInfo(dbFolder).absoluteFilePath());
    const QString parent = QFileInfo(dbPath).absolutePath();
    const bool hadFolder = QFileInfo(dbPath).isDir();
    if (QFileInfo::exists(dbPath) && !hadFolder)
        return fail(restoreFailedText(), QStringLiteral("%1 不是文件夹").arg(dbPath));

    ZipReader reader;
    Inspection found;
    const QStorageInfo storage(parent);
    // A database file is required only for SQLite. Free space is measured on the parent folder,
    // where the work folder is created.
    Result checked = inspect(archivePath, !config.isPostgres(), limits,
                             storage.isValid() ? storage.bytesAvailable() : -1, reader, found);
    if (!checked.ok)
        return checked;

    // The millisecond stamp is shared by the work folder and the folder that holds the old data
    // aside.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const QString work = freshSibling(parent, QStringLiteral("DB.restore-") + stamp);
    if (!QDir().mkdir(work))
        return fail(restoreFailedText(), QStringLiteral("无法建立临时文件夹 %1").arg(work));

    // Until the swap every failure removes the work folder and leaves DB/ alone.
    bool swapped = false;
    // Cleanup holds references, so it sees swapped as it is when the function returns. Once the
    // rename has made the work folder DB/, it is no longer removed.
    struct Cleanup
    {
        const QString &path;
        const bool &keep;
        ~Cleanup()
        {
            if (!keep)
                QDir(path).removeRecursively();
        }
    } cleanup{work, swapped};

    const int fileCount = int(std::count_if(found.entries.begin(), found.entries.end(),
                                            [](const Entry &e) { return !e.isFolder; }));
    int filesDone = 0;
    qint64 bytesDone = 0;
    QSet<QString> restored;
    for (const Entry &e : found.entries) {
        if (progress && progress->cancel.load())
            return cancelledResult();
        const QString path = work + QLatin1Char('/') + e.name;
        if (e.isFolder) {
            if (!QDir().mkpath(path))
                return fail(restoreFailedText(), QStringLiteral("无法建立文件夹 %1").arg(path));
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return fail(restoreFailedText(), QStringLiteral("无法建立文件夹 %1").arg(QFileInfo(path).absolutePath()));
        QFile out(path);
        // NewOnly makes opening fail if the file already exists.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(restoreFailedText(), QStringLiteral("无法写入 %1：%2").arg(path, out.errorString()));
        QString why;
        bool sinkFailed = false;
        const bool read = readEntry(
            reader.za, e, [&out](const char *data, qint64 n) { return out.write(data, n) == n; }, &why, &sinkFailed);
        out.close();
        // A write failure, including one that shows only on close, is reported as a disk problem;
        // a read failure is reported as a damaged archive.
        if (sinkFailed || (read && out.error() != QFileDevice::NoError))
            return fail(restoreFailedText(),
                        QStringLiteral("磁盘空间不足或无法写入 %1：%2").arg(path, out.errorString()));
        if (!read)
            return fail(archiveDamagedText(), why);
        restored.insert(e.name);
        bytesDone += e.size;
        ++filesDone;
        if (progress && progress->report)
            progress->report(filesDone, fileCount, bytesDone, found.total);
    }

    if (found.hasDatabase) {
        QString why;
        // The database is checked where it was extracted, before anything in DB/ is touched.
        if (!checkDatabase(work + QLatin1Char('/') + kDbFile, &why))
            return fail(archiveDamagedText(), why);
        // The check may have left a journal behind on a failed write.
        for (const QString &suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(work + QLatin1Char('/') + kDbFile + suffix);
    }

    // Files of DB/ that the archive does not hold stay, and so do its folders.
    if (hadFolder) {
        const QDir oldRoot(dbPath);
        QDirIterator it(dbPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo fi = it.fileInfo();
            const QString rel = oldRoot.relativeFilePath(fi.filePath());
            const QString target = work + QLatin1Char('/') + rel;
            const QFileInfo there(target);
            if (there.exists() || there.isSymLink())
                continue; // the archive's version wins
            if (fi.isDir() && !fi.isSymLink()) {
                QDir().mkpath(target);
                continue;
            }
            // When the archive supplies the database, the old journal and WAL files are not
            // carried over.
            if (found.hasDatabase && isDatabaseCompanion(rel))
                continue;
            // If the archive put a file where this entry's folder was, the old entry is dropped.
            if (!QFileInfo(there.absolutePath()).isDir())
                continue; // the archive put a file where this one's folder was
            QString error;
            if (!carryOver(fi, target, &error))
                return fail(restoreFailedText(), QStringLiteral("无法保留原有文件：%1").arg(error));
        }
    }

    // This is the last point where a cancel is honoured; after it, the swap is not interrupted.
    if (progress && progress->cancel.load())
        return cancelledResult();

    QString before;
    if (hadFolder) {
        before = freshSibling(parent, QStringLiteral("DB.before-restore-") + stamp);
        QString error;
        // The old folder is moved aside first and the work folder moved in after it. If the second
        // rename fails, the old folder is moved back, ignoring any error from that move.
        if (!RenameOver(dbPath, before, &error))
            return fail(restoreFailedText(), QStringLiteral("无法移开原数据文件夹：%1").arg(error));
    }
    QString error;
    if (!RenameOver(work, dbPath, &error)) {
        if (hadFolder)
            RenameOver(before, dbPath, nullptr);
        return fail(restoreFailedText(), QStringLiteral("无法换入还原的数据文件夹：%1").arg(error));
    }
    swapped = true;

    Result r;
    r.ok = true;
    r.message = restoreDoneText();
    // The old folder is deleted only after the swap succeeds; if that fails, the restore still
    // counts as done, and the detail says where the old data lies.
    if (hadFolder && !QDir(before).removeRecursively())
        r.detail = QStringLiteral("原数据文件夹未能全部删除，留在 %1。").arg(before);
    if (config.isPostgres()) {
        if (!r.detail.isEmpty())
            r.detail += QLatin1Char('\n');
        r.detail += QStringLiteral("数据库在 PostgreSQL 服务器上，只还原了 DB 文件夹中的文件；"
                                   "服务器上的数据请用 pg_restore 从 pg_dump 的备份还原。");
    }
    return r;
}

} // namespace Backup
