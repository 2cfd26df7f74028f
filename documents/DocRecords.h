#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class TDM;

// The records the four generated documents are about (a bid, a deal, a
// registration, a deal's fee bill), as their windows show them, and the
// folders that keep the documents. Every value is bound.
namespace DocRecords {

// The document kinds, numbered as the templates' UseType.
enum class Kind { HighestBid = 0, Deal = 1, Qualification = 2, ServiceFee = 3 };

// The folder of a kind's documents under the installation folder, ending
// with "/": DB/HighPriceDoc/, DB/SaleEnDoc/, DB/RegisterEnDoc/,
// DB/ServerCustDoc/.
QString folder(Kind kind);

// One record with the header lines its window shows. Fields a kind does not
// read stay empty.
struct Record
{
    int id = -1;
    QString billId;  // the deal's or the registration's number
    int pubId = -1;
    int lotId = -1;
    int lotType = 0; // the lot's ResType, for the template choice
    QString pubCode;
    QString resCode;
    QString resName;
    QString unit;
    QString buyerName;     // the deal's buyer or the registrant
    QString consignorName; // the lot's consignor (fee bill)
    QString venue;         // the announcement's SaleAddress (qualification notice)
    QDateTime ocrTime;     // the deal's time
};

// Each read gives the record, or nullopt: with *error set when the database
// could not be read, with *error left empty when the record is not there.
std::optional<Record> readBid(TDM &dm, int bidId, QString *error = nullptr);
std::optional<Record> readDeal(TDM &dm, int dealId, QString *error = nullptr);
std::optional<Record> readRegistration(TDM &dm, int registrationId, QString *error = nullptr);
std::optional<Record> readFeeDeal(TDM &dm, int dealId, QString *error = nullptr);

// The write-back of a saved document: inside a transaction the record is
// written as it stands (no column changes), so a connection that was lost or
// a record that is gone shows as a failure. False and *error then.
bool writeBack(TDM &dm, Kind kind, int id, QString *error = nullptr);

// Marks the registration's qualification notice as printed (ZGQRPrinted 1).
bool markNoticePrinted(TDM &dm, int registrationId, QString *error = nullptr);

// The newest result row of a lot (the deal of a sold lot); nullopt with
// *error empty when the lot has none, with *error set when unreadable.
std::optional<int> dealOfLot(TDM &dm, int lotId, QString *error = nullptr);

// The date proposed for signing the contract: ten days after the deal.
QDate contractDate(const QDateTime &dealTime);

QString readErrorText();         // "读取数据发生错误！"
QString templateReadErrorText(); // "读取数据库发生错误！"
QString fileWriteErrorText();    // "安装路径下生成临时文件发生错误，确认您有系统的写入权限！"
QString saveErrorText();         // "保存数据发生错误，可能与服务器的连接已经断开！"

} // namespace DocRecords
