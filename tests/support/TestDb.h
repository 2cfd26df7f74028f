#pragma once

#include "app/TDM.h"
#include "db/DbConfig.h"

#include <QTemporaryDir>

#include <memory>

// A fresh database for one test, on the engine named by QUILLON_TEST_ENGINE
// ("sqlite", the default, or "pg"). SQLite gets a temporary installation
// folder with the full layout; PostgreSQL gets a schema of its own on the
// server named by QUILLON_TEST_PG_HOST/PORT/USER/DB.
class TestDb
{
public:
    TestDb();
    ~TestDb();

    static bool wantsPostgres();
    // True when the chosen engine cannot be reached (pg without its settings).
    static bool unavailable(QString *why);

    // Creates the database and opens dm on it; sets ExePath to installDir().
    bool setUp(TDM &dm, QString *error);
    void tearDown();

    DbConfig config() const { return m_config; }
    // Temporary installation folder, ending with '/'.
    QString installDir() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    DbConfig m_config;
    QString m_schema;
};

// Opens a fresh test database on dm in a QtTest slot; skips when the engine
// is not available, fails when setting up fails.
#define QUILLON_OPEN_TEST_DB(testDb, dm)                                                                     \
    do {                                                                                                     \
        QString why_;                                                                                        \
        if (TestDb::unavailable(&why_))                                                                      \
            QSKIP(qPrintable(why_));                                                                         \
        QVERIFY2((testDb).setUp((dm), &why_), qPrintable(why_));                                             \
    } while (false)
