/*
 * Wraps the program's single named Qt SQL connection, to a SQLite file or a PostgreSQL server.
 * Every statement path runs usable() first, which may reopen a lost PostgreSQL session. On error,
 * failed() records the reason and decides whether the session was lost. Statements that repeat are
 * kept prepared in m_kept, keyed by their SQL text, and dropped on close, on reconnect or when a
 * run fails. Transactions nest through a depth counter with a rollback-only flag. A begin that
 * fails raises m_failedScopes, and every statement is refused until the owning DbTransaction is
 * destroyed. DbSavepoint layers one fixed-name savepoint over the running transaction.
 */
#include "app/TDM.h"

#include "db/Schema.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

namespace {
// The first TDM constructed becomes the instance, and later ones do not replace it. The destructor
// clears it only when the instance itself goes.
TDM *s_instance = nullptr;

// The server closed the session or cannot be reached (SQLSTATE class 08,
// or an administrator's or a crash's shutdown of the session).
bool looksLikeLostConnection(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return e.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08"))
           || code == QLatin1String("57P01") || code == QLatin1String("57P02") || code == QLatin1String("57P03");
}
} // namespace

TDM::TDM(QObject *parent) : QObject(parent)
{
    if (!s_instance)
        s_instance = this;
}

TDM::~TDM()
{
    close();
    if (s_instance == this)
        s_instance = nullptr;
}

TDM *TDM::instance()
{
    return s_instance;
}

bool TDM::open(const DbConfig &config, QString *error)
{
    // Closing first drops any earlier connection and its kept statements, so open() can be called
    // again with a new config.
    close();
    m_config = config;
    m_openRefused = false;
    m_lastReconnect.invalidate();
    // Each failure closes again, so a half-opened connection never stays registered; the reason
    // goes to both m_lastError and *error.
    auto fail = [&](const QString &why) {
        m_lastError = why;
        if (error)
            *error = why;
        close();
        return false;
    };

    if (!config.isPostgres()) {
        // QSQLITE would quietly create an empty file; a missing database is an error.
        const QFileInfo fi(config.sqliteFile);
        if (!fi.exists() || !fi.isFile())
            return fail(QStringLiteral("database file not found: %1").arg(config.sqliteFile));
        if (!fi.isReadable())
            return fail(QStringLiteral("database file not readable: %1").arg(config.sqliteFile));
    }

    QSqlDatabase db = config.addConnection(connectionName());
    if (!db.open()) {
        if (config.isPostgres()) {
            // Only a PostgreSQL failure to connect sets m_openRefused; a SQLite failure is
            // reported as plain driver text.
            m_openRefused = true;
            return fail(DbConfig::refusedText(db.lastError()));
        }
        return fail(db.lastError().text());
    }
    QString schemaError;
    // The schema is selected before looksLikeOurs, so the check inspects the chosen schema.
    if (!config.selectSchema(db, &schemaError))
        return fail(schemaError);
    if (!config.isPostgres()) {
        QSqlQuery q(db);
        // Every committed bid must survive a power cut at the desk.
        q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    }

    QString why;
    if (!Schema::looksLikeOurs(db, &why))
        return fail(QStringLiteral("not a database of this program: %1").arg(why));
    if (!config.isPostgres()) {
        // Write-ahead logging: a backup reading the file never holds up a bid
        // being written. Only our own file is switched; one that cannot
        // switch (read-only, say) keeps its rollback journal.
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    // A database made by an earlier version gets the later tables; what
    // cannot be added (a read-only file, say) shows up where it is used.
    Schema::upgrade(db);
    m_lastError.clear();
    // m_wasOpen is what allows the reconnect logic to act later; a connection that never opened is
    // never reopened.
    m_wasOpen = true;
    m_down = false;
    m_connectionLost = false;
    return true;
}

void TDM::close()
{
    // Kept QSqlQuery objects refer to the connection, and Qt warns when removeDatabase runs while
    // queries still use it.
    m_kept.clear(); // before the connection goes
    m_wasOpen = false;
    m_down = false;
    // Any nesting is discarded here; the next begin starts at the outermost level.
    m_depth = 0;
    m_rollbackOnly = false;
    if (QSqlDatabase::contains(connectionName())) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(connectionName());
    }
}

bool TDM::isOpen() const
{
    // The registration is checked first, so an unregistered name never reaches database().
    return QSqlDatabase::contains(connectionName()) && database().isOpen();
}

