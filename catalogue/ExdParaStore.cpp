/*
 * Reads and writes the extended-parameter catalogue: templates in TExdPara, their properties in
 * TExdParaDetail, and the parameter rows saved for each lot in TResPara. rowsFromTemplate builds a
 * lot's rows from a template and carries over values already entered by name. CheckNoNull then
 * checks them, CheckAutoCalc recomputes formula rows as values change, and saveLotParams writes
 * them by replacing every row of the lot. A failed query gives nullopt from loads; saves and
 * deletions return a Result with a message.
 */
#include "catalogue/ExdParaStore.h"

#include "app/TDM.h"
#include "catalogue/Formula.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A NULL column gives a null QString instead of the variant's text conversion.
QString textOf(const QSqlRecord &r, const char *field)
{
    const QVariant v = r.value(QLatin1String(field));
    return v.isNull() ? QString() : v.toString();
}

int intOf(const QSqlRecord &r, const char *field)
{
    return r.value(QLatin1String(field)).toInt();
}

// The flags are integers in the table and "0"/"1" in the grid rows.
QString flagText(const QVariant &v)
{
    // Any value other than 1, such as NULL or 2, becomes "0".
    return v.toInt() == 1 ? QStringLiteral("1") : QStringLiteral("0");
}

ExdParaProperty propertyFrom(const QSqlRecord &r)
{
    ExdParaProperty p;
    p.id = intOf(r, "ID");
    p.mainId = intOf(r, "MainID");
    p.sortIdx = intOf(r, "SortIdx");
    p.propertyName = textOf(r, "PropertyName");
    p.propertyType = intOf(r, "PropertyType");
    p.formatStr = textOf(r, "FormatStr");
    p.unit = textOf(r, "Unit");
    p.defaultSelect = textOf(r, "DefaultSelect");
    p.hisSelect = intOf(r, "HisSelect");
    p.calcStr = textOf(r, "CalcStr");
    p.noNull = intOf(r, "NoNull");
    return p;
}

} // namespace

bool ResParaRow::isNumber() const
{
    // Both spellings count as numeric because paraTypeLabels() writes "数值" into lot rows while
    // propertyTypeCaptions() shows "数字" for the same property type.
    return paraType == QStringLiteral("数值") || paraType == QStringLiteral("数字");
}

bool ResParaRow::isDate() const
{
    return paraType == QStringLiteral("日期");
}

QStringList ExdParaStore::propertyTypeCaptions()
{
    // The index in this list is the stored PropertyType, so it must stay aligned with
    // paraTypeLabels().
    return {QStringLiteral("文本"), QStringLiteral("数字"), QStringLiteral("日期")};
}

QStringList ExdParaStore::paraTypeLabels()
{
    return {QStringLiteral("文本"), QStringLiteral("数值"), QStringLiteral("日期")};
}

QString ExdParaStore::paraTypeLabel(int propertyType)
{
    const QStringList l = paraTypeLabels();
    // For example type 1 gives "数值"; a type outside the list, such as -1 or 5, falls back to the
    // first label.
    return propertyType >= 0 && propertyType < l.size() ? l.at(propertyType) : l.at(0);
}

QStringList ExdParaStore::formatChoices()
{
    return {QStringLiteral("999999999.9999"), QStringLiteral("999999999.99"), QStringLiteral("yyyy-MM-dd"),
            QStringLiteral("yyyy年MM月dd日"), QStringLiteral("MM/dd/yyyy")};
}

QStringList ExdParaStore::unitChoices()
{
    return {QStringLiteral("亩"),   QStringLiteral("㎡"),   QStringLiteral("平方米"), QStringLiteral("K㎡"),
            QStringLiteral("平方公里"), QStringLiteral("万吨"), QStringLiteral("万方"), QStringLiteral("吨"),
            QStringLiteral("方"),   QStringLiteral("件"),   QStringLiteral("㎏"),     QStringLiteral("公斤"),
            QStringLiteral("桶"),   QStringLiteral("升"),   QStringLiteral("套"),     QStringLiteral("对")};
}

QString ExdParaStore::templateListSql(int lotType, QVariantList *params)
{
    // The always-true "1=1" lets the optional filter be appended with " and ..." whether or not it
    // is used.
    QString sql = QStringLiteral("Select * from TExdPara where 1=1 ");
    // A negative lotType lists templates of every type; otherwise lotType is the only bound
    // parameter.
    if (lotType >= 0) {
        sql += QStringLiteral(" and UseForType=?");
        if (params)
            *params << lotType;
    }
    return sql + QStringLiteral(" Order by UseForType,Title");
}

