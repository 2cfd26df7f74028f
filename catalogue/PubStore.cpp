/*
 * Backs the announcement list and editor: it builds the list queries, reads an announcement with
 * its template rows and the venues used so far, saves both in one transaction and deletes an
 * announcement that has no lots. PubModelSet holds the editor's template rows plus the IDs of
 * stored rows removed since loading. SaveData deletes those IDs, then updates or inserts each
 * remaining row in order and returns the resulting IDs through markSaved, where row i takes
 * ids[i]. PubNoticeFiles copies a chosen notice into the notice folder under a time-stamped name
 * and passes the new and replaced files to m_files, which discard or saved later acts on.
 */
#include "catalogue/PubStore.h"

#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/FileUtil.h"
#include "app/TDM.h"
#include "app/TextUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QVariant>

namespace {
const QString kReadError = QStringLiteral("读取数据库发生错误！");
const QString kSaveError = QStringLiteral("存储数据发生错误！");
const QString kDeleteError = QStringLiteral("删除公告记录发生错误！");

// Empty fields are stored as empty text, not NULL, so filters and joins on
// them behave the same on both engines.
QVariant textValue(const QString &s)
{
    // Only a null QString is replaced; an empty non-null one is bound as it is.
    return s.isNull() ? QVariant(QString::fromLatin1("")) : QVariant(s);
}

QVariant dateValue(const QDateTime &t)
{
    // An invalid date is bound as a NULL typed as date-time.
    return t.isValid() ? QVariant(t) : QVariant(QMetaType(QMetaType::QDateTime));
}

QString textOf(const QSqlRecord &r, const char *field)
{
    const QVariant v = r.value(QLatin1String(field));
    return v.isNull() ? QString() : v.toString();
}
} // namespace

// --- PubModelSet ------------------------------------------------------------

void PubModelSet::load(const QList<PubModelRow> &rows)
{
    // Loading starts a clean edit with no deletes pending.
    m_rows = rows;
    m_deleted.clear();
}

void PubModelSet::append(int useStep, int modelId, const QString &modelName)
{
    m_rows.append(PubModelRow{-1, useStep, modelId, modelName});
}

void PubModelSet::removeAt(int index)
{
    // An index out of range is ignored.
    if (index < 0 || index >= m_rows.size())
        return;
    // Only stored rows (id above 0) are queued for deletion; a row not yet written just
    // disappears.
    if (m_rows.at(index).id > 0)
        m_deleted.append(m_rows.at(index).id);
    m_rows.removeAt(index);
}

int PubModelSet::indexOfModel(int modelId) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).modelId == modelId)
            return i;
    return -1;
}

void PubModelSet::replaceAll(const QList<PubModelRow> &copies)
{
    // Removing through removeAt queues every stored row for deletion. The copies come back as new
    // rows with id -1, so an import never reuses the other announcement's row IDs.
    while (!m_rows.isEmpty())
        removeAt(int(m_rows.size()) - 1);
    for (const PubModelRow &r : copies)
        append(r.useStep, r.modelId, r.modelName);
}

void PubModelSet::markSaved(const QList<int> &ids)
{
    // ids must follow the row order that SaveData used; surplus rows or IDs are left alone.
    for (int i = 0; i < m_rows.size() && i < ids.size(); ++i)
        m_rows[i].id = ids.at(i);
    m_deleted.clear();
}

// --- PubStore ---------------------------------------------------------------

