/*
 * Computes deal fees from the TCastRate brackets of a lot type. bracketsFor reads the brackets
 * sorted by lower bound, and forQualifying walks those whose bound is below the total.
 * GetServerCust and GetServerCustLJ derive the commissions, and GetOtherCust derives insurance and
 * other fees. dealFees chooses among them for a closed lot, and amounts computed in 万元 become yuan
 * by multiplying by kYuanPerWan.
 */
#include "bidding/Fees.h"

#include "app/TDM.h"

#include <QSqlRecord>

namespace Fees {

namespace {

constexpr double kYuanPerWan = 10000.0;

// The brackets that take part: the walk stops at the first lower bound that
// is not below the price.
template <typename Fn>
void forQualifying(const QVector<Bracket> &byMinAscending, double total, Fn fn)
{
    for (const Bracket &b : byMinAscending) {
        // The walk depends on ascending order: it stops at the first bound not below the total and
        // skips every later bracket. With bounds 0, 50 and 200 and a total of 50, only the 0
        // bracket qualifies, since 50 < 50 is false.
        if (!(b.minMoney < total))
            break;
        fn(b);
    }
}

// A rate as a fraction of the price; 0 where there is nothing to divide.
double share(double amountWan, double total)
{
    return amountWan == 0 || total == 0 ? 0 : amountWan / total;
}

} // namespace

Commission GetServerCust(const QVector<Bracket> &byMinAscending, double total)
{
    double f = 0, g = 0;
    forQualifying(byMinAscending, total, [&](const Bracket &b) {
        // Each qualifying bracket overwrites f and g, so the last one walked wins. A rate of 3.5
        // on a total of 80 gives f = 2.8 万元, so buyerFee is 28000 yuan and buyerRate is 0.035.
        f = b.rate * total / 100;
        g = b.rateZR * total / 100;
    });
    Commission c;
    c.buyerFee = f * kYuanPerWan;
    c.sellerFee = g * kYuanPerWan;
    c.buyerRate = share(f, total);
    c.sellerRate = share(g, total);
    return c;
}

Commission GetServerCustLJ(const QVector<Bracket> &byMinAscending, double total)
{
    double f = 0, g = 0;
    forQualifying(byMinAscending, total, [&](const Bracket &b) {
        // With brackets 0–50 at 5 and 50–NoUpperBound at 3, a total of 80 gives slices of 50 and
        // 30. Then f = 2.5 + 0.9 = 3.4 万元, buyerFee is 34000 yuan and buyerRate is 0.0425.
        const double slice = total >= b.maxMoney ? double(b.maxMoney) - b.minMoney : total - b.minMoney;
        f += b.rate * slice / 100;
        g += b.rateZR * slice / 100;
    });
    Commission c;
    c.buyerFee = f * kYuanPerWan;
    c.sellerFee = g * kYuanPerWan;
    c.buyerRate = share(f, total);
    c.sellerRate = share(g, total);
    return c;
}

Others GetOtherCust(const QVector<Bracket> &byMinAscending, double total, double defaultTLCust)
{
    double i = 0, o = 0;
    forQualifying(byMinAscending, total, [&](const Bracket &b) {
        i = b.bxCust * total / 100;
        o = b.otherCust * total / 100;
    });
    Others r;
    r.insurance = i * kYuanPerWan;
    // The catalogue fee is copied as passed, with no conversion by kYuanPerWan.
    r.catalogue = defaultTLCust;
    r.other = o * kYuanPerWan;
    return r;
}

Bracket bracketFromRecord(const QSqlRecord &r)
{
    Bracket b;
    b.id = r.value(QStringLiteral("ID")).toInt();
    b.resType = r.value(QStringLiteral("ResType")).toInt();
    b.marketType = r.value(QStringLiteral("MarketType")).toInt();
    b.minMoney = r.value(QStringLiteral("MinMoney")).toInt();
    b.maxMoney = r.value(QStringLiteral("MaxMoney")).toInt();
    b.rate = r.value(QStringLiteral("Rate")).toDouble();
    b.rateZR = r.value(QStringLiteral("RateZR")).toDouble();
    b.bxCust = r.value(QStringLiteral("BXCust")).toDouble();
    b.tlCust = r.value(QStringLiteral("TLCust")).toDouble();
    b.otherCust = r.value(QStringLiteral("OtherCust")).toDouble();
    return b;
}

std::optional<QVector<Bracket>> bracketsFor(TDM &dm, int resType, QString *error)
{
    // ID breaks ties between equal lower bounds, so both engines walk alike.
    auto q = dm.select(QStringLiteral("select * from TCastRate where ResType=? and MarketType=0 "
                                      "order by MinMoney, ID"),
                       {resType}, error);
    if (!q)
        return std::nullopt;
    QVector<Bracket> out;
    while (q->next())
        out << bracketFromRecord(q->record());
    return out;
}

std::optional<DealFees> dealFees(TDM &dm, int resType, double total, double lotFixedFee, int serverCustStyle,
                                 double defaultTLCust, QString *error)
{
    const auto brackets = bracketsFor(dm, resType, error);
    if (!brackets)
        return std::nullopt;
    DealFees fees;
    // The brackets are still read on this path because GetOtherCust needs them for the other fees.
    if (lotFixedFee > 0.001) {
        fees.commission = Commission{};
        fees.commission.buyerFee = lotFixedFee;
    } else {
        fees.commission = serverCustStyle != 0 ? GetServerCust(*brackets, total) : GetServerCustLJ(*brackets, total);
    }
    fees.others = GetOtherCust(*brackets, total, defaultTLCust);
    return fees;
}

} // namespace Fees
