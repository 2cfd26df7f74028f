/*
 * Builds the consignor list query and reads, checks, writes and deletes consignor rows of TBuy;
 * every TBuy query and write here is limited to UserType 1. save checks the required fields,
 * recomputes the code from the trimmed name, checks that code for uniqueness and then inserts or
 * updates. load and save share one convention: an empty identity number is stored as a single
 * space.
 */
#include "catalogue/ProviderStore.h"

#include "app/Pinyin.h"
#include "app/SqlUtil.h"
#include "app/TDM.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A NULL column gives an empty QString.
QString textOf(const QSqlRecord &r, const char *field)
{
    const QVariant v = r.value(QLatin1String(field));
    return v.isNull() ? QString() : v.toString();
}

// Text made only of whitespace counts as blank.
bool blank(const QString &s)
{
    return s.trimmed().isEmpty();
}

} // namespace

QString ProviderStore::listSql(const QString &filter, QVariantList *params)
{
    // The trailing space lets the clauses below be appended directly.
    QString sql = QStringLiteral("select * from TBuy where UserType=1 ");
    const QString t = filter.trimmed();
    if (!t.isEmpty()) {
        sql += QStringLiteral(" and (") + likeCondition(QStringLiteral("Name")) + QStringLiteral(" or ")
               + likeCondition(QStringLiteral("Code")) + QStringLiteral(")");
        // Without params the SQL still holds two placeholders whenever the filter is not blank.
        if (params)
            *params << likeContains(t) << likeContains(t);
    }
    sql += QStringLiteral(" Order by Code ");
    return sql;
}

QString ProviderStore::codeFor(const QString &name)
{
    return PinyinInitials(name);
}

QString ProviderStore::readErrorText()
{
    return QStringLiteral("读取数据发生错误！");
}

std::optional<ProviderRecord> ProviderStore::load(int id, QString *error)
{
    // Bidders live in the same table; only a consignor opens here, so saving
    // can never turn a bidder into a consignor.
    auto q = m_dm.select(QStringLiteral("Select * from TBuy Where ID=? and UserType=1"), {id}, error);
    if (!q)
        return std::nullopt;
    ProviderRecord rec;
    // With no row the record keeps its defaults, id -1 included, which the header treats as a new
    // consignor.
    if (!q->next())
        return rec;
    const QSqlRecord r = q->record();
    rec.id = r.value(QStringLiteral("ID")).toInt();
    rec.name = textOf(r, "Name");
    rec.code = textOf(r, "Code");
    rec.address = textOf(r, "Address");
    rec.postCode = textOf(r, "PostCode");
    rec.linkName = textOf(r, "LinkName");
    rec.tel = textOf(r, "Tel");
    rec.mobile = textOf(r, "Mobile");
    rec.email = textOf(r, "Email");
    rec.homePage = textOf(r, "HomePage");
    rec.bank = textOf(r, "Bank");
    rec.bankNo = textOf(r, "BankNo");
    // An empty identity number is stored as one space; the editor shows it empty.
    rec.sfCode = textOf(r, "SFCode");
    if (rec.sfCode == QStringLiteral(" "))
        rec.sfCode.clear();
    return rec;
}

ProviderStore::SaveResult ProviderStore::save(ProviderRecord &rec)
{
    // The checks run in this order and the first failure decides message and focus; a missing
    // phone number puts the cursor in the contact name.
    if (blank(rec.name))
        return {false, QStringLiteral("拍品提供方名称不能为空！"), Field::Name};
    if (blank(rec.linkName))
        return {false, QStringLiteral("联系人名称不能为空！"), Field::LinkName};
    if (blank(rec.tel) && blank(rec.mobile))
        return {false, QStringLiteral("办公电话与移动电话至少有一个不能为空！"), Field::LinkName};

    // The name is trimmed before its code is derived, so leading or trailing spaces never change
    // the code.
    rec.name = rec.name.trimmed();
    rec.code = codeFor(rec.name);
    const QString uniqueMsg = QStringLiteral("编码必须是唯一的！");

    // The code identifies a consignor when lots are filtered and imported, so
    // two consignors must never share it. Codes compare without regard to
    // letter case, as the operator types them in either case.
    auto q = m_dm.select(QStringLiteral("Select count(*) from TBuy where UserType=1 and lower(Code)=lower(?) and ID<>?"),
                         {rec.code, rec.id});
    // A count that cannot be read refuses with the read-error text rather than saving unchecked.
    if (!q || !q->next())
        return {false, readErrorText(), Field::None};
    if (q->value(0).toInt() > 0)
        return {false, uniqueMsg, Field::None};

    // An empty SFCode is written as one space, which load turns back into empty.
    const TDM::Values values = {
        {QStringLiteral("Name"), rec.name},
        {QStringLiteral("Code"), rec.code},
        {QStringLiteral("Address"), rec.address},
        {QStringLiteral("PostCode"), rec.postCode},
        {QStringLiteral("LinkName"), rec.linkName},
        {QStringLiteral("Tel"), rec.tel},
        {QStringLiteral("Mobile"), rec.mobile},
        {QStringLiteral("Email"), rec.email},
        {QStringLiteral("HomePage"), rec.homePage},
        {QStringLiteral("Bank"), rec.bank},
        {QStringLiteral("BankNo"), rec.bankNo},
        {QStringLiteral("SFCode"), rec.sfCode.isEmpty() ? QStringLiteral(" ") : rec.sfCode},
        {QStringLiteral("UserType"), 1},
    };
    // rec.id is set only after a successful insert, so a refused insert leaves the record new.
    if (rec.id < 0) {
        const int newId = m_dm.insert(QStringLiteral("TBuy"), values);
        if (newId < 0)
            return {false, uniqueMsg, Field::None};
        rec.id = newId;
    } else if (!m_dm.update(QStringLiteral("TBuy"), rec.id, values, nullptr, QStringLiteral("UserType=1"))) {
        // A failed write, also of a consignor deleted meanwhile (or an ID
        // that is not a consignor's).
        return {false, uniqueMsg, Field::None};
    }
    return {true, QString(), Field::None};
}

ProviderStore::DeleteResult ProviderStore::remove(int id)
{
    // A consignor named by any lot's ProvID stays, and a count that cannot be read also refuses.
    auto q = m_dm.select(QStringLiteral("Select count(*) from TRes where ProvID=?"), {id});
    if (!q || !q->next())
        return {false, QStringLiteral("删除拍品提供方资料发生错误!")};
    if (q->value(0).toInt() > 0)
        return {false, QStringLiteral("选定拍品提供方资料已经在拍品管理中使用，不能删除！")};
    // The UserType 1 condition means an ID that is not a consignor's deletes nothing.
    if (!m_dm.exec(QStringLiteral("Delete from TBuy where ID=? and UserType=1"), {id}))
        return {false, QStringLiteral("可能该信息已经被使用，不能删除！")};
    return {true, QString()};
}
