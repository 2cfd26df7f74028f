/*
 * Turns a DisplaySnapshot into the lines of ModelID.txt and Paras.txt for each desk event, and
 * gathers that snapshot from the desk and the database. build picks one builder per event. Each
 * builder chains Lines calls, and each call appends one "[<key>]=value" line, so the order of the
 * calls is the order of the lines in the file. money and foreign format 万元 amounts according to
 * the lot's money unit. snapshotOf and chooserSnapshot fill the snapshot, and both end with
 * fillHouse, which adds the house details and today's date.
 */
#include "display/DisplayEvents.h"

#include "app/Clock.h"
#include "app/Money.h"
#include "app/SysParams.h"
#include "app/TDM.h"
#include "app/TextUtil.h"
#include "bidding/DeskState.h"
#include "catalogue/LotCodes.h"
#include "catalogue/LotStore.h"

#include <cmath>

namespace DisplayEvents {
namespace {

// Written where a page gets a blank value rather than an empty one: the paddle on start and
// reduce, and every total when startShowsTotal is off.
const QString twoBlanks = QStringLiteral("  ");

// DisplayState::substitute looks for these keys as literal text inside template items, so the
// brackets must match exactly.
QString k(const char16_t *name)
{
    return QStringLiteral("[<") + QString::fromUtf16(name) + QStringLiteral(">]");
}

// Builds the Paras.txt lines of one event in order.
class Lines
{
public:
    // Only a reference to the snapshot is kept, so a Lines object must not outlive the snapshot it
    // reads.
    explicit Lines(const DisplaySnapshot &s) : m_s(s) {}

    // Returns *this so calls can chain. Each call appends exactly one line and nothing is
    // de-duplicated: a key added twice appears twice.
    Lines &add(const char16_t *name, const QString &value)
    {
        m_lines << line(k(name), value);
        return *this;
    }
    Lines &mainMap() { return add(u"MainMapFile", m_s.mainPicture); }
    Lines &today() { return add(u"当前日期", m_s.today.toString(QStringLiteral("yyyy年MM月d日"))); }
    Lines &entName() { return add(u"主办单位名称", m_s.entName); }
    Lines &entAddress() { return add(u"主办单位地址", m_s.entAddress); }
    Lines &bankName() { return add(u"开户银行", m_s.bankName); }
    Lines &bankNo() { return add(u"银行帐号", m_s.bankNo); }
    Lines &orderCity() { return add(u"所属地市", m_s.orderCity); }
    Lines &orderCitySmp() { return add(u"地市简称", m_s.orderCitySmp); }
    Lines &lotCount() { return add(u"拍品总数", QString::number(m_s.lotCount)); }
    Lines &pubCode() { return add(u"公告号", m_s.pubCode); }
    Lines &pubTitle() { return add(u"公告标题", m_s.pubTitle); }
    Lines &pmhName() { return add(u"拍卖会名称", m_s.pmhName); }
    // Without a lot, the lot lines are still written, with empty values, so a page keeps the same
    // keys either way.
    Lines &pmSort() { return add(u"交易序号", m_s.lot ? QString::number(m_s.lot->pmSort) : QString()); }
    Lines &resType()
    {
        const QStringList captions = LotCodes::biddingLotTypeCaptions();
        const int t = m_s.lot ? m_s.lot->resType : -1;
        // A missing lot or a resType outside the caption list gives an empty value instead of an
        // out-of-range access.
        return add(u"拍品类型", t >= 0 && t < captions.size() ? captions.at(t) : QString());
    }
    Lines &unit() { return add(u"单位", m_s.lot ? m_s.lot->unit : QString()); }
    Lines &resCode() { return add(u"拍品编码", m_s.lot ? m_s.lot->resCode : QString()); }
    Lines &resName() { return add(u"拍品名称", m_s.lot ? m_s.lot->resName : QString()); }
    Lines &increment() { return add(u"增价幅度", DisplayEvents::increment(m_s)); }
    Lines &foreignTotals(const QString &usd, const QString &hkd, const QString &eur)
    {
        return add(u"美圆总价", usd).add(u"港币总价", hkd).add(u"欧圆总价", eur);
    }
    // The seven lines every page carries; the lot count, where an event
    // gives it, goes between the city and its short name.
    Lines &base(bool withLotCount = false)
    {
        // Fixed order: date, house name, address, bank, account, city, then the optional lot
        // count, then the short city name.
        today().entName().entAddress().bankName().bankNo().orderCity();
        if (withLotCount)
            lotCount();
        return orderCitySmp();
    }

