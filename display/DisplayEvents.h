#pragma once

#include "bidding/BidStore.h"
#include "bidding/ExchangeRates.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class DeskState;
class TDM;

// What the desk tells the projection display. Each desk event becomes the
// lines of two files in DisplayWork/: ModelID.txt (the template to show and
// the lot the values belong to) and Paras.txt (one display variable per
// line, "[<key>]=value"). The builders here are pure: they turn a snapshot
// of the desk into those lines; DisplayWorkFiles saves them.

// The desk events that publish a display state.
enum class DisplayEvent {
    OpenSmall = 1,   // "显示为本地小窗口"
    OpenScreen2 = 2, // "显示到2号大屏幕(投影)"
    StartLot = 3,    // "启动交易"
    BidRefresh = 4,  // after a bid, a bid-list correction, the 2580 switch, the refresh button
    Reduce = 5,      // "减价", after the price field was lowered
    Deal = 6,        // "成交", after the deal record is stored
    NoSale = 7,      // "无人应价/未达保留价"
    ChosenTemplate = 8, // the template chooser's "显示模板实时显示选择"
};

// Everything the events need, taken from the desk and the database at the
// moment of the event.
struct DisplaySnapshot
{
    // The announcement on the desk.
    int pubId = -1;
    QString pubCode;  // as the desk shows it; TPubMain.PubCode for event 8
    QString pubTitle;
    QString pmhName;  // TPubMain.PMHName

    // The lot on the desk; absent before any lot is prepared (and for
    // event 8 when its row cannot be read: its lines are then left out).
    std::optional<SaleLot> lot;
    int lotCount = 0;     // lots in the desk's sale list
    QString mainPicture;  // full path of the lot's main picture, or empty

    // The desk's fields and switches.
    std::optional<Bid> newest; // the first of the lot's bids, newest first
    QString paddleText;        // the paddle field
    QString priceText;         // the price field (desk unit)
    QString incrementText;     // the step field
    bool use2580 = true;       // "2580增价模式"
    bool startShowsTotal = true; // "启动交易显示起拍价到总价（含外汇总价）"
    ExchangeRates::Rates rates;

    // The auction house (Para()).
    QString entName, entAddress, bankName, bankNo, orderCity, orderCitySmp;
    QDate today;

    double dvpCustTotal = 0; // the buyer's fee of the lot's deal, yuan

    // Events 1 and 2: the first template by kind; absent when there is none
    // (ModelID.txt then gets an empty first line, which the display keeps
    // retrying until a later event replaces it).
    std::optional<int> firstTemplateId;

    // Event 8: the chosen template, the lot on the desk (its ID stands even
    // when its row cannot be read) and the sale order of the lot that was
    // current when the chooser opened.
    int chosenTemplateId = 0;
    int chooserLotId = 0;
    int chooserPmSort = 0;
};

// The lines of both files of one event, and which is saved first.
struct DisplayFiles
{
    QStringList modelId;
    QStringList paras;
    bool modelIdFirst = false;
};

namespace DisplayEvents {

// The lines of an event. A rate of 0 leaves its foreign total empty.
DisplayFiles build(DisplayEvent event, const DisplaySnapshot &s);

// "[<key>]=value".
QString line(const QString &key, const QString &value);

// A stored 万元 amount in the lot's money unit: "0.0000" for 万元, the amount
// × 10000 as "#,0" for 元.
QString money(double wan, int moneyUnit);
// A 万元 amount in a foreign currency whose 100 units cost `rate` yuan:
// "0.0000" (万 units) for 万元, "#,0" (whole units) for 元; empty when the
// rate is 0 or not a number.
QString foreign(double wan, double rate, int moneyUnit);
// The increment variable: "2、5、8 " in 2580 mode, else the step field as "0".
QString increment(const DisplaySnapshot &s);

// The values of the desk and the database for an event of the desk: the
// announcement's PMHName, the lot's buyer fee, the first template by kind,
// Para() and today. The two desk switches are the window's.
DisplaySnapshot snapshotOf(TDM &dm, const DeskState &desk, bool startShowsTotal);

// Event 8 from the template chooser: the announcement's texts read from
// TPubMain, the lot read afresh (left out when it cannot be read).
DisplaySnapshot chooserSnapshot(TDM &dm, int pubId, int lotId, int chosenTemplateId, int chooserPmSort,
                                int lotCount);

// The ID of the first template by kind, or nothing when there is none.
std::optional<int> firstTemplateId(TDM &dm);
// TSaleSuccess.DVPCustTotal of the lot's latest deal, 0 when there is none.
double dealFee(TDM &dm, int lotId);

} // namespace DisplayEvents
