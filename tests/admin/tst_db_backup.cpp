// The backup archive and the restore on real files: the archive's tree and
// contents against DB/, the database snapshot taken while the connection is
// open, the write that fails without damaging the day's archive, and restores
// of good and hostile archives.
#include "CorpusRows.h"
#include "TestDb.h"

#include "admin/AutoBackup.h"
#include "admin/Backup.h"
#include "admin/CommandLine.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <sys/resource.h>

#include <csignal>
#include <map>
#include <memory>

namespace {

using Tree = std::map<QString, QByteArray>;

// Every file under folder with its bytes, by path relative to folder.
Tree readTree(const QString &folder, bool skipDatabase)
{
    // Only files are listed, so empty folders add nothing; a file that cannot be opened is left
    // out silently.
    Tree out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = root.relativeFilePath(path);
        // The prefix test also drops companions such as "ZYDB.dat-journal", not just the database
        // itself.
        if (skipDatabase && rel.startsWith(QLatin1String("ZYDB.dat")))
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out[rel] = f.readAll();
    }
    return out;
}

// Every entry of a zip with its bytes, read back through libzip.
Tree readArchive(const QString &path)
{
    Tree out;
    int code = 0;
    // An archive that libzip cannot open gives an empty tree, so a comparison fails instead of the
    // test crashing.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        // The buffer is sized from the entry's stat; if the entry cannot be opened it stays
        // zero-filled at that size.
        QByteArray data(qsizetype(st.size), '\0');
        if (zip_file_t *zf = zip_fopen_index(za, zip_uint64_t(i), 0)) {
            zip_fread(zf, data.data(), st.size);
            zip_fclose(zf);
        }
        out[QString::fromUtf8(st.name)] = data;
    }
    zip_discard(za);
    return out;
}

// A zip of the given entries, built with libzip as any other tool would.
bool writeZip(const QString &path, const std::vector<std::pair<QByteArray, QByteArray>> &entries)
{
    int code = 0;
    // ZIP_TRUNCATE replaces any file already at the path.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return false;
    for (const auto &[name, data] : entries) {
        // The buffer is not copied: libzip reads it at `zip_close`, and `entries` stays alive
        // until then because it is held by reference for the whole call.
        zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        // Raw names go in byte for byte, so hostile names such as "../evil" or
        // "ModelFile\\..\\..\\evil" reach the archive unchanged; on failure the source has not
        // been taken over and has to be freed here.
        if (zip_file_add(za, name.constData(), src, ZIP_FL_ENC_RAW) < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // The parent folders are created first, so nested paths such as "FJImage/12/照片.jpg" can be
    // written directly; WriteOnly truncates an existing file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Bytes that deflate cannot shrink, so an archive is at least this large.
QByteArray noise(int size, quint32 seed)
{
    QByteArray out(size, '\0');
    QRandomGenerator gen(seed);
    // Only `size / 4` whole words are filled, so the sizes used here are multiples of 4; a fixed
    // seed gives the same bytes on every run.
    gen.fillRange(reinterpret_cast<quint32 *>(out.data()), size / 4);
    return out;
}

// Any entry whose name starts with "DB." or a dot counts as left behind, and the tests expect none
// after a backup or restore, whether it succeeds, fails or is cancelled.
QStringList leftovers(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.startsWith(QLatin1String("DB.")) || name.startsWith(QLatin1Char('.')))
            out << name;
    }
    return out;
}

// Limits the size of any file this process writes while it lives: a disk
// that fills up in the middle of a write, without root or a small mount.
class WriteLimit
{
public:
    explicit WriteLimit(rlim_t bytes)
    {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // test process.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lim = m_old;
        // Only the soft limit changes, and the destructor restores the old one; the limit applies
        // to every file the process writes, so the object's scope must stay as narrow as the write
        // under test.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~WriteLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_db.tearDown(); }

    void defaultNames();
    void archiveHoldsTheFolderTree();
    void secondBackupOfTheDayHoldsTheLatestFiles();
    void failedWriteLeavesNothingBehind_data();
    void failedWriteLeavesNothingBehind();
    void restoreBringsBackDataAndKeepsLocalFiles();
    void cancelLeavesEverythingAsItWas();
    void badArchiveLeavesDataUntouched_data();
    void badArchiveLeavesDataUntouched();
    void timedBackupsKeepTheNewest();
    void corpusNeverEscapes_data();
    void corpusNeverEscapes();
    void commandLineBackup();

private:
    QString dbFolder() const { return m_db.installDir() + QStringLiteral("DB/"); }
    // A fixed date keeps the name the same on every run: "20260307.PMBK" in the default folder.
    QString archive() const { return Backup::defaultFolder() + Backup::defaultArchiveName(QDate(2026, 3, 7)); }
    Backup::Result backUp(const QString &path)
    {
        return Backup::writeArchive(dbFolder(), path, m_db.config());
    }
    int insertLot(const QString &name)
    {
        // The tests treat a result above 0 as a successful insert.
        return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("ResCode"), name}, {QStringLiteral("ResName"), name}});
    }
    bool lotExists(const QString &name)
    {
        return !m_dm.GetDataBySQL(QStringLiteral("SELECT ID FROM TRes WHERE ResCode = ?"), {name}).isEmpty();
    }

    TDM m_dm;
    TestDb m_db;
};

