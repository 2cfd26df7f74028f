#pragma once

#include "catalogue/ExdParaStore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TDM;

// One attachment of a lot (a TResFJ row) as the lot editor holds it until it
// saves. id is -1 for a row not yet written.
struct LotAttachmentRow
{
    enum Type { Picture = 0, Document = 1 };
    int id = -1;
    int fjType = Picture;
    QString fjName;
    QString fileName; // bare name in the attachment folder
    bool asMainMap = false;
};

// The attachment rows of the lot being edited. At most one picture is the
// main picture: setting the flag on one row clears it on the others.
class LotAttachmentSet
{
public:
    void load(const QList<LotAttachmentRow> &rows);
    const QList<LotAttachmentRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    // Appends a row; returns its index.
    int append(const LotAttachmentRow &row);
    // Replaces name, file name and flag of a row (its ID and type stay).
    void update(int index, const QString &fjName, const QString &fileName, bool asMainMap);
    // Drops the row; a stored row is deleted on save. Returns the dropped row.
    LotAttachmentRow removeAt(int index);

    bool hasMainPicture() const;
    const QList<int> &deletedIds() const { return m_deleted; }
    // After a successful save: rows take their new IDs, nothing is pending.
    void markSaved(const QList<int> &ids);

private:
    void clearMainExcept(int index);

    QList<LotAttachmentRow> m_rows;
    QList<int> m_deleted;
};

// The fields of a TRes row that the lot editor shows and writes. The four
// prices are held as the operator sees them: in 元 when moneyUnit is 1, in
// 万元 otherwise; the store converts on load and save.
struct LotRecord
{
    int id = -1;
    int pubId = -1;
    QString pubCode;
    int pmSort = 0;
    QString resCode;
    QString resName;
    int resType = -1; // -1: not chosen yet
    int priceStyle = 0;
    double qty = 0;
    QString unit;
    int moneyUnit = 0;
    double moneyStart = 0;
    double moneyStep = 0;
    double ernMoney = 0;
    double moneyLimit = 0;
    double serverCust = 0; // 元, whatever the unit
    int provId = -1;
    QString provName;
    int jjModelId = 0;
    QString jjModelName;
    int cjModelId = 0;
    QString cjModelName;
    int lpModelId = 0;
    QString lpModelName;
    int saleStu = 0;
};

struct LotEditorData
{
    bool isNew = true;
    LotRecord lot;
    QList<LotAttachmentRow> attachments;
    std::vector<ResParaRow> params;
};

namespace LotEditStore {

// The editor's list of units, sorted as the operator finds them.
QStringList unitChoices();

// Prices are stored in 万元; a lot entered in 元 shows them times 10000.
double toShown(double stored, int moneyUnit);
double toStored(double shown, int moneyUnit);

// How each price is shown in the editor for the unit.
enum class MoneyField { Start, Step, Deposit, Reserve };
QString moneyText(double shown, int moneyUnit, MoneyField field);
QString qtyText(double qty);
QString serverCustText(double fee);

// Reads the lot with its looked-up names, attachments and parameters; a lot
// that does not exist gives a new lot of the announcement: the next sequence
// number and the announcement's bidding, deal and no-sale templates.
// nullopt and *error when something cannot be read.
std::optional<LotEditorData> ReadyData(TDM &dm, int lotId, int pubId, const QString &pubCode,
                                       QString *error = nullptr);

// The field the operator is sent to when a check fails.
enum class LotField { None, Params, Code, Name, Type, Qty, Unit, Start, Step, BidModel, DealModel,
                      NoSaleModel, Attachments };

struct Check
{
    QString message; // empty when the lot may be saved
    LotField field = LotField::None;
    int paramRow = -1; // the parameter row to fill, for LotField::Params
    QString error;     // the engine's error, when a read failed
    bool ok() const { return message.isEmpty(); }
};

// The checks before a save, in the order the operator meets them: the
// must-fill parameters, then code, name, unique code, type, quantity, unit,
// start price, increment, the three templates and the main picture the
// bidding template shows.
Check validate(TDM &dm, const LotRecord &lot, const LotAttachmentSet &attachments,
               const std::vector<ResParaRow> &params);

struct SaveResult
{
    bool ok = false;
    Check check;   // why the save was refused, when it was
    QString error; // the engine's error when the write failed
};

// Checks and writes the lot, its attachment rows and its parameter rows in
// one transaction. On success lot.id holds the lot's ID (a new lot also gets
// the sequence number after the announcement's last lot) and the attachment
// rows their IDs. On a write failure the message is "存储数据发生错误！" and
// nothing is written.
SaveResult SaveData(TDM &dm, LotRecord &lot, LotAttachmentSet &attachments,
                    const std::vector<ResParaRow> &params);

} // namespace LotEditStore
