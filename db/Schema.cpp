/*
 * Builds and maintains one schema for both SQLite and PostgreSQL from the single table list
 * kTables. Each column's abstract type T becomes engine-specific SQL through typeSql, defaultFor
 * and tableDdl, and ddl then adds the indexes and the V_Sale view. create runs that DDL and the
 * seed rows in one transaction on an empty database. ensureDatabase opens the configured database
 * on a temporary connection and calls create only when the schema is absent. upgrade adds whatever
 * the kLater arrays and the PostgreSQL change triggers list and the database lacks, and
 * looksLikeOurs vets a database before use.
 */
#include "db/Schema.h"

#include "app/ManagerPassword.h"
#include "db/DefaultTemplates.h"
#include "db/Regions.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace Schema {
namespace {

// Key becomes an engine-numbered key (identity on PostgreSQL, AUTOINCREMENT on SQLite). PlainKey
// is a bare INTEGER PRIMARY KEY, which PostgreSQL never fills by itself. Text and Memo both map to
// TEXT. Date is TIMESTAMP on PostgreSQL but TEXT on SQLite.
enum class T { Key, Int, Float, Text, Memo, Date, Blob, PlainKey };

// def is raw SQL pasted after DEFAULT, so a text default carries its own quotes, as in "' '" for
// SFCode.
struct Col
{
    const char *name;
    T type;
    const char *def = nullptr; // SQL default, the same on both engines
};

// The order of cols is the column order of the generated CREATE TABLE.
struct Table
{
    const char *name;
    std::initializer_list<Col> cols;
};

// Every table has an auto-numbered ID. Numeric columns default to 0 as they did
// in the original database, except where a column states its own default.
const Table kTables[] = {
    {"TPubMain", {{"ID", T::Key}, {"PubCode", T::Text}, {"PMHName", T::Text}, {"PubTitle", T::Text},
                  {"PubContent", T::Memo}, {"PubDate", T::Date}, {"SaleDate", T::Date},
                  {"SaleAddress", T::Text}, {"FJFileName", T::Text}}},
    {"TPubModel", {{"ID", T::Key}, {"MainID", T::Int}, {"UseStep", T::Int}, {"ModelID", T::Int},
                   {"ModelName", T::Text}}},
    {"TRes", {{"ID", T::Key}, {"PubID", T::Int}, {"PMSort", T::Int}, {"ResCode", T::Text},
              {"ResName", T::Text}, {"ProvID", T::Int, "-1"}, {"ResType", T::Int}, {"PriceStyle", T::Int},
              {"Qty", T::Float}, {"Unit", T::Text}, {"MoneyStart", T::Float}, {"MoneyStep", T::Float},
              {"ErnMoney", T::Float}, {"MoneyLimit", T::Float}, {"ServerCust", T::Float},
              {"MoneyUnit", T::Int}, {"SaleStu", T::Int, "0"}, {"JJModelID", T::Int},
              {"CJModelID", T::Int}, {"LPModelID", T::Int}, {"TmpSelStu", T::Int, "0"}}},
    {"TResPara", {{"ID", T::Key}, {"ResID", T::Int}, {"ParaName", T::Text}, {"ParaType", T::Text},
                  {"ParaValue", T::Text}, {"FormatStr", T::Text}, {"Unit", T::Text},
                  {"DefaultSelect", T::Text}, {"HisSelect", T::Int}, {"CalcStr", T::Text},
                  {"NoNull", T::Int}}},
    {"TExdPara", {{"ID", T::Key}, {"UseForType", T::Int}, {"Title", T::Text}}},
    {"TExdParaDetail", {{"ID", T::Key}, {"MainID", T::Int}, {"SortIdx", T::Int}, {"PropertyName", T::Text},
                        {"PropertyType", T::Int}, {"FormatStr", T::Text}, {"Unit", T::Text},
                        {"DefaultSelect", T::Text}, {"HisSelect", T::Int}, {"CalcStr", T::Text},
                        {"NoNull", T::Int}}},
    {"TResFJ", {{"ID", T::Key}, {"MainID", T::Int}, {"FJType", T::Int}, {"FJName", T::Text},
                {"FileName", T::Text}, {"AsMainMap", T::Int, "0"}}},
    {"TResHP", {{"ID", T::Key}, {"ResID", T::Int}, {"HPCode", T::Int}, {"ClientName", T::Text}}},
    {"TBuy", {{"ID", T::Key}, {"UserType", T::Int}, {"Name", T::Text}, {"Code", T::Text}, {"City", T::Text},
              {"AreaClass", T::Int}, {"Address", T::Text}, {"PostCode", T::Text}, {"HomePage", T::Text},
              {"LinkName", T::Text}, {"Tel", T::Text}, {"Mobile", T::Text}, {"Email", T::Text},
              {"Bank", T::Text}, {"BankNo", T::Text}, {"SFCode", T::Text, "' '"}}},
    {"TBuyLinker", {{"ID", T::Key}, {"MainID", T::Int, "-1"}, {"Name", T::Text}, {"Duty", T::Text},
                    {"WorkTel", T::Text}, {"Mobile", T::Text}, {"Email", T::Text}, {"Fax", T::Text},
                    {"Address", T::Text}, {"PostCode", T::Text}, {"SFCode", T::Text, "' '"}}},
    {"TCustprovince", {{"ID", T::Key}, {"provinceID", T::Text}, {"province", T::Text}}},
    // City IDs are handed out by the program (maximum plus one), not the engine.
    {"TCustcity", {{"ID", T::PlainKey}, {"cityID", T::Text}, {"city", T::Text}, {"father", T::Text}}},
    {"TRegisterMain", {{"ID", T::Key}, {"BillID", T::Text}, {"DvpID", T::Int}, {"PubID", T::Int},
                       {"PubNo", T::Text}, {"RegTime", T::Date}, {"HPCode", T::Int},
                       {"EarnestMoney", T::Float}, {"BZJStu", T::Int, "0"}, {"ZGQRPrinted", T::Int, "0"},
                       {"CanBuy", T::Int, "1"}, {"AllPP", T::Int}}},
    {"TRegisterResDetail", {{"ID", T::Key}, {"MainID", T::Int, "-1"}, {"ResID", T::Int}, {"PMSort", T::Int},
                            {"ResCode", T::Text}, {"ResName", T::Text}, {"EarnestMoney", T::Float}}},
    {"TRegisterUnionDetail", {{"ID", T::Key}, {"MainID", T::Int}, {"DvpID", T::Int}, {"DvpName", T::Text}}},
    {"THP", {{"ID", T::Key}, {"HPCode", T::Int}, {"UseStu", T::Int, "1"}}},
    {"TSaleDetailed", {{"ID", T::Key}, {"PubID", T::Int}, {"PubNo", T::Text}, {"ResID", T::Int},
                       {"PMSort", T::Int}, {"DvpID", T::Int, "-1"}, {"OcrOrder", T::Int}, {"HPCode", T::Int},
                       {"Price", T::Float}, {"Total", T::Float}, {"OcrTime", T::Date}, {"JPTimes", T::Int},
                       {"ZCR", T::Text}, {"PMZC", T::Text}, {"JDJG", T::Text}, {"JDR", T::Text},
                       {"PMAddress", T::Text}}},
    {"TSaleSuccess", {{"ID", T::Key}, {"BillID", T::Text}, {"PubID", T::Int}, {"PMSort", T::Int},
                      {"ResID", T::Int}, {"ResCode", T::Text}, {"ResTYpe", T::Int}, {"SaleType", T::Int},
                      {"DvpID", T::Int, "-1"}, {"HpCode", T::Int}, {"DvpName", T::Text}, {"Qty", T::Float},
                      {"Price", T::Float}, {"Total", T::Float}, {"OcrTime", T::Date}, {"SaleYear", T::Text},
                      {"SaleMonth", T::Text}, {"SaleQuarter", T::Text}, {"DVPCustRate", T::Float},
                      {"DVPCustTotal", T::Float}, {"PRVCustRate", T::Float}, {"PRVCustTotal", T::Float},
                      {"BXCust", T::Float}, {"TLCust", T::Float}, {"OtherCust", T::Float}}},
    {"TCastRate", {{"ID", T::Key}, {"ResType", T::Int}, {"MarketType", T::Int, "0"}, {"MinMoney", T::Int},
                   {"MaxMoney", T::Int}, {"Rate", T::Float}, {"RateZR", T::Float}, {"BXCust", T::Float},
                   {"TLCust", T::Float}, {"OtherCust", T::Float}}},
    {"TDTJJJTMain", {{"ID", T::Key}, {"JTName", T::Text}}},
    {"TDTJJJT", {{"ID", T::Key}, {"MainID", T::Int}, {"MinMoney", T::Int}, {"MaxMoney", T::Int},
                 {"JTStyle", T::Int}, {"JTStep", T::Int}}},
    {"TWHBL", {{"ID", T::Key}, {"USD", T::Float}, {"HKD", T::Float}, {"EUR", T::Float}}},
    {"TFaceModel", {{"ID", T::Key}, {"ModelType", T::Int}, {"ModelName", T::Text}, {"IncludePIC", T::Int},
                    {"PICLeft", T::Int}, {"PICTop", T::Int}, {"PICWidth", T::Int}, {"PICHeight", T::Int},
                    {"SelectStu", T::Int, "0"}}},
    {"TShowContent", {{"ID", T::Key}, {"Content", T::Memo}}},
    {"TCalcField", {{"ID", T::Key}, {"PropertyName", T::Text}, {"PropertyType", T::Int},
                    {"FormatStr", T::Text}, {"Unit", T::Text}, {"CalcStr", T::Text}}},
    {"TWordModel", {{"ID", T::Key}, {"ModelName", T::Text}, {"UseType", T::Int}, {"ResType", T::Int},
                    {"NowUse", T::Int, "1"}, {"ModelContent", T::Blob}}},
    {"TPara", {{"ID", T::Key}, {"EntName", T::Text}, {"EntAddress", T::Text}, {"OrderCity", T::Text},
               {"OrderCitySmp", T::Text}, {"BankName", T::Text}, {"BankNo", T::Text},
               {"JJHPNoReg", T::Int, "0"}, {"CanUseDec", T::Int, "0"}, {"DefaultTLCust", T::Float},
               {"HPSelectGridColor", T::Int, "5951908"}, {"ServerCustStyle", T::Int, "0"},
               {"CheckZCRInfo", T::Int, "0"}, {"UseCJZS", T::Int, "0"}, {"SHowHisPubOnStart", T::Int, "1"},
               {"HintAutoBakOnClose", T::Int, "1"}, {"ClientVerExd", T::Text}, {"ManagerPass", T::Text},
               {"AutoBakMinutes", T::Int, "0"}, {"AutoBakKeep", T::Int, "12"},
               // The room screen served to the local network: off until switched on.
               {"WebServe", T::Int, "0"}, {"WebHost", T::Text, "'0.0.0.0'"}, {"WebPort", T::Int, "8090"}}},
    {"TEmployee", {{"ID", T::Key}, {"name", T::Text}, {"EMail", T::Text}}},
    // Who changed what on the desk: written in the same transaction as the change.
    {"TAuditTrail", {{"ID", T::Key}, {"OcrTime", T::Date}, {"UserName", T::Text}, {"PubID", T::Int, "-1"},
                     {"ResID", T::Int, "-1"}, {"Action", T::Text}, {"OldValue", T::Text}, {"NewValue", T::Text}}},
    // Every text message and mail sent: a run that was cut short resumes
    // without sending to the same target twice.
    {"TSendLog", {{"ID", T::Key}, {"SendTime", T::Date}, {"Kind", T::Text}, {"MsgKey", T::Text},
                  {"Target", T::Text}, {"OK", T::Int, "0"}, {"Result", T::Text}}},
    // The desk that runs a lot holds it here; one row per lot. Since and Beat
    // are the engine's clock in seconds since 1970, so desks with clocks
    // apart still agree on when a holder went quiet.
    {"TLotLock", {{"ResID", T::PlainKey}, {"Desk", T::Text}, {"Holder", T::Text}, {"Since", T::Int},
                  {"Beat", T::Int}}},
};

// Added after the first databases were made: upgrade() creates them when missing.
const char *const kLaterTables[] = {"TAuditTrail", "TSendLog", "TLotLock"};
// Columns added to tables that older databases already have.
struct LaterColumn
{
    const char *table;
    const char *column;
};
// Each entry must name a table and column that kTables holds: upgrade takes the type and default
// from there, and an entry without a match adds nothing and reports no error.
const LaterColumn kLaterColumns[] = {{"TPara", "AutoBakMinutes"}, {"TPara", "AutoBakKeep"},
                                     {"TPara", "WebServe"},       {"TPara", "WebHost"},
                                     {"TPara", "WebPort"}};
// All use IF NOT EXISTS, so the same statements serve both create (through ddl) and every run of
// upgrade.
const char *const kLaterIndexes[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS IX_TSaleSuccess_BillID ON TSaleSuccess (BillID)",
    "CREATE INDEX IF NOT EXISTS IX_TAuditTrail_ResID ON TAuditTrail (ResID, ID)",
    // A bid counts the lot's earlier bids and those of its paddle from the index alone.
    "CREATE INDEX IF NOT EXISTS IX_TSaleDetailed_Paddle ON TSaleDetailed (ResID, PubID, HPCode)",
    "CREATE INDEX IF NOT EXISTS IX_TSendLog_MsgKey ON TSendLog (MsgKey, Kind)",
};

// On PostgreSQL every save to these tables tells the other desks (LISTEN
// quillon_change) which table changed, once per statement and only when
// the transaction commits.
const char *const kNotifyingTables[] = {"TRegisterMain", "TRegisterResDetail", "TRegisterUnionDetail",
                                        "TSaleDetailed", "TSaleSuccess", "TRes", "THP", "TBuy",
                                        "TBuyLinker", "TLotLock"};
// OR REPLACE makes running it again harmless. The payload is the schema-qualified table name,
// "schema.table", and the NULL return is ignored for an AFTER statement trigger.
const char *kNotifyFunction =
    "CREATE OR REPLACE FUNCTION quillon_notify_change() RETURNS trigger LANGUAGE plpgsql AS $$"
    " BEGIN PERFORM pg_notify('quillon_change', TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME); RETURN NULL; END $$";

// Lowercased because PostgreSQL folds unquoted identifiers to lower case, and upgrade compares
// this name with pg_trigger.tgname; TSaleDetailed gives the prefix followed by tsaledetailed.
QString notifyTriggerName(const char *table)
{
    return QStringLiteral("quillon_change_") + QString::fromLatin1(table).toLower();
}

// Plain CREATE TRIGGER fails on a table that already has the trigger, which is why upgrade probes
// pg_trigger before running it. FOR EACH STATEMENT means an UPDATE of a hundred rows sends one
// notification.
QString notifyTriggerDdl(const char *table)
{
    return QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %2"
                          " FOR EACH STATEMENT EXECUTE FUNCTION quillon_notify_change()")
        .arg(notifyTriggerName(table), QString::fromLatin1(table));
}

