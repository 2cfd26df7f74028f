/*
 * Serves the registration pages: list and detail queries, grid columns, confirmation texts, and
 * the files kept per registration ID beside the database. Loading reads the TRegisterMain row,
 * then its lot rows (TRegisterResDetail) and joint bidders (TRegisterUnionDetail) into one
 * Registration. firstChecks, depositQuestion and paddleCheck each return an empty text when their
 * rule holds. save runs saveOnce in a loop: each try checks references and the paddle number,
 * writes the main row, replaces the detail rows and stages picture copies in one transaction. A
 * bill-number conflict leads to a retry with a fresh number. Delete, CanBuy and refund changes
 * each write directly through TDM.
 */
#include "registration/RegisterStore.h"

#include "app/AppPaths.h"
#include "app/BillNumbers.h"
#include "app/Clock.h"
#include "app/FileUtil.h"
#include "app/PendingFiles.h"
#include "app/SqlUtil.h"
#include "app/TDM.h"

#include <QDir>
#include <QFile>
#include <QtMath>

namespace RegisterStore {

namespace {

// How often a save takes a fresh number after another desk stored the one
// it meant to use. Each conflict means another registration was stored, so
// a handful of tries is plenty even on a busy morning.
constexpr int kSaveAttempts = 5;

// Deposits are doubles in 万; comparing them scaled and rounded to four decimals hides float noise:
// 1.2 and 1.19999999 both give 12000, while 1.2001 gives 12001.
qint64 inTenThousandths(double wan)
{
    return qRound64(wan * 10000.0);
}

// A failed select and a missing row both give ok false and 0. Callers test for zero first and then
// ok to tell a real zero from a failure; the error text is dropped.
int countOf(TDM &dm, const QString &sql, const QVariantList &params, bool *ok)
{
    QString error;
    std::optional<QSqlQuery> q = dm.select(sql, params, &error);
    if (!q || !q->next()) {
        *ok = false;
        return 0;
    }
    *ok = true;
    return q->value(0).toInt();
}

} // namespace

QStringList printedCaptions()
{
    return {QStringLiteral("未打印"), QStringLiteral("已打印"), QStringLiteral("全部")};
}

QStringList depositCaptions()
{
    return {QStringLiteral("未退"), QStringLiteral("已退"), QStringLiteral("全部")};
}

QList<GridColumn> listColumns()
{
    return {GridColumn::hiddenField(QStringLiteral("ID")),
            GridColumn::hiddenField(QStringLiteral("DvpID")),
            GridColumn::text(QStringLiteral("BillID"), QStringLiteral("报名单号"))
                .withFooter(GridColumn::Footer::Text, QStringLiteral("合计")),
            GridColumn::text(QStringLiteral("DvpName"), QStringLiteral("报名人"))
                .withFooter(GridColumn::Footer::Count, QStringLiteral("0 条")),
            GridColumn::text(QStringLiteral("PubNo"), QStringLiteral("公告号")),
            GridColumn::number(QStringLiteral("EarnestMoney"), QStringLiteral("保证金(万)"), QStringLiteral("0.0000"))
                .withFooter(GridColumn::Footer::Sum, QStringLiteral("0.0000")),
            GridColumn::text(QStringLiteral("HPCode"), QStringLiteral("竟价牌号")),
            GridColumn::number(QStringLiteral("RegTime"), QStringLiteral("报名时间"), QStringLiteral("yyyy-MM-dd hh:mm")),
            GridColumn::coded(QStringLiteral("BZJStu"), QStringLiteral("退保证金状态"), {QStringLiteral("未退"), QStringLiteral("已退")}),
            GridColumn::coded(QStringLiteral("ZGQRPrinted"), QStringLiteral("打印通知书"),
                              {QStringLiteral("未打印"), QStringLiteral("已打印")}),
            GridColumn::coded(QStringLiteral("CanBuy"), QStringLiteral("竞买资格"), {QStringLiteral("取消"), QStringLiteral("正常")}),
            GridColumn::coded(QStringLiteral("AllPP"), QStringLiteral("拍品选择"),
                              {QStringLiteral("指定拍品"), QStringLiteral("不限拍品")})};
}

QList<GridColumn> lotColumns()
{
    return {GridColumn::hiddenField(QStringLiteral("ID")),
            GridColumn::text(QStringLiteral("ResCode"), QStringLiteral("拍品编号")),
            GridColumn::text(QStringLiteral("ResName"), QStringLiteral("拍品名称")),
            GridColumn::number(QStringLiteral("EarnestMoney"), QStringLiteral("保证金(万)"), QStringLiteral("0.0000"))};
}

QList<GridColumn> unionColumns()
{
    return {GridColumn::hiddenField(QStringLiteral("ID")),
            GridColumn::text(QStringLiteral("DvpName"), QStringLiteral("联合竟价方名称"))};
}

Query listQuery(const RegisterFilter &filter)
{
    Query q;
    q.sql = QStringLiteral("select TRegisterMain.*,(Select Name from TBuy where ID=TRegisterMain.DvpID) as DvpName "
                           "from TRegisterMain where 1=1");
    const QString bidder = filter.bidder.trimmed();
    if (!bidder.isEmpty()) {
        // Each likeCondition takes one placeholder, so the bidder text is passed twice, once for
        // Name and once for Code.
        q.sql += QStringLiteral(" and DvpID in (select ID from TBuy where ") + likeCondition(QStringLiteral("Name"))
                 + QStringLiteral(" or ") + likeCondition(QStringLiteral("Code")) + QStringLiteral(")");
        q.params << likeContains(bidder) << likeContains(bidder);
    }
    const QString pubNo = filter.pubNo.trimmed();
    if (!pubNo.isEmpty()) {
        q.sql += QStringLiteral(" and ") + likeCondition(QStringLiteral("PubNo"));
        q.params << likeContains(pubNo);
    }
    // Only 0 and 1 filter; any other value, such as index 2 of printedCaptions or depositCaptions,
    // leaves the column unfiltered.
    if (filter.printed == 0 || filter.printed == 1) {
        q.sql += QStringLiteral(" and ZGQRPrinted=?");
        q.params << filter.printed;
    }
    if (filter.deposit == 0 || filter.deposit == 1) {
        q.sql += QStringLiteral(" and BZJStu=?");
        q.params << filter.deposit;
    }
    // ID breaks ties of registrations made within the same second.
    q.sql += QStringLiteral(" Order by RegTime Desc, ID Desc");
    return q;
}

Query lotsQuery(int mainId)
{
    // ID after PMSort gives lots of equal PMSort a fixed order.
    return {QStringLiteral("Select * from TRegisterResDetail where MainID=? Order by PMSort, ID"), {mainId}};
}

Query unionsQuery(int mainId)
{
    return {QStringLiteral("Select * from TRegisterUnionDetail where MainID=? Order by ID"), {mainId}};
}

Query pubLotsQuery(int pubId)
{
    return {QStringLiteral("select * from TRes where PubID=? Order by PMSort,ResCode Asc"), {pubId}};
}

QString fileFolder()
{
    // All registrations' files share one folder under the executable's path, named by row ID: ID
    // 57 gives 57.JPG, 57A.JPG and 57.RVF.
    return AppPaths::ExePath() + QStringLiteral("DB/RegisterEnDoc/");
}

QString frontPictureFile(int id)
{
    return fileFolder() + QString::number(id) + QStringLiteral(".JPG");
}

QString backPictureFile(int id)
{
    return fileFolder() + QString::number(id) + QStringLiteral("A.JPG");
}

QString documentFile(int id)
{
    return fileFolder() + QString::number(id) + QStringLiteral(".RVF");
}

QString deleteQuestion(const QString &billId)
{
    return QStringLiteral("您确认删除选定报名信息[") + billId + QStringLiteral("]吗？");
}

Result deleteRegistration(TDM &dm, int id)
{
    Result r;
    {
        // Detail rows are deleted before the main row. && stops at the first failing step, so
        // commit is reached only when every delete succeeded.
        DbTransaction tx(dm);
        const bool done = dm.exec(QStringLiteral("Delete from TRegisterResDetail where MainID=?"), {id}, &r.error)
                          && dm.exec(QStringLiteral("Delete from TRegisterUnionDetail where MainID=?"), {id}, &r.error)
                          && dm.execOnRow(QStringLiteral("Delete from TRegisterMain where ID=?"), {id}, &r.error)
                          && tx.commit();
        if (!done) {
            // When the failing step left no text, the engine's last error fills in.
            if (r.error.isEmpty())
                r.error = dm.lastError();
            r.message = QStringLiteral("可能该信息已经被使用，不能删除！");
            return r;
        }
    }
    // The files go only once the rows are gone for good.
    for (const QString &path : {documentFile(id), frontPictureFile(id), backPictureFile(id)})
        QFile::remove(path);
    // The file removals' results are ignored, so a registration that never had pictures or a
    // document is still reported deleted.
    r.ok = true;
    return r;
}

QString canBuyQuestion(int canBuy)
{
    // The argument is the current CanBuy: 1 asks to cancel, and any other value asks to restore.
    return canBuy == 1 ? QStringLiteral("您确认取消选定报名记录的竞买资格吗？")
                       : QStringLiteral("您确认恢复选定报名记录的竞买资格吗？");
}

Result setCanBuy(TDM &dm, int id, int canBuy)
{
    Result r;
    // Writes only the CanBuy column, with the engine text in error on failure.
    r.ok = dm.update(QStringLiteral("TRegisterMain"), id, {{QStringLiteral("CanBuy"), canBuy}}, &r.error);
    if (!r.ok)
        r.message = QStringLiteral("存储数据发生错误，变更资格失败！");
    return r;
}

QString refundQuestion()
{
    return QStringLiteral("您确认选定报名记录已退保证金（或因落锤后放弃成交而不需退保证金）吗？");
}

Result confirmRefund(TDM &dm, int id)
{
    Result r;
    // Only BZJStu is set, and only to 1; nothing here sets it back to 0.
    r.ok = dm.update(QStringLiteral("TRegisterMain"), id, {{QStringLiteral("BZJStu"), 1}}, &r.error);
    if (!r.ok)
        r.message = QStringLiteral("存储数据发生错误！");
    return r;
}

Registration newRegistration(TDM &dm)
{
    Registration reg;
    reg.regTime = Clock::now();
    // The number follows regTime's date. If none can be had, the bill ID stays empty; save draws a
    // fresh number for a new registration in any case.
    reg.billId = BillNumbers::nextRegistrationNumber(dm, reg.regTime.date()).value_or(QString());
    return reg;
}

std::optional<Registration> load(TDM &dm, int id, QString *error)
{
    // Cleared first so it carries only text from the reads below.
    if (error)
        error->clear();
    std::optional<QSqlQuery> q = dm.select(
        QStringLiteral("select TRegisterMain.*,(Select Name from TBuy where ID=TRegisterMain.DvpID) as DvpName "
                       "from TRegisterMain Where ID=?"),
        {id}, error);
    // A missing row and a failed read both give nullopt.
    if (!q || !q->next())
        return std::nullopt;
    Registration reg;
    reg.id = id;
    reg.billId = q->value(QStringLiteral("BillID")).toString();
    // A NULL bidder or announcement becomes -1, which firstChecks refuses.
    reg.dvpId = q->value(QStringLiteral("DvpID")).isNull() ? -1 : q->value(QStringLiteral("DvpID")).toInt();
    reg.dvpName = q->value(QStringLiteral("DvpName")).toString();
    reg.pubId = q->value(QStringLiteral("PubID")).isNull() ? -1 : q->value(QStringLiteral("PubID")).toInt();
    reg.pubNo = q->value(QStringLiteral("PubNo")).toString();
    reg.regTime = q->value(QStringLiteral("RegTime")).toDateTime();
    reg.hpCode = q->value(QStringLiteral("HPCode")).toInt();
    reg.earnestMoney = q->value(QStringLiteral("EarnestMoney")).toDouble();
    // Only the value 1 means every lot; anything else means listed lots only.
    reg.allPP = q->value(QStringLiteral("AllPP")).toInt() == 1;

    const Query lots = lotsQuery(id);
    std::optional<QSqlQuery> l = dm.select(lots.sql, lots.params, error);
    if (!l)
        return std::nullopt;
    while (l->next()) {
        RegisterLot lot;
        lot.id = l->value(QStringLiteral("ID")).toInt();
        lot.resId = l->value(QStringLiteral("ResID")).toInt();
        lot.pmSort = l->value(QStringLiteral("PMSort")).toInt();
        lot.resCode = l->value(QStringLiteral("ResCode")).toString();
        lot.resName = l->value(QStringLiteral("ResName")).toString();
        lot.earnestMoney = l->value(QStringLiteral("EarnestMoney")).toDouble();
        reg.lots << lot;
    }
    const Query unions = unionsQuery(id);
    std::optional<QSqlQuery> u = dm.select(unions.sql, unions.params, error);
    if (!u)
        return std::nullopt;
    while (u->next()) {
        RegisterUnion un;
        un.id = u->value(QStringLiteral("ID")).toInt();
        un.dvpId = u->value(QStringLiteral("DvpID")).toInt();
        un.dvpName = u->value(QStringLiteral("DvpName")).toString();
        reg.unions << un;
    }
    return reg;
}

QString firstChecks(const Registration &reg)
{
    // Problems come back one at a time in this order; an empty text means all three rules hold.
    if (reg.dvpId < 0)
        return QStringLiteral("必须选择报名人！");
    if (reg.pubId < 0)
        return QStringLiteral("必须选择报名对应的公告！");
    if (reg.lots.isEmpty() && !reg.allPP)
        return QStringLiteral("您取消了参与所有拍品竞价选项，至少需要选择一条竞价拍品记录！");
    return {};
}

double expectedDeposit(TDM &dm, const Registration &reg)
{
    // A bidder admitted to every lot must have paid what the dearest lot asks.
    if (reg.allPP)
        return reg.pubId < 0 ? 0.0 : dm.GetFltDataBySQL(QStringLiteral("Max(ErnMoney) from TRes where PubID=?"), {reg.pubId});
    // Otherwise the dearest chosen lot sets the amount: lots of 2.5 and 4.0 expect 4.0, and an
    // empty list expects 0. With allPP and no announcement, the expected amount is also 0.
    double most = 0;
    for (const RegisterLot &lot : reg.lots)
        most = qMax(most, lot.earnestMoney);
    return most;
}

QString depositQuestion(TDM &dm, const Registration &reg)
{
    const double expected = expectedDeposit(dm, reg);
    // Equal at four decimals means no question; otherwise the text shows the expected amount in
    // the 0.00 format.
    if (inTenThousandths(expected) == inTenThousandths(reg.earnestMoney))
        return {};
    return QStringLiteral("您输入的保证金金额可能不正确，请与保证金收费单据实物对照，确认报名资格！\r"
                          "当前报名的保证金应为列举拍品最大保证金：")
           + formatNumber(expected, QStringLiteral("0.00")) + QStringLiteral("万元\r是否继续保存？");
}

QString paddleCheck(const Registration &reg)
{
    // Zero and negative numbers both count as unset; whether the number is free is checked in
    // saveOnce.
    return reg.hpCode <= 0 ? QStringLiteral("竟价牌号必须指定！") : QString();
}

QString saveErrorText()
{
    return QStringLiteral("保存数据发生错误，可能与服务器的连接已经断开！");
}

QString paddleTakenText(int hpCode)
{
    return QStringLiteral("竞价牌号[%1]已经被本公告的其他报名记录使用，请重新指定竞价牌号！").arg(hpCode);
}

QString bidderGoneText()
{
    return QStringLiteral("报名人已经不存在（可能已被删除），请重新选择报名人！");
}

QString pubGoneText()
{
    return QStringLiteral("报名对应的公告已经不存在（可能已被删除），请重新选择公告！");
}

QString registrationGoneText()
{
    return QStringLiteral("该报名记录已经不存在（可能已被删除），不能保存！");
}

namespace {

// Saved ends the loop in success. Conflict makes save retry with a fresh number. Refused and
// Failed end the save with res.message set.
enum class Attempt { Saved, Conflict, Refused, Failed };

// One try at writing the registration in its own transaction.
Attempt saveOnce(TDM &dm, Registration &reg, int &newId, QString &billId, PendingFiles &files, SaveResult &res)
{
    // Every check and write below runs inside this transaction, which is committed only at the
    // end.
    DbTransaction tx(dm);
    bool ok = false;
    // What the row points at must still be there: another desk may have
    // deleted the bidder or the announcement while this editor was open.
    if (countOf(dm, QStringLiteral("select count(*) from TBuy where ID=?"), {reg.dvpId}, &ok) == 0) {
        // countOf gives 0 on a failed read too, so ok decides between a refusal (the row is gone)
        // and a database failure.
        res.message = ok ? bidderGoneText() : saveErrorText();
        return ok ? Attempt::Refused : Attempt::Failed;
    }
    if (countOf(dm, QStringLiteral("select count(*) from TPubMain where ID=?"), {reg.pubId}, &ok) == 0) {
        res.message = ok ? pubGoneText() : saveErrorText();
        return ok ? Attempt::Refused : Attempt::Failed;
    }
    // Paddle numbers must be unique within one announcement only. ID<>? leaves out the
    // registration's own row; for a new registration reg.id is -1.
    const int taken = countOf(dm, QStringLiteral("select count(*) from TRegisterMain where PubID=? and HPCode=? and ID<>?"),
                              {reg.pubId, reg.hpCode, reg.id}, &ok);
    if (!ok) {
        res.message = saveErrorText();
        return Attempt::Failed;
    }
    if (taken > 0) {
        res.message = paddleTakenText(reg.hpCode);
        return Attempt::Refused;
    }

    billId = reg.billId;
    // An existing registration keeps its number; a new one draws the next number for today, not
    // for regTime's date.
    if (reg.id < 0) {
        // The number shown when the editor opened may be gone by now.
        const std::optional<QString> fresh = BillNumbers::nextRegistrationNumber(dm, Clock::today(), &res.error);
        if (!fresh) {
            res.message = saveErrorText();
            return Attempt::Failed;
        }
        billId = *fresh;
    }

    const TDM::Values values = {{QStringLiteral("BillID"), billId},
                                {QStringLiteral("DvpID"), reg.dvpId},
                                {QStringLiteral("PubID"), reg.pubId},
                                {QStringLiteral("PubNo"), reg.pubNo},
                                {QStringLiteral("RegTime"), reg.regTime},
                                {QStringLiteral("HPCode"), reg.hpCode},
                                {QStringLiteral("EarnestMoney"), reg.earnestMoney},
                                {QStringLiteral("AllPP"), reg.allPP ? 1 : 0}};
    newId = reg.id;
    if (reg.id < 0) {
        newId = dm.insert(QStringLiteral("TRegisterMain"), values, &res.error);
        // No message is set: save retries and stops when the same number comes back.
        if (newId < 0)
            return Attempt::Conflict; // the unique indexes, most likely; the next try tells
    } else if (!dm.update(QStringLiteral("TRegisterMain"), reg.id, values, &res.error)) {
        // An update that found no row means the registration was deleted meanwhile; retrying
        // cannot help, so it is refused.
        if (dm.lastFailureWasNoSuchRow()) {
            res.message = registrationGoneText();
            return Attempt::Refused;
        }
        return Attempt::Conflict;
    }

    // Detail rows are replaced wholesale: the old lots and unions are deleted and the current
    // lists inserted. Once written is false, && skips every later insert.
    bool written = dm.exec(QStringLiteral("Delete from TRegisterResDetail where MainID=?"), {newId}, &res.error)
                   && dm.exec(QStringLiteral("Delete from TRegisterUnionDetail where MainID=?"), {newId}, &res.error);
    for (const RegisterLot &lot : std::as_const(reg.lots)) {
        written = written
                  && dm.insert(QStringLiteral("TRegisterResDetail"), {{QStringLiteral("MainID"), newId},
                                                                      {QStringLiteral("ResID"), lot.resId},
                                                                      {QStringLiteral("PMSort"), lot.pmSort},
                                                                      {QStringLiteral("ResCode"), lot.resCode},
                                                                      {QStringLiteral("ResName"), lot.resName},
                                                                      {QStringLiteral("EarnestMoney"), lot.earnestMoney}},
                               &res.error) > 0;
    }
    for (const RegisterUnion &un : std::as_const(reg.unions)) {
        written = written
                  && dm.insert(QStringLiteral("TRegisterUnionDetail"), {{QStringLiteral("MainID"), newId},
                                                                        {QStringLiteral("DvpID"), un.dvpId},
                                                                        {QStringLiteral("DvpName"), un.dvpName}},
                               &res.error) > 0;
    }
    // The pictures are copied beside their places now and put there only
    // once the rows are committed; a failure before that deletes the copies.
    const QList<QPair<QString, QString>> pictures = {{reg.newFrontPicture, frontPictureFile(newId)},
                                                     {reg.newBackPicture, backPictureFile(newId)}};
    // A picture is staged only when the rows were written and a new file was chosen; an empty
    // source leaves any existing file untouched.
    for (const auto &[source, target] : pictures) {
        if (!written || source.isEmpty())
            continue;
        QDir().mkpath(fileFolder());
        // A failed copy fails the whole attempt, so no row is committed without its picture.
        const QString temp = CopyToTempInFolder(source, fileFolder(), &res.error);
        if (temp.isEmpty())
            written = false;
        else
            files.stage(temp, target);
    }
    // A failed commit is handled like a failed write; the engine's last error fills in when
    // nothing was recorded.
    if (!written || !tx.commit()) {
        if (res.error.isEmpty())
            res.error = dm.lastError();
        res.message = saveErrorText();
        return Attempt::Failed;
    }
    return Attempt::Saved;
}

} // namespace

SaveResult save(TDM &dm, Registration &reg)
{
    SaveResult res;
    QString lastNumber;
    // Each try starts with no staged files and a reset result, so texts from an earlier conflict
    // do not leak into the answer.
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        PendingFiles files;
        int newId = -1;
        QString billId;
        res = SaveResult();
        const Attempt a = saveOnce(dm, reg, newId, billId, files, res);
        if (a == Attempt::Saved) {
            QStringList failed;
            // saved moves the staged copies into place. A failure there lists the files in error,
            // yet the save still counts as done.
            if (!files.saved(&failed)) {
                // The rows are stored; only a picture could not take its place.
                res.error = failed.join(QLatin1Char('\n'));
            }
            res.ok = true;
            // Tells the caller that a new registration was stored under a different number than
            // the one shown when the editor opened.
            res.numberChanged = reg.id < 0 && billId != reg.billId;
            // reg changes only here, so after any failure a new registration still has ID -1 and
            // can be saved again.
            reg.id = newId;
            reg.billId = billId;
            return res;
        }
        // Copies staged by an attempt that was not saved are deleted.
        files.discard();
        if (a != Attempt::Conflict)
            return res;
        // Another desk stored this number meanwhile: the next try takes a
        // fresher one. The same number twice means the failure was not that.
        if (billId == lastNumber) {
            res.message = saveErrorText();
            return res;
        }
        // An update always retries with its own number, so its second conflict stops at the test
        // above. An insert stops there too if its fresh number repeats, e.g. N twice.
        lastNumber = billId;
    }
    // Five conflicts, each under a different number, end here with the general save error.
    res.message = saveErrorText();
    return res;
}

} // namespace RegisterStore
