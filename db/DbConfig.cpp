/*
 * Turns a DbConfig into a Qt SQL connection. It picks QPSQL or QSQLITE, sets the connection
 * parameters and, for PostgreSQL, can make a schema current after the connection opens.
 * forInstallation builds the configuration. It points to the SQLite file under DB/ and switches to
 * PostgreSQL only when the settings file's Database group names that engine.
 */
#include "db/DbConfig.h"

#include <QFileInfo>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

QString DbConfig::driverName() const
{
    return isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString DbConfig::describe() const
{
    // The text carries the user, host, port and database but never the password.
    if (isPostgres())
        return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(userName, host).arg(port).arg(databaseName);
    return QStringLiteral("SQLite %1").arg(sqliteFile);
}

QSqlDatabase DbConfig::addConnection(const QString &name) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(driverName(), name);
    if (isPostgres()) {
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(databaseName);
        db.setUserName(userName);
        // An empty password is left unset so the driver can find one by its own means.
        if (!password.isEmpty())
            db.setPassword(password);
        // connect_timeout is in seconds. The SQLite busy timeout is in milliseconds, so a locked
        // file is retried for 5 seconds.
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    } else {
        db.setDatabaseName(sqliteFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    return db;
}

QString DbConfig::refusedText(const QSqlError &error)
{
    // The server's own text is preferred. Qt's combined error text is used only when the server
    // gave none.
    QString reason = error.databaseText().simplified();
    if (reason.isEmpty())
        reason = error.text().simplified();
    return QStringLiteral("数据库服务器拒绝连接：") + reason;
}

bool DbConfig::selectSchema(QSqlDatabase &db, QString *error) const
{
    // For SQLite, or when no schema is configured, there is nothing to do and the call succeeds.
    if (!isPostgres() || schema.isEmpty())
        return true;
    QSqlQuery q(db);
    // escapeIdentifier quotes the schema name, so the name cannot change the statement.
    if (!q.exec(QStringLiteral("SET search_path TO %1").arg(db.driver()->escapeIdentifier(schema, QSqlDriver::TableName)))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

QString DbConfig::settingsFileName()
{
    return QStringLiteral("DBConnect.ini");
}

DbConfig DbConfig::forInstallation(const QString &exePath)
{
    DbConfig cfg;
    // exePath must end with a slash. For "/opt/q/" the file is "/opt/q/DB/ZYDB.dat".
    cfg.sqliteFile = exePath + QStringLiteral("DB/ZYDB.dat");
    const QString ini = exePath + settingsFileName();
    if (!QFileInfo::exists(ini))
        return cfg;

    QSettings s(ini, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Database"));
    // The comparison ignores case and surrounding spaces. A missing or unknown engine keeps
    // SQLite.
    const QString engine = s.value(QStringLiteral("Engine")).toString().trimmed().toLower();
    if (engine == QLatin1String("postgresql") || engine == QLatin1String("qpsql")) {
        cfg.engine = Engine::PostgreSQL;
        cfg.host = s.value(QStringLiteral("Host"), QStringLiteral("127.0.0.1")).toString();
        cfg.port = s.value(QStringLiteral("Port"), 5432).toInt();
        cfg.databaseName = s.value(QStringLiteral("Database"), QStringLiteral("quillon")).toString();
        cfg.userName = s.value(QStringLiteral("User")).toString();
        cfg.schema = s.value(QStringLiteral("Schema")).toString();
    }
    s.endGroup();
    return cfg;
}