// The deal results with the names the statistics group by.
const char *kViewSale =
    "CREATE VIEW V_Sale AS SELECT s.ID, s.BillID, s.PubID, s.PMSort, s.ResID, s.ResCode,"
    " s.ResTYpe AS ResType, s.SaleType, s.DvpID, s.HpCode,"
    " coalesce(b.Name, s.DvpName) AS DvpName, p.PubCode, pr.Name AS ProvName,"
    " s.Qty, s.Price, s.Total, s.OcrTime, s.SaleYear, s.SaleMonth, s.SaleQuarter,"
    " s.DVPCustRate, s.DVPCustTotal, s.PRVCustRate, s.PRVCustTotal, s.BXCust, s.TLCust, s.OtherCust"
    " FROM TSaleSuccess s"
    " LEFT JOIN TBuy b ON b.ID = s.DvpID"
    " LEFT JOIN TPubMain p ON p.ID = s.PubID"
    " LEFT JOIN TRes r ON r.ID = s.ResID"
    " LEFT JOIN TBuy pr ON pr.ID = r.ProvID";

// The final empty return is reached only by a value outside the enum.
QString typeSql(T t, bool pg)
{
    switch (t) {
    case T::Key:
        return pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case T::PlainKey: return QStringLiteral("INTEGER PRIMARY KEY");
    case T::Int: return QStringLiteral("INTEGER");
    case T::Float: return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case T::Text:
    case T::Memo: return QStringLiteral("TEXT");
    case T::Date: return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("TEXT");
    case T::Blob: return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    }
    return {};
}

