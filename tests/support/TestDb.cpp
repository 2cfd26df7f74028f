/*
 * Gives each test a throwaway database. setUp always tears down first, makes a temporary
 * installation folder and points AppPaths at it. For SQLite it creates the database in that
 * folder; for PostgreSQL it opens a named admin connection and creates a uniquely named schema on
 * the shared server. The admin connection stays registered until tearDown drops the schema with
 * CASCADE and removes it. BlockedBegin leaves dm's connection inside a transaction so that the
 * next BEGIN fails.
 */
#include "TestDb.h"

#include "app/AppPaths.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString kAdminConnection = QStringLiteral("testdb_admin");

DbConfig pgConfig()
{
    DbConfig c;
    c.engine = DbConfig::Engine::PostgreSQL;
    c.host = qEnvironmentVariable("QUILLON_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
    // A port string that is not a number converts to 0.
    c.port = qEnvironmentVariable("QUILLON_TEST_PG_PORT", QStringLiteral("5433")).toInt();
    c.userName = qEnvironmentVariable("QUILLON_TEST_PG_USER", QStringLiteral("postgres"));
    c.databaseName = qEnvironmentVariable("QUILLON_TEST_PG_DB", QStringLiteral("postgres"));
    return c;
}

bool runAdmin(const QString &sql, QString *error)
{
    // Reuses the admin connection that setUp registered, without opening it again; an error
    // message starts with the SQL that failed.
    QSqlQuery q(QSqlDatabase::database(kAdminConnection, false));
    if (!q.exec(sql)) {
        if (error)
            *error = sql + QLatin1Char(' ') + q.lastError().text();
        return false;
    }
    return true;
}
} // namespace

TestDb::TestDb() = default;

TestDb::~TestDb()
{
    tearDown();
}

bool TestDb::wantsPostgres()
{
    // Only the exact value "pg" selects PostgreSQL; unset or anything else means SQLite.
    return qEnvironmentVariable("QUILLON_TEST_ENGINE") == QLatin1String("pg");
}

bool TestDb::engineRequired()
{
    return wantsPostgres() && !qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_REQUIRED");
}

BlockedBegin::BlockedBegin(TDM &dm) : m_dm(dm)
{
    QSqlQuery q(dm.database());
    if (dm.isPostgres())
        m_blocking = q.exec(QStringLiteral("BEGIN")) && !q.exec(QStringLiteral("SELECT 1/0"));
    else
        m_blocking = q.exec(QStringLiteral("SAVEPOINT blocked_begin"));
}

BlockedBegin::~BlockedBegin()
{
    if (!m_blocking)
        return;
    QSqlQuery q(m_dm.database());
    q.exec(m_dm.isPostgres() ? QStringLiteral("ROLLBACK") : QStringLiteral("RELEASE blocked_begin"));
}

bool TestDb::unavailable(QString *why)
{
    // pgConfig has a default host, yet without this variable the run counts as unavailable; SQLite
    // is never unavailable.
    if (wantsPostgres() && qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST")) {
        if (why)
            *why = QStringLiteral("PostgreSQL run without QUILLON_TEST_PG_HOST (./test.sh starts a server)");
        return true;
    }
    return false;
}

QString TestDb::installDir() const
{
    return m_dir ? m_dir->path() + QLatin1Char('/') : QString();
}

bool TestDb::setUp(TDM &dm, QString *error)
{
    tearDown();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    AppPaths::setExePath(installDir());
    AppPaths::ensureLayout(installDir());

    if (!wantsPostgres()) {
        m_config = DbConfig::forInstallation(installDir());
        return Schema::ensureDatabase(m_config, nullptr, error) && dm.open(m_config, error);
    }

    // Each test gets a schema of its own on the shared server.
    m_config = pgConfig();
    // For example "t_4242_123456789": the process id and a random number below 10^9 keep
    // concurrent test processes apart on one server, and the lowercase name needs no quoting.
    m_schema = QStringLiteral("t_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->generate() % 1000000000u);
    m_config.schema = m_schema;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kAdminConnection);
        db.setHostName(m_config.host);
        db.setPort(m_config.port);
        db.setUserName(m_config.userName);
        db.setDatabaseName(m_config.databaseName);
        if (!db.open())
            *error = db.lastError().text();
        else
            ok = runAdmin(QStringLiteral("CREATE SCHEMA %1").arg(m_schema), error);
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(kAdminConnection);
        m_schema.clear();
        return false;
    }
    return Schema::ensureDatabase(m_config, nullptr, error) && dm.open(m_config, error);
}

void TestDb::tearDown()
{
    // The app's connection is closed before the drop so nothing still uses the schema; a second
    // tearDown finds m_schema empty and only resets the folder.
    if (TDM *dm = TDM::instance())
        dm->close();
    if (!m_schema.isEmpty() && QSqlDatabase::contains(kAdminConnection)) {
        runAdmin(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema), nullptr);
        {
            QSqlDatabase db = QSqlDatabase::database(kAdminConnection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kAdminConnection);
    }
    m_schema.clear();
    m_dir.reset();
}
