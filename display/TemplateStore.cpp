/*
 * Keeps display templates in three places: a TFaceModel row reached through TDM, an item text file
 * <ID>.TXT and an optional background <ID>.JPG in a directory. SaveData encodes the background,
 * changes the row inside a transaction, writes both files to temporaries, renames them into place
 * and commits last; a failure for a new row removes the files it placed. ReadyData reads the row,
 * the items through itemsOf, and the background through a small cache of decoded pictures. remove
 * deletes the row before the files, and listByKind lists rows.
 */
#include "display/TemplateStore.h"

#include "app/AppPaths.h"
#include "app/FileUtil.h"
#include "app/TDM.h"
#include "app/TextUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QSqlRecord>

namespace {

const QString kTable = QStringLiteral("TFaceModel");

QString saveError()
{
    return QStringLiteral("存储数据发生错误！");
}

// why must point to a string, which receives the path and the error. A write that fails midway
// removes the file, so no partial file is left under path.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *why)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        *why = QStringLiteral("%1: %2").arg(path, f.errorString());
        f.close();
        QFile::remove(path);
        return false;
    }
    f.close();
    return true;
}

std::optional<QByteArray> encodeJpeg(const QImage &image, QString *why)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encoded into memory, so nothing reaches the disk until SaveData writes the bytes.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    // JPEG has no alpha: flatten onto white rather than let it turn black.
    QImage flat = image;
    // Images without alpha are encoded as they are.
    if (flat.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    if (!writer.write(flat)) {
        *why = writer.errorString();
        return std::nullopt;
    }
    return bytes;
}

// Decoding a 1024 × 768 background takes several milliseconds, and the
// display reads its template again on every request (every bid). The
// pictures decoded last are kept with the bytes they came from; the file is
// still read each time, so a picture saved anew (in the designer, or copied
// in by hand) is decoded again the moment its bytes differ.
QImage decodeBackground(const QString &path, const QByteArray &bytes)
{
    struct Decoded
    {
        QString path;
        QByteArray bytes;
        QImage image;
    };
    // At most eight pictures are kept; a hit moves its entry to the front, so the least recently
    // used entry is dropped first.
    constexpr int kKept = 8;
    static QMutex mutex;
    static QList<Decoded> kept; // the most recent first

    // The mutex serialises every access to the static list.
    const QMutexLocker lock(&mutex);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // Both path and bytes must match; the same path with new bytes misses and is decoded
        // again.
        if (kept.at(i).path == path && kept.at(i).bytes == bytes) {
            kept.move(i, 0);
            return kept.first().image;
        }
    }
    QImage image;
    // Bytes that do not decode are not kept, so they are tried again on the next read.
    if (!image.loadFromData(bytes))
        return QImage();
    // Only one entry per path remains, so a re-saved picture replaces its old decoded form.
    kept.removeIf([&](const Decoded &d) { return d.path == path; });
    kept.prepend({path, bytes, image});
    if (kept.size() > kKept)
        kept.removeLast();
    return image;
}

TemplateRow rowFrom(const QSqlRecord &r)
{
    TemplateRow row;
    // Missing or NULL columns read as 0, or as an empty name.
    row.ID = r.value(QStringLiteral("ID")).toInt();
    row.ModelName = r.value(QStringLiteral("ModelName")).toString();
    row.ModelType = r.value(QStringLiteral("ModelType")).toInt();
    row.IncludePIC = r.value(QStringLiteral("IncludePIC")).toInt();
    row.PICLeft = r.value(QStringLiteral("PICLeft")).toInt();
    row.PICTop = r.value(QStringLiteral("PICTop")).toInt();
    row.PICWidth = r.value(QStringLiteral("PICWidth")).toInt();
    row.PICHeight = r.value(QStringLiteral("PICHeight")).toInt();
    return row;
}

} // namespace

