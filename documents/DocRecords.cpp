/*
 * Reads the records the generated documents are about, maps each document kind to its folder and
 * table, and writes a record back after its document is saved. Every read goes through firstRow,
 * which tells a failed query (nullopt) apart from an absent row (found false). The public readers
 * clear *error first, so a nullopt with an empty error means "not there" and one with text means
 * the database failed. Bid and deal reads then call readLotType for the template choice;
 * registrations fix the type at 0.
 */
#include "documents/DocRecords.h"

#include "app/AppPaths.h"
#include "app/TDM.h"

#include <QSqlQuery>

namespace DocRecords {

namespace {

// A null error pointer is allowed everywhere; the text is then dropped.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Runs a one-row read. nullopt with *error on failure; an empty optional
// inside (found false) when there is no row.
std::optional<QSqlQuery> firstRow(TDM &dm, const QString &sql, const QVariantList &params, bool *found,
                                  QString *error)
{
    // The query's own error text comes from dm.select; *found is written only when the query ran.
    auto q = dm.select(sql, params, error);
    if (!q)
        return std::nullopt;
    *found = q->next();
    return q;
}

// The lot's type; a lot that is gone reads as type 0, as missing values do.
bool readLotType(TDM &dm, int lotId, int *type, QString *error)
{
    bool found = false;
    // A failed query returns false; a missing lot row still succeeds with type 0.
    auto q = firstRow(dm, QStringLiteral("select ResType from TRes where ID=?"), {lotId}, &found, error);
    if (!q)
        return false;
    *type = found ? q->value(0).toInt() : 0;
    return true;
}

// The table each kind's write-back touches: a fee bill is about a deal, so Deal and ServiceFee
// share TSaleSuccess.
QString tableOf(Kind kind)
{
    switch (kind) {
    case Kind::HighestBid:
        return QStringLiteral("TSaleDetailed");
    case Kind::Deal:
    case Kind::ServiceFee:
        return QStringLiteral("TSaleSuccess");
    case Kind::Qualification:
        return QStringLiteral("TRegisterMain");
    }
    return QString();
}

} // namespace

QString folder(Kind kind)
{
    QString sub;
    switch (kind) {
    case Kind::HighestBid:
        sub = QStringLiteral("DB/HighPriceDoc/");
        break;
    case Kind::Deal:
        sub = QStringLiteral("DB/SaleEnDoc/");
        break;
    case Kind::Qualification:
        sub = QStringLiteral("DB/RegisterEnDoc/");
        break;
    case Kind::ServiceFee:
        sub = QStringLiteral("DB/ServerCustDoc/");
        break;
    }
    // Each sub-folder ends with "/", so documentPath appends the ID without adding another
    // separator.
    return AppPaths::ExePath() + sub;
}

std::optional<Record> readBid(TDM &dm, int bidId, QString *error)
{
    // Cleared first so that an absent row returns nullopt with an empty error, as the header
    // promises.
    setError(error, QString());
    bool found = false;
    auto q = firstRow(dm, QStringLiteral("select ID, PubID, ResID from TSaleDetailed where ID=?"), {bidId}, &found,
                      error);
    if (!q || !found)
        return std::nullopt;
    Record r;
    r.id = q->value(0).toInt();
    r.pubId = q->value(1).toInt();
    r.lotId = q->value(2).toInt();
    // A failure while reading the lot's type discards the record that was already read.
    if (!readLotType(dm, r.lotId, &r.lotType, error))
        return std::nullopt;
    return r;
}

std::optional<Record> readDeal(TDM &dm, int dealId, QString *error)
{
    setError(error, QString());
    bool found = false;
    // The subqueries yield null when a related row is missing, which toString reads as an empty
    // string; the consignor is the TBuy row named by the lot's ProvID.
    auto q = firstRow(dm,
                      QStringLiteral("select ID, BillID, PubID, ResID, ResCode, OcrTime,"
                                     " (select PubCode from TPubMain where ID=TSaleSuccess.PubID),"
                                     " (select ResName from TRes where ID=TSaleSuccess.ResID),"
                                     " (select Name from TBuy where ID=TSaleSuccess.DvpID),"
                                     " (select Unit from TRes where ID=TSaleSuccess.ResID),"
                                     " (select Name from TBuy where ID=(select ProvID from TRes"
                                     " where ID=TSaleSuccess.ResID))"
                                     " from TSaleSuccess where ID=?"),
                      {dealId}, &found, error);
    if (!q || !found)
        return std::nullopt;
    Record r;
    r.id = q->value(0).toInt();
    r.billId = q->value(1).toString();
    r.pubId = q->value(2).toInt();
    r.lotId = q->value(3).toInt();
    r.resCode = q->value(4).toString();
    r.ocrTime = q->value(5).toDateTime();
    r.pubCode = q->value(6).toString();
    r.resName = q->value(7).toString();
    r.buyerName = q->value(8).toString();
    r.unit = q->value(9).toString();
    r.consignorName = q->value(10).toString();
    if (!readLotType(dm, r.lotId, &r.lotType, error))
        return std::nullopt;
    return r;
}

std::optional<Record> readRegistration(TDM &dm, int registrationId, QString *error)
{
    setError(error, QString());
    bool found = false;
    auto q = firstRow(dm,
                      QStringLiteral("select ID, BillID, PubID,"
                                     " (select Name from TBuy where ID=TRegisterMain.DvpID)"
                                     " from TRegisterMain where ID=?"),
                      {registrationId}, &found, error);
    if (!q || !found)
        return std::nullopt;
    Record r;
    r.id = q->value(0).toInt();
    r.billId = q->value(1).toString();
    r.pubId = q->value(2).toInt();
    r.buyerName = q->value(3).toString();
    // The notice serves every lot of the announcement: its templates are
    // those of type 0 and those for all types.
    r.lotType = 0;
    bool pubFound = false;
    // A failed query aborts the read, while a missing announcement still returns the record with
    // venue and pubCode empty.
    auto pub = firstRow(dm, QStringLiteral("select SaleAddress, PubCode from TPubMain where ID=?"), {r.pubId},
                        &pubFound, error);
    if (!pub)
        return std::nullopt;
    if (pubFound) {
        r.venue = pub->value(0).toString();
        r.pubCode = pub->value(1).toString();
    }
    return r;
}

std::optional<Record> readFeeDeal(TDM &dm, int dealId, QString *error)
{
    // The fee bill reads the same deal row as the deal confirmation.
    return readDeal(dm, dealId, error);
}

bool writeBack(TDM &dm, Kind kind, int id, QString *error)
{
    // The transaction is committed only after the update touched the row; each early return leaves
    // it uncommitted.
    DbTransaction t(dm);
    // Writing the key onto itself changes nothing but needs the row and the
    // connection, as posting the unchanged record did.
    if (!dm.execOnRow(QStringLiteral("update ") + tableOf(kind) + QStringLiteral(" set ID=ID where ID=?"), {id},
                      error))
        return false;
    // A failed commit is reported with the connection's last error, because commit gives no text
    // of its own.
    if (!t.commit()) {
        setError(error, dm.lastError());
        return false;
    }
    return true;
}

bool markNoticePrinted(TDM &dm, int registrationId, QString *error)
{
    // Sets only the ZGQRPrinted column of the one registration row.
    return dm.update(QStringLiteral("TRegisterMain"), registrationId, {{QStringLiteral("ZGQRPrinted"), 1}}, error);
}

std::optional<int> dealOfLot(TDM &dm, int lotId, QString *error)
{
    setError(error, QString());
    bool found = false;
    // After a re-auction the lot has several result rows: the newest is the
    // one its present state comes from.
    auto q = firstRow(dm, QStringLiteral("select ID from TSaleSuccess where ResID=? order by ID desc"), {lotId},
                      &found, error);
    // The query's other rows are never read: with ID descending, the first row is the one with the
    // highest ID.
    if (!q || !found)
        return std::nullopt;
    return q->value(0).toInt();
}

// The time of day is dropped and the date moves ten calendar days forward, across month and year
// ends as QDate::addDays does: a deal on the 25th of a 30-day month gives the 5th of the next
// month.
QDate contractDate(const QDateTime &dealTime) { return dealTime.date().addDays(10); }

// Fixed user-facing texts for the read, template-read, file-write and save failures.
QString readErrorText() { return QStringLiteral("读取数据发生错误！"); }
QString templateReadErrorText() { return QStringLiteral("读取数据库发生错误！"); }
QString fileWriteErrorText() { return QStringLiteral("安装路径下生成临时文件发生错误，确认您有系统的写入权限！"); }
QString saveErrorText() { return QStringLiteral("保存数据发生错误，可能与服务器的连接已经断开！"); }

} // namespace DocRecords
