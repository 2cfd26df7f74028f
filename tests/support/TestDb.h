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
    // The test script started the engine, so every test must reach it.
    static bool engineRequired();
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

// Makes the engine refuse the next BEGIN on dm's connection while it lives,
// as a lost or wedged connection would. On SQLite it holds a savepoint open
// (statements still run, so work done without a transaction would show and
// is kept when the blocker goes); on PostgreSQL it leaves an aborted
// transaction behind, which refuses everything until rolled back.
class BlockedBegin
{
public:
    explicit BlockedBegin(TDM &dm);
    ~BlockedBegin();
    BlockedBegin(const BlockedBegin &) = delete;
    BlockedBegin &operator=(const BlockedBegin &) = delete;
    bool isBlocking() const { return m_blocking; }

private:
    TDM &m_dm;
    bool m_blocking = false;
};

// Opens a fresh test database on dm in a QtTest slot; skips when the engine
// is not available, fails when setting up fails. When the test script has
// started a PostgreSQL server (QUILLON_TEST_PG_REQUIRED), a missing setting
// is a failure, never a silent skip.
#define QUILLON_OPEN_TEST_DB(testDb, dm)                                                                     \
    do {                                                                                                     \
        QString why_;                                                                                        \
        if (TestDb::unavailable(&why_)) {                                                                    \
            if (TestDb::engineRequired())                                                                    \
                QFAIL(qPrintable(why_));                                                                     \
            QSKIP(qPrintable(why_));                                                                         \
        }                                                                                                    \
        QVERIFY2((testDb).setUp((dm), &why_), qPrintable(why_));                                             \
    } while (false)
