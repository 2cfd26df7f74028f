/*
 * Reads and writes the TWordModel template rows through TDM, and supplies the captions and message
 * texts the template screens show. The two list queries leave ModelContent out, while read and
 * templateText fetch it by ID. read and save pass the body through meaningful, so a body of
 * EmptyContentLimit bytes or fewer is read and stored as empty. save inserts or updates depending
 * on the sign of the row's id. Its Result carries the row's ID and, on failure, the text to show.
 */
#include "documents/WordModelStore.h"

#include "app/TDM.h"
#include "documents/DocGenerator.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace WordModelStore {

QStringList kindCaptions()
{
    // The order is the UseType order, so index 0 is the highest-bid confirmation and index 3 the
    // service fee bill.
    return {QStringLiteral("最高报价确认书"), QStringLiteral("成交确认书"), QStringLiteral("竞买资格确认书"),
            QStringLiteral("服务费收缴核算单")};
}

QStringList enabledCaptions()
{
    return {QStringLiteral("禁用"), QStringLiteral("√")};
}

QString listReadErrorText() { return QStringLiteral("读取数据发生错误！"); }
QString readErrorText() { return QStringLiteral("读取数据库发生错误！"); }
QString emptyNameText() { return QStringLiteral("摸板名称不能为空！"); }
QString saveErrorText() { return QStringLiteral("保存数据发生错误！"); }
QString deleteErrorText() { return QStringLiteral("删除数据发生错误！"); }
QString deleteQuestionText() { return QStringLiteral("您确认删除选定的模板吗？"); }

namespace {

// The list columns without the body: the lists never need it.
QString listColumns()
{
    return QStringLiteral("Select ID, ModelName, UseType, ResType, NowUse from TWordModel ");
}

QByteArray meaningful(const QByteArray &content)
{
    // The boundary is inclusive: a 100-byte body becomes an empty array, while a 101-byte body
    // passes through unchanged.
    return content.size() <= EmptyContentLimit ? QByteArray() : content;
}

} // namespace

QString listSql()
{
    return listColumns() + QStringLiteral("Order by UseType, ModelName");
}

// *params is overwritten, not appended to. Its three values fill the three placeholders in order.
// For example, resType 5 with useType 1 gives {5, 13, 1}, which selects enabled kind-1 templates
// stored for lot type 5 or for lot type 13.
QString selectionSql(int resType, int useType, QVariantList *params)
{
    *params = {resType, AnyLotType, useType};
    return listColumns()
        + QStringLiteral("where NowUse=1 and (ResType=? or ResType=?) and UseType=? Order by UseType, ModelName");
}

std::optional<Row> read(TDM &dm, int id, QString *error)
{
    auto q = dm.select(QStringLiteral("Select ID, ModelName, UseType, ResType, NowUse, ModelContent "
                                      "from TWordModel where ID=?"),
                       {id}, error);
    // No query means select failed; the error text was passed to it through error.
    if (!q)
        return std::nullopt;
    // A query that runs but finds no row with this ID still fails, with TDM's no-such-row text put
    // in *error when the caller asked for one.
    if (!q->next()) {
        if (error)
            *error = TDM::noSuchRowText();
        return std::nullopt;
    }
    Row row;
    row.id = q->value(0).toInt();
    row.name = q->value(1).toString();
    row.useType = q->value(2).toInt();
    row.resType = q->value(3).toInt();
    // Only NowUse 1 counts as enabled; 0 and any other value read as disabled.
    row.enabled = q->value(4).toInt() == 1;
    row.content = meaningful(q->value(5).toByteArray());
    return row;
}

Result save(TDM &dm, const Row &row)
{
    Result r;
    // The name is checked before anything is written. A name of spaces only is refused, and an
    // accepted name is stored trimmed.
    if (row.name.trimmed().isEmpty()) {
        r.message = emptyNameText();
        return r;
    }
    const QByteArray content = meaningful(row.content);
    const TDM::Values values{{QStringLiteral("ModelName"), row.name.trimmed()},
                             {QStringLiteral("UseType"), row.useType},
                             {QStringLiteral("ResType"), row.resType},
                             {QStringLiteral("NowUse"), row.enabled ? 1 : 0},
                             {QStringLiteral("ModelContent"), content}};
    // A negative id means a new row. The ID that insert returns replaces it, and a negative return
    // counts as a failed save.
    if (row.id < 0) {
        r.id = dm.insert(QStringLiteral("TWordModel"), values);
        r.ok = r.id >= 0;
    } else {
        r.ok = dm.update(QStringLiteral("TWordModel"), row.id, values);
        r.id = row.id;
    }
    if (!r.ok)
        r.message = saveErrorText();
    return r;
}

Result remove(TDM &dm, int id)
{
    Result r;
    // The requested ID is reported back whether or not the delete succeeded.
    r.id = id;
    r.ok = dm.execOnRow(QStringLiteral("Delete from TWordModel where ID=?"), {id});
    if (!r.ok)
        r.message = deleteErrorText();
    return r;
}

std::optional<QString> templateText(TDM &dm, int id, QString *error)
{
    auto q = dm.select(QStringLiteral("Select ModelContent from TWordModel where ID=?"), {id}, error);
    if (!q)
        return std::nullopt;
    if (!q->next()) {
        if (error)
            *error = TDM::noSuchRowText();
        return std::nullopt;
    }
    const QByteArray content = q->value(0).toByteArray();
    // Unlike read, a short body gives an empty text here, and DocGenerator::templateHtml is not
    // called for it.
    if (content.size() <= EmptyContentLimit)
        return QString();
    return DocGenerator::templateHtml(content);
}

} // namespace WordModelStore