QSqlDatabase TDM::database() const
{
    // Passing false fetches the handle without trying to open it, so a closed connection stays
    // closed until reconnectIfLost.
    return QSqlDatabase::database(connectionName(), false);
}

QString TDM::connectionLostText()
{
    return QStringLiteral("与数据库服务器的连接已中断，正在重新连接……");
}

bool TDM::connectionLost()
{
    // Detection applies only to PostgreSQL after a successful open. The flag stays set until
    // usable() clears it at the next statement.
    if (!m_connectionLost && m_wasOpen && isPostgres() && !database().isOpen()) {
        // Found closed after a statement run on the connection directly.
        m_connectionLost = true;
        m_down = true;
    }
    return m_connectionLost;
}

bool TDM::reconnectIfLost()
{
    // SQLite, or a connection that never opened: no reconnect is tried, and only the current state
    // is reported.
    if (!m_wasOpen || !isPostgres())
        return isOpen();
    if (!m_down && !database().isOpen())
        m_down = true;
    if (!m_down)
        return true;
    if (m_depth > 0)
        return false; // the transaction is lost with it; its owner rolls back first
    // With the default 1500 ms pause, a retry 400 ms after the last try returns false without
    // contacting the server. The timer restarts on every try, including a successful one.
    if (m_lastReconnect.isValid() && m_lastReconnect.elapsed() < m_reconnectPauseMs)
        return false;
    m_lastReconnect.start();
    m_kept.clear(); // prepared on the old session
    QSqlDatabase db = database();
    // Closing first makes open() start a fresh server session instead of reusing the dead one.
    db.close();
    QString why;
    if (!db.open()) {
        why = db.lastError().text();
    } else if (!m_config.selectSchema(db, &why)) {
        db.close();
    } else {
        m_down = false;
        emit reconnected();
        return true;
    }
    // m_down stays true, so the next statement after the pause tries again.
    m_lastError = connectionLostText() + QLatin1Char('\n') + why.trimmed();
    return false;
}

bool TDM::usable()
{
    // Both flags are cleared per statement, so lastFailureWasNoSuchRow and connectionLost describe
    // only the latest one.
    m_noSuchRow = false;
    m_connectionLost = false;
    // This runs only outside a transaction. Inside one, the statement is tried anyway, and
    // failed() notices the loss.
    if (m_depth == 0 && m_wasOpen && isPostgres() && !reconnectIfLost()) {
        m_connectionLost = true;
        // The reason appended by reconnectIfLost starts with the same text and is kept rather than
        // overwritten.
        if (!m_lastError.startsWith(connectionLostText()))
            m_lastError = connectionLostText();
        return false;
    }
    return true;
}

bool TDM::failed(const QSqlError &error)
{
    m_lastError = error.text();
    // A SQLite failure, or an ordinary error on a still-open connection, only records the text. A
    // loss is assumed when the error looks like one or the connection is found closed.
    if (!m_wasOpen || !isPostgres() || (!looksLikeLostConnection(error) && database().isOpen()))
        return false;
    m_connectionLost = true;
    m_down = true;
    const QString reason = m_lastError.trimmed();
    m_lastError = connectionLostText();
    if (!reason.isEmpty())
        m_lastError += QLatin1Char('\n') + reason;
    // Inside a transaction no reconnect is tried; the owner rolls back, and rollbackTransaction
    // reconnects.
    if (m_depth == 0)
        reconnectIfLost();
    return false;
}

bool TDM::prepareAndRun(QSqlQuery &q, const QString &sql, const QVariantList &params)
{
    if (!usable())
        return false;
    // While a DbTransaction that could not begin is in scope, nothing runs, and the begin failure
    // is reported instead.
    if (m_failedScopes > 0) {
        m_lastError = QStringLiteral("the transaction could not begin: ") + m_beginError;
        return false;
    }
    if (params.isEmpty()) {
        // Statements without values run directly (PostgreSQL cannot prepare DDL).
        if (!q.exec(sql))
            return failed(q.lastError());
        return true;
    }
    if (!q.prepare(sql))
        return failed(q.lastError());
    for (const QVariant &v : params)
        q.addBindValue(v);
    if (!q.exec())
        return failed(q.lastError());
    return true;
}

