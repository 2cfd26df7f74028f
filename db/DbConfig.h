#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// Where the one database connection goes. Without a connection settings file
// the installation's own SQLite file is used; the file "DBConnect.ini" beside
// the program selects a PostgreSQL server instead.
struct DbConfig
{
    enum class Engine { SQLite, PostgreSQL };

    Engine engine = Engine::SQLite;
    QString sqliteFile;      // absolute path of the database file
    QString host;
    int port = 5432;
    QString databaseName;
    QString userName;
    // Never read from the settings file: libpq takes it from PGPASSWORD or
    // ~/.pgpass, so no password is stored beside the program in the clear.
    QString password;
    QString schema;          // optional search_path (tests use a schema each)

    bool isPostgres() const { return engine == Engine::PostgreSQL; }
    QString driverName() const;
    // Human-readable target without any secret, for messages.
    QString describe() const;

    // Adds a connection of this name set up for this target (not yet open).
    QSqlDatabase addConnection(const QString &name) const;
    // What the operator is told when the server refuses the connection or
    // cannot be reached: "数据库服务器拒绝连接：" and the server's own reason.
    static QString refusedText(const QSqlError &error);

    // On an open PostgreSQL connection: makes the configured schema current.
    bool selectSchema(QSqlDatabase &db, QString *error) const;

    // The configuration of an installation folder (path ends with '/').
    static DbConfig forInstallation(const QString &exePath);
    static QString settingsFileName();
};