QString ExdParaStore::propertyListSql(int mainId, QVariantList *params)
{
    if (params)
        *params << mainId;
    return QStringLiteral("Select * from TExdParaDetail where MainID=? Order by SortIdx,ID");
}

std::optional<ExdParaTemplate> ExdParaStore::loadTemplate(int id, QString *error)
{
    auto q = m_dm.select(QStringLiteral("Select * from TExdPara where ID=?"), {id}, error);
    if (!q)
        return std::nullopt;
    ExdParaTemplate t;
    // A missing ID is not an error: the query succeeded, so a default-constructed template is
    // returned, and only a failed query gives nullopt.
    if (q->next()) {
        const QSqlRecord r = q->record();
        t.id = intOf(r, "ID");
        t.useForType = intOf(r, "UseForType");
        t.title = textOf(r, "Title");
    }
    return t;
}

ExdParaStore::Result ExdParaStore::saveTemplate(ExdParaTemplate &rec)
{
    const TDM::Values values{{QStringLiteral("UseForType"), rec.useForType}, {QStringLiteral("Title"), rec.title}};
    QString err;
    // A negative id means a new template, and the inserted row's ID is written back into rec.
    if (rec.id < 0) {
        const int id = m_dm.insert(QStringLiteral("TExdPara"), values, &err);
        if (id < 0)
            return {false, saveErrorText()};
        rec.id = id;
    } else if (!m_dm.update(QStringLiteral("TExdPara"), rec.id, values, &err)) {
        return {false, saveErrorText()};
    }
    return {true, {}};
}

ExdParaStore::Result ExdParaStore::removeTemplate(int id)
{
    auto q = m_dm.select(QStringLiteral("Select Count(*) from TExdParaDetail where MainID=?"), {id});
    // A failed count query or an empty result is reported as a read error before anything is
    // deleted.
    if (!q || !q->next())
        return {false, readErrorText()};
    // A template that still has properties is refused with a message; it is deleted only when the
    // count is zero.
    if (q->value(0).toInt() > 0)
        return {false, QStringLiteral("选定分类包含下级指标，请先删除指标，再删除分类！")};
    if (!m_dm.exec(QStringLiteral("Delete from TExdPara where ID=?"), {id}))
        return {false, deleteErrorText()};
    return {true, {}};
}

std::optional<ExdParaProperty> ExdParaStore::loadProperty(int id, QString *error)
{
    auto q = m_dm.select(QStringLiteral("Select * from TExdParaDetail where ID=?"), {id}, error);
    if (!q)
        return std::nullopt;
    if (!q->next())
        return ExdParaProperty{};
    return propertyFrom(q->record());
}

ExdParaStore::Result ExdParaStore::saveProperty(ExdParaProperty &rec)
{
    // A name made only of spaces counts as empty.
    if (rec.propertyName.trimmed().isEmpty())
        return {false, QStringLiteral("指标名称必须输入！")};
    // The transaction keeps reading the highest SortIdx and inserting the new row together; every
    // early return below leaves it uncommitted.
    DbTransaction t(m_dm);
    if (rec.id < 0) {
        auto q = m_dm.select(QStringLiteral("Select Max(SortIdx) from TExdParaDetail where MainID=?"), {rec.mainId});
        if (!q)
            return {false, saveErrorText()};
        int last = 0;
        // With no properties yet, Max() is NULL and the new one gets 1. With existing numbers 1, 2
        // and 5 it gets 6, so gaps are not reused.
        if (q->next() && !q->value(0).isNull())
            last = q->value(0).toInt();
        rec.sortIdx = last + 1;
    }
    const TDM::Values values{{QStringLiteral("MainID"), rec.mainId},
                             {QStringLiteral("SortIdx"), rec.sortIdx},
                             {QStringLiteral("PropertyName"), rec.propertyName},
                             {QStringLiteral("PropertyType"), rec.propertyType},
                             {QStringLiteral("FormatStr"), rec.formatStr},
                             {QStringLiteral("Unit"), rec.unit},
                             {QStringLiteral("DefaultSelect"), rec.defaultSelect},
                             {QStringLiteral("HisSelect"), rec.hisSelect},
                             {QStringLiteral("CalcStr"), rec.calcStr},
                             {QStringLiteral("NoNull"), rec.noNull}};
    // For an existing property, the sortIdx already in rec is written back as it is.
    if (rec.id < 0) {
        const int id = m_dm.insert(QStringLiteral("TExdParaDetail"), values);
        if (id < 0)
            return {false, saveErrorText()};
        rec.id = id;
    } else if (!m_dm.update(QStringLiteral("TExdParaDetail"), rec.id, values)) {
        return {false, saveErrorText()};
    }
    if (!t.commit()) {
        return {false, saveErrorText()};
    }
    return {true, {}};
}

