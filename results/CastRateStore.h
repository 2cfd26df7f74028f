#pragma once

#include "app/GridColumn.h"
#include "bidding/Fees.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class TDM;

// The fee schedule (TCastRate) as its windows edit it: the brackets of one
// lot type in order of entry, one bracket, its checks and save, deletion and
// the highest upper bound of a type.
namespace CastRateStore {

struct Query
{
    QString sql;
    QVariantList params;
};

// The fee types of the list, in code order (the index is the lot type).
QStringList feeTypeCaptions();
// Columns of the bracket grid ("∞" for the open upper bound, rates "0.00",
// the catalogue rate hidden).
QList<GridColumn> listColumns();
// The brackets of a type and market kind, by ID.
Query listQuery(int resType, int marketType);
// The same as rows; nullopt and *error when they cannot be read.
std::optional<QVector<Fees::Bracket>> list(TDM &dm, int resType, int marketType, QString *error = nullptr);

// The bracket with this ID; nullopt when there is none (a new bracket) and
// *failed set when the table cannot be read.
std::optional<Fees::Bracket> load(TDM &dm, int id, bool *failed, QString *error = nullptr);

// A bound as the editor shows it: the number, or "∞" for no upper bound.
QString boundText(qint64 value);

// The editor's fields as typed. parse() checks them in the editor's order
// (the upper bound above the lower unless it is "∞", the buyer's percentage
// not 0, both bounds within the column's 32-bit range) and fills the
// bracket's bounds and percentages; on a refusal it returns the message.
struct Entry
{
    QString minMoney, maxMoney, rate, rateZR, bxCust, otherCust;
};
QString parse(const Entry &entry, Fees::Bracket &bracket);

// Writes the bracket (appending it when its ID is -1, then setting the ID);
// false and *error on failure. TLCust is never written.
bool save(TDM &dm, Fees::Bracket &bracket, QString *error = nullptr);
// Deletes the bracket; false when it could not (or it was gone).
bool remove(TDM &dm, int id, QString *error = nullptr);
// The highest upper bound of the type and kind, 0 when it has no brackets;
// nullopt when it cannot be read.
std::optional<qint64> maxUpperBound(TDM &dm, int resType, int marketType);

// Messages.
QString msgReadFailed();
QString msgBoundsOrder();
QString msgRateRequired();
QString msgBoundTooLarge();
QString msgSaveFailed();
QString msgNoRowsToEdit();
QString msgNoRowsToDelete();
QString msgConfirmDelete();
QString msgDeleteFailed();

} // namespace CastRateStore