QSqlQuery *TDM::runKept(const QString &sql, const QVariantList &params)
{
    if (!usable())
        return nullptr;
    if (m_failedScopes > 0) {
        m_lastError = QStringLiteral("the transaction could not begin: ") + m_beginError;
        return nullptr;
    }
    // Lookup is by exact SQL text, so two spellings of one query are kept as two prepared
    // statements.
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        // At 64 distinct statements, all are dropped and the ones still in use are prepared again
        // as they recur.
        if (m_kept.size() >= 64)
            m_kept.clear();
        auto q = std::make_unique<QSqlQuery>(database());
        q->setForwardOnly(true);
        if (!q->prepare(sql)) {
            failed(q->lastError());
            return nullptr;
        }
        it = m_kept.emplace(sql, std::move(q)).first;
    }
    QSqlQuery *q = it->second.get();
    // Binding by position replaces the previous run's values, so params must match the
    // placeholders in count.
    for (qsizetype i = 0; i < params.size(); ++i)
        q->bindValue(int(i), params.at(i));
    if (!q->exec()) {
        const QSqlError error = q->lastError();
        // A statement that failed, possibly on a dead session, is not reused.
        m_kept.erase(it); // prepared afresh next time
        failed(error);
        return nullptr;
    }
    // The query is owned by m_kept and stays valid only until the map is next cleared: by close, a
    // reconnect, the cap, or its own failure.
    return q;
}

bool TDM::scalar(const QString &sql, const QVariantList &params, QVariant *out, QString *error)
{
    QSqlQuery *q = runKept(sql, params);
    if (!q) {
        if (error)
            *error = m_lastError;
        return false;
    }
    *out = q->next() ? q->value(0) : QVariant();
    // finish releases the result set, so the same kept statement can run again.
    q->finish();
    return true;
}

QString TDM::GetDataBySQL(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // A failure and a missing row both give empty text, which cannot be told apart from a stored
    // empty string.
    if (!prepareAndRun(q, sql, params) || !q.next())
        return {};
    const QVariant v = q.value(0);
    if (v.isNull())
        return {};
    return v.toString();
}

double TDM::GetFltDataBySQL(const QString &selectTail, const QVariantList &params)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // Callers pass only the tail, for example "count(*) FROM TPara".
    if (!prepareAndRun(q, QStringLiteral("Select ") + selectTail, params) || !q.next())
        return 0.0;
    const QVariant v = q.value(0);
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // A value that cannot be read as a number, such as "abc", also gives 0.
    return ok ? d : 0.0;
}

bool TDM::GetDataBySQLToItems(const QString &sql, QStringList &items, const QVariantList &params)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!prepareAndRun(q, sql, params))
        return false;
    // The list is cleared only after the query ran, so a failure leaves it untouched; NULL values
    // read as empty text and are skipped.
    items.clear();
    while (q.next()) {
        const QString s = q.value(0).toString();
        if (!s.isEmpty())
            items << s;
    }
    return true;
}

std::optional<QSqlQuery> TDM::select(const QString &sql, const QVariantList &params, QString *error)
{
    QSqlQuery q(database());
    if (!prepareAndRun(q, sql, params)) {
        if (error)
            *error = m_lastError;
        return std::nullopt;
    }
    return q;
}