// An explicit def wins. Otherwise Int and Float columns get 0, and Text, Memo, Date and Blob get
// no default. For example, TRes.ProvID gives "-1", TRes.PMSort gives "0" and TRes.ResName gives
// nothing.
QString defaultFor(const Col &c)
{
    if (c.def)
        return QString::fromLatin1(c.def);
    if (c.type == T::Int || c.type == T::Float)
        return QStringLiteral("0");
    return {};
}

// Key columns never get a DEFAULT clause, even one stated in def. On SQLite, TWHBL comes out as
// "CREATE TABLE TWHBL (ID INTEGER PRIMARY KEY AUTOINCREMENT, USD REAL DEFAULT 0, HKD REAL DEFAULT
// 0, EUR REAL DEFAULT 0)". ifNotExists is set only by upgrade.
QString tableDdl(const Table &t, bool pg, bool ifNotExists)
{
    QStringList cols;
    for (const Col &c : t.cols) {
        QString line = QString::fromLatin1(c.name) + QLatin1Char(' ') + typeSql(c.type, pg);
        const QString def = defaultFor(c);
        if (!def.isEmpty() && c.type != T::Key && c.type != T::PlainKey)
            line += QStringLiteral(" DEFAULT ") + def;
        cols << line;
    }
    return QStringLiteral("CREATE TABLE %1%2 (%3)")
        .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), QString::fromLatin1(t.name),
             cols.join(QStringLiteral(", ")));
}

