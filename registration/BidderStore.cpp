/*
 * Loads, saves and deletes bidders, which are TBuy rows with UserType=0, together with their
 * contacts, which are TBuyLinker rows keyed by MainID. It also builds the list query with an
 * optional name/code filter and area class, and supplies the texts the editor shows. save
 * validates first, writes the main row and contacts in one transaction, and writes new IDs back
 * into the caller's Bidder only after the commit. remove refuses bidders still used by
 * registrations or deals, then deletes contacts and bidder together.
 */
#include "registration/BidderStore.h"

#include "app/SqlUtil.h"
#include "app/TDM.h"

#include <QSqlRecord>

namespace {

// The placeholder stored for an empty identity number; it is also the SFCode a new bidder is
// inserted with.
const QString kSpace = QStringLiteral(" ");

// SFCode columns are never left empty: an empty identity number is a space.
QString nonEmpty(const QString &text)
{
    return text.isEmpty() ? kSpace : text;
}

QString text(const QSqlRecord &r, const char *field)
{
    return r.value(QLatin1String(field)).toString();
}

// One contact's columns. MainID ties the contact to its bidder, and an empty SFCode is written as
// a space.
TDM::Values linkerValues(const BidderLinker &l, int mainId)
{
    return {{QStringLiteral("MainID"), mainId},       {QStringLiteral("Name"), l.name},
            {QStringLiteral("Duty"), l.duty},         {QStringLiteral("WorkTel"), l.workTel},
            {QStringLiteral("Mobile"), l.mobile},     {QStringLiteral("Email"), l.email},
            {QStringLiteral("Fax"), l.fax},           {QStringLiteral("SFCode"), nonEmpty(l.sfCode)}};
}

} // namespace