    QStringList lines() const { return m_lines; }

private:
    const DisplaySnapshot &m_s;
    QStringList m_lines;
};

// Gives 0 when no lot is on the desk.
int unitOf(const DisplaySnapshot &s)
{
    return s.lot ? s.lot->moneyUnit : 0;
}

// Gives 0 when no lot is on the desk, which the builders treat as "no amount".
double startOf(const DisplaySnapshot &s)
{
    return s.lot ? s.lot->moneyStart : 0;
}

QStringList modelLines(int templateId, const DisplaySnapshot &s)
{
    // ModelID.txt has two lines: the template ID, then the lot ID (0 without a lot).
    return {QString::number(templateId), QString::number(s.lot ? s.lot->id : 0)};
}

DisplayFiles openDisplay(const DisplaySnapshot &s, bool withPmhName)
{
    DisplayFiles f;
    f.modelIdFirst = true;
    // Opening a display saves ModelID.txt first. With no template at all, its first line is empty
    // and its second line is "0".
    f.modelId = {s.firstTemplateId ? QString::number(*s.firstTemplateId) : QString(), QStringLiteral("0")};
    Lines l(s);
    l.base();
    if (withPmhName)
        l.pmhName();
    f.paras = l.lines();
    return f;
}

DisplayFiles startLot(const DisplaySnapshot &s)
{
    const int u = unitOf(s);
    const double start = startOf(s);
    Lines l(s);
    // This spells out base(true) by hand so that MainMapFile can come first.
    l.mainMap().today().entName().entAddress().bankName().bankNo().orderCity().lotCount().orderCitySmp();
    l.pubCode().pubTitle().pmhName().pmSort().resType();
    l.add(u"起拍价", money(start, u)).add(u"起始价", money(start, u)).increment();
    if (s.startShowsTotal) {
        // A start price of 0 leaves the total and unit price empty. With a yuan lot the foreign
        // totals are also empty; with a 万元 lot foreign() still formats 0 whenever the rate is
        // valid.
        const QString total = start == 0 ? QString() : money(start, u);
        l.add(u"总价", total).add(u"单价", total);
        if (u == Money::Yuan && start == 0)
            l.foreignTotals({}, {}, {});
        else
            l.foreignTotals(foreign(start, s.rates.usd, u), foreign(start, s.rates.hkd, u),
                            foreign(start, s.rates.eur, u));
    } else {
        // Here 单价 follows the foreign totals, while in the branch above it comes before them.
        l.add(u"总价", twoBlanks).foreignTotals(twoBlanks, twoBlanks, twoBlanks).add(u"单价", twoBlanks);
    }
    l.add(u"号牌", twoBlanks).unit().resCode().resName();
    // Bidding events leave modelIdFirst false.
    return {s.lot ? modelLines(s.lot->jjModelId, s) : modelLines(0, s), l.lines(), false};
}

DisplayFiles bidRefresh(const DisplaySnapshot &s)
{
    const int u = unitOf(s);
    const double start = startOf(s);
    const double total = s.newest ? s.newest->total : 0;
    const double price = s.newest ? s.newest->price : 0;
    Lines l(s);
    // In this event the lot count sits between the bank name and the account number, not where
    // base(true) puts it.
    l.mainMap().today().entName().entAddress().bankName().lotCount().bankNo().orderCity().orderCitySmp();
    l.pmhName().pmSort().resType();
    l.add(u"起拍价", money(start, u)).add(u"起始价", money(start, u));
    // The values come from the newest bid. No bid, or a zero amount, leaves the line empty.
    l.add(u"总价", total == 0 ? QString() : money(total, u));
    l.add(u"单价", price == 0 ? QString() : money(price, u));
    l.increment();
    // Example with a valid rate: a total of 0 in a 万元 lot still gives "0.0000" per currency, while
    // in a yuan lot all three are empty.
    if (u == Money::Yuan && total == 0)
        l.foreignTotals({}, {}, {});
    else
        l.foreignTotals(foreign(total, s.rates.usd, u), foreign(total, s.rates.hkd, u),
                        foreign(total, s.rates.eur, u));
    l.add(u"号牌", s.newest ? QString::number(s.newest->hpCode) : QString());
    l.unit().resCode().resName();
    return {s.lot ? modelLines(s.lot->jjModelId, s) : modelLines(0, s), l.lines(), false};
}

DisplayFiles reduce(const DisplaySnapshot &s)
{
    const int u = unitOf(s);
    // The field is already in the desk unit: yuan are shown as they stand.
    const double field = Money::parseAmountIn(s.priceText, u).value_or(0);
    // Unlike money(), the value is not multiplied by 10000 for yuan, because the field already
    // holds yuan.
    const QString price = u == Money::Yuan ? Money::grouped(field) : Money::f4(field);
    Lines l(s);
    l.mainMap().base().pubCode().pubTitle().pmhName().pmSort().resType();
    l.add(u"起始价", price).add(u"起拍价", price).increment();
    l.add(u"号牌", twoBlanks).unit().resCode().resName();
    return {s.lot ? modelLines(s.lot->jjModelId, s) : modelLines(0, s), l.lines(), false};
}

DisplayFiles deal(const DisplaySnapshot &s)
{
    const int u = unitOf(s);
    const double total = s.newest ? s.newest->total : 0;
    const QString fee = Money::grouped(s.dvpCustTotal);
    Lines l(s);
    // Commission and service fee both show the same yuan fee from TSaleSuccess.
    l.today().add(u"号牌", s.paddleText).add(u"成交价", money(total, u)).add(u"佣金", fee).add(u"服务费", fee);
    // The total mixes units: the 万元 deal total is turned into yuan and the yuan fee is added.
    // Example: 12.5 万元 and a fee of 3000 give 128000, grouped.
    l.add(u"总价", Money::grouped(total * 10000 + s.dvpCustTotal));
    l.mainMap().unit().resCode().resName();
    l.base(true).pubCode().pubTitle().pmhName().pmSort();
    // Deal, NoSale and ChosenTemplate set modelIdFirst, so ModelID.txt is saved before Paras.txt.
    DisplayFiles f{s.lot ? modelLines(s.lot->cjModelId, s) : modelLines(0, s), l.lines(), true};
    return f;
}

DisplayFiles noSale(const DisplaySnapshot &s)
{
    Lines l(s);
    l.today().resType().resCode().resName();
    l.base(true).pubCode().pubTitle().pmhName().pmSort();
    return {s.lot ? modelLines(s.lot->lpModelId, s) : modelLines(0, s), l.lines(), true};
}

DisplayFiles chosenTemplate(const DisplaySnapshot &s)
{
    Lines l(s);
    // The sale order is the one captured when the chooser opened. The code goes under 公告编号, while
    // other events use 公告号.
    l.base().add(u"交易序号", QString::number(s.chooserPmSort)).mainMap().pmhName();
    l.add(u"公告编号", s.pubCode).pubTitle();
    // When the lot row could not be read, these lines are left out altogether rather than written
    // empty.
    if (s.lot)
        l.resCode().resName().resType().add(u"数量", Money::f4(s.lot->qty)).unit();
    // The lot ID comes from chooserLotId, so ModelID.txt names the lot even when s.lot is absent.
    return {{QString::number(s.chosenTemplateId), QString::number(s.chooserLotId)}, l.lines(), true};
}

} // namespace

QString line(const QString &key, const QString &value)
{
    return key + QLatin1Char('=') + value;
}

QString money(double wan, int moneyUnit)
{
    // Example: 1.5 万元 gives grouped(15000) for a yuan lot and f4(1.5) otherwise.
    return moneyUnit == Money::Yuan ? Money::grouped(wan * 10000) : Money::f4(wan);
}

QString foreign(double wan, double rate, int moneyUnit)
{
    // A rate of 0, infinite or NaN would break the division below, so such a rate gives an empty
    // value.
    if (rate == 0 || !std::isfinite(rate))
        return QString();
    if (moneyUnit == Money::Yuan)
        return Money::grouped(wan * 10000 / rate * 100);
    return Money::f4(ExchangeRates::toForeign(wan, rate));
}

QString increment(const DisplaySnapshot &s)
{
    if (s.use2580)
        return QStringLiteral("2、5、8 ");
    bool ok = false;
    // The step text is normalised before parsing. Text that does not parse shows as "0", with no
    // decimals.
    const double step = NormalizeNumberText(s.incrementText).toDouble(&ok);
    return Money::fixed(ok ? step : 0, 0);
}

DisplayFiles build(DisplayEvent event, const DisplaySnapshot &s)
{
    switch (event) {
    case DisplayEvent::OpenSmall:
        return openDisplay(s, true);
    case DisplayEvent::OpenScreen2:
        return openDisplay(s, false);
    case DisplayEvent::StartLot:
        return startLot(s);
    case DisplayEvent::BidRefresh:
        return bidRefresh(s);
    case DisplayEvent::Reduce:
        return reduce(s);
    case DisplayEvent::Deal:
        return deal(s);
    case DisplayEvent::NoSale:
        return noSale(s);
    case DisplayEvent::ChosenTemplate:
        return chosenTemplate(s);
    }
    // Reached only for a value outside the listed events, and gives empty files.
    return {};
}

namespace {

void fillHouse(DisplaySnapshot &s)
{
    // The house details are copied into the snapshot, so the builders never read Para()
    // themselves.
    const SysParams &p = Para();
    s.entName = p.entName;
    s.entAddress = p.entAddress;
    s.bankName = p.bankName;
    s.bankNo = p.bankNo;
    s.orderCity = p.orderCity;
    s.orderCitySmp = p.orderCitySmp;
    s.today = Clock::today();
}

} // namespace

std::optional<int> firstTemplateId(TDM &dm)
{
    // Orders by ModelType and then ID, so the lowest ID of the first kind wins.
    std::optional<QSqlQuery> q =
        dm.select(QStringLiteral("select ID from TFaceModel order by ModelType, ID limit 1"));
    // A failed query and an empty table both give nullopt.
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).toInt();
}