// The tables and the first indexes are created without IF NOT EXISTS, so on a database that
// already has any of them create fails and rolls back. Both engines accept the partial index with
// its WHERE clause.
QStringList ddl(bool pg)
{
    QStringList out;
    for (const Table &t : kTables)
        out << tableDdl(t, pg, false);
    // Lookups every window makes by these columns.
    out << QStringLiteral("CREATE INDEX IX_TRes_PubID ON TRes (PubID, PMSort)")
        << QStringLiteral("CREATE INDEX IX_TRes_ResCode ON TRes (ResCode)")
        << QStringLiteral("CREATE INDEX IX_TResPara_ResID ON TResPara (ResID)")
        << QStringLiteral("CREATE INDEX IX_TResFJ_MainID ON TResFJ (MainID)")
        << QStringLiteral("CREATE INDEX IX_TBuyLinker_MainID ON TBuyLinker (MainID)")
        << QStringLiteral("CREATE INDEX IX_TRegisterMain_PubID ON TRegisterMain (PubID, HPCode)")
        // Two registrations of one announcement never share a paddle (0 is a
        // registration still without one), and two desks numbering at the
        // same moment never share a registration number.
        << QStringLiteral("CREATE UNIQUE INDEX IX_TRegisterMain_Paddle ON TRegisterMain (PubID, HPCode) WHERE HPCode > 0")
        << QStringLiteral("CREATE UNIQUE INDEX IX_TRegisterMain_BillID ON TRegisterMain (BillID)")
        << QStringLiteral("CREATE INDEX IX_TRegisterResDetail_MainID ON TRegisterResDetail (MainID)")
        << QStringLiteral("CREATE INDEX IX_TSaleDetailed_ResID ON TSaleDetailed (ResID, OcrOrder)")
        << QStringLiteral("CREATE INDEX IX_TSaleSuccess_ResID ON TSaleSuccess (ResID)")
        << QStringLiteral("CREATE INDEX IX_TSaleSuccess_PubID ON TSaleSuccess (PubID)")
        << QStringLiteral("CREATE UNIQUE INDEX IX_THP_HPCode ON THP (HPCode)");
    // Two desks closing lots at the same moment never share a bill number.
    for (const char *stmt : kLaterIndexes)
        out << QString::fromLatin1(stmt);
    // Last, because the view reads TSaleSuccess, TBuy, TPubMain and TRes, which must exist first.
    out << QString::fromLatin1(kViewSale);
    return out;
}