ExdParaStore::Result ExdParaStore::removeProperty(int id)
{
    // Only this one property row is deleted; rows already saved for lots in TResPara are not
    // touched.
    if (!m_dm.exec(QStringLiteral("Delete from TExdParaDetail where ID=?"), {id}))
        return {false, deleteErrorText()};
    return {true, {}};
}

std::optional<std::vector<ExdParaProperty>> ExdParaStore::properties(int mainId, QString *error)
{
    QVariantList params;
    const QString sql = propertyListSql(mainId, &params);
    auto q = m_dm.select(sql, params, error);
    if (!q)
        return std::nullopt;
    std::vector<ExdParaProperty> out;
    while (q->next())
        out.push_back(propertyFrom(q->record()));
    return out;
}

ExdParaStore::Result ExdParaStore::moveProperty(int id, bool up)
{
    auto me = loadProperty(id);
    if (!me || me->id < 0)
        return {false, saveErrorText()};
    auto list = properties(me->mainId);
    if (!list)
        return {false, saveErrorText()};
    int pos = -1;
    // The position is found in the list sorted by SortIdx and then ID, so the neighbour is the
    // adjacent entry rather than the next SortIdx number.
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].id == id)
            pos = int(i);
    const int other = up ? pos - 1 : pos + 1;
    // Moving the first property up, moving the last one down, or an id missing from the list
    // returns failure with an empty message.
    if (pos < 0 || other < 0 || other >= int(list->size()))
        return {false, {}};
    // Swapping the two numbers moves the parameter past its neighbour even
    // when a deletion left a gap between them.
    const ExdParaProperty &nb = (*list)[size_t(other)];
    int mine = nb.sortIdx;
    int theirs = me->sortIdx;
    // Equal numbers would leave the order unchanged, so the mover is pushed one step past: with
    // both at 3 and moving up, the mover gets 2 and the neighbour 3.
    if (mine == theirs)
        mine += up ? -1 : 1;
    DbTransaction t(m_dm);
    const QString sql = QStringLiteral("Update TExdParaDetail Set SortIdx=? Where ID=? and MainID=?");
    // Both updates and the commit must succeed. The MainID condition limits each update to rows of
    // the same template.
    if (!m_dm.exec(sql, {theirs, nb.id, me->mainId}) || !m_dm.exec(sql, {mine, id, me->mainId}) || !t.commit())
        return {false, saveErrorText()};
    return {true, {}};
}

std::optional<std::vector<ResParaRow>> ExdParaStore::loadLotParams(int lotId, QString *error)
{
    auto q = m_dm.select(QStringLiteral("Select * from TResPara where ResID=? Order by ID"), {lotId}, error);
    if (!q)
        return std::nullopt;
    std::vector<ResParaRow> out;
    while (q->next()) {
        const QSqlRecord r = q->record();
        ResParaRow row;
        row.paraName = textOf(r, "ParaName");
        row.paraType = textOf(r, "ParaType");
        row.paraValue = textOf(r, "ParaValue");
        row.formatStr = textOf(r, "FormatStr");
        row.unit = textOf(r, "Unit");
        row.defaultSelect = textOf(r, "DefaultSelect");
        row.hisSelect = flagText(r.value(QStringLiteral("HisSelect")));
        row.calcStr = textOf(r, "CalcStr");
        row.noNull = flagText(r.value(QStringLiteral("NoNull")));
        out.push_back(row);
    }
    return out;
}

bool ExdParaStore::saveLotParams(int lotId, const std::vector<ResParaRow> &rows, QString *error)
{
    return saveLotParams(m_dm, lotId, rows, error);
}

bool ExdParaStore::saveLotParams(TDM &dm, int lotId, const std::vector<ResParaRow> &rows, QString *error)
{
    // The lot's rows are replaced as a whole: everything stored is deleted first, then each named
    // row is inserted in vector order. All of it runs in one transaction, so a failure part-way
    // returns false without committing.
    DbTransaction t(dm);
    if (!dm.exec(QStringLiteral("Delete from TResPara where ResID=?"), {lotId}, error))
        return false;
    for (const ResParaRow &row : rows) {
        // Rows with an empty name are dropped, so a blank grid line is not stored.
        if (row.paraName.isEmpty())
            continue;
        // The flag strings go back to integers here: "1" becomes 1, and "0" or blank becomes 0.
        const TDM::Values values{{QStringLiteral("ResID"), lotId},
                                 {QStringLiteral("ParaName"), row.paraName},
                                 {QStringLiteral("ParaType"), row.paraType},
                                 {QStringLiteral("ParaValue"), row.paraValue},
                                 {QStringLiteral("FormatStr"), row.formatStr},
                                 {QStringLiteral("Unit"), row.unit},
                                 {QStringLiteral("DefaultSelect"), row.defaultSelect},
                                 {QStringLiteral("HisSelect"), row.hisSelect.toInt()},
                                 {QStringLiteral("CalcStr"), row.calcStr},
                                 {QStringLiteral("NoNull"), row.noNull.toInt()}};
        if (dm.insert(QStringLiteral("TResPara"), values, error) < 0)
            return false;
    }
    if (!t.commit()) {
        // An error already set by a failed statement is kept; only an empty one is filled from the
        // database's last error.
        if (error && error->isEmpty())
            *error = dm.lastError();
        return false;
    }
    return true;
}

