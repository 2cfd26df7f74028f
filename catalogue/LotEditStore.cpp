/*
 * Loads, checks and saves one lot together with its attachments and extended parameters.
 * LotAttachmentSet keeps the editor's attachment rows in memory: at most one row is the main
 * picture, and ids of removed saved rows wait until saving. ReadyData reads an existing lot or
 * prepares a new one for an announcement, converting money from the stored 万元 into the shown unit.
 * SaveData runs validate first, then writes the lot row, the attachment deletes and rows, and the
 * parameter rows in one transaction. Only after the commit does it copy the new ids back into the
 * LotRecord and the attachment set.
 */
#include "catalogue/LotEditStore.h"

#include "app/GridColumn.h"
#include "app/TDM.h"
#include "catalogue/LotStore.h"
#include "display/TemplateKinds.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

namespace {
// Shown when a check query fails; the database detail goes separately into Check::error.
const QString kReadError = QStringLiteral("读取数据库发生错误！");
const QString kSaveError = QStringLiteral("存储数据发生错误！");

// Sale prices in 元 are typed to the fen, in 万元 to four places; ten
// thousand times a stored value picks up binary noise that the formats hide.
constexpr double kWan = 10000.0;

// The first template of a kind the announcement has chosen.
void defaultModel(TDM &dm, int pubId, int kind, int *id, QString *name, QString *error, bool *ok)
{
    // Picks the lowest-ID TPubModel row of this kind for the announcement. With no row, the id
    // becomes 0, which validate later refuses as "no template chosen".
    auto q = dm.select(QStringLiteral("Select ModelID, ModelName from TPubModel where UseStep=? and MainID=? "
                                      "Order by ID LIMIT 1"),
                       {kind, pubId}, error);
    // Only ever clears *ok and never sets it. The caller's flag therefore collects failures across
    // several calls, and a failure leaves id and name as they were.
    if (!q) {
        *ok = false;
        return;
    }
    if (q->next()) {
        *id = q->value(0).toInt();
        *name = q->value(1).toString();
    } else {
        *id = 0;
        name->clear();
    }
}

} // namespace

// --- attachments -------------------------------------------------------------

void LotAttachmentSet::load(const QList<LotAttachmentRow> &rows)
{
    // Replacing the list also drops pending deletes, so they cannot apply to rows of another list.
    m_rows = rows;
    m_deleted.clear();
}

// Marking the new row as the main picture unmarks every other row.
int LotAttachmentSet::append(const LotAttachmentRow &row)
{
    m_rows.append(row);
    const int index = int(m_rows.size()) - 1;
    if (row.asMainMap)
        clearMainExcept(index);
    return index;
}

// An out-of-range index is ignored.
void LotAttachmentSet::update(int index, const QString &fjName, const QString &fileName, bool asMainMap)
{
    if (index < 0 || index >= m_rows.size())
        return;
    LotAttachmentRow &r = m_rows[index];
    r.fjName = fjName;
    r.fileName = fileName;
    r.asMainMap = asMainMap;
    if (asMainMap)
        clearMainExcept(index);
}

// Only saved rows (id > 0) are queued for deletion; an unsaved row just disappears. An
// out-of-range index returns a default row.
LotAttachmentRow LotAttachmentSet::removeAt(int index)
{
    if (index < 0 || index >= m_rows.size())
        return {};
    const LotAttachmentRow row = m_rows.takeAt(index);
    if (row.id > 0)
        m_deleted.append(row.id);
    return row;
}

bool LotAttachmentSet::hasMainPicture() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const LotAttachmentRow &r) { return r.asMainMap; });
}

// ids are matched to rows by position. They must be in the order of rows() at save time, which is
// the order SaveData collects them.
void LotAttachmentSet::markSaved(const QList<int> &ids)
{
    for (int i = 0; i < m_rows.size() && i < ids.size(); ++i)
        m_rows[i].id = ids.at(i);
    m_deleted.clear();
}

void LotAttachmentSet::clearMainExcept(int index)
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (i != index)
            m_rows[i].asMainMap = false;
}

// --- the lot -------------------------------------------------------------------