// Values are bound positionally in list order. On any failure, whether in prepare or exec, *error
// gets the statement text, a newline and the driver's message.
bool run(QSqlDatabase &db, const QString &sql, const QVariantList &params, QString *error)
{
    QSqlQuery q(db);
    // PostgreSQL cannot prepare DDL: statements without values run directly.
    bool ok = false;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (const QVariant &v : params)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = sql + QLatin1Char('\n') + q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

// Returned in plain text; create stores only ManagerPassword::hash of it in TPara.ManagerPass.
QString initialManagerPassword()
{
    return QStringLiteral("888888");
}

// Follows kTables, so it includes the later tables and leaves out the view V_Sale.
QStringList tableNames()
{
    QStringList out;
    for (const Table &t : kTables)
        out << QString::fromLatin1(t.name);
    return out;
}

// Any driver other than QPSQL is treated as SQLite.
bool create(QSqlDatabase &db, QString *error)
{
    const bool pg = db.driverName() == QLatin1String("QPSQL");
    if (!pg) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA application_id = %1").arg(SQLiteApplicationId));
        q.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    }
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    bool ok = true;
    QStringList statements = ddl(pg);
    // The function must exist before the triggers that call it, and both come after the tables
    // they are attached to.
    if (pg) {
        statements << QString::fromLatin1(kNotifyFunction);
        for (const char *t : kNotifyingTables)
            statements << notifyTriggerDdl(t);
    }
    // Stops at the first failing statement; *error then describes that statement.
    for (const QString &stmt : statements) {
        if (!(ok = run(db, stmt, {}, error)))
            break;
    }
    if (ok) {
        // The one TPara row. Columns not listed take their table defaults, e.g. WebPort 8090,
        // AutoBakKeep 12 and WebServe 0.
        ok = run(db,
                 QStringLiteral("INSERT INTO TPara (EntName, EntAddress, OrderCity, OrderCitySmp, BankName, BankNo,"
                                " DefaultTLCust, ClientVerExd, ManagerPass) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {QStringLiteral("Quillon"), QString(), QString(), QString(), QString(), QString(), 0.0,
                  QStringLiteral(QUILLON_VERSION), ManagerPassword::hash(initialManagerPassword())},
                 error);
    }
    // The one TWHBL row, with 100 for each currency.
    if (ok)
        ok = run(db, QStringLiteral("INSERT INTO TWHBL (USD, HKD, EUR) VALUES (?, ?, ?)"), {100.0, 100.0, 100.0}, error);
    // Regions::seed joins this open transaction, so its rows roll back with the rest.
    if (ok)
        ok = Regions::seed(db, error);
    // Each template becomes one enabled row serving every lot type, with its HTML stored as UTF-8
    // bytes in the Blob column. ok is checked first, so an earlier failure skips every insert.
    for (const DefaultTemplates::Template &t : DefaultTemplates::all()) {
        if (!ok)
            break;
        ok = run(db,
                 QStringLiteral("INSERT INTO TWordModel (ModelName, UseType, ResType, NowUse, ModelContent)"
                                " VALUES (?, ?, ?, ?, ?)"),
                 {t.name, t.useType, DefaultTemplates::EveryLotType, 1, t.html.toUtf8()}, error);
    }
    // A single rollback undoes the tables, indexes and seed rows made so far in this transaction.
    if (!ok) {
        db.rollback();
        return false;
    }
    // On a failed commit *error comes from the connection, not from a statement.
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}

