#include "db/DbConfig.h"

#include <QFileInfo>
#include <QSettings>

QString DbConfig::driverName() const
{
    return isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString DbConfig::describe() const
{
    if (isPostgres())
        return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(userName, host).arg(port).arg(databaseName);
    return QStringLiteral("SQLite %1").arg(sqliteFile);
}

QString DbConfig::settingsFileName()
{
    return QStringLiteral("DBConnect.ini");
}

DbConfig DbConfig::forInstallation(const QString &exePath)
{
    DbConfig cfg;
    cfg.sqliteFile = exePath + QStringLiteral("DB/ZYDB.dat");
    const QString ini = exePath + settingsFileName();
    if (!QFileInfo::exists(ini))
        return cfg;

    QSettings s(ini, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Database"));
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
