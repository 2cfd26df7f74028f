#pragma once

#include "app/GridColumn.h"
#include "bidding/Increment.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <optional>

class TDM;

// The ladder templates (TDTJJJTMain) and their brackets (TDTJJJT): the
// desk's ladder list, the template window and the bracket editor.
namespace LadderStore {

struct LadderTemplate
{
    int id = -1;
    QString name;
};

// One stored bracket. ID -1 for a bracket not yet written. Bounds in whole
// 万元; maxMoney Increment::kNoUpperBound means "∞".
struct Bracket
{
    int id = -1;
    int mainId = -1;
    int minMoney = 0;
    int maxMoney = 0;
    int style = Increment::kStyle2580;
    int step = 0;
};

struct Query
{
    QString sql;
    QVariantList params;
};

// Every template by ID (the desk's ladder list after "不采用").
std::optional<QVector<LadderTemplate>> templates(TDM &dm, QString *error = nullptr);
// The brackets of a template in ascending lower bound, ready for the rules.
std::optional<Increment::Ladder> brackets(TDM &dm, int templateId, QString *error = nullptr);

// The template grid: "编号", "竞价阶梯模板名称".
Query templatesQuery();
QList<GridColumn> templateColumns();
// The bracket grid of a template; its field MaxText shows "∞" for no upper
// bound. Columns ">= 金额下限(万元)", "< 金额上限(万元)", "竞价阶梯", "等幅阶梯金额".
Query bracketsQuery(int templateId);
QList<GridColumn> bracketColumns();

// Appends a template; its ID, or -1 and *error.
int addTemplate(TDM &dm, const QString &name, QString *error = nullptr);
// Renames a template; false and *error when it failed or is gone.
bool renameTemplate(TDM &dm, int id, const QString &name, QString *error = nullptr);
// How many brackets the template has; nullopt and *error when unreadable.
std::optional<int> bracketCount(TDM &dm, int templateId, QString *error = nullptr);
// Deletes a template that has no brackets. The message to show, empty when
// deleted: msgTemplateHasBrackets() while it has any (also when another desk
// adds one meanwhile), msgDeleteFailed() when the delete fails.
QString removeTemplate(TDM &dm, int id);

// The bracket with this ID; nullopt and *error when unreadable or gone.
std::optional<Bracket> loadBracket(TDM &dm, int id, QString *error = nullptr);

// The editor's fields checked and read: lower and upper bound texts ("∞" or
// empty-as-zero digits), the style's list position and the step text. The
// bracket (id and mainId left -1), or nullopt with the message in *message:
// a bound or step beyond 32 bits, msgStepMismatch() for a step with the 2580
// style, msgUpperNotAbove() unless the upper bound is "∞" or above the lower.
std::optional<Bracket> parseBracket(const QString &lower, const QString &upper, int style, const QString &step,
                                    QString *message);

struct SaveResult
{
    QString message; // the text to show, empty when saved
    QString detail;  // the engine's error text, when it failed
    bool ok() const { return message.isEmpty(); }
};
// Writes the bracket (appending it when its ID is -1, then setting the ID).
SaveResult saveBracket(TDM &dm, Bracket &bracket);
// Deletes a bracket; the message to show, empty when deleted.
QString removeBracket(TDM &dm, int id);

// The largest upper bound of the template's brackets ("M"), 0 when it has
// none; nullopt and *error when unreadable.
std::optional<int> maxUpperBound(TDM &dm, int templateId, QString *error = nullptr);

// "∞" for no upper bound, else the number.
QString boundText(int maxMoney);
QString infinityText();

// Messages.
QString msgReadFailed();
QString msgTemplateNameCaption();
QString msgTemplateNamePrompt();
QString msgTemplateHasBrackets();
QString msgConfirmDeleteTemplate(const QString &name);
QString msgNeedTemplate();
QString msgNoRowsToEdit();
QString msgNoRowsToDelete();
QString msgConfirmDeleteBracket();
QString msgDeleteFailed();
QString msgStepMismatch();
QString msgUpperNotAbove();
QString msgBoundTooLarge();
QString msgStepTooLarge();
QString msgSaveFailed();

} // namespace LadderStore
