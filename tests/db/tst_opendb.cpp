// Opening the installation's database: what counts as ours and what is refused.
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Writes a SQLite file through a connection named "mk". With ours, the full schema comes from
// Schema::create; otherwise a lone TPara table stands for another program's database. The inner
// scope destroys the handle before removeDatabase, because Qt warns about, and does not fully
// drop, a connection that is still referenced.
bool makeDatabase(const QString &file, bool ours)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
        db.setDatabaseName(file);
        if (db.open()) {
            if (ours) {
                ok = Schema::create(db);
            } else {
                QSqlQuery q(db);
                ok = q.exec(QStringLiteral("CREATE TABLE TPara (ID INTEGER PRIMARY KEY, EntName TEXT)"));
            }
            db.close();
        }
    }
    // Returns false if the file could not be opened or the schema could not be written.
    QSqlDatabase::removeDatabase(QStringLiteral("mk"));
    return ok;
}
} // namespace

class TestOpenDb : public QObject
{
    Q_OBJECT
private slots:
    void refusesWhatIsNotOurDatabase_data();
    void refusesWhatIsNotOurDatabase();
    void opensUnderPathWithSpacesAndChinese();
    void connectionSettingsSelectPostgresWithoutPassword();
    void unreachableServerFailsWithoutSecret();
    void serverRefusalIsNamed();
};

void TestOpenDb::refusesWhatIsNotOurDatabase_data()
{
    // Five cases: no file at all, a zero-byte file, bytes that are not SQLite, a SQLite file
    // without our schema, and a folder where the file should be.
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("text file") << "garbage";
    QTest::newRow("foreign sqlite file") << "foreign";
    QTest::newRow("a folder") << "folder";
}

