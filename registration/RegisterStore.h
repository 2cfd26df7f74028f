#pragma once

#include "app/GridColumn.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class TDM;

// One lot a registration lists, as the editor holds it until it is saved.
struct RegisterLot
{
    int id = -1;
    int resId = -1;
    int pmSort = 0;
    QString resCode;
    QString resName;
    double earnestMoney = 0; // 万元, the lot's deposit when it was listed
};

// One joint bidder of a registration.
struct RegisterUnion
{
    int id = -1;
    int dvpId = -1;
    QString dvpName;
};

// A registration with its lots, joint bidders and identity pictures. ID is
// -1 until it is saved.
struct Registration
{
    int id = -1;
    QString billId;
    int dvpId = -1;
    QString dvpName;
    int pubId = -1;
    QString pubNo;
    QDateTime regTime;
    int hpCode = 0; // 0: no paddle yet
    double earnestMoney = 0; // 万元
    bool allPP = true;
    QList<RegisterLot> lots;
    QList<RegisterUnion> unions;
    // New identity pictures to store with the row (empty: keep what is there).
    QString newFrontPicture;
    QString newBackPicture;
};

// The registration list's filter bar.
struct RegisterFilter
{
    QString pubNo;   // part of the announcement number
    QString bidder;  // part of the bidder's name or code
    int printed = 2; // 0 "未打印", 1 "已打印", 2 "全部"
    int deposit = 0; // 0 "未退", 1 "已退", 2 "全部"
};

// Queries, rules and writes of the registration page and editor.
namespace RegisterStore {

struct Query
{
    QString sql;
    QVariantList params;
};

QStringList printedCaptions();  // "未打印", "已打印", "全部"
QStringList depositCaptions();  // "未退", "已退", "全部"

QList<GridColumn> listColumns();
QList<GridColumn> lotColumns();
QList<GridColumn> unionColumns();

// The registrations matching the filter, newest first, with the bidder's
// name as DvpName. Every filter value is bound.
Query listQuery(const RegisterFilter &filter);
// The lots and joint bidders of a registration (-1: none).
Query lotsQuery(int mainId);
Query unionsQuery(int mainId);
// Every lot of the announcement, for the lot selector.
Query pubLotsQuery(int pubId);

// Folder of the registrations' files, ending with "/", and the files of one.
QString fileFolder();
QString frontPictureFile(int id); // ID + ".JPG"
QString backPictureFile(int id);  // ID + "A.JPG"
QString documentFile(int id);     // ID + ".RVF"

struct Result
{
    bool ok = false;
    QString message; // text to show when !ok (or a note when ok)
    QString error;   // the engine's error, for diagnostics
};

// "您确认删除选定报名信息[BillID]吗？"
QString deleteQuestion(const QString &billId);
// Deletes the registration with its lots and joint bidders in one
// transaction; once committed, its document and pictures are deleted.
Result deleteRegistration(TDM &dm, int id);

// The question "变更资格" asks for the qualification the operator sees.
QString canBuyQuestion(int canBuy);
// Sets the qualification (1 "正常", 0 "取消").
Result setCanBuy(TDM &dm, int id, int canBuy);

QString refundQuestion();
// Deposit refunded (or kept): BZJStu = 1.
Result confirmRefund(TDM &dm, int id);

// A new registration: a fresh number for the month of Clock::now() (empty
// when it cannot be read), registered now, for all lots.
Registration newRegistration(TDM &dm);
// The registration with its lots and joint bidders; nullopt and *error when
// it cannot be read, or when no such row exists (*error empty then).
std::optional<Registration> load(TDM &dm, int id, QString *error = nullptr);

// Checks 1-3 of a save, in order; empty when they pass.
QString firstChecks(const Registration &reg);
// The deposit the registration should carry: the largest deposit of the
// listed lots, or for all lots the largest deposit of the announcement's lots.
double expectedDeposit(TDM &dm, const Registration &reg);
// The deposit question, empty when the deposit is the expected one.
QString depositQuestion(TDM &dm, const Registration &reg);
// Check 5: the paddle.
QString paddleCheck(const Registration &reg);

struct SaveResult
{
    bool ok = false;
    bool numberChanged = false; // a new registration got a fresher number
    QString message;            // the text to show when !ok
    QString error;
};
// Writes the registration, its lots, joint bidders and new pictures in one
// transaction: all or nothing, pictures included. A new registration takes
// the newest number; when another desk stores that number at the same
// moment, it takes the next one and tries again. reg.id and reg.billId are
// set on success.
SaveResult save(TDM &dm, Registration &reg);

// Message texts.
QString saveErrorText();
QString paddleTakenText(int hpCode);
QString bidderGoneText();
QString pubGoneText();
QString registrationGoneText();

} // namespace RegisterStore
