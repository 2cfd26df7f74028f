#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class TDM;

// The document templates (TWordModel): one row per template, its body in
// ModelContent as stored rich text (RichDocument).
namespace WordModelStore {

// The document kinds (UseType) in order: 0 highest-bid confirmation, 1 deal
// confirmation, 2 qualification notice, 3 service fee bill.
QStringList kindCaptions();
// "禁用", "√": the state column of the lists.
QStringList enabledCaptions();

// The lot type that serves every lot type.
constexpr int AnyLotType = 13;
// A stored body of this many bytes or fewer counts as empty.
constexpr int EmptyContentLimit = 100;

struct Row
{
    int id = -1;
    QString name;
    int useType = 0;
    int resType = 0;  // 13 serves every lot type
    bool enabled = true;
    QByteArray content;  // empty when 100 bytes or fewer are stored
};

// The management list: every template, by kind and name.
QString listSql();
// The selection list: the enabled templates of kind useType for lot type
// resType or for every lot type; the values go to *params.
QString selectionSql(int resType, int useType, QVariantList *params);

// One row; nullopt and *error when it cannot be read or is gone.
std::optional<Row> read(TDM &dm, int id, QString *error = nullptr);

struct Result
{
    bool ok = false;
    QString message;  // the text to show on failure
    int id = -1;      // the saved row's ID
};

// Inserts (id < 0) or updates the row. An empty (blank) name is refused with
// emptyNameText(); a failure to write gives saveErrorText(). Content of 100
// bytes or fewer is stored as empty.
Result save(TDM &dm, const Row &row);
// Deletes the row; a failure (also a row already gone) gives deleteErrorText().
Result remove(TDM &dm, int id);

// The stored body of template `id` as text (empty for a body of 100 bytes or
// fewer); nullopt and *error when it cannot be read or the row is gone.
std::optional<QString> templateText(TDM &dm, int id, QString *error = nullptr);

QString listReadErrorText();  // "读取数据发生错误！"
QString readErrorText();      // "读取数据库发生错误！"
QString emptyNameText();      // "摸板名称不能为空！"
QString saveErrorText();      // "保存数据发生错误！"
QString deleteErrorText();    // "删除数据发生错误！"
QString deleteQuestionText(); // "您确认删除选定的模板吗？"

} // namespace WordModelStore