QStringList ExdParaStore::historyValues(const QString &paraName)
{
    QStringList items;
    // Offers every distinct value stored under this parameter name across all lots, sorted.
    m_dm.GetDataBySQLToItems(
        QStringLiteral("Select Distinct ParaValue from TResPara where ParaName=? Order by ParaValue"), items,
        {paraName});
    return items;
}

std::vector<ResParaRow> ExdParaStore::rowsFromTemplate(const std::vector<ExdParaProperty> &props,
                                                       const std::vector<ResParaRow> &current)
{
    std::vector<ResParaRow> out;
    // One row is produced per template property, in the template's order; rows of current whose
    // name matches no property are dropped.
    for (const ExdParaProperty &p : props) {
        ResParaRow row;
        row.paraName = p.propertyName;
        row.paraType = paraTypeLabel(p.propertyType);
        for (const ResParaRow &c : current) {
            // Names match case-insensitively and the first match wins. A current "area" value of
            // 12 carries into a property named "Area"; every other field comes from the property.
            if (c.paraName.compare(p.propertyName, Qt::CaseInsensitive) == 0) {
                row.paraValue = c.paraValue;
                break;
            }
        }
        row.formatStr = p.formatStr;
        row.unit = p.unit;
        row.defaultSelect = p.defaultSelect;
        row.hisSelect = p.hisSelect == 1 ? QStringLiteral("1") : QStringLiteral("0");
        row.calcStr = p.calcStr;
        row.noNull = p.noNull == 1 ? QStringLiteral("1") : QStringLiteral("0");
        out.push_back(row);
    }
    return out;
}

std::optional<std::vector<ResParaRow>> ExdParaStore::applyTemplate(int mainId, const std::vector<ResParaRow> &current,
                                                                   QString *error)
{
    auto props = properties(mainId, error);
    if (!props)
        return std::nullopt;
    return rowsFromTemplate(*props, current);
}

ExdParaStore::NoNullCheck ExdParaStore::CheckNoNull(const std::vector<ResParaRow> &rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const ResParaRow &r = rows[i];
        // Only the first unfilled required row is reported, by index and message. Whitespace
        // counts as empty and unnamed rows are skipped; with none found, the default NoNullCheck
        // is returned.
        if (!r.paraName.isEmpty() && r.noNull == QStringLiteral("1") && r.paraValue.trimmed().isEmpty())
            return {int(i), QStringLiteral("扩展参数：") + r.paraName + QStringLiteral("必须填写字段！")};
    }
    return {};
}

QList<int> ExdParaStore::CheckAutoCalc(std::vector<ResParaRow> &rows, int changed)
{
    QList<int> done;
    // An out-of-range index returns an empty list without touching rows.
    if (changed < 0 || changed >= int(rows.size()))
        return done;
    const QString name = rows[size_t(changed)].paraName;
    // Every parameter of the lot may be named in a formula, not only the one
    // that changed, so a formula over two parameters gives a real result.
    const Formula::Lookup lookup = [&rows](const QString &n) -> std::optional<QString> {
        // Names resolve case-insensitively to the first matching row; an unknown name gives
        // nullopt, which is passed on to Formula.
        for (const ResParaRow &r : rows)
            if (r.paraName.compare(n, Qt::CaseInsensitive) == 0)
                return r.paraValue;
        return std::nullopt;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        // The changed row itself is never recomputed, even if it carries a formula.
        if (int(i) == changed)
            continue;
        const QString f = rows[i].calcStr.trimmed();
        // Only rows whose formula DependsOn reports for the changed name are recomputed. Because
        // lookup reads rows by reference, a row rewritten earlier in this loop already shows its
        // new value to later formulas.
        if (f.isEmpty() || !Formula::DependsOn(f, name))
            continue;
        // The result is formatted with that row's own format string, and the row's index is added
        // to the returned list.
        rows[i].paraValue = Formula::FormatResult(Formula::EvaluateOrZero(f, lookup), rows[i].formatStr);
        done << int(i);
    }
    return done;
}