void TestBackup::init()
{
    // Each test opens a fresh database and installation folder, and `cleanup` tears them down.
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    const QString db = dbFolder();
    // The fixture covers CRLF text, incompressible data under a non-ASCII name in a nested folder,
    // a large compressible file, a hidden file and an empty nested folder.
    QVERIFY(writeFile(db + QStringLiteral("ModelFile/1.TXT"), "item line\r\n"));
    QVERIFY(writeFile(db + QStringLiteral("FJImage/12/照片.jpg"), noise(300 * 1024, 1)));
    QVERIFY(writeFile(db + QStringLiteral("SaleEnDoc/成交确认书.RVF"), QByteArray(50000, 'x')));
    QVERIFY(writeFile(db + QStringLiteral(".hidden"), "kept too"));
    QVERIFY(QDir().mkpath(db + QStringLiteral("PubFJ/empty/deeper")));
    // A row written through the open connection: the snapshot must hold it.
    QVERIFY(insertLot(QStringLiteral("备份前拍品")) > 0);
}

void TestBackup::defaultNames()
{
    QCOMPARE(Backup::defaultArchiveName(QDate(2026, 3, 7)), QStringLiteral("20260307.PMBK"));
    QCOMPARE(Backup::defaultFolder(), m_db.installDir() + QStringLiteral("Bak/"));
}

void TestBackup::archiveHoldsTheFolderTree()
{
    const Backup::Result r = backUp(archive());
    QVERIFY2(r.ok, qPrintable(r.detail));
    QCOMPARE(r.message, QStringLiteral("数据文件备份成功！"));

    // Any zip reader accepts it.
    QProcess unzip;
    // `unzip -t` serves as an independent reader and must be on the PATH; its output is shown if
    // it fails.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), archive()});
    QVERIFY(unzip.waitForFinished(60000));
    QVERIFY2(unzip.exitCode() == 0, unzip.readAllStandardOutput().constData());
    QVERIFY(Backup::verifyArchive(archive(), !m_db.config().isPostgres()).ok);

    // The same files with the same bytes; no folder entries, so the empty
    // folders do not appear.
    Tree inArchive = readArchive(archive());
    // On PostgreSQL no database file is archived and the detail names pg_dump. Otherwise the
    // archived file is opened as SQLite to find the row inserted through the open connection, then
    // removed from the tree so the rest compares with a disk listing that skips it.
    const auto db = inArchive.find(QStringLiteral("ZYDB.dat"));
    if (m_db.config().isPostgres()) {
        QVERIFY(db == inArchive.end());
        QVERIFY(r.detail.contains(QLatin1String("pg_dump")));
    } else {
        QVERIFY(db != inArchive.end());
        QTemporaryDir tmp;
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("copy.dat")), db->second));
        {
            // The inner scope ends the connection and query objects before `removeDatabase`, which
            // Qt requires so that the connection is no longer in use.
            QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
            copy.setDatabaseName(tmp.filePath(QStringLiteral("copy.dat")));
            QVERIFY(copy.open());
            QSqlQuery q(copy);
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM TRes WHERE ResCode = '备份前拍品'")) && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
        inArchive.erase(db);
    }
    const Tree onDisk = readTree(dbFolder(), true);
    // Equal sizes plus every disk file found with equal bytes make the two trees match exactly in
    // both directions.
    QCOMPARE(inArchive.size(), onDisk.size());
    for (const auto &[rel, bytes] : onDisk) {
        QVERIFY2(inArchive.count(rel), qPrintable(rel));
        QVERIFY2(inArchive[rel] == bytes, qPrintable(rel));
    }
    QCOMPARE(leftovers(Backup::defaultFolder()), QStringList());
}