namespace PubStore {

QString noticeFolder()
{
    return AppPaths::ExePath() + QStringLiteral("DB/PubFJ/");
}

PubQuery ReadyPubList(bool withHistory)
{
    PubQuery q;
    q.sql = QStringLiteral("Select * from TPubMain where 1=1 ");
    if (!withHistory) {
        q.sql += QStringLiteral("and PubDate>=? ");
        // The cut-off is midnight today, so an announcement whose PubDate falls today stays listed
        // all day.
        q.params << QDateTime(Clock::today(), QTime(0, 0));
    }
    q.sql += QStringLiteral("Order by ID Desc");
    return q;
}

PubQuery pickerList()
{
    return {QStringLiteral("Select * from TPubMain Order by ID Desc"), {}};
}

std::optional<QList<PubModelRow>> modelRowsOf(TDM &dm, int pubId, QString *error)
{
    auto q = dm.select(QStringLiteral("Select ID, UseStep, ModelID, ModelName from TPubModel where MainID=? "
                                      "Order by UseStep, ID"),
                       {pubId}, error);
    if (!q)
        return std::nullopt;
    QList<PubModelRow> rows;
    while (q->next()) {
        PubModelRow r;
        r.id = q->value(0).toInt();
        r.useStep = q->value(1).toInt();
        r.modelId = q->value(2).toInt();
        r.modelName = q->value(3).toString();
        rows.append(r);
    }
    return rows;
}

std::optional<QStringList> usedVenues(TDM &dm, QString *error)
{
    QStringList venues;
    if (!dm.GetDataBySQLToItems(QStringLiteral("Select Distinct SaleAddress from TPubMain Order by SaleAddress"),
                                venues)) {
        if (error)
            *error = dm.lastError();
        return std::nullopt;
    }
    return venues;
}

std::optional<PubEditorData> ReadyData(TDM &dm, int id, QString *error)
{
    PubEditorData data;
    // A negative id gives a new announcement with its sale date set to now and no template rows.
    if (id < 0) {
        data.pub.saleDate = Clock::now();
    } else {
        auto q = dm.select(QStringLiteral("Select * from TPubMain where ID=?"), {id}, error);
        if (!q)
            return std::nullopt;
        if (!q->next()) {
            // Deleted since the list was read: there is nothing to edit.
            if (error)
                *error = QStringLiteral("announcement %1 not found").arg(id);
            return std::nullopt;
        }
        const QSqlRecord r = q->record();
        data.pub.id = id;
        data.pub.pubCode = textOf(r, "PubCode");
        data.pub.pubTitle = textOf(r, "PubTitle");
        data.pub.pubContent = textOf(r, "PubContent");
        data.pub.saleDate = r.value(QStringLiteral("SaleDate")).toDateTime();
        data.pub.saleAddress = textOf(r, "SaleAddress");
        data.pub.pmhName = textOf(r, "PMHName");
        data.pub.fjFileName = textOf(r, "FJFileName");
        // Any failing read returns nullopt with *error rather than a half-filled editor.
        auto rows = modelRowsOf(dm, id, error);
        if (!rows)
            return std::nullopt;
        data.models = *rows;
    }
    auto venues = usedVenues(dm, error);
    if (!venues)
        return std::nullopt;
    data.venues = *venues;
    return data;
}

bool importModels(TDM &dm, int fromPubId, PubModelSet &models, QString *error)
{
    auto rows = modelRowsOf(dm, fromPubId, error);
    if (!rows)
        return false;
    models.replaceAll(*rows);
    return true;
}

SaveResult SaveData(TDM &dm, PubRecord &pub, PubModelSet &models)
{
    SaveResult res;
    // The required fields are checked before any transaction is opened.
    if (pub.pubCode.trimmed().isEmpty()) {
        res.message = QStringLiteral("请输入公告编号！\r比如：2010-01 具体按照各单位需要自定义风格！");
        res.field = PubField::PubCode;
        return res;
    }
    if (pub.pubTitle.trimmed().isEmpty()) {
        res.message = QStringLiteral("请输入公告标题！");
        res.field = PubField::PubTitle;
        return res;
    }

    // Every write failure shows the same save text; the engine's reason goes into res.error.
    auto fail = [&](const QString &why) {
        res.ok = false;
        res.message = kSaveError;
        res.error = why;
        return res;
    };

    // The announcement row, the deleted template rows and the kept and new rows are all written
    // inside this transaction, which is committed only at the end.
    DbTransaction t(dm);
    if (!t.isActive())
        return fail(dm.lastError());

    // The list's "current" filter compares PubDate: keeping it equal to the
    // auction date makes an announcement current until its auction day is over.
    const TDM::Values values = {
        {QStringLiteral("PubCode"), textValue(pub.pubCode)},
        {QStringLiteral("PubTitle"), textValue(pub.pubTitle)},
        {QStringLiteral("PubContent"), textValue(pub.pubContent)},
        {QStringLiteral("SaleDate"), dateValue(pub.saleDate)},
        {QStringLiteral("SaleAddress"), textValue(pub.saleAddress)},
        {QStringLiteral("PMHName"), textValue(pub.pmhName)},
        {QStringLiteral("FJFileName"), textValue(pub.fjFileName)},
        {QStringLiteral("PubDate"), dateValue(pub.saleDate)},
    };
    QString why;
    int pubId = pub.id;
    if (pubId < 0) {
        pubId = dm.insert(QStringLiteral("TPubMain"), values, &why);
        if (pubId < 0)
            return fail(why);
    } else if (!dm.update(QStringLiteral("TPubMain"), pubId, values, &why)) {
        return fail(why);
    }

    for (int id : models.deletedIds())
        if (!dm.exec(QStringLiteral("Delete from TPubModel where ID=?"), {id}, &why))
            return fail(why);

    QList<int> ids;
    // Each row is written with MainID pubId, which a new announcement only knows after its insert
    // above; ids gets one entry per row in row order, as markSaved needs.
    for (const PubModelRow &r : models.rows()) {
        if (r.id > 0) {
            if (!dm.update(QStringLiteral("TPubModel"), r.id,
                           {{QStringLiteral("MainID"), pubId},
                            {QStringLiteral("UseStep"), r.useStep},
                            {QStringLiteral("ModelID"), r.modelId},
                            {QStringLiteral("ModelName"), textValue(r.modelName)}},
                           &why))
                return fail(why);
            ids << r.id;
        } else {
            const int newId = dm.insert(QStringLiteral("TPubModel"),
                                        {{QStringLiteral("MainID"), pubId},
                                         {QStringLiteral("UseStep"), r.useStep},
                                         {QStringLiteral("ModelID"), r.modelId},
                                         {QStringLiteral("ModelName"), textValue(r.modelName)}},
                                        &why);
            if (newId < 0)
                return fail(why);
            ids << newId;
        }
    }

    if (!t.commit())
        return fail(dm.lastError());
    // pub.id and the set's IDs change only after the commit, so after a failed save the editor
    // holds the same IDs as before the attempt.
    pub.id = pubId;
    models.markSaved(ids);
    res.ok = true;
    res.id = pubId;
    return res;
}

std::optional<bool> hasLots(TDM &dm, int pubId, QString *error)
{
    // LIMIT 1: the query only asks whether any lot exists.
    auto q = dm.select(QStringLiteral("Select ID from TRes where PubID=? LIMIT 1"), {pubId}, error);
    if (!q)
        return std::nullopt;
    return q->next();
}

DeleteResult DeletePub(TDM &dm, int pubId)
{
    DeleteResult res;
    auto fail = [&](const QString &message, const QString &why) {
        res.ok = false;
        res.message = message;
        res.error = why;
        return res;
    };

    QString why;
    DbTransaction t(dm);
    if (!t.isActive())
        return fail(kDeleteError, dm.lastError());
    // The lot check runs inside the delete's transaction.
    const auto lots = hasLots(dm, pubId, &why);
    if (!lots)
        return fail(kReadError, why);
    if (*lots)
        return fail(QStringLiteral("选定的公告下有拍品信息，不能直接删除！"), QString());

    auto q = dm.select(QStringLiteral("Select FJFileName from TPubMain where ID=?"), {pubId}, &why);
    if (!q)
        return fail(kDeleteError, why);
    // Without a row the name stays empty, and no file is touched.
    const QString fileName = q->next() ? q->value(0).toString() : QString();
    // The select is released before the deletes run.
    q.reset();

    // The template rows are deleted before the announcement row they belong to.
    if (!dm.exec(QStringLiteral("Delete from TPubModel where MainID=?"), {pubId}, &why))
        return fail(kDeleteError, why);
    if (!dm.exec(QStringLiteral("Delete from TPubMain where ID=?"), {pubId}, &why))
        return fail(kDeleteError, why);
    if (!t.commit())
        return fail(kDeleteError, dm.lastError());

    // The file goes only once the row is gone: a failed delete must not leave
    // an announcement whose notice has vanished. A bare name only, so a stored
    // value can never point outside the folder.
    const QString bare = QFileInfo(fileName).fileName();
    if (!bare.isEmpty() && bare == fileName) {
        const QString path = noticeFolder() + bare;
        if (QFileInfo(path).isFile())
            QFile::remove(path);
    }
    res.ok = true;
    return res;
}

} // namespace PubStore