bool TDM::exec(const QString &sql, const QVariantList &params, QString *error, int *rowsAffected)
{
    QSqlQuery q(database());
    if (!prepareAndRun(q, sql, params)) {
        if (error)
            *error = m_lastError;
        return false;
    }
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

int TDM::insert(const QString &table, const Values &values, QString *error)
{
    QStringList cols, marks;
    QVariantList params;
    for (const auto &[col, val] : values) {
        cols << col;
        marks << QStringLiteral("?");
        params << val;
    }
    // With no values, DEFAULT VALUES is the only valid form, and it carries no bound parameters.
    QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // PostgreSQL returns the new ID through RETURNING, while SQLite reports it through
    // lastInsertId, which relies on the table's ID column.
    if (isPostgres())
        sql += QStringLiteral(" RETURNING ID");
    // Inserts with values reuse a kept statement; without values, prepareAndRun executes the text
    // directly, unprepared.
    QSqlQuery *q = params.isEmpty() ? nullptr : runKept(sql, params);
    QSqlQuery direct(database());
    if (params.isEmpty()) {
        if (prepareAndRun(direct, sql, params))
            q = &direct;
    }
    if (!q) {
        if (error)
            *error = m_lastError;
        return -1;
    }
    QVariant id;
    if (isPostgres()) {
        if (q->next())
            id = q->value(0);
    } else {
        id = q->lastInsertId();
    }
    q->finish();
    bool ok = false;
    // When RETURNING yields no row, or lastInsertId is invalid, the conversion fails and -1 is
    // returned.
    const int newId = id.toInt(&ok);
    if (!ok) {
        m_lastError = QStringLiteral("no ID returned for the new row of %1").arg(table);
        if (error)
            *error = m_lastError;
        return -1;
    }
    return newId;
}

bool TDM::insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows,
                     QString *error)
{
    if (rows.isEmpty())
        return true;
    // Example: columns A and B with three rows produce VALUES (?,?),(?,?),(?,?) and six bound
    // parameters, filled row by row.
    const QString marks = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
                          + QLatin1Char(')');
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(table, columns.join(QStringLiteral(", ")),
                                 QStringList(rows.size(), marks).join(QLatin1Char(',')));
    QVariantList params;
    params.reserve(rows.size() * columns.size());
    for (const QVariantList &row : rows) {
        // Every row is checked before anything runs, so a mismatch writes nothing.
        if (row.size() != columns.size()) {
            m_lastError = QStringLiteral("a row of %1 values for %2 columns").arg(row.size()).arg(columns.size());
            if (error)
                *error = m_lastError;
            return false;
        }
        params += row;
    }
    // The SQL text depends on the row count, so each distinct count becomes its own kept
    // statement.
    QSqlQuery *q = runKept(sql, params);
    if (!q) {
        if (error)
            *error = m_lastError;
        return false;
    }
    q->finish();
    return true;
}

bool TDM::update(const QString &table, int id, const Values &values, QString *error, const QString &fixedCondition)
{
    // An empty value list succeeds without checking that the row exists.
    if (values.empty())
        return true;
    QStringList sets;
    QVariantList params;
    for (const auto &[col, val] : values) {
        sets << col + QStringLiteral("=?");
        params << val;
    }
    // The ID is bound last to match the trailing WHERE ID=?, and fixedCondition is added as text
    // with no parameters.
    params << id;
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(table, sets.join(QStringLiteral(", ")));
    if (!fixedCondition.isEmpty())
        sql += QStringLiteral(" AND (") + fixedCondition + QLatin1Char(')');
    return execOnRow(sql, params, error);
}

bool TDM::execOnRow(const QString &sql, const QVariantList &params, QString *error)
{
    int rows = 0;
    if (!exec(sql, params, error, &rows))
        return false;
    if (rows > 0)
        return true;
    m_noSuchRow = true;
    m_lastError = noSuchRowText();
    if (error)
        *error = m_lastError;
    return false;
}

QSqlRecord TDM::row(const QString &table, int id, QString *error)
{
    QSqlQuery q(database());
    // The table name is part of the text; only the ID is bound.
    if (!prepareAndRun(q, QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(table), {id}) || !q.next()) {
        if (error)
            *error = m_lastError;
        return {};
    }
    return q.record();
}

bool TDM::beginTransaction()
{
    if (m_failedScopes > 0) {
        // Nested inside a transaction that never began: this one cannot either.
        ++m_failedScopes;
        return false;
    }
    if (m_depth == 0) {
        // Only the outermost begin reaches the engine; usable() may first reopen a lost
        // connection.
        bool begun = usable() && database().transaction();
        if (!begun && !m_connectionLost) {
            // failed() may detect a lost connection and, at depth 0, reopen it, which is what lets
            // the retry below succeed.
            failed(database().lastError());
            // Nothing ran yet: on a connection opened again just now the
            // transaction can begin after all.
            begun = m_connectionLost && !m_down && database().transaction();
            if (begun)
                m_connectionLost = false;
        }
        if (!begun) {
            // When the connection was lost, the lost-connection text already in m_lastError is
            // kept.
            if (!m_connectionLost)
                m_lastError = database().lastError().text();
            // m_beginError is what every statement in the failed scope reports until the scope
            // ends.
            m_beginError = m_lastError.isEmpty() ? QStringLiteral("refused by the database") : m_lastError;
            ++m_failedScopes;
            return false;
        }
        // A new outermost transaction starts with no leftover rollback-only mark.
        m_rollbackOnly = false;
    }
    ++m_depth;
    return true;
}

