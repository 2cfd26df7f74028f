/*
 * Groups and sums the register's deals in memory rather than in SQL. compute reads one row per
 * deal from V_Sale, turns each grouping value into a Key and collects it into a Group in an
 * ordered map, then builds one QSqlRecord per group. columns, chartPoints and previewTitle are
 * built from the same dimensions() table and the same level indexes, so the table columns, chart
 * labels and print title line up with the rows compute returns. The level indexes given to compute
 * should also be given to these.
 */
#include "results/SaleStatStore.h"

#include "app/Money.h"
#include "app/RecordTableModel.h"
#include "app/TDM.h"
#include "catalogue/LotCodes.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <compare>
#include <map>

namespace SaleStat {

namespace {

// Field names of the three measure columns; measureNames returns them in Measure order, so
// chartPoints finds a measure's field by its enum value.
const QString kCount = QStringLiteral("宗数");
const QString kAmount = QStringLiteral("成交总金额_万");
const QString kFee = QStringLiteral("服务费_元");

// A grouping value: NULL and empty text are one group, ordered first; codes
// compare as numbers, texts by their code points, so both engines order alike.
struct Key
{
    // A key starts as null, so a default Key() is the one value every row shares on a missing
    // second level.
    bool null = true;
    qint64 number = 0;
    QList<uint> text;

    // A numeric value that does not convert to an integer becomes null and joins the NULL group
    // instead of becoming code 0.
    static Key of(const QVariant &v, bool numeric)
    {
        Key k;
        if (v.isNull())
            return k;
        if (numeric) {
            bool ok = false;
            k.number = v.toLongLong(&ok);
            k.null = !ok;
            return k;
        }
        const QString s = v.toString();
        k.null = s.isEmpty();
        k.text = s.toUcs4();
        return k;
    }

    // Converts back to the row's value: NULL for the null group, an int for a code (the stored
    // qint64 is truncated to int), otherwise the text rebuilt from its code points.
    QVariant value(bool numeric) const
    {
        if (null)
            return QVariant();
        if (numeric)
            return QVariant(int(number));
        return QVariant(QString::fromUcs4(reinterpret_cast<const char32_t *>(text.constData()), text.size()));
    }