namespace {
// Opens db and creates the schema unless it is already there.
bool ensureOn(QSqlDatabase &db, const DbConfig &config, bool *created, QString *error)
{
    // For PostgreSQL the refusal is worded through DbConfig::refusedText instead of the raw driver
    // text.
    if (!db.open()) {
        if (error)
            *error = config.isPostgres() ? DbConfig::refusedText(db.lastError()) : db.lastError().text();
        return false;
    }
    // The schema is chosen before the probe, so both the probe and create act within it.
    if (!config.selectSchema(db, error))
        return false;
    // Only PostgreSQL is probed. SQLite arrives here only for a file that did not exist before, so
    // it is always new. Any failure of the probe, not just a missing table, leads on to create.
    if (config.isPostgres()) {
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT count(*) FROM TPara")))
            return true; // already ours
    }
    // *created is set only when create succeeded.
    if (!create(db, error))
        return false;
    if (created)
        *created = true;
    return true;
}
} // namespace

// *created starts as false, so every early return reports that nothing was made.
bool ensureDatabase(const DbConfig &config, bool *created, QString *error)
{
    if (created)
        *created = false;
    // The file is neither opened nor checked here; looksLikeOurs and upgrade are what inspect it.
    if (!config.isPostgres() && QFileInfo::exists(config.sqliteFile))
        return true; // an existing file is never touched
    const QString conn = QStringLiteral("schema_ensure");
    bool ok = false;
    {
        // The inner block destroys this handle before removeDatabase, since Qt warns when a
        // connection is removed while a QSqlDatabase still refers to it.
        QSqlDatabase db = config.addConnection(conn);
        ok = ensureOn(db, config, created, error);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    // The file did not exist before this call, so only the file just made is deleted, and a failed
    // attempt leaves no half-built database behind.
    if (!ok && !config.isPostgres())
        QFile::remove(config.sqliteFile);
    return ok;
}

// Every step is idempotent: tables and indexes use IF NOT EXISTS, and columns and triggers are
// probed first. It can therefore run at every start.
bool upgrade(QSqlDatabase &db, QString *error)
{
    const bool pg = db.driverName() == QLatin1String("QPSQL");
    // "already exists, skipping" is the usual case, not news.
    if (pg)
        run(db, QStringLiteral("SET client_min_messages TO WARNING"), {}, nullptr);
    // Each later table is created from its kTables entry. This happens before the index loop at
    // the end, which indexes TAuditTrail and TSendLog.
    for (const char *name : kLaterTables) {
        for (const Table &t : kTables) {
            if (qstrcmp(t.name, name) == 0 && !run(db, tableDdl(t, pg, true), {}, error))
                return false;
        }
    }
    for (const LaterColumn &lc : kLaterColumns) {
        const QString table = QString::fromLatin1(lc.table);
        const QString column = QString::fromLatin1(lc.column);
        // The table's columns as the engine reports them: a query that fails
        // says nothing about the column and stops the upgrade.
        QSqlQuery probe(db);
        // WHERE 1 = 0 returns no rows, but the result's record still lists the table's columns.
        const QString probeSql = QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table);
        if (!probe.exec(probeSql)) {
            if (error)
                *error = probeSql + QLatin1Char('\n') + probe.lastError().text();
            return false;
        }
        if (probe.record().contains(column))
            continue;
        for (const Table &t : kTables) {
            if (qstrcmp(t.name, lc.table) != 0)
                continue;
            for (const Col &c : t.cols) {
                if (qstrcmp(c.name, lc.column) != 0)
                    continue;
                // Existing rows take the default on both engines, so an older TPara row reads
                // AutoBakKeep 12 and WebPort 8090 after the column is added.
                QString line = column + QLatin1Char(' ') + typeSql(c.type, pg);
                if (const QString def = defaultFor(c); !def.isEmpty())
                    line += QStringLiteral(" DEFAULT ") + def;
                if (!run(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, line), {}, error))
                    return false;
            }
        }
    }
    if (pg) {
        // Only what is missing is made: a trigger replaced at every start
        // would lock its table against the other desks for that moment.
        bool functionMade = false;
        // One probe per table, scoped to current_schema(), so a trigger of the same name in
        // another schema does not count.
        for (const char *t : kNotifyingTables) {
            QSqlQuery probe(db);
            probe.prepare(QStringLiteral("SELECT 1 FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid"
                                         " JOIN pg_namespace n ON n.oid = c.relnamespace"
                                         " WHERE g.tgname = ? AND n.nspname = current_schema()"));
            probe.addBindValue(notifyTriggerName(t));
            if (!probe.exec()) {
                if (error)
                    *error = probe.lastError().text();
                return false;
            }
            if (probe.next())
                continue;
            // The function is made at most once per call, and only when some trigger is missing,
            // right before the first trigger that needs it.
            if (!functionMade && !run(db, QString::fromLatin1(kNotifyFunction), {}, error))
                return false;
            functionMade = true;
            if (!run(db, notifyTriggerDdl(t), {}, error))
                return false;
        }
    }
    // Written as run(...) && ok so that every index is attempted even after one fails. The result
    // is false if any failed, and *error then holds the last failure.
    bool ok = true;
    // An older file may already hold two equal bill numbers: it keeps
    // working without the index rather than not opening at all.
    for (const char *stmt : kLaterIndexes)
        ok = run(db, QString::fromLatin1(stmt), {}, error) && ok;
    return ok;
}

// On SQLite the marker is checked first, then both engines must answer a query on TPara.
bool looksLikeOurs(QSqlDatabase &db, QString *why)
{
    QSqlQuery q(db);
    if (db.driverName() != QLatin1String("QPSQL")) {
        if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next()) {
            if (why)
                *why = q.lastError().text();
            return false;
        }
        // A SQLite file whose application_id was never set reads 0, so it is rejected here with a
        // fixed message.
        if (q.value(0).toInt() != SQLiteApplicationId) {
            if (why)
                *why = QStringLiteral("not a Quillon database file");
            return false;
        }
    }
    // A query over the tables every window needs: fails on a foreign or broken file.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM TPara")) || !q.next()) {
        if (why)
            *why = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace Schema
