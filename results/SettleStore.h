#pragma once

#include "app/GridColumn.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class TDM;

// Settling an announcement with its buyers (price plus commission) and its
// consignors (price less commission and fees): the parties, their deals with
// the amounts to settle, fee adjustments, paging of a long list onto forms,
// and the texts of the printed statement.
namespace SettleStore {

enum Side { Buyer, Seller };

struct Query
{
    QString sql;
    QVariantList params;
};

// The paddles that won a deal in the announcement (HPCode), or the
// consignors with a lot in it (ID, Name), in list order.
Query partiesQuery(Side side, int pubId);
QList<GridColumn> partyColumns(Side side);

// The deals of one party: a paddle number for the buyer side, a consignor ID
// for the seller side. Only deals count (no-sales and given-up deals never
// show). The rows carry PubCode, DvpName (the buyer's current name, else the
// name stored with the deal), ResName and Unit.
Query dealsQuery(Side side, int pubId, int party);

// The price of a deal in yuan (Total is kept in 万元), to the fen.
double priceYuan(const QSqlRecord &deal);
// The amount to settle in yuan, to the fen: buyer = price + commission;
// seller = price − commission − insurance − catalogue − other fee.
double settleAmount(Side side, const QSqlRecord &deal);
// The rows with TotalB (price in yuan) and TotalA (amount to settle) added,
// sorted by lot code by code point, the same on every engine.
QList<QSqlRecord> withTotals(Side side, const QList<QSqlRecord> &rows);

// Reads the deals of a party with their totals; nullopt and *error when the
// list cannot be read.
std::optional<QList<QSqlRecord>> readDeals(TDM &dm, Side side, int pubId, int party, QString *error = nullptr);

// The deal list's columns: 0 买受人, 1 拍品编码, 2 拍品名称, 3 成交价, 4 成交时间,
// 5 佣金, 6–8 应交费用 (保险费, 图录费, 其它费), 9 总价 / 结算金额.
QList<GridColumn> dealColumns(Side side);
// The column whose footer each report field takes.
enum DealColumn { ColBuyer = 0, ColResCode, ColResName, ColPrice, ColTime, ColCommission, ColInsurance,
                  ColCatalogue, ColOther, ColTotal };

// Records per page when the window opens.
int defaultPageSize(Side side);

// Paging of a deal list in list order.
struct Paging
{
    int pages = 1;
    QStringList breakCodes; // ResCode of rows N, 2N, … (1-based)
};
Paging paging(const QList<QSqlRecord> &rows, int perPage);
// The rows of page p (from 0): those whose lot code falls between the break
// codes around the page, and every row with an empty lot code. Without break
// codes every row.
QList<QSqlRecord> pageRows(const QList<QSqlRecord> &rows, const Paging &paging, int page);

// Adjustments, each stored in one transaction with its audit row. The
// message to show is in Result::message when !ok.
struct Result
{
    bool ok = false;
    QString message;
    QString error;
};
// "调整佣金": the buyer's commission of a deal.
Result setBuyerCommission(TDM &dm, int dealId, double value);
// "批量调整图录费": the catalogue fee of every deal named.
Result setCatalogueFee(TDM &dm, const QList<int> &dealIds, double value);
// "委托方费用调整": the four consignor amounts of a deal.
struct ConsignorFees
{
    double commission = 0; // PRVCustTotal
    double insurance = 0;  // BXCust
    double catalogue = 0;  // TLCust
    double other = 0;      // OtherCust
};
std::optional<ConsignorFees> readConsignorFees(TDM &dm, int dealId, QString *error = nullptr);
Result setConsignorFees(TDM &dm, int dealId, const ConsignorFees &fees);

// Printing. The report files under the installation folder and the number
// of lines of their forms.
struct ReportForm
{
    QString file;  // relative to the installation folder
    int lines = 0;
};
ReportForm reportForm(Side side, bool preprinted);
// The rows followed by blank rows (every value NULL) up to the form's lines.
QList<QSqlRecord> padToForm(const QList<QSqlRecord> &rows, int lines);

// What the statement's named text items are set to.
struct StatementFacts
{
    QString pubTitle;
    QString partyName;       // seller: the consignor's name
    int paddle = -1;         // buyer: the paddle number
    QDate today;
    QStringList footers;     // the deal list's footer texts by column
};
// Named item → text. Text24 (the total in capitals) is left out when the
// total's footer is not a number or is 0: the template's own text stays.
QHash<QString, QString> statementTexts(Side side, const StatementFacts &facts, const QList<QSqlRecord> &rows);

} // namespace SettleStore