void TestOpenDb::refusesWhatIsNotOurDatabase()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/ZYDB.dat");
    if (kind == QLatin1String("empty")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("garbage")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The explicit length keeps the embedded NUL byte in the data.
        f.write(QByteArray("Standard Jet DB\0 this is not SQLite at all", 43).repeated(100));
    } else if (kind == QLatin1String("foreign")) {
        QVERIFY(makeDatabase(file, false));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(file));
    }
    // Takes a snapshot of any regular file that exists, so the test can prove that the refused
    // open left it byte for byte as it was. A missing file or a folder gives an empty snapshot and
    // is not compared.
    const QByteArray before = QFile::exists(file) && !QFileInfo(file).isDir() ? [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }() : QByteArray();

    DbConfig cfg;
    cfg.sqliteFile = file;
    TDM dm;
    QString error;
    // A refused open must give a message and leave dm closed.
    QVERIFY(!dm.open(cfg, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!dm.isOpen());
    // The SQLite driver creates a missing file when it opens, so the check must come before the
    // driver opens it.
    if (kind == QLatin1String("missing"))
        QVERIFY2(!QFile::exists(file), "opening must not create a database file");
    if (!before.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

void TestOpenDb::opensUnderPathWithSpacesAndChinese()
{
    QTemporaryDir dir;
    // Spaces, Chinese characters and an apostrophe in the install root catch any path that is
    // quoted or split carelessly.
    const QString root = dir.path() + QStringLiteral("/拍卖 系统 O'Neil/");
    AppPaths::setExePath(root);
    // An empty result from ensureLayout is taken as success.
    QVERIFY(AppPaths::ensureLayout(root).isEmpty());
    // The schema is written at the file location AppPaths derives from the root just set.
    QVERIFY(makeDatabase(AppPaths::dbFile(), true));
    TDM dm;
    QString error;
    QVERIFY2(dm.open(DbConfig::forInstallation(AppPaths::ExePath()), &error), qPrintable(error));
    QCOMPARE(dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TPara")), QStringLiteral("1"));
}

void TestOpenDb::connectionSettingsSelectPostgresWithoutPassword()
{
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    // With no settings file, the installation uses SQLite at DB/ZYDB.dat under the root.
    QCOMPARE(DbConfig::forInstallation(root).engine, DbConfig::Engine::SQLite);
    QCOMPARE(DbConfig::forInstallation(root).sqliteFile, root + QStringLiteral("DB/ZYDB.dat"));
    {
        // The scope ends the QSettings object, which writes the values to the INI file before
        // forInstallation reads it.
        QSettings s(root + DbConfig::settingsFileName(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Database/Engine"), QStringLiteral("PostgreSQL"));
        s.setValue(QStringLiteral("Database/Host"), QStringLiteral("db.local"));
        s.setValue(QStringLiteral("Database/Port"), 6543);
        s.setValue(QStringLiteral("Database/Database"), QStringLiteral("auction"));
        s.setValue(QStringLiteral("Database/User"), QStringLiteral("desk"));
        s.setValue(QStringLiteral("Database/Password"), QStringLiteral("secret"));
    }
    const DbConfig cfg = DbConfig::forInstallation(root);
    QVERIFY(cfg.isPostgres());
    QCOMPARE(cfg.host, QStringLiteral("db.local"));
    QCOMPARE(cfg.port, 6543);
    QCOMPARE(cfg.databaseName, QStringLiteral("auction"));
    QCOMPARE(cfg.userName, QStringLiteral("desk"));
    // A password written in the settings file is not loaded into the config, and describe() must
    // not show it either.
    QVERIFY(cfg.password.isEmpty());
    QVERIFY(!cfg.describe().contains(QStringLiteral("secret")));
}

void TestOpenDb::unreachableServerFailsWithoutSecret()
{
    DbConfig cfg;
    cfg.engine = DbConfig::Engine::PostgreSQL;
    cfg.host = QStringLiteral("127.0.0.1");
    // A refused TCP connection makes the open fail quickly.
    cfg.port = 1; // nothing listens there
    cfg.databaseName = QStringLiteral("none");
    cfg.userName = QStringLiteral("nobody");
    cfg.password = QStringLiteral("pa55-word");
    TDM dm;
    QString error;
    QVERIFY(!dm.open(cfg, &error));
    QVERIFY(!error.isEmpty());
    // The error text must not repeat the password.
    QVERIFY(!error.contains(cfg.password));
}

void TestOpenDb::serverRefusalIsNamed()
{
    // This needs a real server, so it is skipped unless the host variable is set.
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST"))
        QSKIP("needs the test PostgreSQL server (QUILLON_TEST_PG_HOST)");
    DbConfig cfg;
    cfg.engine = DbConfig::Engine::PostgreSQL;
    cfg.host = qEnvironmentVariable("QUILLON_TEST_PG_HOST");
    // Port 5433 and database postgres are used when their variables are unset.
    cfg.port = qEnvironmentVariable("QUILLON_TEST_PG_PORT", QStringLiteral("5433")).toInt();
    cfg.databaseName = qEnvironmentVariable("QUILLON_TEST_PG_DB", QStringLiteral("postgres"));
    // The server answers and turns the login away.
    cfg.userName = QStringLiteral("quillon_no_such_desk");
    cfg.password = QStringLiteral("pa55-word");
    TDM dm;
    QString error;
    QVERIFY(!dm.open(cfg, &error));
    // lastOpenRefusedByServer is true here because the server answered and turned the login away.
    // The message starts with a fixed prefix and names the user, but not the password.
    QVERIFY(dm.lastOpenRefusedByServer());
    QVERIFY2(error.startsWith(QStringLiteral("数据库服务器拒绝连接：")), qPrintable(error));
    QVERIFY2(error.contains(cfg.userName), qPrintable(error));
    QVERIFY(!error.contains(cfg.password));
    // The setup tool creating the database says the same.
    bool created = true;
    QString setupError;
    QVERIFY(!Schema::ensureDatabase(cfg, &created, &setupError));
    QVERIFY(!created);
    QVERIFY2(setupError.startsWith(QStringLiteral("数据库服务器拒绝连接：")), qPrintable(setupError));
    QVERIFY(setupError.contains(cfg.userName));
    // A file that is not ours is no server's refusal.
    QTemporaryDir dir;
    // The default config is SQLite, so this open fails on a missing file. The same dm must now
    // report that the server did not refuse it.
    DbConfig file;
    file.sqliteFile = dir.path() + QStringLiteral("/none.dat");
    QVERIFY(!dm.open(file, &error));
    QVERIFY(!dm.lastOpenRefusedByServer());
}

QTEST_GUILESS_MAIN(TestOpenDb)
#include "tst_opendb.moc"
