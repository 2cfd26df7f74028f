#pragma once

#include "db/DbConfig.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The data module: owns the program's one database connection. Every query
// takes its values as bound parameters ("?" placeholders), never in its text.
class TDM : public QObject
{
    Q_OBJECT
public:
    using Values = std::vector<std::pair<QString, QVariant>>;

    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // The process-wide instance (the program creates exactly one).
    static TDM *instance();

    // Opens the connection and checks that it holds our schema. On failure the
    // connection is closed again and *error says why (no secret in it).
    bool open(const DbConfig &config, QString *error = nullptr);
    void close();
    bool isOpen() const;
    QSqlDatabase database() const;
    const DbConfig &config() const { return m_config; }
    bool isPostgres() const { return m_config.isPostgres(); }

    // Text of the first column of the first row; empty when there is no row,
    // the value is NULL or the query fails. Never reports.
    QString GetDataBySQL(const QString &sql, const QVariantList &params = {});
    // The first column of the first row of "Select " + selectTail as a number;
    // 0 when the query fails, the value is NULL or there is no row.
    double GetFltDataBySQL(const QString &selectTail, const QVariantList &params = {});
    // Replaces items with the non-empty first-column values of every row; when
    // the query fails the list stays as it was and false is returned.
    bool GetDataBySQLToItems(const QString &sql, QStringList &items, const QVariantList &params = {});

    // The first column of the first row (a null QVariant when there is no
    // row); false and *error when the query fails. The statement stays
    // prepared for the next call: for lookups repeated thousands of times.
    bool scalar(const QString &sql, const QVariantList &params, QVariant *out, QString *error = nullptr);

    // A prepared, executed query; nullopt and *error on failure.
    std::optional<QSqlQuery> select(const QString &sql, const QVariantList &params = {},
                                    QString *error = nullptr);
    // Runs an UPDATE/DELETE/INSERT; returns false and *error on failure.
    bool exec(const QString &sql, const QVariantList &params = {}, QString *error = nullptr,
              int *rowsAffected = nullptr);
    // Appends a row and returns its new ID (-1 and *error on failure).
    int insert(const QString &table, const Values &values, QString *error = nullptr);
    // Appends several rows of the same columns in one statement (their IDs
    // are not returned); false and *error on failure, when none is written.
    bool insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows,
                    QString *error = nullptr);
    // Writes the given columns of the row with this ID. A row that is not
    // there (another desk deleted it) is a failure: false, *error says so and
    // lastFailureWasNoSuchRow() is true. A fixed condition (program text,
    // never input) may narrow the row further, such as "UserType=1".
    bool update(const QString &table, int id, const Values &values, QString *error = nullptr,
                const QString &fixedCondition = QString());
    // Runs an UPDATE or DELETE that must reach at least one row; none reached
    // fails like update() does.
    bool execOnRow(const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
    // The last failure was a statement that found no row to change.
    bool lastFailureWasNoSuchRow() const { return m_noSuchRow; }
    // The whole row with this ID, or an empty record.
    QSqlRecord row(const QString &table, int id, QString *error = nullptr);

    QString lastError() const { return m_lastError; }

    // PostgreSQL: the server went away under the connection (a restart, a
    // network blip). The last failure came from that, or the connection is
    // found closed now; the connection is then opened again by the next
    // statement outside a transaction, or by reconnectIfLost().
    bool connectionLost();
    // Opens a lost connection again, at most once per reconnectPauseMs()
    // (the kept statements go with the old one). True when the connection
    // is usable; false while the server cannot be reached, inside a
    // transaction, or during the pause after a failed try.
    bool reconnectIfLost();
    int reconnectPauseMs() const { return m_reconnectPauseMs; }
    void setReconnectPauseMs(int ms) { m_reconnectPauseMs = ms; }
    // What the operator is told while the server cannot be reached.
    static QString connectionLostText();
    // The last open() failed because the server refused the connection or
    // could not be reached; the reason is in the error, with the server's words.
    bool lastOpenRefusedByServer() const { return m_openRefused; }

    int transactionDepth() const { return m_depth; }
    // True while a DbTransaction that could not begin is in scope: every
    // statement then fails, so a writer that did not look stops at its first
    // step instead of committing its rows one by one.
    bool inFailedTransaction() const { return m_failedScopes > 0; }

    static QString connectionName() { return QStringLiteral("ADOLocal"); }
    static QString noSuchRowText() { return QStringLiteral("no such row"); }

signals:
    // The connection was opened again after the server went away: what it
    // listened to and kept prepared is gone.
    void reconnected();

private:
    friend class DbTransaction;
    // Transactions nest: only the outermost begin/commit reaches the engine,
    // and a rollback anywhere makes the outermost commit fail. Only
    // DbTransaction calls these, so a begin that failed is never overlooked.
    bool beginTransaction();
    bool commitTransaction();
    void rollbackTransaction();
    void leaveFailedScope();

    // Records a failed statement's reason; on a lost connection outside a
    // transaction the connection is opened again. Returns false.
    bool failed(const QSqlError &error);
    // Before a statement: a connection found lost is opened again first.
    bool usable();

    bool prepareAndRun(QSqlQuery &q, const QString &sql, const QVariantList &params);
    // A statement kept prepared (inserts and lookups that run again and
    // again); nullptr and m_lastError when it cannot run. The caller reads
    // it and calls finish().
    QSqlQuery *runKept(const QString &sql, const QVariantList &params);

    std::map<QString, std::unique_ptr<QSqlQuery>> m_kept;

    DbConfig m_config;
    QString m_lastError;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    int m_failedScopes = 0;
    QString m_beginError;
    bool m_noSuchRow = false;
    bool m_wasOpen = false;      // open() succeeded and close() has not run since
    bool m_down = false;         // lost and not yet open again
    bool m_connectionLost = false;
    bool m_openRefused = false;
    int m_reconnectPauseMs = 1500;
    QElapsedTimer m_lastReconnect;
};

// Shorthand used throughout the program.
inline TDM &DM() { return *TDM::instance(); }

// Scoped transaction: commits only when commit() is called; otherwise rolls
// back when it goes out of scope. Nested objects join the outer transaction.
// When the engine refuses to begin, the data module refuses every statement
// until this object is gone, and commit() reports the failure.
class DbTransaction
{
public:
    explicit DbTransaction(TDM &dm);
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

private:
    void finish();

    TDM &m_dm;
    bool m_active = false;
    bool m_failed = false;
};

// A savepoint inside the running transaction (a DbTransaction must be in
// scope): rollback() undoes only what was done after it was set, and the
// transaction goes on; release() keeps it. Going out of scope without either
// rolls back to it. Long writers use it to write many whole items in one
// transaction: an item that fails leaves nothing, the items before it stay.
class DbSavepoint
{
public:
    explicit DbSavepoint(TDM &dm);
    ~DbSavepoint();
    DbSavepoint(const DbSavepoint &) = delete;
    DbSavepoint &operator=(const DbSavepoint &) = delete;

    bool isActive() const { return m_active; }
    bool release();
    // False when the engine could not undo; the transaction must then be rolled back.
    bool rollback();

private:
    TDM &m_dm;
    bool m_active = false;
};
