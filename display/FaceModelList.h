#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class PubModelSet;

// The template list and the choice of templates for an announcement: the
// queries the list windows run and the rules that turn the operator's checks
// into the announcement's template rows.
namespace FaceModelList {

// A query with its bound values, for a list grid to run.
struct Query
{
    QString sql;
    QVariantList params;
};

// Every template by kind and name (kind < 0), or the templates of one kind
// by name.
Query listQuery(int kind = -1);

// The field the selection dialog keeps its checks in; never written back.
QString checkField();

// One listed template with the operator's check.
struct Check
{
    int id = -1;
    int kind = 0;
    QString name;
    bool checked = false;
};

// Checks for the listed templates as the dialog opens: a template is checked
// when the set has a row for it.
void checkChosen(QList<Check> &checks, const PubModelSet &set);

// "默认选择": additionally checks the first template (in list order) of every
// kind from 1 upwards; the title page kind 0 is never chosen this way.
void defaultSelection(QList<Check> &checks);

// Applies the checks to the set: a checked template without a row gets a new
// row (kind, ID, name), an unchecked template loses every row it has; rows of
// templates not listed stay as they are. Returns whether the set changed.
bool applyChecks(PubModelSet &set, const QList<Check> &checks);

} // namespace FaceModelList
