/*
 * Builds the placeholder value lists for the four generated documents: the deal confirmation, the
 * highest-bid confirmation, the qualification notice and the service-fee bill. Each builder reads
 * its own row with recordRow, where a missing row is a failure, then the lot and announcement
 * rows, and appends name/value lines through Lines in a fixed order, with the lot's extended
 * parameters last. Amounts are kept in 万元 and printed either in 万元 or converted to yuan, as the
 * lot's MoneyUnit says. The fee helpers also decide which party a service-fee bill names when only
 * one fee is due.
 */
#include "documents/DocValues.h"

#include "app/Capitals.h"
#include "app/Clock.h"
#include "app/Money.h"
#include "app/SysParams.h"
#include "app/TDM.h"
#include "catalogue/LotCodes.h"

#include <QSqlQuery>

#include <cmath>

namespace DocValues {

namespace {

// Columns of TRes read by readLot; when the lot row is missing the defaults stay, so the document
// shows empty names and zero amounts rather than failing.
struct LotRow
{
    int pubId = -1;
    int pmSort = 0;
    QString resCode;
    QString resName;
    int resType = -1;
    int priceStyle = 0; // 0 total, 1 unit
    double qty = 0;
    QString unit;
    double moneyStart = 0;
    double moneyStep = 0;
    double ernMoney = 0;
    // After readLot this holds only Wan or Yuan: any other stored code is taken as yuan.
    int moneyUnit = Money::Wan;
    QString provName;
};

// Dates stay QVariant so that a null column can print as an empty line through dateTimeOf.
struct PubRow
{
    QString pubCode;
    QString pubTitle;
    QVariant pubDate;
    QVariant saleDate;
    QString saleAddress;
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Reads the first row of a query; false and *error only when the query fails.
// *found says whether there was a row.
bool firstRow(TDM &dm, const QString &sql, const QVariantList &params, QSqlQuery &out, bool *found,
              QString *error)
{
    // The query is moved into out so that the caller can read its values after return; out is left
    // untouched when the query fails.
    auto q = dm.select(sql, params, error);
    if (!q)
        return false;
    *found = q->next();
    out = std::move(*q);
    return true;
}

// The row a document is made from: a row that is gone is a failure too.
bool recordRow(TDM &dm, const QString &sql, const QVariantList &params, QSqlQuery &out, QString *error)
{
    // The same as firstRow, but an absent row also returns false, with TDM::noSuchRowText in
    // *error.
    bool found = false;
    if (!firstRow(dm, sql, params, out, &found, error))
        return false;
    if (!found)
        setError(error, TDM::noSuchRowText());
    return found;
}

bool readLot(TDM &dm, int lotId, LotRow &lot, QString *error)
{
    QSqlQuery q;
    bool found = false;
    // firstRow rather than recordRow: a lot that is gone leaves the defaults and is not a failure.
    if (!firstRow(dm,
                  QStringLiteral("select PubID, PMSort, ResCode, ResName, ResType, PriceStyle, Qty, Unit, "
                                 "MoneyStart, MoneyStep, ErnMoney, MoneyUnit, "
                                 "(select Name from TBuy where ID=TRes.ProvID) from TRes where ID=?"),
                  {lotId}, q, &found, error))
        return false;
    if (!found)
        return true;
    lot.pubId = q.value(0).toInt();
    lot.pmSort = q.value(1).toInt();
    lot.resCode = q.value(2).toString();
    lot.resName = q.value(3).toString();
    lot.resType = q.value(4).toInt();
    lot.priceStyle = q.value(5).toInt();
    lot.qty = q.value(6).toDouble();
    lot.unit = q.value(7).toString();
    lot.moneyStart = q.value(8).toDouble();
    lot.moneyStep = q.value(9).toDouble();
    lot.ernMoney = q.value(10).toDouble();
    // Example: a stored unit code equal to Money::Wan stays Wan; 0 or any other value becomes
    // Yuan.
    lot.moneyUnit = q.value(11).toInt() == Money::Wan ? Money::Wan : Money::Yuan;
    lot.provName = q.value(12).toString();
    return true;
}

bool readPub(TDM &dm, int pubId, PubRow &pub, QString *error)
{
    QSqlQuery q;
    bool found = false;
    if (!firstRow(dm,
                  QStringLiteral("select PubCode, PubTitle, PubDate, SaleDate, SaleAddress from TPubMain where ID=?"),
                  {pubId}, q, &found, error))
        return false;
    // As with the lot, a missing announcement leaves every PubRow field empty and the read still
    // succeeds.
    if (!found)
        return true;
    pub.pubCode = q.value(0).toString();
    pub.pubTitle = q.value(1).toString();
    pub.pubDate = q.value(2);
    pub.saleDate = q.value(3);
    pub.saleAddress = q.value(4).toString();
    return true;
}

QDateTime dateTimeOf(const QVariant &v)
{
    // A null value gives an invalid QDateTime, which every caller prints as an empty string.
    if (v.isNull())
        return {};
    QDateTime t = v.toDateTime();
    // A value that converts only as a date becomes that day's midnight, so a date-only column
    // still prints.
    if (!t.isValid()) {
        const QDate d = v.toDate();
        if (d.isValid())
            t = d.startOfDay();
    }
    return t;
}

QString longDate(const QVariant &v)
{
    const QDateTime t = dateTimeOf(v);
    return t.isValid() ? t.date().toString(QStringLiteral("yyyy年MM月dd日")) : QString();
}

// The auction's date, with the hour when the announcement gives one.
QString saleTime(const QVariant &v)
{
    // An invalid or null value prints as an empty string, not as a default date.
    const QDateTime t = dateTimeOf(v);
    if (!t.isValid())
        return QString();
    const QString date = t.date().toString(QStringLiteral("yyyy年MM月dd日"));
    // Midnight means no hour was given, so a time of 14:30 adds " 14:30", while an auction set
    // exactly at 00:00 shows the date only.
    if (t.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + t.time().toString(QStringLiteral("HH:mm"));
}

// Uses "d", not "dd" as longDate does, so the day has no leading zero.
QString todayText() { return Clock::today().toString(QStringLiteral("yyyy年MM月d日")); }

QString captionOf(const QStringList &captions, int code)
{
    // Codes outside the caption list, including LotRow's default type -1, give an empty caption
    // instead of an out-of-range access.
    return code >= 0 && code < captions.size() ? captions.at(code) : QString();
}

QString typeCaption(int resType) { return captionOf(LotCodes::biddingLotTypeCaptions(), resType); }

// Collects placeholder lines in call order; a name added twice stays twice in the list.
class Lines
{
public:
    // Placeholders::key turns the bare name into the key that substitute looks for.
    void add(const QString &name, const QString &value) { m_list.append({Placeholders::key(name), value}); }
    // Moves the list out, so each Lines yields its values once.
    PlaceholderValues take() { return std::move(m_list); }

private:
    PlaceholderValues m_list;
};

void addToday(Lines &l) { l.add(QStringLiteral("当前日期"), todayText()); }

void addEnterprise(Lines &l)
{
    // The enterprise's lines come from the system parameters, not from the record, and are the
    // same on every document.
    const SysParams &p = Para();
    l.add(QStringLiteral("主办单位名称"), p.entName);
    l.add(QStringLiteral("主办单位地址"), p.entAddress);
    l.add(QStringLiteral("开户银行"), p.bankName);
    l.add(QStringLiteral("银行帐号"), p.bankNo);
    l.add(QStringLiteral("所属地市"), p.orderCity);
    l.add(QStringLiteral("地市简称"), p.orderCitySmp);
}

void addPub(Lines &l, const PubRow &pub, const QString &venue)
{
    l.add(QStringLiteral("公告号"), pub.pubCode);
    l.add(QStringLiteral("公告标题"), pub.pubTitle);
    l.add(QStringLiteral("公告日期"), longDate(pub.pubDate));
    l.add(QStringLiteral("拍卖日期"), longDate(pub.saleDate));
    l.add(QStringLiteral("拍卖地点"), venue);
}

void addLotLines(Lines &l, const LotRow &lot)
{
    l.add(QStringLiteral("拍品类型"), typeCaption(lot.resType));
    l.add(QStringLiteral("拍品编码"), lot.resCode);
    l.add(QStringLiteral("拍卖序号"), QString::number(lot.pmSort));
    l.add(QStringLiteral("拍品名称"), lot.resName);
}

// The lot's extended parameters, by name; a failed read adds nothing.
void addExtended(TDM &dm, Lines &l, int lotId)
{
    // This query is given no error pointer, so a read failure leaves the document without these
    // lines instead of failing it; parameter names become placeholder names as stored.
    auto q = dm.select(QStringLiteral("select ParaName, ParaValue from TResPara where ResID=? order by ID"), {lotId});
    if (!q)
        return;
    while (q->next())
        l.add(q->value(0).toString(), q->value(1).toString());
}

// Yuan capitals of an amount printed with two decimals, as the fee lines
// print it.
QString yuanCapitals(const QString &amountText) { return AmountToCapitals(amountText); }

const QString kWan = QStringLiteral("万元");
const QString kYuan = QStringLiteral("元");

// Converts 万元 to yuan before printing: 1.2345 万元 gives Money::f2(12345).
QString yuan2(double wan) { return Money::f2(wan * 10000); }

// A price step in 万元: up to four decimals, without trailing zeros, so that
// a step of 0.5 万元 prints as such and not rounded to a whole number.
QString wanStep(double step)
{
    // Trailing zeros are chopped first and then a bare dot: "0.5000" becomes "0.5" and "2.0000"
    // becomes "2".
    QString s = Money::f4(step);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// The start price per unit of quantity of a total-price lot; a lot without a
// quantity has none.
double perUnit(double amount, double qty) { return qty > 0 ? amount / qty : 0.0; }

// The amounts one record needs, taken from the lot and the record: s, st and q from the lot, t and
// p from the record; unitMode and wan choose the printing below.
struct Amounts
{
    double s = 0;  // start price
    double st = 0; // step
    double q = 0;  // quantity
    double t = 0;  // total of the record
    double p = 0;  // unit price of the record
    bool unitMode = false;
    bool wan = true;
};

Amounts amountsOf(const LotRow &lot, double total, double price)
{
    Amounts a;
    a.s = lot.moneyStart;
    a.st = lot.moneyStep;
    a.q = lot.qty;
    a.t = total;
    a.p = price;
    // Only PriceStyle 1 counts as unit pricing; every other value prints as a total-price lot.
    a.unitMode = lot.priceStyle == 1;
    a.wan = lot.moneyUnit == Money::Wan;
    return a;
}

void addDealMoney(Lines &l, const Amounts &a)
{
    // A unit-price lot is bid per unit, so its highest bid is the unit price p; a total-price
    // lot's highest bid is the total t.
    const double highest = a.unitMode ? a.p : a.t;
    if (a.wan) {
        // Unit prices of a total-price lot are derived by dividing by the quantity; with no
        // quantity both are 0.
        const double sq = perUnit(a.s, a.q);
        const double tq = perUnit(a.t, a.q);
        // A total-price lot whose unit price is below one 万元 prints its unit
        // prices in yuan.
        const bool smallUnit = !a.unitMode && sq < 1;
        l.add(QStringLiteral("起拍价"), Money::f4(a.s) + kWan);
        l.add(QStringLiteral("总价"), Money::f4(a.t) + kWan);
        l.add(QStringLiteral("单价"), Money::f4(a.p) + kWan);
        l.add(QStringLiteral("增价幅度"), wanStep(a.st) + kWan);
        l.add(QStringLiteral("最高应价"), Money::f4(highest) + kWan);
        if (a.unitMode) {
            l.add(QStringLiteral("起始单价"), Money::f4(a.s) + kWan);
            l.add(QStringLiteral("起始单价大写"), WanAmountToCapitalsWithUnit(a.s));
            l.add(QStringLiteral("起始总价"), Money::f4(a.s * a.q) + kWan);
            l.add(QStringLiteral("起始总价大写"), WanAmountToCapitalsWithUnit(a.s * a.q));
            l.add(QStringLiteral("成交单价"), Money::f4(a.p) + kWan);
            l.add(QStringLiteral("成交单价大写"), WanAmountToCapitalsWithUnit(a.p));
        } else {
            // Example: a start price of 5 万元 for 10 units gives sq 0.5, below 1, so the start unit
            // price prints as Money::f2(5000) followed by 元.
            if (smallUnit) {
                l.add(QStringLiteral("起始单价"), Money::f2(sq * 10000) + kYuan);
                l.add(QStringLiteral("起始单价大写"), yuanCapitals(Money::f4(sq * 10000)) + kYuan);
            } else {
                l.add(QStringLiteral("起始单价"), Money::f4(sq) + kWan);
                l.add(QStringLiteral("起始单价大写"), WanAmountToCapitalsWithUnit(sq));
            }
            // smallUnit is decided from the start price alone, so the deal unit price follows it:
            // a tq of 1.2 万元 then still prints as 12000 yuan.
            if (smallUnit) {
                l.add(QStringLiteral("成交单价"), Money::f4(tq * 10000) + kYuan);
                l.add(QStringLiteral("成交单价大写"), yuanCapitals(Money::f4(tq * 10000)) + kYuan);
            } else {
                l.add(QStringLiteral("成交单价"), Money::f4(tq) + kWan);
                l.add(QStringLiteral("成交单价大写"), WanAmountToCapitalsWithUnit(tq));
            }
            // For a total-price lot the start total is the start price itself, with no
            // multiplication by the quantity.
            l.add(QStringLiteral("起始总价"), Money::f4(a.s) + kWan);
            l.add(QStringLiteral("起始总价大写"), WanAmountToCapitalsWithUnit(a.s));
        }
        l.add(QStringLiteral("最高单价"), Money::f4(a.p) + kWan);
        l.add(QStringLiteral("最高总价"), Money::f4(a.t) + kWan);
        l.add(QStringLiteral("成交总价"), Money::f4(a.t) + kWan);
        l.add(QStringLiteral("成交总价大写"), WanAmountToCapitalsWithUnit(a.t));
        return;
    }
    // The yuan branch still reads 万元 amounts and converts them with yuan2; for example s 2 and q 4
    // on a total-price lot give a start unit of yuan2(0.5) and a start total of yuan2(2).
    const QString startUnit = yuan2(a.unitMode ? a.s : perUnit(a.s, a.q));
    const QString startTotal = yuan2(a.unitMode ? a.s * a.q : a.s);
    const QString dealUnit = yuan2(a.unitMode ? a.p : perUnit(a.t, a.q));
    const QString dealTotal = yuan2(a.t);
    l.add(QStringLiteral("起拍价"), Money::grouped(a.s * 10000) + kYuan);
    l.add(QStringLiteral("总价"), dealTotal + kYuan);
    l.add(QStringLiteral("单价"), yuan2(a.p) + kYuan);
    // The price step is printed in whole yuan.
    l.add(QStringLiteral("增价幅度"), Money::fixed(a.st * 10000, 0) + kYuan);
    l.add(QStringLiteral("最高应价"), yuan2(highest) + kYuan);
    l.add(QStringLiteral("起始单价"), startUnit + kYuan);
    // Capitals are built from the same text as the figure, so both show the same rounding.
    l.add(QStringLiteral("起始单价大写"), yuanCapitals(startUnit) + kYuan);
    l.add(QStringLiteral("起始总价"), startTotal + kYuan);
    l.add(QStringLiteral("起始总价大写"), yuanCapitals(startTotal) + kYuan);
    l.add(QStringLiteral("成交单价"), dealUnit + kYuan);
    l.add(QStringLiteral("成交单价大写"), yuanCapitals(dealUnit) + kYuan);
    l.add(QStringLiteral("最高单价"), yuan2(a.p) + kYuan);
    l.add(QStringLiteral("最高总价"), dealTotal + kYuan);
    l.add(QStringLiteral("成交总价"), dealTotal + kYuan);
    l.add(QStringLiteral("成交总价大写"), yuanCapitals(dealTotal) + kYuan);
}

// The highest-bid confirmation gets fewer money lines than the deal: no start or deal unit and
// total lines and no capitals.
void addBidMoney(Lines &l, const Amounts &a)
{
    const double highest = a.unitMode ? a.p : a.t;
    if (a.wan) {
        l.add(QStringLiteral("起拍价"), Money::f4(a.s) + kWan);
        l.add(QStringLiteral("总价"), Money::f4(a.t) + kWan);
        l.add(QStringLiteral("单价"), Money::f4(a.p) + kWan);
        l.add(QStringLiteral("增价幅度"), wanStep(a.st) + kWan);
        l.add(QStringLiteral("最高应价"), Money::f4(highest) + kWan);
        l.add(QStringLiteral("最高单价"), Money::f4(a.p) + kWan);
        l.add(QStringLiteral("最高总价"), Money::f4(a.t) + kWan);
        return;
    }
    // In yuan the start price fills both 起拍价 and 起始价, which the 万元 branch does not add.
    const QString start = Money::grouped(a.s * 10000) + kYuan;
    l.add(QStringLiteral("起拍价"), start);
    l.add(QStringLiteral("起始价"), start);
    l.add(QStringLiteral("总价"), Money::grouped(a.t * 10000) + kYuan);
    l.add(QStringLiteral("单价"), Money::grouped(a.p * 10000) + kYuan);
    l.add(QStringLiteral("增价幅度"), Money::fixed(a.st * 10000, 0) + kYuan);
    l.add(QStringLiteral("最高应价"), yuan2(highest) + kYuan);
    l.add(QStringLiteral("最高单价"), yuan2(a.p) + kYuan);
    l.add(QStringLiteral("最高总价"), yuan2(a.t) + kYuan);
}

// An amount in 万元 printed in the lot's unit.
QString inLotUnit(double wan, bool lotInWan)
{
    return lotInWan ? Money::f4(wan) + kWan : yuan2(wan) + kYuan;
}

// The bidder whose registration holds the paddle in the announcement; the
// paddle list of the lot answers for paddles entered there by hand.
QString paddleHolder(TDM &dm, int pubId, int lotId, int paddle)
{
    // A paddle of 0 or below means none was recorded, and no name is looked up.
    if (paddle <= 0)
        return QString();
    auto q = dm.select(QStringLiteral("select (select Name from TBuy where ID=TRegisterMain.DvpID) from TRegisterMain "
                                      "where PubID=? and HPCode=? order by ID"),
                       {pubId, paddle});
    // The registration's bidder name wins; when there is none, or it is empty, the lot's paddle
    // list is asked.
    if (q && q->next() && !q->value(0).toString().isEmpty())
        return q->value(0).toString();
    return dm.GetDataBySQL(QStringLiteral("select ClientName from TResHP where ResID=? and HPCode=? order by ID"),
                           {lotId, paddle});
}

QString paddleText(int paddle) { return paddle > 0 ? QString::number(paddle) : QString(); }

} // namespace

// Builds the deal confirmation's values; an invalid contractDate leaves the contract date line
// empty.
std::optional<PlaceholderValues> dealConfirmation(TDM &dm, int dealId, const QDate &contractDate, QString *error)
{
    QSqlQuery q;
    // The values below are read by column position, so the select list and the indexes must change
    // together.
    if (!recordRow(dm,
                  QStringLiteral("select PMSort, BillID, PubID, ResID, DvpID, HpCode, Total, Price, DVPCustRate, "
                                 "DVPCustTotal, PRVCustRate, PRVCustTotal, "
                                 "(select Name from TBuy where ID=TSaleSuccess.DvpID), "
                                 "(select Address from TBuy where ID=TSaleSuccess.DvpID) "
                                 "from TSaleSuccess where ID=?"),
                  {dealId}, q, error))
        return std::nullopt;
    const int pmSort = q.value(0).toInt();
    const QString billId = q.value(1).toString();
    const int pubId = q.value(2).toInt();
    const int lotId = q.value(3).toInt();
    const int dvpId = q.value(4).toInt();
    const int paddle = q.value(5).toInt();
    const double total = q.value(6).toDouble();
    const double price = q.value(7).toDouble();
    const double dvpRate = q.value(8).toDouble();
    const double dvpFee = q.value(9).toDouble();
    const double prvRate = q.value(10).toDouble();
    const double prvFee = q.value(11).toDouble();
    const QString buyer = q.value(12).toString();
    const QString buyerAddress = q.value(13).toString();

    LotRow lot;
    PubRow pub;
    // Both reads fail only when a query fails; a missing lot or announcement just prints empty
    // lines.
    if (!readLot(dm, lotId, lot, error) || !readPub(dm, pubId, pub, error))
        return std::nullopt;

    // The deposit the buyer paid with the registration of the winning paddle;
    // without one, the deposit the lot asks for.
    double deposit = lot.ernMoney;
    {
        // A failure of this query fails the whole document, unlike the extended-parameter read.
        auto d = dm.select(QStringLiteral("select EarnestMoney from TRegisterMain where PubID=? and HPCode=? "
                                          "and DvpID=? order by ID"),
                           {pubId, paddle, dvpId}, error);
        if (!d)
            return std::nullopt;
        // Without a paddle the lot's deposit stays even if the query returned a row; the deposit
        // is printed through inLotUnit as a 万元 amount.
        if (paddle > 0 && d->next())
            deposit = d->value(0).toDouble();
    }

    Lines l;
    addToday(l);
    l.add(QStringLiteral("合同签订日期"),
          contractDate.isValid() ? contractDate.toString(QStringLiteral("yyyy年MM月d日")) : QString());
    addEnterprise(l);
    l.add(QStringLiteral("交易序号"), QString::number(pmSort));
    l.add(QStringLiteral("交易单号"), billId);
    addPub(l, pub, pub.saleAddress);
    addLotLines(l, lot);
    l.add(QStringLiteral("提供方"), lot.provName);
    l.add(QStringLiteral("数量"), Money::f4(lot.qty));
    l.add(QStringLiteral("单位"), lot.unit);
    const Amounts a = amountsOf(lot, total, price);
    addDealMoney(l, a);
    l.add(QStringLiteral("号牌"), paddleText(paddle));
    l.add(QStringLiteral("最高应价号牌"), paddleText(paddle));
    l.add(QStringLiteral("竞得人"), buyer);
    // The fees are yuan amounts printed with two decimals as they are; the rates are fractions
    // shown as percent, so 0.015 prints as "1.50%".
    const QString dvpFeeText = Money::f2(dvpFee);
    const QString prvFeeText = Money::f2(prvFee);
    l.add(QStringLiteral("竞买人佣金比例"), Money::f2(dvpRate * 100) + QLatin1Char('%'));
    l.add(QStringLiteral("竞买人佣金金额"), dvpFeeText);
    l.add(QStringLiteral("竞买人佣金金额大写"), yuanCapitals(dvpFeeText));
    l.add(QStringLiteral("提供方佣金比例"), Money::f2(prvRate * 100) + QLatin1Char('%'));
    l.add(QStringLiteral("提供方佣金金额"), prvFeeText);
    l.add(QStringLiteral("提供方佣金金额大写"), yuanCapitals(prvFeeText));

    // Entries of the insertion menu that belong to this document.
    l.add(QStringLiteral("竞得人地址"), buyerAddress);
    l.add(QStringLiteral("保证金"), inLotUnit(deposit, a.wan));
    if (a.wan) {
        // The yuan fee is turned into 万元 before adding: a total of 12 万元 and a buyer fee of 3600
        // yuan give 12.36 万元.
        const double withFee = total + dvpFee / 10000;
        l.add(QStringLiteral("成交总价+竞买人佣金"), Money::f4(withFee) + kWan);
        l.add(QStringLiteral("成交总价+竞买人佣金大写"), WanAmountToCapitalsWithUnit(withFee));
    } else {
        // Here the total is turned into yuan instead: 12 万元 and 3600 yuan give Money::f2(123600).
        const QString withFee = Money::f2(total * 10000 + dvpFee);
        l.add(QStringLiteral("成交总价+竞买人佣金"), withFee + kYuan);
        l.add(QStringLiteral("成交总价+竞买人佣金大写"), yuanCapitals(withFee) + kYuan);
    }
    l.add(QStringLiteral("拍卖时间"), saleTime(pub.saleDate));
    l.add(QStringLiteral("交易方式"), captionOf(LotCodes::priceStyleCaptions(), lot.priceStyle));

    // Extended parameters come last, after every fixed line.
    addExtended(dm, l, lotId);
    return l.take();
}

// Builds the highest-bid confirmation's values; columns 6 to 9 of the bid row are read further
// down, straight from q.
std::optional<PlaceholderValues> highestBidConfirmation(TDM &dm, int bidId, QString *error)
{
    QSqlQuery q;
    if (!recordRow(dm,
                  QStringLiteral("select PMSort, PubID, ResID, HPCode, Total, Price, JDJG, JDR, PMZC, ZCR "
                                 "from TSaleDetailed where ID=?"),
                  {bidId}, q, error))
        return std::nullopt;
    const int pmSort = q.value(0).toInt();
    const int pubId = q.value(1).toInt();
    const int lotId = q.value(2).toInt();
    const int paddle = q.value(3).toInt();
    const double total = q.value(4).toDouble();
    const double price = q.value(5).toDouble();

    LotRow lot;
    PubRow pub;
    if (!readLot(dm, lotId, lot, error) || !readPub(dm, pubId, pub, error))
        return std::nullopt;

    Lines l;
    addToday(l);
    addEnterprise(l);
    l.add(QStringLiteral("交易序号"), QString::number(pmSort));
    addPub(l, pub, pub.saleAddress);
    addLotLines(l, lot);
    l.add(QStringLiteral("数量"), Money::f4(lot.qty));
    l.add(QStringLiteral("单位"), lot.unit);
    addBidMoney(l, amountsOf(lot, total, price));
    l.add(QStringLiteral("号牌"), paddleText(paddle));
    l.add(QStringLiteral("最高应价号牌"), paddleText(paddle));
    l.add(QStringLiteral("单位"), lot.unit);
    l.add(QStringLiteral("监督机构"), q.value(6).toString());
    l.add(QStringLiteral("监督人"), q.value(7).toString());
    l.add(QStringLiteral("拍卖会主持人"), q.value(8).toString());
    l.add(QStringLiteral("拍卖主持人"), q.value(9).toString());
    // The paddle belongs to the announcement's registrations; the lot's own
    // announcement decides, as the desk checks the paddle against it.
    l.add(QStringLiteral("最高应价人"), paddleHolder(dm, lot.pubId >= 0 ? lot.pubId : pubId, lotId, paddle));
    l.add(QStringLiteral("拍卖时间"), saleTime(pub.saleDate));
    l.add(QStringLiteral("交易方式"), captionOf(LotCodes::priceStyleCaptions(), lot.priceStyle));

    addExtended(dm, l, lotId);
    return l.take();
}

// Builds the qualification notice's values; the venue comes from the caller, not from the
// announcement row.
std::optional<PlaceholderValues> qualificationNotice(TDM &dm, int registrationId, const QString &venue,
                                                     QString *error)
{
    QSqlQuery q;
    if (!recordRow(dm,
                  QStringLiteral("select PubID, HPCode, (select Name from TBuy where ID=TRegisterMain.DvpID) "
                                 "from TRegisterMain where ID=?"),
                  {registrationId}, q, error))
        return std::nullopt;
    const int pubId = q.value(0).toInt();
    const int paddle = q.value(1).toInt();
    // The main registrant comes first; joint bidders are appended below with a comma each.
    QString bidders = q.value(2).toString();

    PubRow pub;
    if (!readPub(dm, pubId, pub, error))
        return std::nullopt;

    // Listed lots and joint bidders; what cannot be read is left out.
    QStringList codes;
    QStringList names;
    // The type of the last listed lot with a non-null type wins; -1 remains when none has one.
    int lastType = -1;
    // This read and the joint-bidder read take no error pointer, so a failure just leaves their
    // lines shorter.
    if (auto lots = dm.select(QStringLiteral("select ResCode, ResName, (select ResType from TRes where ID=d.ResID) "
                                             "from TRegisterResDetail d where MainID=? order by ID"),
                              {registrationId})) {
        while (lots->next()) {
            codes << lots->value(0).toString();
            names << lots->value(1).toString();
            if (!lots->value(2).isNull())
                lastType = lots->value(2).toInt();
        }
    }
    if (auto unions = dm.select(QStringLiteral("select coalesce((select Name from TBuy where ID=u.DvpID), u.DvpName) "
                                               "from TRegisterUnionDetail u where MainID=? order by ID"),
                                {registrationId})) {
        while (unions->next())
            bidders += QLatin1Char(',') + unions->value(0).toString();
    }
    if (codes.isEmpty()) {
        // A registration for every lot: the announcement's first lot names
        // the type, 古玩字画 when it has none.
        lastType = 5;
        // The fallback type stays when the query fails or the announcement has no lots.
        if (auto first = dm.select(QStringLiteral("select ResType from TRes where PubID=? order by ID"), {pubId});
            first && first->next())
            lastType = first->value(0).toInt();
    }

    Lines l;
    addToday(l);
    addEnterprise(l);
    l.add(QStringLiteral("报名人"), bidders);
    // With no listed lots the code line reads "全部" and the name line is empty; otherwise the lists
    // are joined with a full-width comma.
    l.add(QStringLiteral("拍品编码"), codes.isEmpty() ? QStringLiteral("全部") : codes.join(QStringLiteral("，")));
    l.add(QStringLiteral("拍品名称"), names.join(QStringLiteral("，")));
    // Uses lotTypeCaptions, where the other documents' typeCaption uses biddingLotTypeCaptions.
    l.add(QStringLiteral("拍品类型"), captionOf(LotCodes::lotTypeCaptions(), lastType));
    addPub(l, pub, venue);
    l.add(QStringLiteral("号牌"), paddleText(paddle));
    l.add(QStringLiteral("拍卖时间"), saleTime(pub.saleDate));
    return l.take();
}

// The fee is rounded to whole yuan: 0.6 is due, 0.4 is not; NaN and infinities are never due.
bool feeIsDue(double yuan) { return std::isfinite(yuan) && std::llround(yuan) >= 1; }

// Only when both fees are due is there no obvious payer and the caller must choose. A lone
// consignor fee gives Consignor; any other case gives Buyer, including when neither fee is due.
std::optional<FeePayer> obviousPayer(double buyerFee, double consignorFee)
{
    const bool buyer = feeIsDue(buyerFee);
    const bool consignor = feeIsDue(consignorFee);
    if (buyer && consignor)
        return std::nullopt;
    return consignor ? FeePayer::Consignor : FeePayer::Buyer;
}

// The two fee columns of the deal in yuan, the buyer's first and the consignor's second; a missing
// deal is a failure.
std::optional<DealFees> dealFees(TDM &dm, int dealId, QString *error)
{
    QSqlQuery q;
    if (!recordRow(dm, QStringLiteral("select DVPCustTotal, PRVCustTotal from TSaleSuccess where ID=?"), {dealId}, q,
                   error))
        return std::nullopt;
    return DealFees{q.value(0).toDouble(), q.value(1).toDouble()};
}

// Builds the service-fee bill's values; payer chooses which fee column is billed and which party's
// name is printed.
std::optional<PlaceholderValues> serviceFeeBill(TDM &dm, int dealId, FeePayer payer, QString *error)
{
    QSqlQuery q;
    if (!recordRow(dm,
                  QStringLiteral("select PubID, ResID, HpCode, Total, DVPCustTotal, PRVCustTotal, "
                                 "(select Name from TBuy where ID=TSaleSuccess.DvpID) "
                                 "from TSaleSuccess where ID=?"),
                  {dealId}, q, error))
        return std::nullopt;
    const int pubId = q.value(0).toInt();
    const int lotId = q.value(1).toInt();
    const int paddle = q.value(2).toInt();
    const double total = q.value(3).toDouble();
    const double fee = payer == FeePayer::Buyer ? q.value(4).toDouble() : q.value(5).toDouble();
    const QString buyer = q.value(6).toString();

    LotRow lot;
    PubRow pub;
    if (!readLot(dm, lotId, lot, error) || !readPub(dm, pubId, pub, error))
        return std::nullopt;

    Lines l;
    addToday(l);
    addEnterprise(l);
    l.add(QStringLiteral("拍品编码"), lot.resCode);
    l.add(QStringLiteral("拍品名称"), lot.resName);
    l.add(QStringLiteral("拍品类型"), typeCaption(lot.resType));
    addPub(l, pub, pub.saleAddress);
    l.add(QStringLiteral("号牌"), paddleText(paddle));
    // The amount follows the lot's MoneyUnit directly, without going through Amounts.
    if (lot.moneyUnit == Money::Wan) {
        l.add(QStringLiteral("成交金额"), Money::f4(total) + kWan);
        l.add(QStringLiteral("成交金额大写"), WanAmountToCapitalsWithUnit(total));
    } else {
        const QString amount = yuan2(total);
        l.add(QStringLiteral("成交金额"), amount + kYuan);
        l.add(QStringLiteral("成交金额大写"), yuanCapitals(amount) + kYuan);
    }
    // A consignor bill names the lot's provider, read through the lot's ProvID.
    l.add(QStringLiteral("缴款单位"), payer == FeePayer::Buyer ? buyer : lot.provName);
    // The fee is printed as it is stored, in yuan, and its capitals come from the same two-decimal
    // text.
    const QString feeText = Money::f2(fee);
    l.add(QStringLiteral("缴纳金额"), feeText + kYuan);
    l.add(QStringLiteral("缴纳金额大写"), yuanCapitals(feeText) + kYuan);
    l.add(QStringLiteral("拍卖时间"), saleTime(pub.saleDate));
    l.add(QStringLiteral("交易方式"), captionOf(LotCodes::priceStyleCaptions(), lot.priceStyle));

    addExtended(dm, l, lotId);
    return l.take();
}

} // namespace DocValues
