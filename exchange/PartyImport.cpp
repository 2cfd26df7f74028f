/*
 * Turns the rows of a sheet into database rows for parties, registrations and paddles, and builds
 * the messages shown around an import. Each import walks the sheet from top to bottom and checks
 * the required cells of a row. It then looks up what already exists with TDM selects and writes
 * the row in a DbTransaction of its own. Skipped or refused rows become Report lines, which
 * writeReportFile can save. A lookup that fails sets Report::error and stoppedAtRow and ends the
 * loop, while a failed write only adds a line.
 */
#include "exchange/PartyImport.h"

#include "app/AppPaths.h"
#include "app/BillNumbers.h"
#include "app/Clock.h"
#include "app/Pinyin.h"
#include "app/TDM.h"
#include "app/TextUtil.h"
#include "registration/PaddleStore.h"

#include <QDateTime>

#include <cmath>
#include <optional>

namespace PartyImport {
namespace {

// The prefix sets a kind apart in its sheet name and in its code and name headings; every heading
// in kPartyFields is shared by both kinds.
QString prefixOf(Kind kind)
{
    return kind == Kind::Consignors ? QStringLiteral("委托人") : QStringLiteral("竞买人");
}

// The common headings of a party row after its code and name, with their columns.
struct Field
{
    // Sheet heading as UTF-16 text, turned into a QString with fromUtf16 wherever it is used.
    const char16_t *heading;
    // TBuy column the cell is written to; plain ASCII, read with fromLatin1.
    const char *column;
};
// The order here is the order requiredHeadings checks these headings after code and name, and the
// order the columns are appended to a TBuy row.
constexpr Field kPartyFields[] = {
    {u"所在地区", "City"},     {u"联系地址", "Address"},  {u"邮政编码", "PostCode"}, {u"开户银行", "Bank"},
    {u"帐号", "BankNo"},       {u"网站", "HomePage"},     {u"联系人姓名", "LinkName"}, {u"身份证号", "SFCode"},
    {u"联系电话", "Tel"},      {u"手机号码", "Mobile"},   {u"电子邮件", "Email"},
};

// The cell as text, surrounding blanks removed; empty when the column is missing.
QString text(const SheetTable &sheet, int row, const QString &heading)
{
    // A heading that is not a column gives an empty string, which the imports treat like an empty
    // cell; for a name cell, that means the row is skipped.
    const int c = sheet.columns.indexOf(heading);
    return c < 0 ? QString() : sheet.cell(row, c).toText().trimmed();
}

QString rowText(int n)
{
    // Callers pass 1-based rows: sheet index 0 gives "第1行 ", with a trailing space before the
    // message that follows.
    return QStringLiteral("第%1行 ").arg(n);
}

// The first party of that name, of either kind: its ID, -1 when none, -2 on
// a read error.
int partyNamed(TDM &dm, const QString &name, QString *error)
{
    // The name is matched in TBuy whatever its UserType, so a bidder named like an existing
    // consignor counts as existing. ORDER BY ID makes the lowest ID win among duplicates.
    auto q = dm.select(QStringLiteral("SELECT ID FROM TBuy WHERE Name = ? ORDER BY ID"), {name}, error);
    if (!q)
        return -2;
    // An empty result gives -1; otherwise the first row's ID.
    return q->next() ? q->value(0).toInt() : -1;
}

// Whether the query finds a row; nullopt (and *error) when it cannot be read.
std::optional<bool> found(TDM &dm, const QString &sql, const QVariantList &params, QString *error)
{
    auto q = dm.select(sql, params, error);
    if (!q)
        return std::nullopt;
    // True only when the select returned at least one row; the row itself is not read.
    return q->next();
}

} // namespace

QString stoppedText(const Report &report)
{
    // stoppedAtRow fills %1 and imported fills %2; those earlier rows were each committed in their
    // own transaction.
    return QStringLiteral("读取数据库发生错误，导入在第%1行停止，此前的 %2 条数据已经导入。")
               .arg(report.stoppedAtRow)
               .arg(report.imported)
           + QLatin1Char('\n') + report.error;
}

QString sheetName(Kind kind)
{
    // The trailing '$' is part of the sheet name handed to the reader, e.g. 委托人$ for consignors.
    return prefixOf(kind) + QLatin1Char('$');
}

QString registrationSheetName()
{
    return QStringLiteral("报名表$");
}

QStringList requiredHeadings(Kind kind)
{
    // For Kind::Bidders this starts with 竞买人编码 and 竞买人名称, followed by the eleven shared headings,
    // 13 in all.
    QStringList out{prefixOf(kind) + QStringLiteral("编码"), prefixOf(kind) + QStringLiteral("名称")};
    for (const Field &f : kPartyFields)
        out << QString::fromUtf16(f.heading);
    return out;
}

QStringList registrationHeadings()
{
    // These five headings are exactly the cells importRegistrations reads by name.
    return {QStringLiteral("报名编号"), QStringLiteral("竞买人名称"), QStringLiteral("公告号"),
            QStringLiteral("缴纳保证金_万"), QStringLiteral("竞价号牌")};
}

QString missingHeading(const SheetTable &sheet, const QStringList &required)
{
    // Checks run in the order of required and stop at the first absent heading, so only one is
    // reported per call; the match is exact, so a heading with extra blanks counts as missing.
    for (const QString &h : required) {
        if (!sheet.columns.contains(h))
            return QStringLiteral("没有找到关键字段：") + h + QLatin1Char('\n') + h;
    }
    return QString();
}

QString sheetFailedText(const QString &sheetWithoutDollar, const QString &error)
{
    // The sheet name comes without its '$', e.g. 报名表, and the reader's error follows on its own
    // line.
    return QStringLiteral("读取数据表 [%1] 发生错误，请确认选择的文件是根据我方提供的模板编辑的！").arg(sheetWithoutDollar)
           + QLatin1Char('\n') + error;
}

Report importParties(TDM &dm, const SheetTable &sheet, Kind kind)
{
    Report report;
    report.lines = sheet.notes; // cells whose text was cut when read
    const QString prefix = prefixOf(kind);
    // r is 0-based in the SheetTable; every message and stoppedAtRow use r + 1.
    for (int r = 0; r < sheet.rowCount(); ++r) {
        const QString name = text(sheet, r, prefix + QStringLiteral("名称"));
        // An empty name is reported and skipped but does not stop the import.
        if (name.isEmpty()) {
            report.lines << rowText(r + 1) + QStringLiteral("%1名称为空，该资料已经跳过！").arg(prefix);
            continue;
        }
        QString error;
        const int existing = partyNamed(dm, name, &error);
        // A failed lookup ends the whole import here, so an unreadable name is never written as
        // new; rows before stay committed, and this row and those after are not tried.
        if (existing == -2) {
            report.error = error;
            report.stoppedAtRow = r + 1;
            break;
        }
        // The name is found under either kind: the row is skipped and the existing party is left
        // untouched.
        if (existing >= 0) {
            report.lines << QStringLiteral("名称为：") + name + QStringLiteral("的") + prefix
                                + QStringLiteral("已经存在，该资料已经跳过！");
            continue;
        }
        // UserType is 1 for Kind::Consignors and 0 for bidders; an empty code cell is stored as
        // empty text.
        TDM::Values party{{QStringLiteral("UserType"), kind == Kind::Consignors ? 1 : 0},
                          {QStringLiteral("Name"), name},
                          {QStringLiteral("Code"), text(sheet, r, prefix + QStringLiteral("编码"))}};
        // Every shared field is written, with empty cells as empty strings.
        for (const Field &f : kPartyFields)
            party.emplace_back(QString::fromLatin1(f.column), text(sheet, r, QString::fromUtf16(f.heading)));

        // One transaction covers the TBuy row and, for a bidder, its TBuyLinker row; when either
        // insert fails, commit is never called.
        DbTransaction tx(dm);
        const int id = dm.insert(QStringLiteral("TBuy"), party, &error);
        // Only an ID above zero counts as written.
        bool ok = id > 0;
        // A bidder also gets a contact row with MainID set to the new TBuy ID, repeating the
        // address and contact cells under TBuyLinker's column names (联系电话 goes to WorkTel).
        if (ok && kind == Kind::Bidders) {
            ok = dm.insert(QStringLiteral("TBuyLinker"),
                           {{QStringLiteral("MainID"), id},
                            {QStringLiteral("Address"), text(sheet, r, QStringLiteral("联系地址"))},
                            {QStringLiteral("PostCode"), text(sheet, r, QStringLiteral("邮政编码"))},
                            {QStringLiteral("Name"), text(sheet, r, QStringLiteral("联系人姓名"))},
                            {QStringLiteral("WorkTel"), text(sheet, r, QStringLiteral("联系电话"))},
                            {QStringLiteral("Mobile"), text(sheet, r, QStringLiteral("手机号码"))},
                            {QStringLiteral("Email"), text(sheet, r, QStringLiteral("电子邮件"))},
                            {QStringLiteral("SFCode"), text(sheet, r, QStringLiteral("身份证号"))}},
                           &error)
                 > 0;
        }
        // A failed commit counts as a write failure: the row is reported and the loop goes on,
        // unlike after a failed lookup.
        if (ok && tx.commit()) {
            ++report.imported;
        } else {
            // error holds the insert's message when it gave one; otherwise dm.lastError() explains
            // the failure, e.g. of the commit.
            report.lines << rowText(r + 1) + name + QStringLiteral(" 写入数据库发生错误：")
                                + (error.isEmpty() ? dm.lastError() : error);
        }
    }
    return report;
}

QStringList validateRegistrations(TDM &dm, const SheetTable &sheet)
{
    QStringList lines;
    // Every row is checked, so one call lists all unknown announcement numbers at once; a failed
    // read is reported for its row and checking continues.
    for (int r = 0; r < sheet.rowCount(); ++r) {
        const QString pubNo = text(sheet, r, QStringLiteral("公告号"));
        QString error;
        auto q = dm.select(QStringLiteral("SELECT ID FROM TPubMain WHERE PubCode = ?"), {pubNo}, &error);
        if (!q) {
            lines << rowText(r + 1) + QStringLiteral("读取数据库发生错误：") + error;
            continue;
        }
        if (!q->next())
            lines << QStringLiteral("第%1行 公告号%2在本系统中不存在，请首先建立公告/批次！").arg(r + 1).arg(pubNo);
    }
    // The closing advice line is added only when something was found, so an empty list means the
    // sheet passed.
    if (!lines.isEmpty())
        lines << QStringLiteral("请将数据文件重新整理后再导入！");
    return lines;
}

Report importRegistrations(TDM &dm, const SheetTable &sheet)
{
    Report report;
    report.lines = sheet.notes; // cells whose text was cut when read
    // Records the stop, and the report.error checks in both loop conditions then end the retries
    // and the row loop. When neither the call nor dm.lastError() gives any text, "?" keeps error
    // non-empty so the stop still takes effect.
    auto stop = [&](int row, const QString &error) {
        report.error = error.isEmpty() ? dm.lastError() : error;
        if (report.error.isEmpty())
            report.error = QStringLiteral("?");
        report.stoppedAtRow = row;
    };
    // report.error doubles as the stop flag for the whole import.
    for (int r = 0; r < sheet.rowCount() && report.error.isEmpty(); ++r) {
        const int n = r + 1;
        const QString name = text(sheet, r, QStringLiteral("竞买人名称"));
        const QString pubNo = text(sheet, r, QStringLiteral("公告号"));
        const QString paddleText = text(sheet, r, QStringLiteral("竞价号牌"));
        const QString depositText = text(sheet, r, QStringLiteral("缴纳保证金_万"));
        const QString sheetBillId = text(sheet, r, QStringLiteral("报名编号"));

        // What cannot be looked up is reported before anything is written.
        if (name.isEmpty()) {
            report.lines << rowText(n) + QStringLiteral("竞买人名称为空，该行已经跳过！");
            continue;
        }
        // A paddle cell that parseHPCode cannot read as a paddle number skips the row.
        const std::optional<int> hpCode = PaddleStore::parseHPCode(paddleText);
        if (!hpCode) {
            report.lines << rowText(n) + QStringLiteral("竞价号牌%1不是有效的号牌号码，该行已经跳过！").arg(paddleText);
            continue;
        }
        // An empty deposit cell is not an error: the registration is written with deposit 0.
        double deposit = 0;
        if (!depositText.isEmpty()) {
            bool isNumber = false;
            deposit = NormalizeNumberText(depositText).toDouble(&isNumber);
            if (!isNumber || !std::isfinite(deposit)) { // toDouble takes "nan" and "inf" too
                report.lines << rowText(n) + QStringLiteral("缴纳保证金%1不是数字，该行已经跳过！").arg(depositText);
                continue;
            }
        }

        // A number handed out here can be taken by another desk at the same
        // moment: the row is tried again with the next one.
        bool done = false;
        // Up to three attempts per row. Only a failed insert or commit of a registration with a
        // generated number loops back; every other outcome sets done or calls stop, then breaks.
        for (int attempt = 0; attempt < 3 && !done && report.error.isEmpty(); ++attempt) {
            QString error;
            // Every lookup and insert of one attempt, including a new bidder or paddle, happens
            // under this transaction, which is committed only at the end.
            DbTransaction tx(dm);
            // The announcement is looked up again on every attempt; its ID is stored as PubID and
            // its number as PubNo.
            auto pub = dm.select(QStringLiteral("SELECT ID FROM TPubMain WHERE PubCode = ?"), {pubNo}, &error);
            if (!pub) {
                stop(n, error);
                break;
            }
            // An unknown number found here is reported and the row skipped; it does not stop the
            // import.
            if (!pub->next()) {
                report.lines << QStringLiteral("第%1行 公告号%2在本系统中不存在，请首先建立公告/批次！").arg(n).arg(pubNo);
                done = true;
                break;
            }
            const int pubId = pub->value(0).toInt();

            int bidder = partyNamed(dm, name, &error);
            if (bidder == -2) {
                stop(n, error);
                break;
            }
            // A missing bidder is created with its name, its pinyin initials as code and UserType
            // 0; unlike importParties, no contact row is added.
            if (bidder == -1) {
                bidder = dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), name},
                                                            {QStringLiteral("Code"), PinyinInitials(name)},
                                                            {QStringLiteral("UserType"), 0}},
                                   &error);
            }
            // Only a failed insert can be negative here, since the lookup has already ruled out
            // -2.
            if (bidder < 0) {
                report.lines << rowText(n) + QStringLiteral("写入数据库发生错误：") + error;
                done = true;
                break;
            }
            // THP keeps a row per paddle number; a missing one is added with UseStu 1, as
            // importPaddles does.
            auto paddle = dm.select(QStringLiteral("SELECT ID FROM THP WHERE HPCode = ?"), {*hpCode}, &error);
            if (!paddle) {
                stop(n, error);
                break;
            }
            // Because of the && short-circuit, the insert runs only when the select found no row.
            if (!paddle->next()
                && dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), *hpCode}, {QStringLiteral("UseStu"), 1}},
                             &error)
                       < 0) {
                report.lines << rowText(n) + QStringLiteral("写入数据库发生错误：") + error;
                done = true;
                break;
            }
            // A duplicate is judged by bidder ID and announcement number, so the same bidder may
            // still register for other announcements.
            const std::optional<bool> registered = found(
                dm, QStringLiteral("SELECT ID FROM TRegisterMain WHERE DvpID = ? AND PubNo = ?"), {bidder, pubNo}, &error);
            if (!registered) {
                stop(n, error);
                break;
            }
            if (*registered) {
                report.lines << QStringLiteral("第%1行 指定竞买人对应公告%2的报名信息已经存在！").arg(n).arg(pubNo);
                done = true;
                break;
            }
            // Within one announcement, found by its ID, a paddle number may be held by a single
            // registration; a second row with that paddle is skipped.
            const std::optional<bool> paddleUsed = found(
                dm, QStringLiteral("SELECT ID FROM TRegisterMain WHERE PubID = ? AND HPCode = ?"), {pubId, *hpCode}, &error);
            if (!paddleUsed) {
                stop(n, error);
                break;
            }
            if (*paddleUsed) {
                report.lines << QStringLiteral("第%1行 竞价号牌%2在公告%3中已经被使用，该行已经跳过！")
                                    .arg(n)
                                    .arg(*hpCode)
                                    .arg(pubNo);
                done = true;
                break;
            }
            // A number from the sheet is used as given after a duplicate check; an empty cell gets
            // a generated number, with Clock::today() passed in.
            QString billId = sheetBillId;
            if (billId.isEmpty()) {
                const std::optional<QString> fresh = BillNumbers::nextRegistrationNumber(dm, Clock::today(), &error);
                if (!fresh) {
                    stop(n, error);
                    break;
                }
                billId = *fresh;
            } else if (const std::optional<bool> numberUsed =
                           found(dm, QStringLiteral("SELECT ID FROM TRegisterMain WHERE BillID = ?"), {billId}, &error);
                       !numberUsed) {
                stop(n, error);
                break;
            } else if (*numberUsed) {
                report.lines << QStringLiteral("第%1行 报名编号%2已经存在，该行已经跳过！").arg(n).arg(billId);
                done = true;
                break;
            }
            // AllPP is always 1 and RegTime is the moment of writing; EarnestMoney is the deposit
            // read above, 0 when its cell was empty.
            const int id = dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("BillID"), billId},
                                                                       {QStringLiteral("PubID"), pubId},
                                                                       {QStringLiteral("DvpID"), bidder},
                                                                       {QStringLiteral("AllPP"), 1},
                                                                       {QStringLiteral("PubNo"), pubNo},
                                                                       {QStringLiteral("HPCode"), *hpCode},
                                                                       {QStringLiteral("EarnestMoney"), deposit},
                                                                       {QStringLiteral("RegTime"), Clock::now()}},
                                     &error);
            // The row counts only when the ID is positive and the commit succeeds.
            if (id > 0 && tx.commit()) {
                ++report.imported;
                done = true;
            } else if (!sheetBillId.isEmpty() || attempt == 2) {
                report.lines << rowText(n) + QStringLiteral("写入数据库发生错误：") + (error.isEmpty() ? dm.lastError() : error);
                done = true;
            }
        }
    }
    return report;
}