// --- PubNoticeFiles -----------------------------------------------------------

PubNoticeFiles::PubNoticeFiles(const QString &folder) : m_folder(folder)
{
    // A trailing slash is added so file names can be appended directly.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

PubNoticeFiles::Choice PubNoticeFiles::replace(const QString &currentName, const QString &source)
{
    Choice c;
    // The extension comes from the file's own name, never from the folders
    // above it (which may contain points too).
    const QString ext = FileExtensionOf(QFileInfo(source).fileName());
    // The stored name is the stamp, a point and the source's extension; if that file already
    // exists the loop tries stamp_1, stamp_2 and so on and sets renamed.
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString name = stamp + QLatin1Char('.') + ext;
    // Two notices chosen within one second would get the same name.
    for (int n = 1; QFileInfo::exists(m_folder + name); ++n) {
        name = stamp + QStringLiteral("_%1.").arg(n) + ext;
        c.renamed = true;
    }

    QString why;
    // On a failed copy nothing is recorded and renamed is cleared, so the caller sees only the
    // message.
    if (!CopyFileStream(source, m_folder + name, &why)) {
        c.message = QStringLiteral("从您指定的位置：\r") + source + QStringLiteral("\r") + QStringLiteral("复制文件失败！");
        c.renamed = false;
        return c;
    }
    // The copy is handed to m_files as a new file. The current notice is handed over to be dropped
    // on save only when it is a bare name of an existing file in the folder.
    m_files.copiedIn(m_folder + name);

    const QString current = QFileInfo(currentName).fileName();
    if (!current.isEmpty() && current == currentName && QFileInfo(m_folder + current).isFile())
        m_files.dropOnSave(m_folder + current);

    c.ok = true;
    c.storedName = name;
    return c;
}

void PubNoticeFiles::discard()
{
    // Passes the cancelled edit on to m_files.
    m_files.discard();
}

void PubNoticeFiles::saved()
{
    // Passes the saved edit on to m_files.
    m_files.saved();
}
