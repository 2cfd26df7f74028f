/*
 * Builds the queries for the template list and maps between the operator's checks and an
 * announcement's template set. checkChosen sets the checks from the set when the dialog opens,
 * defaultSelection can add one template per kind, and applyChecks writes the checks back into the
 * set.
 */
#include "display/FaceModelList.h"

#include "catalogue/PubStore.h"

#include <QSet>

namespace FaceModelList {

Query listQuery(int kind)
{
    // Any negative kind lists every template, sorted by kind first; otherwise the kind is bound as
    // the only parameter.
    if (kind < 0)
        return {QStringLiteral("SELECT * FROM TFaceModel ORDER BY ModelType, ModelName, ID"), {}};
    return {QStringLiteral("SELECT * FROM TFaceModel WHERE ModelType=? ORDER BY ModelName, ID"), {kind}};
}

QString checkField()
{
    return QStringLiteral("SelectStu");
}

void checkChosen(QList<Check> &checks, const PubModelSet &set)
{
    for (Check &c : checks)
        c.checked = set.indexOfModel(c.id) >= 0;
}

void defaultSelection(QList<Check> &checks)
{
    QSet<int> seen;
    for (Check &c : checks) {
        // Kinds below 1 are skipped, and only the first template of each kind in list order gets
        // checked; checks that are already on stay on.
        if (c.kind < 1 || seen.contains(c.kind))
            continue;
        seen.insert(c.kind);
        c.checked = true;
    }
}

bool applyChecks(PubModelSet &set, const QList<Check> &checks)
{
    bool changed = false;
    for (const Check &c : checks) {
        const bool hasRow = set.indexOfModel(c.id) >= 0;
        if (c.checked && !hasRow) {
            set.append(c.kind, c.id, c.name);
            changed = true;
        } else if (!c.checked && hasRow) {
            // A template may have been chosen twice (an import from an older
            // announcement): unchecking drops all of its rows.
            for (int i = set.indexOfModel(c.id); i >= 0; i = set.indexOfModel(c.id))
                set.removeAt(i);
            changed = true;
        }
    }
    return changed;
}

} // namespace FaceModelList