namespace LotEditStore {

QStringList unitChoices()
{
    QStringList units{QStringLiteral("K㎡"), QStringLiteral("㎏"),   QStringLiteral("㎡"),
                      QStringLiteral("对"),   QStringLiteral("吨"),   QStringLiteral("方"),
                      QStringLiteral("公斤"), QStringLiteral("公顷"), QStringLiteral("家"),
                      QStringLiteral("件"),   QStringLiteral("亩"),   QStringLiteral("平方公里"),
                      QStringLiteral("平方米"), QStringLiteral("升"), QStringLiteral("台"),
                      QStringLiteral("套"),   QStringLiteral("桶"),   QStringLiteral("万吨"),
                      QStringLiteral("万方"), QStringLiteral("项"),   QStringLiteral("只")};
    return units;
}

// Stored amounts are in 万元. Unit 1 (元) shows them ×10000, so a stored 12.5 is shown as 125000.
double toShown(double stored, int moneyUnit)
{
    return moneyUnit == 1 ? stored * kWan : stored;
}

// The inverse: a shown 125000 元 is stored as 12.5.
double toStored(double shown, int moneyUnit)
{
    return moneyUnit == 1 ? shown / kWan : shown;
}

// In 元, the step uses pattern "0" and other fields "0.00". In 万元, the reserve uses five decimals
// and other fields four.
QString moneyText(double shown, int moneyUnit, MoneyField field)
{
    if (moneyUnit == 1)
        return formatNumber(shown, field == MoneyField::Step ? QStringLiteral("0") : QStringLiteral("0.00"));
    return formatNumber(shown, field == MoneyField::Reserve ? QStringLiteral("0.00000") : QStringLiteral("0.0000"));
}

QString qtyText(double qty)
{
    return formatNumber(qty, QStringLiteral("0.00000"));
}

QString serverCustText(double fee)
{
    return formatNumber(fee, QStringLiteral("0.00"));
}

// When the lotId row exists, the lot is loaded with its template and provider names through
// subselects. Otherwise a new lot is prepared for pubId. Any failed query returns nullopt.
std::optional<LotEditorData> ReadyData(TDM &dm, int lotId, int pubId, const QString &pubCode, QString *error)
{
    LotEditorData data;
    LotRecord &lot = data.lot;
    auto q = dm.select(
        QStringLiteral("Select TRes.*,(Select PubCode from TPubMain where ID=TRes.PubID) as PubCode,"
                       "(Select Name from TBuy where ID=TRes.ProvID) as ProvName,"
                       "(Select ModelName from TFaceModel where ID=TRes.JJModelID) as JJModelName,"
                       "(Select ModelName from TFaceModel where ID=TRes.CJModelID) as CJModelName,"
                       "(Select ModelName from TFaceModel where ID=TRes.LPModelID) as LPModelName "
                       "from TRes where ID=?"),
        {lotId}, error);
    if (!q)
        return std::nullopt;
    if (q->next()) {
        const QSqlRecord r = q->record();
        auto val = [&r](const char *name) { return r.value(QLatin1String(name)); };
        data.isNew = false;
        lot.id = val("ID").toInt();
        lot.pubId = val("PubID").toInt();
        lot.pubCode = val("PubCode").toString();
        lot.pmSort = val("PMSort").toInt();
        lot.resCode = val("ResCode").toString();
        lot.resName = val("ResName").toString();
        const QVariant type = val("ResType");
        // NULL or a value outside 0..13 becomes -1, so validate asks the operator to choose a
        // type.
        lot.resType = type.isNull() ? -1 : type.toInt();
        if (lot.resType < 0 || lot.resType > 13)
            lot.resType = -1;
        // Any value other than 1 reads as 0.
        lot.priceStyle = val("PriceStyle").toInt() == 1 ? 1 : 0;
        lot.qty = val("Qty").toDouble();
        lot.unit = val("Unit").toString();
        lot.moneyUnit = val("MoneyUnit").toInt() == 1 ? 1 : 0;
        lot.moneyStart = toShown(val("MoneyStart").toDouble(), lot.moneyUnit);
        lot.moneyStep = toShown(val("MoneyStep").toDouble(), lot.moneyUnit);
        lot.ernMoney = toShown(val("ErnMoney").toDouble(), lot.moneyUnit);
        lot.moneyLimit = toShown(val("MoneyLimit").toDouble(), lot.moneyUnit);
        // The service fee is not a money-unit field and is kept as stored.
        lot.serverCust = val("ServerCust").toDouble();
        const QVariant prov = val("ProvID");
        lot.provId = prov.isNull() ? -1 : prov.toInt();
        lot.provName = val("ProvName").toString();
        lot.jjModelId = val("JJModelID").toInt();
        lot.jjModelName = val("JJModelName").toString();
        lot.cjModelId = val("CJModelID").toInt();
        lot.cjModelName = val("CJModelName").toString();
        lot.lpModelId = val("LPModelID").toInt();
        lot.lpModelName = val("LPModelName").toString();
        lot.saleStu = val("SaleStu").toInt();

        auto fj = dm.select(QStringLiteral("Select ID, FJType, FJName, FileName, AsMainMap from TResFJ "
                                           "where MainID=? Order by ID"),
                            {lot.id}, error);
        if (!fj)
            return std::nullopt;
        while (fj->next()) {
            LotAttachmentRow a;
            a.id = fj->value(0).toInt();
            // FJType 1 is a document; any other value is a picture.
            a.fjType = fj->value(1).toInt() == 1 ? LotAttachmentRow::Document : LotAttachmentRow::Picture;
            a.fjName = fj->value(2).toString();
            a.fileName = fj->value(3).toString();
            a.asMainMap = fj->value(4).toInt() != 0;
            data.attachments.append(a);
        }
        auto params = ExdParaStore(dm).loadLotParams(lot.id, error);
        if (!params)
            return std::nullopt;
        data.params = *params;
        return data;
    }

    lot.pubId = pubId;
    lot.pubCode = pubCode;
    // This number is only a preview; SaveData numbers a new lot again when it writes it.
    const auto next = LotStore::nextPMSort(dm, pubId, error);
    if (!next)
        return std::nullopt;
    lot.pmSort = *next;
    // All three queries run even after one fails, and the shared flag reports any failure.
    bool ok = true;
    defaultModel(dm, pubId, TemplateKinds::Bidding, &lot.jjModelId, &lot.jjModelName, error, &ok);
    defaultModel(dm, pubId, TemplateKinds::Deal, &lot.cjModelId, &lot.cjModelName, error, &ok);
    defaultModel(dm, pubId, TemplateKinds::NoSale, &lot.lpModelId, &lot.lpModelName, error, &ok);
    if (!ok)
        return std::nullopt;
    return data;
}

// Checks run in a fixed order and the first failure is returned. Required parameter rows come
// first, then code, name, duplicate code, type, quantity, unit, prices, templates and main
// picture.
Check validate(TDM &dm, const LotRecord &lot, const LotAttachmentSet &attachments,
               const std::vector<ResParaRow> &params)
{
    Check c;
    // Returns a copy of c, so each refusal carries the fields set so far.
    auto refuse = [&c](const QString &message, LotField field) {
        c.message = message;
        c.field = field;
        return c;
    };

    const ExdParaStore::NoNullCheck noNull = ExdParaStore::CheckNoNull(params);
    if (noNull.row >= 0) {
        c.paramRow = noNull.row;
        return refuse(noNull.message, LotField::Params);
    }
    const QString code = lot.resCode.trimmed();
    if (code.isEmpty())
        return refuse(QStringLiteral("请输入拍品编号！"), LotField::Code);
    if (lot.resName.trimmed().isEmpty())
        return refuse(QStringLiteral("请输入拍品名称！"), LotField::Name);
    // Codes are told apart without regard to letter case, as the operator
    // reads them off the catalogue.
    auto dup = dm.select(QStringLiteral("Select ID from TRes where lower(ResCode)=lower(?) and ID<>?"),
                         {code, lot.id}, &c.error);
    if (!dup)
        return refuse(kReadError, LotField::Code);
    if (dup->next())
        return refuse(QStringLiteral("编码为：%1的拍品已经存在，请注意避免重复输入！").arg(code), LotField::Code);
    if (lot.resType < 0 || lot.resType > 13)
        return refuse(QStringLiteral("请选择拍品类型！"), LotField::Type);
    // Exact comparisons with zero, so any non-zero amount passes, negative ones included.
    if (lot.qty == 0)
        return refuse(QStringLiteral("请输入拍品数量！"), LotField::Qty);
    if (lot.unit.trimmed().isEmpty())
        return refuse(QStringLiteral("请选择或输入拍品单位！"), LotField::Unit);
    if (lot.moneyStart == 0)
        return refuse(QStringLiteral("请输入拍卖起始价！"), LotField::Start);
    if (lot.moneyStep == 0)
        return refuse(QStringLiteral("请输入拍卖增价幅度！"), LotField::Step);
    if (lot.jjModelId <= 0)
        return refuse(QStringLiteral("请选择用于交易的竞价模板！"), LotField::BidModel);
    if (lot.cjModelId <= 0)
        return refuse(QStringLiteral("请选择用于成交的竞价模板！"), LotField::DealModel);
    if (lot.lpModelId <= 0)
        return refuse(QStringLiteral("请选择用于流拍的竞价模板！"), LotField::NoSaleModel);
    // A main picture is required only when the bidding template exists and has IncludePIC = 1. A
    // missing template row passes.
    auto pic = dm.select(QStringLiteral("Select IncludePIC from TFaceModel where ID=?"), {lot.jjModelId}, &c.error);
    if (!pic)
        return refuse(kReadError, LotField::BidModel);
    if (pic->next() && pic->value(0).toInt() == 1 && !attachments.hasMainPicture())
        return refuse(QStringLiteral("您选择的竞价模板有拍品主图显示，但您没有在附件文件中选择图片作为主图！"),
                      LotField::Attachments);
    return c;
}

// validate runs first, and a refusal returns its check with any database detail copied into
// res.error. After that, every write failure is reported as a save error with no field.
SaveResult SaveData(TDM &dm, LotRecord &lot, LotAttachmentSet &attachments, const std::vector<ResParaRow> &params)
{
    SaveResult res;
    res.check = validate(dm, lot, attachments, params);
    if (!res.check.ok()) {
        res.error = res.check.error;
        return res;
    }
    auto fail = [&res](const QString &error) {
        res.check.message = kSaveError;
        res.check.field = LotField::None;
        res.error = error;
        return res;
    };

    // Every write below goes through this one transaction. The early returns leave it uncommitted.
    DbTransaction t(dm);
    QString error;
    int pmSort = lot.pmSort;
    // For example, if another lot took the number 5 while this editor was open, the new lot is
    // written as 6.
    if (lot.id < 0) {
        // Numbered when written, so a lot added meanwhile cannot share it.
        const auto next = LotStore::nextPMSort(dm, lot.pubId, &error);
        if (!next)
            return fail(error);
        pmSort = *next;
    }
    TDM::Values values{
        {QStringLiteral("PubID"), lot.pubId},
        {QStringLiteral("ResCode"), lot.resCode.trimmed()},
        {QStringLiteral("PMSort"), pmSort},
        {QStringLiteral("ResName"), lot.resName.trimmed()},
        {QStringLiteral("ProvID"), lot.provId},
        {QStringLiteral("ResType"), lot.resType},
        {QStringLiteral("PriceStyle"), lot.priceStyle},
        {QStringLiteral("Qty"), lot.qty},
        {QStringLiteral("ServerCust"), lot.serverCust},
        {QStringLiteral("Unit"), lot.unit.trimmed()},
        {QStringLiteral("MoneyUnit"), lot.moneyUnit},
        {QStringLiteral("JJModelID"), lot.jjModelId},
        {QStringLiteral("CJModelID"), lot.cjModelId},
        {QStringLiteral("LPModelID"), lot.lpModelId},
        {QStringLiteral("MoneyStart"), toStored(lot.moneyStart, lot.moneyUnit)},
        {QStringLiteral("MoneyStep"), toStored(lot.moneyStep, lot.moneyUnit)},
        {QStringLiteral("ErnMoney"), toStored(lot.ernMoney, lot.moneyUnit)},
        {QStringLiteral("MoneyLimit"), toStored(lot.moneyLimit, lot.moneyUnit)},
    };
    int lotId = lot.id;
    // Existing lots keep the PMSort they have in the database.
    if (lotId >= 0) {
        // The sale order is the lot list's to change ("上移", "下移", deletes of
        // other lots) and the editor only shows it: writing back the number
        // read when the editor opened would undo a move made meanwhile.
        std::erase_if(values, [](const auto &v) { return v.first == QLatin1String("PMSort"); });
    }
    if (lotId < 0) {
        lotId = dm.insert(QStringLiteral("TRes"), values, &error);
        if (lotId < 0)
            return fail(error);
    } else if (!dm.update(QStringLiteral("TRes"), lotId, values, &error)) {
        // Also when the lot was deleted while it was open: saving must not
        // report a write that did not happen.
        return fail(error);
    }

    // Deletes run before writes. Each row is updated if it has a saved id and inserted otherwise,
    // and the ids are collected in row order for markSaved.
    for (int id : attachments.deletedIds())
        if (!dm.exec(QStringLiteral("Delete from TResFJ where ID=?"), {id}, &error))
            return fail(error);
    QList<int> ids;
    for (const LotAttachmentRow &a : attachments.rows()) {
        const TDM::Values fj{{QStringLiteral("MainID"), lotId},
                             {QStringLiteral("FJType"), a.fjType},
                             {QStringLiteral("FJName"), a.fjName},
                             {QStringLiteral("FileName"), a.fileName},
                             {QStringLiteral("AsMainMap"), a.asMainMap ? 1 : 0}};
        if (a.id > 0) {
            if (!dm.update(QStringLiteral("TResFJ"), a.id, fj, &error))
                return fail(error);
            ids << a.id;
        } else {
            const int id = dm.insert(QStringLiteral("TResFJ"), fj, &error);
            if (id < 0)
                return fail(error);
            ids << id;
        }
    }
    // The static overload takes the same TDM, so the parameter rows join this transaction.
    if (!ExdParaStore::saveLotParams(dm, lotId, params, &error))
        return fail(error);
    // A failed commit reports the connection's last error.
    if (!t.commit())
        return fail(dm.lastError());

    // In-memory ids change only after a successful commit. After a failed save, a new lot keeps id
    // -1, so the next attempt inserts it again rather than updating a row that was never written.
    lot.id = lotId;
    lot.pmSort = pmSort;
    attachments.markSaved(ids);
    res.ok = true;
    return res;
}

} // namespace LotEditStore
