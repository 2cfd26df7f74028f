#pragma once

#include "display/TemplateItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TDM;

// The display window's variable list: key ("[<name>]") and value, in the
// order of the lines of Paras.txt followed by the lot's extended parameters.
// A key may occur more than once; the first line of a key decides.
using DisplayVariableList = std::vector<std::pair<QString, QString>>;

// A calculated display field (TCalcField): a formula over placeholders, shown
// wherever a template item names "[<PropertyName>]".
struct CalcField
{
    enum Type { Text = 0, Number = 1, Date = 2 };
    int id = -1;
    QString propertyName;
    int propertyType = Text;
    QString formatStr;
    QString unit;
    QString calcStr;
};

namespace CalcFields {

struct Result
{
    bool ok = false;
    QString message; // empty on success
};

// Captions of PropertyType: 文本, 数字, 日期.
QStringList typeCaptions();
// The formats and units the editor offers (free text is allowed too).
QStringList formatChoices();
QStringList unitChoices();
// The entries of the editor's "插入常用指标" menu, in groups (a separator
// between groups), and the "函数" entries, which go to the formula's start.
QList<QStringList> commonPlaceholderGroups();
QStringList functionPlaceholders();

// The list query of the field window: every field by name.
QString listSql();
// Every field in the order they were created.
std::optional<QList<CalcField>> loadAll(TDM &dm, QString *error = nullptr);
std::optional<CalcField> load(TDM &dm, int id, QString *error = nullptr);
// Writes the field (a new one when id < 0, which then gets its ID). A blank
// name is refused with nameRequiredText().
Result save(TDM &dm, CalcField &field);
Result remove(TDM &dm, int id);

QString nameRequiredText();  // 指标名称必须输入！
QString readErrorText();     // 读取数据库发生错误！
QString saveErrorText();     // 存储数据发生错误！
QString deleteErrorText();   // 删除数据发生错误！
QString deleteQuestionText(); // 您确认删除选定计算参数指标吗？

// The variable list from "key=value" lines: split at the first "=", a line
// without "=" has an empty key.
DisplayVariableList variablesFromLines(const QStringList &lines);

// Number formatting in the style of the format texts operators write:
// "0" a digit always shown, "#" a digit shown when significant, "." the
// decimal point, "," anywhere before it turns on thousands separators,
// text in quotes and any other character is copied as it stands, ";" ends
// the format. Halves round away from zero. A format without digit places
// shows just its text; an empty format shows the plain number.
QString FormatFloat(const QString &format, double value);

// The number a display value stands for: blanks around it and thousands
// separators ("15,000") are ignored, as is a trailing unit word ("元",
// "万元"); nullopt for anything else.
std::optional<double> displayNumber(const QString &value);

// How ApplyCalcFields gets a formula's result; GetCalcReesult by default.
using Evaluator = std::function<QString(const QString &formula, const DisplayVariableList &variables)>;

// Applies the fields to the items: a field whose name occurs in no item's
// text is skipped without being evaluated; otherwise its result (formatted
// with FormatStr for a number field) followed by its unit replaces the first
// occurrence of "[<name>]" in every item. A number field whose result is not
// a number ends the pass: false, fields applied before it stay.
bool ApplyCalcFields(const QList<CalcField> &fields, QList<TDisplayText> &items,
                     const DisplayVariableList &variables, const Evaluator &evaluate = {});

} // namespace CalcFields

// The value of a formula over display placeholders, as text. Each "[<name>]"
// takes the value of the first variable line with exactly that key (a value
// that is missing, empty or blank counts as 0); the formula is then worked
// out in memory with the arithmetic of catalogue/Formula.h (+ - * /,
// parentheses, numbers, Round and the like). A value counts as the number it
// shows ("15,000" is 15000); a value that is no number, or a formula that
// cannot be worked out, gives "0". A value is never read as part of the
// formula, so a value holding "[<x>]" is not substituted again.
QString GetCalcReesult(const QString &formula, const DisplayVariableList &variables);

// Reads every calculated field and applies them to the template's items
// (CalcFields::ApplyCalcFields). False when the fields cannot be read or the
// pass stopped early; the display goes on either way.
bool ReadyCalcPara(TDM &dm, QList<TDisplayText> &items, const DisplayVariableList &variables);