void TestBackup::secondBackupOfTheDayHoldsTheLatestFiles()
{
    QVERIFY(backUp(archive()).ok);
    QVERIFY(writeFile(dbFolder() + QStringLiteral("ModelFile/2.TXT"), "later"));
    // One file is added and another removed between the two backups, so the second archive can
    // only pass by holding the current tree.
    QVERIFY(QFile::remove(dbFolder() + QStringLiteral("ModelFile/1.TXT")));
    const Backup::Result r = backUp(archive());
    QVERIFY2(r.ok, qPrintable(r.detail));
    const Tree inArchive = readArchive(archive());
    QCOMPARE(inArchive.count(QStringLiteral("ModelFile/2.TXT")), size_t(1));
    QCOMPARE(inArchive.count(QStringLiteral("ModelFile/1.TXT")), size_t(0));
    // The same-day name is replaced in place, so the folder holds just that one archive; `section`
    // takes the text after the last slash.
    QCOMPARE(QDir(Backup::defaultFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{archive().section(QLatin1Char('/'), -1)});
}

void TestBackup::failedWriteLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("Bak is a file") << "bak-is-file";
    QTest::newRow("disk fills up during the write") << "disk-full";
    QTest::newRow("target is a folder") << "target-is-folder";
}

void TestBackup::failedWriteLeavesNothingBehind()
{
    QFETCH(QString, kind);
    const QString bak = Backup::defaultFolder();
    QString target = archive();
    QByteArray before;
    if (kind == QLatin1String("bak-is-file")) {
        QVERIFY(QDir(bak).removeRecursively());
        // Bak is replaced by a plain file, so the archive folder cannot be created.
        QVERIFY(writeFile(m_db.installDir() + QStringLiteral("Bak"), "not a folder"));
    } else if (kind == QLatin1String("disk-full")) {
        // Yesterday's archive of the same name must survive the failed write.
        QVERIFY(backUp(target).ok);
        before = fileBytes(target);
        // 3 MiB of incompressible data makes the archive larger than the 2 MiB limit set below, so
        // the write fails partway through.
        QVERIFY(writeFile(dbFolder() + QStringLiteral("FJImage/big.bin"), noise(3 * 1024 * 1024, 2)));
    } else {
        // A folder stands at the archive's own path.
        QVERIFY(QDir().mkpath(target));
    }

    Backup::Result r;
    {
        // The limit exists only around `backUp`, so the reads and unzip afterwards run without it.
        std::unique_ptr<WriteLimit> limit;
        if (kind == QLatin1String("disk-full"))
            limit = std::make_unique<WriteLimit>(2 * 1024 * 1024);
        r = backUp(target);
    }
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("备份文件发生错误，确认目标位置可写入！"));
    QVERIFY(!r.detail.isEmpty());
    if (kind == QLatin1String("disk-full")) {
        // The earlier archive of the same name must come through byte for byte and still pass
        // `unzip`.
        QCOMPARE(fileBytes(target), before);
        QVERIFY(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tqq"), target}) == 0);
    }
    // In the first case Bak is a file, so leftovers are only checked when it is a folder.
    if (QFileInfo(bak).isDir())
        QCOMPARE(leftovers(bak), QStringList());
}