bool TDM::commitTransaction()
{
    if (m_depth == 0)
        return false;
    // An inner commit never reaches the engine; it returns false once an inner rollback has
    // already doomed the transaction.
    if (--m_depth > 0)
        return !m_rollbackOnly;
    // The outermost commit after an inner rollback rolls everything back and reports failure.
    if (m_rollbackOnly) {
        database().rollback();
        m_rollbackOnly = false;
        m_lastError = QStringLiteral("transaction rolled back by an inner step");
        return false;
    }
    if (!database().commit()) {
        // On a lost connection the outcome is unknown: the caller must not
        // assume either way (the desk looks before it writes a bid again).
        const QSqlError error = database().lastError();
        // A rollback is attempted only while the connection is open; a closed one has no
        // transaction left to undo.
        if (database().isOpen())
            database().rollback();
        failed(error);
        return false;
    }
    return true;
}

void TDM::rollbackTransaction()
{
    if (m_depth == 0)
        return;
    // An inner rollback cannot undo only its own part, so it marks the whole transaction to roll
    // back at the outermost level.
    if (--m_depth > 0) {
        m_rollbackOnly = true;
        return;
    }
    m_rollbackOnly = false;
    if (database().isOpen()) {
        database().rollback();
    } else if (m_wasOpen && isPostgres()) {
        // Lost inside the transaction: the server dropped the work already.
        m_down = true;
        reconnectIfLost();
    }
}

void TDM::leaveFailedScope()
{
    // The begin error is cleared only when the last failed scope leaves, so nested failed scopes
    // keep reporting it.
    if (m_failedScopes > 0 && --m_failedScopes == 0)
        m_beginError.clear();
}

DbTransaction::DbTransaction(TDM &dm) : m_dm(dm)
{
    // m_failed records that this object holds one failed-scope count, which finish() releases
    // exactly once.
    m_active = m_dm.beginTransaction();
    m_failed = !m_active;
}

DbTransaction::~DbTransaction()
{
    // The rollback runs before finish(), so a failed scope's count is released even for an object
    // that never became active.
    if (m_active)
        m_dm.rollbackTransaction();
    finish();
}

void DbTransaction::finish()
{
    if (m_failed) {
        m_failed = false;
        m_dm.leaveFailedScope();
    }
}

bool DbTransaction::commit()
{
    // A transaction that never began keeps refusing statements until it
    // goes out of scope.
    if (!m_active)
        return false;
    // Deactivating before the commit keeps the destructor from rolling back a transaction whose
    // commit was already tried.
    m_active = false;
    return m_dm.commitTransaction();
}

void DbTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_dm.rollbackTransaction();
}

namespace {
// Savepoint statements run thousands of times in a long import: SQLite keeps
// them prepared; PostgreSQL cannot prepare them and runs them as they are.
bool runSavepointStatement(TDM &dm, const QString &sql)
{
    if (dm.isPostgres())
        return dm.exec(sql);
    QVariant ignored;
    return dm.scalar(sql, {}, &ignored);
}
} // namespace

DbSavepoint::DbSavepoint(TDM &dm) : m_dm(dm)
{
    // A savepoint is set only inside a begun transaction; otherwise the object is inactive, and
    // release and rollback return false.
    m_active = m_dm.transactionDepth() > 0 && !m_dm.inFailedTransaction()
               && runSavepointStatement(m_dm, QStringLiteral("SAVEPOINT quillon_item"));
}

DbSavepoint::~DbSavepoint()
{
    if (m_active)
        rollback();
}

bool DbSavepoint::release()
{
    if (!m_active)
        return false;
    m_active = false;
    // Releasing keeps the item's changes as part of the enclosing transaction.
    return runSavepointStatement(m_dm, QStringLiteral("RELEASE SAVEPOINT quillon_item"));
}

bool DbSavepoint::rollback()
{
    if (!m_active)
        return false;
    m_active = false;
    // On both engines, ROLLBACK TO leaves the savepoint in place, so it is released afterwards.
    // That release runs only when the undo succeeded.
    return runSavepointStatement(m_dm, QStringLiteral("ROLLBACK TO SAVEPOINT quillon_item"))
           && runSavepointStatement(m_dm, QStringLiteral("RELEASE SAVEPOINT quillon_item"));
}
