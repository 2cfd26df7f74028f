#pragma once

#include "app/GridColumn.h"
#include "catalogue/LotCodes.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class TDM;

// The filter bar of the lot list. Empty texts and the "全部" entries do not
// filter.
struct LotFilter
{
    QString consignor;   // part of the consignor's name or code
    QString codeOrName;  // part of the lot's code or name
    int resType = LotCodes::AllTypes;   // 0..13, or AllTypes
    int saleStu = LotCodes::AllStates;  // 0..2, or AllStates
};

// A query with its bound values, for a list grid to run.
struct LotQuery
{
    QString sql;
    QVariantList params;
};

namespace LotStore {

// The lot list's columns, in the order the operator knows.
QList<GridColumn> listColumns();

// Folder of the lots' attachment files, ending with "/".
QString attachmentFolder();

// The lots of an announcement matching the filter, by sequence number, with
// the consignor's name as ProvName. Every filter value is bound.
LotQuery RreadyPubResList(int pubId, const LotFilter &filter);

struct Result
{
    bool ok = false;
    bool changed = false; // false when the request had nothing to do
    int saleStu = -1;     // the lot's state afterwards (withdraw/restore)
    QString message;      // text to show when !ok
    QString error;        // the engine's error, for diagnostics
};

// "撤消拍卖": a waiting lot becomes withdrawn and a withdrawn one waiting
// again; sold and passed lots are left as they are.
Result toggleWithdraw(TDM &dm, int lotId);

// Swaps the lot with its neighbour before / after it in the announcement, in
// one transaction, so the numbers stay 1..N. The first lot does not move up
// and the last does not move down (ok, nothing changed).
Result moveUp(TDM &dm, int lotId);
Result moveDown(TDM &dm, int lotId);

// Why the lot may not be deleted (empty when it may), "读取数据库发生错误！"
// when its state cannot be read.
QString deleteRefusal(TDM &dm, int lotId);
// Deletes the lot with its parameter and attachment rows and closes the gap
// in the sequence numbers, in one transaction; once that is committed the
// attachment files are deleted (errors ignored). Refused unless waiting.
Result deleteLot(TDM &dm, int lotId);

// Why the lot may not move to another announcement (empty when it may).
QString moveRefusal(TDM &dm, int lotId);
// Files the lot under another announcement. It keeps its sequence number;
// neither announcement is renumbered.
Result moveToPub(TDM &dm, int lotId, int targetPubId);

// The sequence number a new lot of the announcement gets (highest + 1, 1 for
// the first); nullopt when it cannot be read.
std::optional<int> nextPMSort(TDM &dm, int pubId, QString *error = nullptr);

} // namespace LotStore