void TestBackup::restoreBringsBackDataAndKeepsLocalFiles()
{
    const bool pg = m_db.config().isPostgres();
    QVERIFY(backUp(archive()).ok);
    // The saved tree leaves out ZYDB.dat and its companions, so it compares only the plain files.
    const Tree saved = readTree(dbFolder(), true);

    // After the backup: a lot and a file deleted, a file changed, one added.
    if (!pg)
        QVERIFY(m_dm.exec(QStringLiteral("DELETE FROM TRes WHERE ResCode = ?"), {QStringLiteral("备份前拍品")}));
    QVERIFY(QFile::remove(dbFolder() + QStringLiteral("FJImage/12/照片.jpg")));
    QVERIFY(writeFile(dbFolder() + QStringLiteral("ModelFile/1.TXT"), "changed"));
    QVERIFY(writeFile(dbFolder() + QStringLiteral("FJImage/new/added.jpg"), "local only"));
    // A stale journal beside the live file must not meet the restored one.
    if (!pg)
        QVERIFY(writeFile(dbFolder() + QStringLiteral("ZYDB.dat-journal"), noise(4096, 3)));

    // The connection is closed for the restore and reopened at the end to read the restored data.
    m_dm.close();
    int lastDone = 0, lastTotal = -1;
    Backup::Progress progress;
    // The last report is kept, so the check after the restore sees that the final report reached
    // done equal to total.
    progress.report = [&](int done, int total, qint64, qint64) {
        lastDone = done;
        lastTotal = total;
    };
    const Backup::Result r = Backup::restoreArchive(archive(), dbFolder(), m_db.config(), &progress);
    QVERIFY2(r.ok, qPrintable(r.detail));
    QCOMPARE(r.message, QStringLiteral("还原数据成功，软件将关闭，请手工重新启动系统。"));
    QCOMPARE(lastDone, lastTotal);
    QCOMPARE(leftovers(m_db.installDir()), QStringList());

    // A file that exists only locally survives the restore; once it is removed from the listing,
    // the tree must equal the one saved at backup time, and the empty folder is still there.
    Tree now = readTree(dbFolder(), true);
    QCOMPARE(now[QStringLiteral("FJImage/new/added.jpg")], QByteArray("local only"));
    now.erase(QStringLiteral("FJImage/new/added.jpg"));
    QVERIFY(now == saved);
    QVERIFY(QFileInfo(dbFolder() + QStringLiteral("PubFJ/empty/deeper")).isDir());
    QVERIFY(!QFileInfo::exists(dbFolder() + QStringLiteral("ZYDB.dat-journal")));

    QString error;
    QVERIFY2(m_dm.open(m_db.config(), &error), qPrintable(error));
    // On SQLite the lot was deleted after the backup, so finding it again shows that the database
    // itself was restored.
    QVERIFY(lotExists(QStringLiteral("备份前拍品")));
    if (pg)
        QVERIFY(r.detail.contains(QLatin1String("pg_restore")));
}

void TestBackup::cancelLeavesEverythingAsItWas()
{
    QVERIFY(backUp(archive()).ok);
    const QByteArray old = fileBytes(archive());
    // 4 MiB of incompressible data is added, so this archive differs from the existing one.
    QVERIFY(writeFile(dbFolder() + QStringLiteral("FJImage/big.bin"), noise(4 * 1024 * 1024, 4)));

    // Cancelled from the first report, as a window's button would.
    Backup::Progress progress;
    int reports = 0;
    progress.report = [&](int, int, qint64, qint64) {
        ++reports;
        // Cancel is requested from inside the callback, so both the write and the restore stop
        // after their first report.
        progress.cancel = true;
    };
    Backup::Result r = Backup::writeArchive(dbFolder(), archive(), m_db.config(), &progress);
    QVERIFY(!r.ok && r.cancelled);
    QCOMPARE(r.message, QStringLiteral("操作已取消，数据未作任何改动。"));
    QVERIFY(reports > 0);
    // The cancelled write leaves the existing archive byte for byte as it was.
    QCOMPARE(fileBytes(archive()), old);
    QCOMPARE(leftovers(Backup::defaultFolder()), QStringList());

    m_dm.close();
    // This listing includes the database file, so the cancelled restore must not have touched it
    // either.
    const Tree before = readTree(dbFolder(), false);
    // The flag is cleared so the restore starts, and the same callback sets it again on the
    // restore's first report.
    progress.cancel = false;
    reports = 0;
    r = Backup::restoreArchive(archive(), dbFolder(), m_db.config(), &progress);
    QVERIFY(!r.ok && r.cancelled);
    QVERIFY(reports > 0);
    QVERIFY(readTree(dbFolder(), false) == before);
    QCOMPARE(leftovers(m_db.installDir()), QStringList());
}

