#pragma once

#include "display/TemplateItem.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

class TDM;

// The TFaceModel row of a template.
struct TemplateRow
{
    int ID = -1; // -1 until saved
    QString ModelName;
    int ModelType = 0;
    int IncludePIC = 0;
    int PICLeft = 0;
    int PICTop = 0;
    int PICWidth = 0;
    int PICHeight = 0;
};

// A whole template: its row, its background picture and its items.
struct DisplayTemplate
{
    TemplateRow row;
    // The background as stored (JPEG bytes); empty when the template has none.
    // When only `background` is set, saving encodes it as JPEG.
    QByteArray backgroundJpeg;
    QImage background;
    QList<TDisplayText> items;

    bool hasBackground() const { return !backgroundJpeg.isEmpty() || !background.isNull(); }
};

namespace TemplateStore {

// The folder of the template files under the installation folder, with "/".
QString modelDir();
QString itemFilePath(const QString &dir, int id);
QString backgroundPath(const QString &dir, int id);

enum class LoadStatus { Ok, NotFound, Failed };

// Stores the row (new when row.ID is -1) and then its files: the item file
// always, the background when the template has one. The files are written
// beside their final names first and the row is committed only when both
// are in place, so a failed write leaves neither a new row nor half a file.
// Returns false with the message to show: "请输入模板名称！" for an empty name,
// "存储数据发生错误！" otherwise (*detail says why). On success t.row.ID holds
// the row's ID.
bool SaveData(TDM &dm, DisplayTemplate &t, const QString &dir, QString *message,
              QString *detail = nullptr);

// Reads the row and its files. Missing files give a template without items or
// background; a background that does not decode is left out. An unreadable
// item file, a bad item line or a database error is Failed (*detail says
// why; the caller shows TemplateItem::readErrorMessage()).
LoadStatus ReadyData(TDM &dm, int id, const QString &dir, DisplayTemplate *out, QString *detail = nullptr);

// Removes the row, then the two files. Returns false with "删除数据发生错误！"
// when the row cannot be removed (the files are then kept).
bool remove(TDM &dm, int id, const QString &dir, QString *message, QString *detail = nullptr);

// The items of another template's item file (none when it has no file).
std::optional<QList<TDisplayText>> itemsOf(int id, const QString &dir, QString *detail = nullptr);
// Appends the items of template fromId to t.items; nothing changes on failure.
bool importItems(DisplayTemplate &t, int fromId, const QString &dir, QString *detail = nullptr);

// Template rows of one kind (kind -1: all kinds, by kind), by ID.
std::optional<QList<TemplateRow>> listByKind(TDM &dm, int kind, QString *detail = nullptr);

} // namespace TemplateStore