    // Text keys keep number at 0, so for them only the code-point comparison decides; numeric keys
    // keep text empty, so only the number decides.
    std::strong_ordering operator<=>(const Key &o) const
    {
        if (null != o.null)
            return null ? std::strong_ordering::less : std::strong_ordering::greater;
        if (number != o.number)
            return number <=> o.number;
        return std::lexicographical_compare_three_way(text.begin(), text.end(), o.text.begin(), o.text.end());
    }
    bool operator==(const Key &o) const { return (*this <=> o) == std::strong_ordering::equal; }
};

// amounts holds one total per deal; fees holds two entries per deal, the buyer's and the
// consignor's commission, so the fee sum covers both sides.
struct Group
{
    int count = 0;
    QList<double> amounts;
    QList<double> fees;
};

// Only dimensions with a first-level button may lead; Quarter has an empty firstButton, so it is
// refused as level 1.
bool validLevel1(int level)
{
    return level >= 0 && level < dimensions().size() && !dimensions().at(level).firstButton.isEmpty();
}

// Any dimension, Quarter included, or NoLevel may be the second level.
bool validLevel2(int level)
{
    return level == NoLevel || (level >= 0 && level < dimensions().size());
}

// The caption a level goes by in titles: its button without the leading "分".
QString levelName(const QString &button)
{
    // Drops the first character, e.g. "分年度" gives "年度"; an empty caption stays empty.
    return button.mid(1);
}

} // namespace

const QList<Dimension> &dimensions()
{
    static const QList<Dimension> list = {
        {QStringLiteral("年度"), QStringLiteral("SaleYear"), 50, QStringLiteral("分年度"), QStringLiteral("分年度"), false},
        {QStringLiteral("季度"), QStringLiteral("SaleQuarter"), 50, QString(), QStringLiteral("分季度"), false},
        {QStringLiteral("拍品类型"), QStringLiteral("ResType"), 50, QStringLiteral("分拍品类型"),
         QStringLiteral("分拍品类型"), true},
        {QStringLiteral("竞得人"), QStringLiteral("DvpName"), 100, QStringLiteral("分竟得人"), QStringLiteral("分竟得人"),
         false},
        {QStringLiteral("交易公告"), QStringLiteral("PubCode"), 80, QStringLiteral("分交易公告"),
         QStringLiteral("分交易公告"), false},
        {QStringLiteral("提供方"), QStringLiteral("ProvName"), 100, QStringLiteral("分提供方"),
         QStringLiteral("分提供方"), false},
    };
    return list;
}

QString noLevelButton()
{
    return QStringLiteral("不分类");
}

QStringList measureNames()
{
    return {kCount, kAmount, kFee};
}

// On any failure ok stays false and error holds the operator's message; rows are built only after
// the whole query has been read.
Result compute(TDM &dm, int level1, int level2)
{
    Result r;
    r.level1 = level1;
    r.level2 = level2;
    // Checked before the range checks, so two equal indexes always get the "same level" message,
    // even when that index is invalid.
    if (level1 == level2) {
        r.error = QStringLiteral("一级分类与二级分类不能相同！");
        return r;
    }
    if (!validLevel1(level1) || !validLevel2(level2)) {
        r.error = QStringLiteral("读取数据发生错误！");
        return r;
    }
    const Dimension &d1 = dimensions().at(level1);
    const Dimension *d2 = level2 == NoLevel ? nullptr : &dimensions().at(level2);

    // The column names come from the table above, never from input.
    QString sql = QStringLiteral("Select ") + d1.column;
    if (d2)
        sql += QStringLiteral(", ") + d2->column;
    sql += QStringLiteral(", Total, DVPCustTotal, PRVCustTotal from V_Sale where SaleType=?");
    // Only deals are counted: the bound 1 is SaleType Deal.
    auto q = dm.select(sql, {1});
    if (!q) {
        r.error = QStringLiteral("读取数据发生错误！");
        return r;
    }

    // The map's ordering of the Key pairs gives the row order: by level1 key, then level2 key,
    // with the null group first on each level.
    std::map<std::pair<Key, Key>, Group> groups;
    while (q->next()) {
        const Key k1 = Key::of(q->value(0), d1.numeric);
        const Key k2 = d2 ? Key::of(q->value(1), d2->numeric) : Key();
        // Index of Total in the select: after one grouping column it is 1, after two it is 2; the
        // two commission totals follow it.
        const int base = d2 ? 2 : 1;
        Group &g = groups[{k1, k2}];
        ++g.count;
        g.amounts.append(q->value(base).toDouble());
        // Each fee as the register shows it, to the fen.
        g.fees.append(q->value(base + 1).toDouble());
        g.fees.append(q->value(base + 2).toDouble());
    }
    // A read error partway through discards the groups already collected.
    if (q->lastError().isValid()) {
        r.error = QStringLiteral("读取数据发生错误！");
        return r;
    }

    QStringList fields{d1.caption};
    if (d2)
        fields << d2->caption;
    fields << kCount << kAmount << kFee;
    // Amounts are summed to 4 decimals (万元) and fees to 2 (fen).
    for (const auto &[key, g] : groups) {
        QVariantList values{key.first.value(d1.numeric)};
        if (d2)
            values << key.second.value(d2->numeric);
        values << g.count << Money::exactSum(g.amounts, 4) << Money::exactSum(g.fees, 2);
        r.rows.append(RecordTableModel::makeRecord(fields, values));
    }
    r.ok = true;
    return r;
}

// An out-of-range level, NoLevel included, adds no grouping column, so the list has one or two
// grouping columns followed by the three measures.
QList<GridColumn> columns(int level1, int level2)
{
    QList<GridColumn> cols;
    for (int level : {level1, level2}) {
        if (level < 0 || level >= dimensions().size())
            continue;
        const Dimension &d = dimensions().at(level);
        if (level == LotType)
            cols << GridColumn::coded(d.caption, d.caption, LotCodes::biddingLotTypeCaptions(), d.width);
        else
            cols << GridColumn::text(d.caption, d.caption, d.width);
    }
    cols << GridColumn::number(kCount, QStringLiteral("宗数"), QStringLiteral("0"), 80)
                .withFooter(GridColumn::Footer::Sum, QStringLiteral("0"))
         << GridColumn::number(kAmount, QStringLiteral("成交总金额(万)"), QStringLiteral("0.0000"), 100)
                .withFooter(GridColumn::Footer::Sum, QStringLiteral("0.0000"))
         << GridColumn::number(kFee, QStringLiteral("服务费(元)"), QStringLiteral("0.00"), 70)
                .withFooter(GridColumn::Footer::Sum, QStringLiteral("0.00"));
    return cols;
}

QList<ChartPoint> chartPoints(const QList<QSqlRecord> &rows, int level1, int level2, Measure measure)
{
    const QList<GridColumn> cols = columns(level1, level2);
    // The number of grouping columns, since columns always ends with exactly three measure
    // columns.
    const int levels = int(cols.size()) - 3;
    const QString field = measureNames().value(int(measure));
    QList<ChartPoint> points;
    points.reserve(rows.size());
    for (const QSqlRecord &row : rows) {
        QString label;
        for (int i = 0; i < levels; ++i)
            label += formatGridValue(row.value(cols.at(i).field), cols.at(i));
        const QVariant v = row.value(field);
        // Rounded to two decimals as the table shows it, so a 4-decimal amount such as 12.34567
        // plots as 12.35.
        const double value = v.isNull() ? 0.0 : Money::fixed(v.toDouble(), 2).toDouble();
        points.append({label, value});
    }
    return points;
}

// dimensions().value gives an empty Dimension for an index out of range, so a bad level yields
// "按[]" instead of failing.
QString previewTitle(int level1, int level2)
{
    QString title = QStringLiteral("按[") + levelName(dimensions().value(level1).firstButton) + QStringLiteral("]");
    if (level2 != NoLevel)
        title += QStringLiteral("和[") + levelName(dimensions().value(level2).secondButton) + QStringLiteral("]");
    return title + QStringLiteral("统计的土地成交信息");
}

} // namespace SaleStat