Report importPaddles(TDM &dm, const SheetTable &sheet, int column)
{
    Report report;
    report.lines = sheet.notes; // cells whose text was cut when read
    // A column out of range gives a report holding only the read notes, with no error and nothing
    // imported.
    if (column < 0 || column >= sheet.columnCount())
        return report;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        // Cells that are not paddle numbers are passed over without a line.
        const std::optional<int> hpCode = PaddleStore::parseHPCode(sheet.cell(r, column).toText().trimmed());
        if (!hpCode)
            continue;
        QString error;
        const std::optional<bool> stored =
            found(dm, QStringLiteral("SELECT ID FROM THP WHERE HPCode = ?"), {*hpCode}, &error);
        // As in the other imports, a failed read stops the import at this 1-based row.
        if (!stored) {
            report.error = error;
            report.stoppedAtRow = r + 1;
            break;
        }
        if (*stored)
            continue;
        // Only inserts returning an ID above zero are counted.
        if (dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), *hpCode}, {QStringLiteral("UseStu"), 1}}) > 0)
            ++report.imported;
    }
    return report;
}

QString writeReportFile(const QStringList &lines)
{
    // The file name is appended to ExePath() directly, with no separator added.
    const QString path = AppPaths::ExePath() + QStringLiteral("tmp.txt");
    // The lines are joined with '\n' and end with a newline; an empty return means the write
    // failed.
    return writeTextFile(path, lines.join(QLatin1Char('\n')) + QLatin1Char('\n')) ? path : QString();
}

QString doneText()
{
    return QStringLiteral("数据导入完成！");
}

} // namespace PartyImport