void TestBackup::badArchiveLeavesDataUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("bytes flipped in the middle") << "flipped";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("zero bytes") << "empty";
    QTest::newRow("not a zip") << "text";
    // On PostgreSQL an archive of files alone is a valid backup.
    if (!TestDb::wantsPostgres())
        QTest::newRow("foreign zip without the database") << "foreign";
    QTest::newRow("foreign database file") << "foreign-db";
    QTest::newRow("entry climbing out with ../") << "dotdot";
    QTest::newRow("absolute entry") << "absolute";
    QTest::newRow("backslash entry") << "backslash";
    QTest::newRow("drive letter entry") << "drive";
    QTest::newRow("zip bomb") << "bomb";
}

void TestBackup::badArchiveLeavesDataUntouched()
{
    QFETCH(QString, kind);
    const bool pg = m_db.config().isPostgres();
    QVERIFY(backUp(archive()).ok);
    const QByteArray good = fileBytes(archive());
    const QString bad = m_db.installDir() + QStringLiteral("bad.PMBK");
    // The hostile archives carry the real database next to their bad entry, so only the bad entry
    // can be the reason they are refused.
    const QByteArray db = pg ? QByteArray() : fileBytes(dbFolder() + QStringLiteral("ZYDB.dat"));
    // This is a valid SQLite file that holds only a Customers table.
    const QByteArray foreignDb = [] {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("f.db"));
        {
            QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            f.setDatabaseName(path);
            f.open();
            QSqlQuery(f).exec(QStringLiteral("CREATE TABLE Customers (ID INTEGER)"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        return fileBytes(path);
    }();

    bool made = true;
    if (kind == QLatin1String("flipped")) {
        QByteArray data = good;
        // 64 bytes from the middle are XORed; a 1000-byte archive has bytes 500 to 563 changed.
        for (qsizetype i = data.size() / 2; i < data.size() / 2 + 64; ++i)
            data[i] = char(data[i] ^ 0x5a);
        made = writeFile(bad, data);
    } else if (kind == QLatin1String("truncated")) {
        made = writeFile(bad, good.left(good.size() / 2));
    } else if (kind == QLatin1String("empty")) {
        made = writeFile(bad, QByteArray());
    } else if (kind == QLatin1String("text")) {
        made = writeFile(bad, "this is not an archive\n");
    } else if (kind == QLatin1String("foreign")) {
        made = writeZip(bad, {{"readme.txt", "hello"}, {"ModelFile/1.TXT", "overwritten?"}});
    } else if (kind == QLatin1String("foreign-db")) {
        made = writeZip(bad, {{"ZYDB.dat", foreignDb}, {"ModelFile/1.TXT", "overwritten?"}});
    } else if (kind == QLatin1String("dotdot")) {
        made = writeZip(bad, {{"ZYDB.dat", db}, {"../evil", "escaped"}});
    } else if (kind == QLatin1String("absolute")) {
        made = writeZip(bad, {{"ZYDB.dat", db}, {"/tmp/quillon-abs-evil", "escaped"}});
    } else if (kind == QLatin1String("backslash")) {
        made = writeZip(bad, {{"ZYDB.dat", db}, {"ModelFile\\..\\..\\evil", "escaped"}});
    } else if (kind == QLatin1String("drive")) {
        made = writeZip(bad, {{"ZYDB.dat", db}, {"C:/evil", "escaped"}});
    } else if (kind == QLatin1String("bomb")) {
        // 200 MiB of zeros deflates to a small entry, so the size is known only by unpacking or by
        // the stated size.
        made = writeZip(bad, {{"ZYDB.dat", db}, {"FJImage/zeros.bmp", QByteArray(200 * 1024 * 1024, '\0')}});
    }
    QVERIFY(made);

    m_dm.close();
    // This listing includes the database, so a refused restore must leave it as it was.
    const Tree before = readTree(dbFolder(), false);
    const Backup::Result r = Backup::restoreArchive(bad, dbFolder(), m_db.config());
    QVERIFY(!r.ok);
    QVERIFY(!r.message.isEmpty());
    QVERIFY(!r.detail.isEmpty());
    // The archive check alone looks at the zip; the database inside is
    // checked when it has been unpacked.
    if (kind != QLatin1String("foreign-db"))
        QVERIFY(!Backup::verifyArchive(bad, !pg).ok);
    QVERIFY(readTree(dbFolder(), false) == before);
    QCOMPARE(leftovers(m_db.installDir()), QStringList());
    // "../evil" unpacked from DB/ would land here, and the absolute entry at the path checked on
    // the next line.
    QVERIFY(!QFileInfo::exists(m_db.installDir() + QStringLiteral("evil")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/quillon-abs-evil")));
}

void TestBackup::timedBackupsKeepTheNewest()
{
    QCOMPARE(Backup::timedFolder(), m_db.installDir() + QStringLiteral("Bak/Auto/"));
    QCOMPARE(Backup::timedArchiveName(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3))),
             QStringLiteral("20260307-090503.PMBK"));
    // Older timed archives, and files that are not timed archives: only the
    // timed ones count against the number kept.
    const QString folder = Backup::timedFolder();
    // There are three timed archives, a daily-style name and a text file; only the first three
    // count as timed.
    for (const char *name : {"20250101-080000.PMBK", "20250101-090000.PMBK", "20250102-080000.PMBK", "20250101.PMBK",
                             "readme.txt"})
        QVERIFY(writeFile(folder + QString::fromLatin1(name), "old"));

    AutoBackup timed;
    // An interval of 0 leaves the timer off, while `startNow` still runs one backup; 2 is the
    // number of timed archives kept.
    timed.configure(m_db.config(), dbFolder(), folder, 0, 2);
    QVERIFY(!timed.isEnabled());
    QSignalSpy done(&timed, &AutoBackup::finished);
    QVERIFY(timed.startNow());
    // A second start is refused while the first backup is still running.
    QVERIFY(!timed.startNow()); // one at a time
    // The desk goes on writing while the backup runs.
    QVERIFY(insertLot(QStringLiteral("备份中拍品")) > 0);
    QVERIFY(done.wait(60000));
    // The finished signal carries the success flag, a text shown here on failure, and the path of
    // the archive written.
    QVERIFY2(done.at(0).at(0).toBool(), qPrintable(done.at(0).at(1).toString()));
    const QString written = done.at(0).at(2).toString();
    QVERIFY(Backup::verifyArchive(written, !m_db.config().isPostgres()).ok);
    // The two oldest timed archives are pruned, keeping 20250102-080000 and the new one; the
    // daily-style name and readme.txt are left alone.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("20250101.PMBK"), QStringLiteral("20250102-080000.PMBK"),
                          QFileInfo(written).fileName(), QStringLiteral("readme.txt")}));

    // Switched on, the timer runs; a folder that cannot be made is reported.
    timed.configure(m_db.config(), dbFolder(), folder, 5, 2);
    QVERIFY(timed.isEnabled());
    // The interval is taken in minutes: 5 becomes 300000 ms.
    QCOMPARE(timed.intervalMs(), 5 * 60 * 1000);
    // NotAFolder is a file, so the Auto folder below it cannot be made.
    QVERIFY(writeFile(m_db.installDir() + QStringLiteral("NotAFolder"), "x"));
    timed.configure(m_db.config(), dbFolder(), m_db.installDir() + QStringLiteral("NotAFolder/Auto/"), 5, 2);
    done.clear();
    QVERIFY(!timed.startNow());
    // `finished` has already been emitted once, before `startNow` returned, so there is no need to
    // wait.
    QCOMPARE(done.size(), 1);
    QVERIFY(!done.at(0).at(0).toBool());
    QVERIFY(!timed.lastError().isEmpty());
}