double dealFee(TDM &dm, int lotId)
{
    // A lot put back on sale keeps the result rows of its earlier rounds;
    // the fee shown is that of its latest deal.
    return dm.GetFltDataBySQL(
        QStringLiteral("DVPCustTotal from TSaleSuccess where ResID=? and SaleType=1 order by ID desc limit 1"),
        {lotId});
}

DisplaySnapshot snapshotOf(TDM &dm, const DeskState &desk, bool startShowsTotal)
{
    DisplaySnapshot s;
    s.pubId = desk.pubId();
    s.pubCode = desk.pubCode();
    s.pubTitle = desk.pubTitle();
    // The name is read fresh from TPubMain, while the code and title come from the desk.
    s.pmhName = dm.GetDataBySQL(QStringLiteral("select PMHName from TPubMain where ID=?"), {desk.pubId()});
    if (const SaleLot *lot = desk.currentLot()) {
        s.lot = *lot;
        // The fee is looked up only when a lot is on the desk; otherwise it stays 0.
        s.dvpCustTotal = dealFee(dm, lot->id);
    }
    s.lotCount = int(desk.lots().size());
    s.mainPicture = desk.mainPicture();
    // The bids are kept newest first, so first() is the latest bid.
    if (!desk.bids().isEmpty())
        s.newest = desk.bids().first();
    s.paddleText = desk.paddleText();
    s.priceText = desk.priceText();
    s.incrementText = desk.incrementText();
    s.use2580 = desk.use2580();
    s.startShowsTotal = startShowsTotal;
    s.rates = desk.rates();
    fillHouse(s);
    // Looked up on every event, although only events 1 and 2 use it.
    s.firstTemplateId = firstTemplateId(dm);
    return s;
}

