/*
 * Reads and writes the ladder templates (TDTJJJTMain) and their brackets (TDTJJJT) through TDM.
 * Rows become Bracket values and, through brackets(), the Increment::Ladder the pricing rules
 * walk. Text from the editor goes through parseBracket() for checks and conversion before
 * saveBracket() inserts or updates the row, depending on whether it already has an ID. Template
 * deletion is guarded twice: by a count, and by a delete that only matches a template with no
 * brackets. Every user-facing message is returned as text for the caller to show.
 */
#include "bidding/LadderStore.h"

#include "app/TDM.h"
#include "app/TextUtil.h"

#include <QSqlRecord>

#include <cmath>
#include <limits>

namespace {

const QString kMain = QStringLiteral("TDTJJJTMain");
const QString kSteps = QStringLiteral("TDTJJJT");

// Tries an integer first, then a double whose fraction is zero, so "12.00" gives 12 while "12.5"
// or "abc" gives nullopt. The 1e15 cap keeps the cast well inside qint64. Negative values pass
// here and are turned away later by fits32().
std::optional<qint64> readWhole(const QString &text)
{
    const QString t = NormalizeNumberText(text.trimmed());
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (ok)
        return v;
    // A field that shows decimals ("12.00") is whole as long as they are zero.
    const double d = t.toDouble(&ok);
    if (!ok || d != std::trunc(d) || std::fabs(d) > 1e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}

// Negative values fail too, so a negative bound or step is reported with the same "too large"
// message as one above INT_MAX.
bool fits32(qint64 v) { return v >= 0 && v <= std::numeric_limits<int>::max(); }

// Missing or non-numeric columns read as 0 through QVariant's conversions.
LadderStore::Bracket fromRecord(const QSqlRecord &r)
{
    LadderStore::Bracket b;
    b.id = r.value(QStringLiteral("ID")).toInt();
    b.mainId = r.value(QStringLiteral("MainID")).toInt();
    // Whole numbers in memory, as the columns are.
    b.minMoney = qRound(r.value(QStringLiteral("MinMoney")).toDouble());
    b.maxMoney = qRound(r.value(QStringLiteral("MaxMoney")).toDouble());
    b.style = r.value(QStringLiteral("JTStyle")).toInt();
    b.step = qRound(r.value(QStringLiteral("JTStep")).toDouble());
    return b;
}

} // namespace

namespace LadderStore {

QString msgReadFailed() { return QStringLiteral("读取数据发生错误！"); }
QString msgTemplateNameCaption() { return QStringLiteral("请输入模板名称"); }
QString msgTemplateNamePrompt() { return QStringLiteral("请输入模板名称："); }
QString msgTemplateHasBrackets() { return QStringLiteral("模板下有资料！"); }
QString msgConfirmDeleteTemplate(const QString &name)
{
    return QStringLiteral("您确认删除选定信息[") + name + QStringLiteral("]吗？");
}
QString msgNeedTemplate() { return QStringLiteral("请先增加竞价阶梯模板名称！"); }
QString msgNoRowsToEdit() { return QStringLiteral("没有资料可查看/修改！"); }
QString msgNoRowsToDelete() { return QStringLiteral("没有可删除的信息！"); }
QString msgConfirmDeleteBracket() { return QStringLiteral("您确认删除选定信息吗？"); }
QString msgDeleteFailed() { return QStringLiteral("可能该信息已经被使用，不能删除！"); }
QString msgStepMismatch()
{
    return QStringLiteral("您填写了等额增价幅度，但选择的是2，5，8，0增价模式，2者不匹配！");
}
QString msgUpperNotAbove() { return QStringLiteral("上限必须大于下限"); }
QString msgBoundTooLarge() { return QStringLiteral("金额上下限不能大于2147483647万元！"); }
QString msgStepTooLarge() { return QStringLiteral("等额增价幅度不能大于2147483647元！"); }
QString msgSaveFailed() { return QStringLiteral("存储数据发生错误，确认与服务器网络连接正常！"); }

QString infinityText() { return QStringLiteral("∞"); }
// Only the exact sentinel shows "∞"; any other value, even a very large one, prints as a number.
QString boundText(int maxMoney)
{
    return maxMoney == Increment::kNoUpperBound ? infinityText() : QString::number(maxMoney);
}

// nullopt only when the select fails; a table with no rows gives an empty vector.
std::optional<QVector<LadderTemplate>> templates(TDM &dm, QString *error)
{
    const Query q = templatesQuery();
    auto rows = dm.select(q.sql, q.params, error);
    if (!rows)
        return std::nullopt;
    QVector<LadderTemplate> out;
    while (rows->next())
        out.append({rows->value(QStringLiteral("ID")).toInt(), rows->value(QStringLiteral("JTName")).toString()});
    return out;
}

// The order comes from bracketsQuery(), by MinMoney and then ID. Increment::nextByLadder() takes
// the first bracket that matches, so with overlapping brackets the lowest lower bound wins.
std::optional<Increment::Ladder> brackets(TDM &dm, int templateId, QString *error)
{
    const Query q = bracketsQuery(templateId);
    auto rows = dm.select(q.sql, q.params, error);
    if (!rows)
        return std::nullopt;
    Increment::Ladder out;
    while (rows->next()) {
        const Bracket b = fromRecord(rows->record());
        out.append({b.minMoney, b.maxMoney, b.style, b.step});
    }
    return out;
}

Query templatesQuery() { return {QStringLiteral("select * from TDTJJJTMain Order by ID"), {}}; }

QList<GridColumn> templateColumns()
{
    GridColumn id = GridColumn::number(QStringLiteral("ID"), QStringLiteral("编号"), QStringLiteral("0"));
    id.align = Qt::AlignCenter;
    return {id, GridColumn::text(QStringLiteral("JTName"), QStringLiteral("竞价阶梯模板名称"))};
}

// ID breaks ties between brackets with equal lower bounds so the grid order is stable. The
// sentinel becomes the text "∞"; every other bound is cast to varchar.
Query bracketsQuery(int templateId)
{
    // The "no upper bound" mark is program text, not input.
    return {QStringLiteral("select TDTJJJT.*, case when MaxMoney=%1 then '%2' else cast(MaxMoney as varchar(20)) end "
                           "as MaxText from TDTJJJT where MainID=? Order by MinMoney, ID")
                .arg(Increment::kNoUpperBound)
                .arg(infinityText()),
            {templateId}};
}

QList<GridColumn> bracketColumns()
{
    GridColumn upper = GridColumn::text(QStringLiteral("MaxText"), QStringLiteral("< 金额上限(万元)"));
    upper.align = Qt::AlignRight | Qt::AlignVCenter;
    return {GridColumn::hiddenField(QStringLiteral("ID")),
            GridColumn::number(QStringLiteral("MinMoney"), QStringLiteral(">= 金额下限(万元)"), QStringLiteral("0")),
            upper,
            GridColumn::coded(QStringLiteral("JTStyle"), QStringLiteral("竞价阶梯"), Increment::styleCaptions()),
            GridColumn::number(QStringLiteral("JTStep"), QStringLiteral("等幅阶梯金额"), QStringLiteral("0"))};
}

int addTemplate(TDM &dm, const QString &name, QString *error)
{
    return dm.insert(kMain, {{QStringLiteral("JTName"), name}}, error);
}

bool renameTemplate(TDM &dm, int id, const QString &name, QString *error)
{
    return dm.update(kMain, id, {{QStringLiteral("JTName"), name}}, error);
}

// A count query that yields no row is treated as a failure, reported with dm.lastError().
std::optional<int> bracketCount(TDM &dm, int templateId, QString *error)
{
    auto q = dm.select(QStringLiteral("select count(*) from TDTJJJT where MainID=?"), {templateId}, error);
    if (!q)
        return std::nullopt;
    if (!q->next()) {
        if (error)
            *error = dm.lastError();
        return std::nullopt;
    }
    return q->value(0).toInt();
}

// A failed count is reported as a failed delete rather than guessing whether brackets exist.
QString removeTemplate(TDM &dm, int id)
{
    const auto n = bracketCount(dm, id);
    if (!n)
        return msgDeleteFailed();
    if (*n > 0)
        return msgTemplateHasBrackets();
    // A bracket another desk adds between the count and the delete keeps
    // the template too.
    int removed = 0;
    if (!dm.exec(QStringLiteral("delete from TDTJJJTMain where ID=? and not exists "
                                "(select 1 from TDTJJJT where TDTJJJT.MainID=TDTJJJTMain.ID)"),
                 {id}, nullptr, &removed))
        return msgDeleteFailed();
    // Zero rows deleted means either brackets appeared since the count or the template is gone or
    // unreadable; a fresh count tells which message fits.
    if (removed == 0) {
        const auto now = bracketCount(dm, id);
        return now && *now > 0 ? msgTemplateHasBrackets() : msgDeleteFailed();
    }
    return {};
}

std::optional<Bracket> loadBracket(TDM &dm, int id, QString *error)
{
    auto q = dm.select(QStringLiteral("select * from TDTJJJT where ID=?"), {id}, error);
    if (!q)
        return std::nullopt;
    if (!q->next()) {
        if (error)
            *error = TDM::noSuchRowText();
        return std::nullopt;
    }
    return fromRecord(q->record());
}

// Checks run in a fixed order: bounds, then step, then style against step, then bound order. Only
// the first failure is reported. Example: "100", "∞", style 0, "0" gives {100, kNoUpperBound,
// 2580, 0}; "50", "50" gives msgUpperNotAbove().
std::optional<Bracket> parseBracket(const QString &lower, const QString &upper, int style, const QString &step,
                                    QString *message)
{
    auto refuse = [message](const QString &why) -> std::optional<Bracket> {
        if (message)
            *message = why;
        return std::nullopt;
    };
    // Surrounding spaces are ignored, so " ∞ " also means no upper bound.
    const bool noUpper = upper.trimmed() == infinityText();
    const auto lo = readWhole(lower);
    const auto hi = noUpper ? std::optional<qint64>(Increment::kNoUpperBound) : readWhole(upper);
    const auto st = readWhole(step);
    // The columns are 32-bit: a bound that does not fit is refused, never cut.
    if (!lo || !hi || !fits32(*lo) || !fits32(*hi))
        return refuse(msgBoundTooLarge());
    if (!st || !fits32(*st))
        return refuse(msgStepTooLarge());
    // Any style value other than kStyleFixed is stored as the 2580 style.
    const int s = style == Increment::kStyleFixed ? Increment::kStyleFixed : Increment::kStyle2580;
    if (*st != 0 && s == Increment::kStyle2580)
        return refuse(msgStepMismatch());
    if (!noUpper && *lo >= *hi)
        return refuse(msgUpperNotAbove());
    Bracket b;
    b.minMoney = static_cast<int>(*lo);
    b.maxMoney = static_cast<int>(*hi);
    b.style = s;
    b.step = static_cast<int>(*st);
    return b;
}

// mainId is written as given, so the caller sets it before saving a new bracket. On a failed
// insert the ID stays -1, so a retry inserts again.
SaveResult saveBracket(TDM &dm, Bracket &bracket)
{
    SaveResult res;
    const TDM::Values values{{QStringLiteral("MinMoney"), bracket.minMoney},
                             {QStringLiteral("MaxMoney"), bracket.maxMoney},
                             {QStringLiteral("JTStyle"), bracket.style},
                             {QStringLiteral("MainID"), bracket.mainId},
                             {QStringLiteral("JTStep"), bracket.step}};
    if (bracket.id < 0) {
        const int id = dm.insert(kSteps, values, &res.detail);
        if (id < 0) {
            res.message = msgSaveFailed();
            return res;
        }
        bracket.id = id;
    } else if (!dm.update(kSteps, bracket.id, values, &res.detail)) {
        res.message = msgSaveFailed();
    }
    return res;
}

// Any failure reported by execOnRow maps to msgDeleteFailed(); no engine detail is passed on.
QString removeBracket(TDM &dm, int id)
{
    if (!dm.execOnRow(QStringLiteral("delete from TDTJJJT where ID=?"), {id}))
        return msgDeleteFailed();
    return {};
}

std::optional<int> maxUpperBound(TDM &dm, int templateId, QString *error)
{
    auto q = dm.select(QStringLiteral("Select Max(MaxMoney) from TDTJJJT where MainID=?"), {templateId}, error);
    if (!q)
        return std::nullopt;
    if (!q->next()) {
        if (error)
            *error = dm.lastError();
        return std::nullopt;
    }
    // Max() over a template with no brackets yields NULL, reported as 0.
    return q->value(0).isNull() ? 0 : q->value(0).toInt();
}

} // namespace LadderStore