void TestBackup::commandLineBackup()
{
    const QString exe = m_db.installDir();
    const DbConfig config = m_db.config();
    // On PostgreSQL the connection settings are written to the installation's ini file, because
    // the command reads them from there.
    if (config.isPostgres()) {
        // The command reads the installation's connection settings: point
        // them at the test's schema.
        QSettings ini(exe + DbConfig::settingsFileName(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Database/Engine"), QStringLiteral("PostgreSQL"));
        ini.setValue(QStringLiteral("Database/Host"), config.host);
        ini.setValue(QStringLiteral("Database/Port"), config.port);
        ini.setValue(QStringLiteral("Database/Database"), config.databaseName);
        ini.setValue(QStringLiteral("Database/User"), config.userName);
        ini.setValue(QStringLiteral("Database/Schema"), config.schema);
        ini.sync();
        QVERIFY(DbConfig::forInstallation(exe).isPostgres());
    }
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    const QString target = m_db.installDir() + QStringLiteral("nightly.PMBK");
    // The exit code is 0 on success, 1 when the write fails (the "missing" folder does not exist)
    // and 2 for bad arguments: no path, an option in place of a path, or one argument too many.
    QCOMPARE(CommandLine::run({QStringLiteral("--backup"), target}, exe, out, err), 0);
    QVERIFY2(outText.contains(QStringLiteral("数据文件备份成功！")), qPrintable(errText));
    QVERIFY(Backup::verifyArchive(target, !config.isPostgres()).ok);
    if (config.isPostgres())
        QVERIFY(outText.contains(QStringLiteral("pg_dump")));

    QCOMPARE(CommandLine::run({QStringLiteral("--backup"), exe + QStringLiteral("missing/x.PMBK")}, exe, out, err), 1);
    QVERIFY(errText.contains(QStringLiteral("备份文件发生错误，确认目标位置可写入！")));
    for (const QStringList &bad : {QStringList{QStringLiteral("--backup")},
                                   QStringList{QStringLiteral("--backup"), QStringLiteral("--force")},
                                   QStringList{QStringLiteral("--backup"), target, target}})
        QCOMPARE(CommandLine::run(bad, exe, out, err), 2);
    // Only "--backup" counts as a command, so ordinary Qt options such as "-style" still start the
    // program normally.
    QVERIFY(CommandLine::isCommand({QStringLiteral("--backup")}));
    QVERIFY(!CommandLine::isCommand({QStringLiteral("-style"), QStringLiteral("fusion")}));
}

void TestBackup::corpusNeverEscapes_data()
{
    QTest::addColumn<QString>("path");
    addCorpusRows("backup", 10);
}

void TestBackup::corpusNeverEscapes()
{
    // The archives of the hostile collection and of the fuzzing runs: each is
    // restored or turned away with a message; nothing lands outside DB/, and
    // a turned-away archive leaves DB/ as it was.
    QFETCH(QString, path);
    // The check runs while the connection is still open; the restore runs after it is closed.
    const Backup::Result checked = Backup::verifyArchive(path, !m_db.config().isPostgres());
    m_dm.close();
    const Tree before = readTree(dbFolder(), false);
    const QStringList topBefore = QDir(m_db.installDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const Backup::Result restored = Backup::restoreArchive(path, dbFolder(), m_db.config());
    QVERIFY(restored.ok || !restored.message.isEmpty());
    // A restore may succeed only if the check passed, the same rule the fuzz target enforces.
    QVERIFY(checked.ok || !restored.ok);
    if (!restored.ok)
        QVERIFY(readTree(dbFolder(), false) == before);
    // The top-level listing must not change, so nothing can appear beside DB/ even when the
    // restore succeeds.
    QCOMPARE(QDir(m_db.installDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), topBefore);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_db_backup.moc"
