#pragma once

#include <QString>
#include <QStringList>

// Code captions of a lot's columns, shared by the lot list, its filter bar,
// the lot editor and the bidding desk.
namespace LotCodes {

// ResType 0..13. The catalogue calls type 0 "土地".
inline QStringList lotTypeCaptions()
{
    return {QStringLiteral("土地"),     QStringLiteral("探矿权"),   QStringLiteral("采矿权"),
            QStringLiteral("房产"),     QStringLiteral("商铺"),     QStringLiteral("古玩字画"),
            QStringLiteral("珠宝奇珍"), QStringLiteral("艺术品"),   QStringLiteral("生产资源"),
            QStringLiteral("废旧物品"), QStringLiteral("机动车"),   QStringLiteral("企业产权"),
            QStringLiteral("知识产权"), QStringLiteral("其他")};
}

// The bidding grid names type 0 by its full legal title.
inline QStringList biddingLotTypeCaptions()
{
    QStringList list = lotTypeCaptions();
    list[0] = QStringLiteral("国有建设用地使用权");
    return list;
}

// The filter's type list: the 14 types and, at index AllTypes, "全部".
constexpr int AllTypes = 14;
inline QStringList lotTypeFilterCaptions()
{
    return lotTypeCaptions() << QStringLiteral("全部");
}

// SaleStu 0..3.
enum SaleState { Waiting = 0, Sold = 1, Passed = 2, Withdrawn = 3 };
inline QStringList saleStateCaptions()
{
    return {QStringLiteral("待交易"), QStringLiteral("已成交"), QStringLiteral("流拍"), QStringLiteral("已撤消")};
}

// The filter's state list; withdrawn lots are reached through "全部" only.
constexpr int AllStates = 3;
inline QStringList saleStateFilterCaptions()
{
    return {QStringLiteral("待交易"), QStringLiteral("成交"), QStringLiteral("流拍"), QStringLiteral("全部")};
}

// PriceStyle 0..1.
inline QStringList priceStyleCaptions()
{
    return {QStringLiteral("总价"), QStringLiteral("单价")};
}

// MoneyUnit 0..1.
inline QStringList moneyUnitCaptions()
{
    return {QStringLiteral("万元"), QStringLiteral("元")};
}

} // namespace LotCodes