namespace TemplateStore {

QString modelDir()
{
    return AppPaths::ExePath() + QStringLiteral("DB/ModelFile/");
}

QString itemFilePath(const QString &dir, int id)
{
    // Dir "M/" and id 12 give "M/12.TXT"; dir must end with a separator.
    return dir + QString::number(id) + QStringLiteral(".TXT");
}

QString backgroundPath(const QString &dir, int id)
{
    return dir + QString::number(id) + QStringLiteral(".JPG");
}

bool SaveData(TDM &dm, DisplayTemplate &t, const QString &dir, QString *message, QString *detail)
{
    QString why;
    auto fail = [&](const QString &text) {
        if (message)
            *message = text;
        if (detail)
            *detail = why;
        return false;
    };
    if (t.row.ModelName.trimmed().isEmpty())
        return fail(QStringLiteral("请输入模板名称！"));

    // Encode before touching the database, so a picture that cannot be
    // written costs nothing.
    QByteArray jpeg = t.backgroundJpeg;
    // Bytes already loaded or saved are reused as they are, so an unchanged picture is not
    // re-encoded and loses no quality. Only a picture without stored bytes is encoded.
    if (jpeg.isEmpty() && !t.background.isNull()) {
        auto encoded = encodeJpeg(t.background, &why);
        if (!encoded)
            return fail(saveError());
        jpeg = *encoded;
    }

    DbTransaction tx(dm);
    if (!tx.isActive()) {
        why = dm.lastError();
        return fail(saveError());
    }
    const TDM::Values values = {{QStringLiteral("ModelType"), t.row.ModelType},
                                {QStringLiteral("ModelName"), t.row.ModelName},
                                {QStringLiteral("IncludePIC"), t.row.IncludePIC},
                                {QStringLiteral("PICLeft"), t.row.PICLeft},
                                {QStringLiteral("PICTop"), t.row.PICTop},
                                {QStringLiteral("PICWidth"), t.row.PICWidth},
                                {QStringLiteral("PICHeight"), t.row.PICHeight}};
    int id = t.row.ID;
    // A negative ID marks a template that has never been stored.
    bool isNew = id < 0;
    if (!isNew && !dm.update(kTable, id, values, &why)) {
        // The row went away meanwhile (deleted in another list): the design
        // on screen is stored anew rather than lost.
        if (!dm.lastFailureWasNoSuchRow())
            return fail(saveError());
        isNew = true;
    }
    if (isNew) {
        // The new ID comes from the insert; a negative result means it failed.
        id = dm.insert(kTable, values, &why);
        if (id < 0)
            return fail(saveError());
    }

    if (!QDir().mkpath(dir)) {
        why = QStringLiteral("cannot create %1").arg(dir);
        return fail(saveError());
    }
    const QString itemFile = itemFilePath(dir, id);
    const QString backFile = backgroundPath(dir, id);
    // Both files go to .tmp names first, so a failed write leaves the existing files as they were.
    const QString itemTmp = itemFile + QStringLiteral(".tmp");
    const QString backTmp = backFile + QStringLiteral(".tmp");
    auto dropTemps = [&] {
        QFile::remove(itemTmp);
        QFile::remove(backTmp);
    };
    if (!writeBytes(itemTmp, TemplateItem::formatItems(t.items).toUtf8(), &why)) {
        dropTemps();
        return fail(saveError());
    }
    if (!jpeg.isEmpty() && !writeBytes(backTmp, jpeg, &why)) {
        dropTemps();
        return fail(saveError());
    }
    // The item file moves first. For a new row, an item file already placed is removed again so it
    // does not outlive the uncommitted row.
    if (!RenameOver(itemTmp, itemFile, &why)) {
        dropTemps();
        if (isNew)
            QFile::remove(itemFile);
        return fail(saveError());
    }
    // For an existing row without a picture, a background file already there is left untouched.
    if (!jpeg.isEmpty()) {
        if (!RenameOver(backTmp, backFile, &why)) {
            dropTemps();
            if (isNew)
                QFile::remove(itemFile);
            return fail(saveError());
        }
    } else if (isNew) {
        // A new row must not pick up a picture left behind under its number.
        QFile::remove(backFile);
    }
    // Committing last makes the row change final only once both files are in place; if the commit
    // fails for a new row, its files are removed.
    if (!tx.commit()) {
        why = dm.lastError();
        if (isNew) {
            QFile::remove(itemFile);
            QFile::remove(backFile);
        }
        return fail(saveError());
    }
    // The stored ID and bytes go back into t, so the next save updates this row and reuses the
    // bytes.
    t.row.ID = id;
    t.backgroundJpeg = jpeg;
    return true;
}

LoadStatus ReadyData(TDM &dm, int id, const QString &dir, DisplayTemplate *out, QString *detail)
{
    QString why;
    auto q = dm.select(QStringLiteral("SELECT * FROM TFaceModel WHERE ID=?"), {id}, &why);
    if (!q) {
        if (detail)
            *detail = why;
        return LoadStatus::Failed;
    }
    // A failed query gives Failed and a missing row gives NotFound, so callers can tell a deleted
    // template from a database error.
    if (!q->next()) {
        if (detail)
            *detail = QStringLiteral("no template %1").arg(id);
        return LoadStatus::NotFound;
    }
    DisplayTemplate t;
    t.row = rowFrom(q->record());

    // A missing item file gives an empty list; an unreadable or unparsable one fails the whole
    // load.
    auto items = itemsOf(id, dir, &why);
    if (!items) {
        if (detail)
            *detail = why;
        return LoadStatus::Failed;
    }
    t.items = *items;

    QFile back(backgroundPath(dir, id));
    // A background that is missing, cannot be opened or does not decode is left out, and the
    // template loads without one.
    if (back.exists() && back.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = back.readAll();
        // The file is read in full on every call; only the decoding is skipped when the bytes
        // match a kept picture.
        const QImage image = decodeBackground(back.fileName(), bytes);
        if (!image.isNull()) {
            t.backgroundJpeg = bytes;
            t.background = image;
        }
    }
    if (out)
        *out = t;
    return LoadStatus::Ok;
}

bool remove(TDM &dm, int id, const QString &dir, QString *message, QString *detail)
{
    QString why;
    if (!dm.exec(QStringLiteral("DELETE FROM TFaceModel WHERE ID=?"), {id}, &why)) {
        if (message)
            *message = QStringLiteral("删除数据发生错误！");
        if (detail)
            *detail = why;
        return false;
    }
    // The row is gone first: files without a row are harmless (IDs are never
    // reused), a row without its files would be an empty page.
    QFile::remove(backgroundPath(dir, id));
    // Removal results are not checked, since the row is already gone.
    QFile::remove(itemFilePath(dir, id));
    return true;
}

std::optional<QList<TDisplayText>> itemsOf(int id, const QString &dir, QString *detail)
{
    const QString path = itemFilePath(dir, id);
    // A template without an item file reads as having no items, not as an error.
    if (!QFileInfo::exists(path))
        return QList<TDisplayText>();
    bool ok = false;
    QString why;
    const QString text = readTextFile(path, &ok, &why);
    if (!ok) {
        if (detail)
            *detail = why;
        return std::nullopt;
    }
    auto items = TemplateItem::parseItems(text, &why);
    // The parse error is prefixed with the file's path; detail is left alone when parsing
    // succeeds.
    if (!items && detail)
        *detail = QStringLiteral("%1 %2").arg(path, why);
    return items;
}

bool importItems(DisplayTemplate &t, int fromId, const QString &dir, QString *detail)
{
    auto items = itemsOf(fromId, dir, detail);
    if (!items)
        return false;
    // Imported items are appended after the existing ones; on failure t is left unchanged.
    t.items += *items;
    return true;
}

std::optional<QList<TemplateRow>> listByKind(TDM &dm, int kind, QString *detail)
{
    QString why;
    // A negative kind lists every template ordered by kind, then ID; any other kind lists only
    // that kind, ordered by ID.
    auto q = kind < 0 ? dm.select(QStringLiteral("SELECT * FROM TFaceModel ORDER BY ModelType, ID"), {}, &why)
                      : dm.select(QStringLiteral("SELECT * FROM TFaceModel WHERE ModelType=? ORDER BY ID"), {kind},
                                  &why);
    if (!q) {
        if (detail)
            *detail = why;
        return std::nullopt;
    }
    QList<TemplateRow> rows;
    while (q->next())
        rows << rowFrom(q->record());
    return rows;
}

} // namespace TemplateStore