DisplaySnapshot chooserSnapshot(TDM &dm, int pubId, int lotId, int chosenTemplateId, int chooserPmSort,
                                int lotCount)
{
    DisplaySnapshot s;
    s.pubId = pubId;
    // If the query fails or finds no row, the three texts stay empty.
    if (std::optional<QSqlQuery> q =
            dm.select(QStringLiteral("select PMHName, PubCode, PubTitle from TPubMain where ID=?"), {pubId});
        q && q->next()) {
        s.pmhName = q->value(0).toString();
        s.pubCode = q->value(1).toString();
        s.pubTitle = q->value(2).toString();
    }
    // Left absent when the row cannot be read, while chooserLotId still keeps the ID.
    s.lot = BidStore::lot(dm, lotId);
    s.chooserLotId = lotId;
    const QString file = dm.GetDataBySQL(
        QStringLiteral("select FileName from TResFJ where MainID=? and AsMainMap=1 order by ID"), {lotId});
    // The first main-picture attachment by ID is used. With none, mainPicture stays empty and the
    // picture is not reloaded from it.
    if (!file.isEmpty())
        s.mainPicture = LotStore::attachmentFolder() + file;
    s.lotCount = lotCount;
    s.chosenTemplateId = chosenTemplateId;
    s.chooserPmSort = chooserPmSort;
    fillHouse(s);
    return s;
}

} // namespace DisplayEvents