namespace BidderStore {

QString msgNameEmpty() { return QStringLiteral("受让人名称不能为空！"); }
QString msgNoLinkers() { return QStringLiteral("至少需要录入一条联系人记录！"); }
QString msgSaveFailed() { return QStringLiteral("保存数据发生错误，可能与服务器的连接已经断开！"); }
QString msgReadFailed() { return QStringLiteral("读取数据发生错误！"); }
QString msgUsedByRegistration() { return QStringLiteral("选定受让人资料已经在报名信息中使用，不能删除！"); }
QString msgUsedByDeal() { return QStringLiteral("选定受让人资料已经在交易信息中使用，不能删除！"); }
QString msgCountFailed() { return QStringLiteral("删除受让人资料发生错误!"); }
QString msgDeleteFailed() { return QStringLiteral("可能该信息已经被使用，不能删除！"); }

QStringList listAreaCaptions()
{
    return {QStringLiteral("本市"), QStringLiteral("国内其他地区"), QStringLiteral("境外(含港、澳、台)")};
}

QStringList editorAreaCaptions()
{
    return {QStringLiteral("本省市"), QStringLiteral("其他省市"), QStringLiteral("境外(含港、澳、台)")};
}

ListQuery listQuery(const QString &filterText, int areaClass)
{
    ListQuery q;
    // UserType=0 limits the list to bidders.
    q.sql = QStringLiteral("select * from TBuy where UserType=0");
    if (!filterText.isEmpty()) {
        // The filter matches Name or Code, so the same pattern is bound twice, once per
        // placeholder.
        q.sql += QStringLiteral(" and (") + likeCondition(QStringLiteral("Name")) + QStringLiteral(" or ")
                 + likeCondition(QStringLiteral("Code")) + QStringLiteral(")");
        const QString pattern = likeContains(filterText);
        q.params << pattern << pattern;
    }
    // A negative areaClass means no area filter: -1 lists all areas, while 2 lists only AreaClass
    // 2.
    if (areaClass >= 0) {
        q.sql += QStringLiteral(" and AreaClass=?");
        q.params << areaClass;
    }
    q.sql += QStringLiteral(" Order by Code");
    return q;
}

std::optional<Bidder> load(TDM &dm, int id, QString *error)
{
    Bidder b;
    auto main = dm.select(QStringLiteral("Select * from TBuy Where ID=? and UserType=0"), {id}, error);
    if (!main)
        return std::nullopt;
    // An ID with no matching row is not an error: the caller gets a default-constructed Bidder.
    if (!main->next())
        return b; // a new bidder starts without contacts
    const QSqlRecord r = main->record();
    b.id = r.value(QStringLiteral("ID")).toInt();
    b.name = text(r, "Name");
    b.code = text(r, "Code");
    b.city = text(r, "City");
    b.areaClass = r.value(QStringLiteral("AreaClass")).toInt();
    b.address = text(r, "Address");
    b.postCode = text(r, "PostCode");
    b.homePage = text(r, "HomePage");
    b.sfCode = text(r, "SFCode");

    // Contacts are read in ID order, so the list is the same on each load.
    auto links = dm.select(QStringLiteral("Select * from TBuyLinker where MainID=? order by ID"), {b.id}, error);
    if (!links)
        return std::nullopt;
    while (links->next()) {
        const QSqlRecord l = links->record();
        BidderLinker k;
        k.id = l.value(QStringLiteral("ID")).toInt();
        k.name = text(l, "Name");
        k.duty = text(l, "Duty");
        k.workTel = text(l, "WorkTel");
        k.mobile = text(l, "Mobile");
        k.email = text(l, "Email");
        k.fax = text(l, "Fax");
        k.sfCode = text(l, "SFCode");
        b.linkers.append(k);
    }
    return b;
}

SaveResult save(TDM &dm, Bidder &bidder)
{
    SaveResult res;
    // The name is tested after trimming, but the untrimmed name is what gets stored.
    if (bidder.name.trimmed().isEmpty()) {
        res.problem = SaveResult::Problem::NameEmpty;
        res.message = msgNameEmpty();
        return res;
    }
    // Both checks run before any database work, so a rejected bidder opens no transaction.
    if (bidder.linkers.isEmpty()) {
        res.problem = SaveResult::Problem::NoLinkers;
        res.message = msgNoLinkers();
        return res;
    }

    // The message stays generic while detail keeps the database text. `return fail(...)` leaves
    // save with the bidder untouched.
    auto fail = [&](const QString &why) {
        res.problem = SaveResult::Problem::Database;
        res.message = msgSaveFailed();
        res.detail = why;
        return res;
    };

    // IDs are handed back only after the commit: a failed attempt must leave
    // the bidder as new, or the next attempt would update rows that were
    // rolled back and report success with nothing written.
    DbTransaction t(dm);
    if (!t.isActive())
        return fail(dm.lastError());
    QString err;

    TDM::Values values{{QStringLiteral("Name"), bidder.name},
                       {QStringLiteral("Code"), bidder.code},
                       {QStringLiteral("City"), bidder.city},
                       {QStringLiteral("Address"), bidder.address},
                       {QStringLiteral("PostCode"), bidder.postCode},
                       {QStringLiteral("AreaClass"), bidder.areaClass},
                       {QStringLiteral("HomePage"), bidder.homePage},
                       {QStringLiteral("UserType"), 0}};
    // A negative ID marks a bidder that has never been saved.
    int bidderId = bidder.id;
    QString sfCode = kSpace;
    if (bidderId < 0) {
        values.emplace_back(QStringLiteral("SFCode"), sfCode);
        bidderId = dm.insert(QStringLiteral("TBuy"), values, &err);
        if (bidderId < 0)
            return fail(err);
    } else {
        // The editor has no identity-number field, so whatever is stored
        // (the Excel import writes one) stays.
        auto stored = dm.select(QStringLiteral("Select SFCode from TBuy where ID=?"), {bidderId}, &err);
        if (!stored)
            return fail(err);
        if (!stored->next())
            return fail(QStringLiteral("bidder %1 no longer exists").arg(bidderId));
        // A stored empty SFCode is written back as a space.
        sfCode = nonEmpty(stored->value(0).toString());
        values.emplace_back(QStringLiteral("SFCode"), sfCode);
        if (!dm.update(QStringLiteral("TBuy"), bidderId, values, &err))
            return fail(err);

        // Contacts removed from the list go with this save.
        QVariantList keep{bidderId};
        QStringList marks;
        for (const BidderLinker &l : std::as_const(bidder.linkers))
            if (l.id >= 0) {
                keep << l.id;
                marks << QStringLiteral("?");
            }
        QString del = QStringLiteral("Delete from TBuyLinker where MainID=?");
        if (!marks.isEmpty())
            del += QStringLiteral(" and ID not in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        if (!dm.exec(del, keep, &err))
            return fail(err);
    }

    // linkerIds runs parallel to bidder.linkers, so index i maps each new or kept ID back after
    // the commit.
    QList<int> linkerIds;
    for (const BidderLinker &l : std::as_const(bidder.linkers)) {
        if (l.id < 0) {
            const int newId = dm.insert(QStringLiteral("TBuyLinker"), linkerValues(l, bidderId), &err);
            if (newId < 0)
                return fail(err);
            linkerIds << newId;
        } else {
            if (!dm.update(QStringLiteral("TBuyLinker"), l.id, linkerValues(l, bidderId), &err))
                return fail(err);
            linkerIds << l.id;
        }
    }

    // If the commit fails, fail returns with the bidder still unchanged, so the next attempt
    // inserts again.
    if (!t.commit())
        return fail(dm.lastError());

    // The caller's Bidder now matches what was stored: its IDs, the space placeholders and the
    // bidder's kept SFCode.
    bidder.id = bidderId;
    for (int i = 0; i < bidder.linkers.size(); ++i) {
        bidder.linkers[i].id = linkerIds.at(i);
        bidder.linkers[i].sfCode = nonEmpty(bidder.linkers.at(i).sfCode);
    }
    bidder.sfCode = sfCode;
    return res;
}

QString remove(TDM &dm, int id)
{
    // ok is false when the select fails or returns no row, and the count is then 0.
    auto count = [&](const QString &sql, bool *ok) {
        auto q = dm.select(sql, {id});
        *ok = q && q->next();
        return *ok ? q->value(0).toInt() : 0;
    };
    bool ok = false;
    // A count above 0 proves the select worked, so "in use" is checked first. A failed select
    // gives 0 and then falls to msgCountFailed.
    if (count(QStringLiteral("Select count(*) from TRegisterMain where DvpID=?"), &ok) > 0)
        return msgUsedByRegistration();
    if (!ok)
        return msgCountFailed();
    if (count(QStringLiteral("Select count(*) from TSaleSuccess where DvpID=?"), &ok) > 0)
        return msgUsedByDeal();
    if (!ok)
        return msgCountFailed();

    // Contacts have no meaning without their bidder: they go in the same step.
    DbTransaction t(dm);
    // Contacts are deleted before the bidder. Any failed step, including the commit, gives the
    // same message.
    if (!t.isActive() || !dm.exec(QStringLiteral("Delete from TBuyLinker where MainID=?"), {id})
        || !dm.exec(QStringLiteral("Delete from TBuy where ID=?"), {id}) || !t.commit())
        return msgDeleteFailed();
    // An empty string means the bidder was deleted.
    return {};
}

} // namespace BidderStore
