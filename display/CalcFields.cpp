/*
 * Holds the calculated display fields stored in TCalcField: reading, saving and deleting them
 * through TDM, the captions and message texts of their editor, and applying them to a template's
 * text items. ReadyCalcPara loads every field and hands them to ApplyCalcFields. For each field
 * whose name appears in some item, ApplyCalcFields has the formula worked out, by default through
 * GetCalcReesult. GetCalcReesult puts each "[<key>]" value into Formula::Evaluate as a numbered
 * parameter, and plainNumber turns the result into text. A number field's result is then shaped by
 * FormatFloat before its unit is appended and the "[<name>]" key in the items is replaced.
 */
#include "display/CalcFields.h"

#include "app/Money.h"
#include "app/TDM.h"
#include "catalogue/ExdParaStore.h"
#include "catalogue/Formula.h"
#include "display/DisplayWorkFiles.h"

#include <QHash>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace CalcFields {

namespace {

// The two brackets around every placeholder name; GetCalcReesult searches formulas for them, and
// ApplyCalcFields wraps a field's name in them to build the key it replaces in item texts.
const QString kOpen = QStringLiteral("[<");
const QString kClose = QStringLiteral(">]");

// A column missing from the row gives 0 or an empty string, since QSqlRecord::value returns an
// invalid QVariant for an unknown name.
CalcField fromRecord(const QSqlRecord &r)
{
    CalcField f;
    f.id = r.value(QStringLiteral("ID")).toInt();
    f.propertyName = r.value(QStringLiteral("PropertyName")).toString();
    f.propertyType = r.value(QStringLiteral("PropertyType")).toInt();
    f.formatStr = r.value(QStringLiteral("FormatStr")).toString();
    f.unit = r.value(QStringLiteral("Unit")).toString();
    f.calcStr = r.value(QStringLiteral("CalcStr")).toString();
    return f;
}

// A result as the operator reads it: no exponent, no trailing zeros.
QString plainNumber(double v)
{
    // Ten fixed decimals, then trailing zeros and a bare point are cut: 0.1 gives "0.1000000000"
    // and then "0.1", and 12.0 gives "12".
    QString s = QString::number(v, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A negative value too small to show a digit at ten decimals, such as -1e-12, prints as
    // "-0.0000000000" and is trimmed to "-0", so the sign is dropped here.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

bool isDigitPlace(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

} // namespace

QStringList typeCaptions()
{
    return ExdParaStore::propertyTypeCaptions();
}

QStringList formatChoices()
{
    return {QStringLiteral("0.00"), QStringLiteral("0.0000"), QStringLiteral("0")};
}

QStringList unitChoices()
{
    return ExdParaStore::unitChoices();
}

QList<QStringList> commonPlaceholderGroups()
{
    return {
        {QStringLiteral("公告编号"), QStringLiteral("公告标题"), QStringLiteral("拍卖日期"), QStringLiteral("拍卖地点")},
        {QStringLiteral("交易序号"), QStringLiteral("拍品编码"), QStringLiteral("拍品名称"), QStringLiteral("拍品类型"),
         QStringLiteral("数量"), QStringLiteral("单位"), QStringLiteral("竟价单位"), QStringLiteral("起始价"),
         QStringLiteral("增价幅度")},
        {QStringLiteral("号牌"), QStringLiteral("单价"), QStringLiteral("总价")},
        {QStringLiteral("当前日期"), QStringLiteral("主办单位名称"), QStringLiteral("主办单位地址")},
    };
}

QStringList functionPlaceholders()
{
    return {QStringLiteral("金额小写转大写"), QStringLiteral("日期小写转大写")};
}

QString listSql()
{
    return QStringLiteral("Select * from TCalcField where 1=1  Order by PropertyName");
}

// Ordered by ID, so ApplyCalcFields applies fields in the order they were created. nullopt only
// when the query fails; a table without rows gives an empty list.
std::optional<QList<CalcField>> loadAll(TDM &dm, QString *error)
{
    auto q = dm.select(QStringLiteral("Select * from TCalcField Order by ID"), {}, error);
    if (!q)
        return std::nullopt;
    QList<CalcField> out;
    while (q->next())
        out << fromRecord(q->record());
    return out;
}

std::optional<CalcField> load(TDM &dm, int id, QString *error)
{
    // An empty record covers both a missing ID and a failed read; only the error text, filled by
    // TDM, tells the two apart.
    const QSqlRecord r = dm.row(QStringLiteral("TCalcField"), id, error);
    if (r.isEmpty())
        return std::nullopt;
    return fromRecord(r);
}

Result save(TDM &dm, CalcField &field)
{
    // The trimmed name is written back into the caller's field, so the caller sees exactly what
    // was stored.
    field.propertyName = field.propertyName.trimmed();
    if (field.propertyName.isEmpty())
        return {false, nameRequiredText()};
    const TDM::Values values = {
        {QStringLiteral("PropertyName"), field.propertyName},
        {QStringLiteral("PropertyType"), field.propertyType},
        {QStringLiteral("FormatStr"), field.formatStr},
        {QStringLiteral("Unit"), field.unit},
        {QStringLiteral("CalcStr"), field.calcStr},
    };
    // A negative insert result means failure, and the field then keeps id -1, so saving it again
    // tries another insert rather than an update.
    if (field.id < 0) {
        const int id = dm.insert(QStringLiteral("TCalcField"), values);
        if (id < 0)
            return {false, saveErrorText()};
        field.id = id;
    } else if (!dm.update(QStringLiteral("TCalcField"), field.id, values)) {
        return {false, saveErrorText()};
    }
    return {true, {}};
}

Result remove(TDM &dm, int id)
{
    if (!dm.execOnRow(QStringLiteral("Delete from TCalcField where ID=?"), {id}))
        return {false, deleteErrorText()};
    return {true, {}};
}

QString nameRequiredText()
{
    return QStringLiteral("指标名称必须输入！");
}

QString readErrorText()
{
    return QStringLiteral("读取数据库发生错误！");
}

QString saveErrorText()
{
    return QStringLiteral("存储数据发生错误！");
}

QString deleteErrorText()
{
    return QStringLiteral("删除数据发生错误！");
}

QString deleteQuestionText()
{
    return QStringLiteral("您确认删除选定计算参数指标吗？");
}

// Line order is kept, which matters because GetCalcReesult takes the first line with a matching
// key; a line without "=" gets an empty key, which never equals a "[<...>]" key.
DisplayVariableList variablesFromLines(const QStringList &lines)
{
    DisplayVariableList out;
    out.reserve(size_t(lines.size()));
    for (const QString &line : lines) {
        DisplayWorkFiles::Variable v = DisplayWorkFiles::splitVariable(line);
        out.emplace_back(std::move(v.key), std::move(v.value));
    }
    return out;
}

QString FormatFloat(const QString &format, double value)
{
    // NaN and infinities are formatted as zero rather than reaching Money::fixed.
    if (!std::isfinite(value))
        value = 0;
    // The first section, with quoted text turned into plain characters that
    // are marked as literal.
    QString chars;
    QList<bool> literal;
    QChar quote;
    // Only the first ";"-section is scanned. A quote character of the other kind inside quotes is
    // copied as a literal, and an unclosed quote makes the rest of the format literal, including
    // any ";".
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else {
                chars += c;
                literal << true;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            break;
        } else {
            chars += c;
            literal << false;
        }
    }
    // An empty format, or one made only of empty quotes such as "''", falls back to the plain
    // number.
    if (chars.isEmpty() && literal.isEmpty())
        return plainNumber(value);

    // True for an unquoted digit place, point or comma, the characters that may extend the
    // number's range past its last digit place.
    auto placeholder = [&](qsizetype i) {
        return !literal.at(i) && (isDigitPlace(chars.at(i)) || chars.at(i) == QLatin1Char('.')
                                  || chars.at(i) == QLatin1Char(','));
    };
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (!literal.at(i) && isDigitPlace(chars.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Without any digit place the text itself is the result: the format "-" shows "-" whatever the
    // value.
    if (first < 0)
        return chars;
    // A point or separator right after the last digit place still belongs to
    // the number ("0." and "#,").
    while (last + 1 < chars.size() && placeholder(last + 1))
        ++last;
    // Everything before the first digit place and after the extended last one is copied around the
    // number; for "$0.00" the prefix is "$" and the suffix is empty.
    const QString prefix = chars.left(first);
    const QString suffix = chars.mid(last + 1);

    // A "0" before the point raises the minimum integer width. After the point, fracZeros is the
    // position of the last "0", so "0.0#" gives 2 places of which 1 is always shown.
    int intZeros = 0;
    int fracZeros = 0;
    int fracPlaces = 0;
    bool grouping = false;
    bool afterPoint = false;
    for (qsizetype i = first; i <= last; ++i) {
        if (literal.at(i))
            continue;
        const QChar c = chars.at(i);
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                grouping = true;
        } else if (isDigitPlace(c)) {
            if (afterPoint) {
                ++fracPlaces;
                if (c == QLatin1Char('0'))
                    fracZeros = fracPlaces;
            } else if (c == QLatin1Char('0')) {
                ++intZeros;
            }
        }
    }

    // The absolute value is formatted so the sign can be placed later, in front of the prefix.
    QString digits = Money::fixed(std::fabs(value), fracPlaces);
    QString whole = digits;
    QString frac;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        whole = digits.left(point);
        frac = digits.mid(point + 1);
    }
    // Trailing zeros are cut only down to the forced places: with "0.##", 2.5 becomes "2.50", then
    // "2.5"; 3 becomes "3.00", then "3".
    while (frac.size() > fracZeros && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // With no forced integer digit a zero whole part disappears: "#.##" formats 0.25 as ".25".
    if (whole == QLatin1String("0") && intZeros == 0)
        whole.clear();
    while (whole.size() < intZeros)
        whole.prepend(QLatin1Char('0'));
    if (grouping) {
        // Separators are inserted from the right: "1234567" gets a comma at 4, then at 1, giving
        // "1,234,567".
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    }
    QString number = whole;
    if (!frac.isEmpty())
        number += QLatin1Char('.') + frac;
    // The minus sign is added only when a non-zero digit is shown, so -0.001 with "0.00" gives
    // "0.00", not "-0.00".
    bool nonZero = false;
    for (QChar c : number)
        if (c.isDigit() && c != QLatin1Char('0'))
            nonZero = true;
    if (value < 0 && nonZero)
        return QLatin1Char('-') + prefix + number + suffix;
    return prefix + number + suffix;
}

std::optional<double> displayNumber(const QString &value)
{
    return Money::parseAmount(value);
}

bool ApplyCalcFields(const QList<CalcField> &fields, QList<TDisplayText> &items, const DisplayVariableList &variables,
                     const Evaluator &evaluate)
{
    for (const CalcField &f : fields) {
        if (f.propertyName.isEmpty())
            continue;
        // The test looks for the bare name anywhere in an item's text, and it runs before
        // evaluation, so a field that is not used costs no formula work.
        const bool used = std::any_of(items.cbegin(), items.cend(),
                                      [&f](const TDisplayText &it) { return it.Text.contains(f.propertyName); });
        if (!used)
            continue;
        QString r = evaluate ? evaluate(f.calcStr, variables) : GetCalcReesult(f.calcStr, variables);
        // Only number fields are parsed and reshaped; text and date fields append their unit to
        // the evaluator's text unchanged.
        if (f.propertyType == CalcField::Number) {
            bool ok = false;
            const double v = r.trimmed().toDouble(&ok);
            // Returning here leaves the replacements already made by earlier fields in the items.
            if (!ok || !std::isfinite(v))
                return false;
            r = FormatFloat(f.formatStr, v);
        }
        const QString value = r + f.unit;
        const QString key = kOpen + f.propertyName + kClose;
        // Items are changed in place field by field, so a later field sees text that earlier
        // fields have already substituted.
        for (TDisplayText &it : items) {
            const qsizetype at = it.Text.indexOf(key);
            if (at >= 0)
                it.Text.replace(at, key.size(), value);
        }
    }
    return true;
}

} // namespace CalcFields

QString GetCalcReesult(const QString &formula, const DisplayVariableList &variables)
{
    // Each placeholder becomes a parameter of the evaluator named "<n>", a
    // name no operator writes; its value goes in as a number, never as text
    // of the formula. The scan goes on after the placeholder, so a value is
    // never looked at again.
    QString expr;
    // Parameter names are "<0>", "<1>" and so on, numbered by the count of parameters so far, so
    // each placeholder occurrence gets its own entry.
    QHash<QString, QString> params;
    qsizetype pos = 0;
    while (true) {
        const qsizetype i = formula.indexOf(CalcFields::kOpen, pos);
        if (i < 0)
            break;
        // The close bracket is searched from the open bracket; a "[<" with no ">]" after it ends
        // the scan, and the rest of the formula is appended unchanged.
        const qsizetype j = formula.indexOf(CalcFields::kClose, i);
        if (j < 0)
            break;
        // The key keeps its brackets, because variable keys are stored as "[<name>]".
        const QString key = formula.mid(i, j + 2 - i);
        QString value;
        for (const auto &[k, v] : variables) {
            if (k == key) {
                value = v;
                break;
            }
        }
        QString number;
        if (value.trimmed().isEmpty()) {
            number = QStringLiteral("0");
        } else if (const std::optional<double> d = CalcFields::displayNumber(value)) {
            // Seventeen significant digits keep the double exactly when it is read back as text.
            number = QString::number(*d, 'g', 17);
        } else {
            return QStringLiteral("0"); // a value that is no number
        }
        const QString name = QLatin1Char('<') + QString::number(params.size()) + QLatin1Char('>');
        params.insert(name, number);
        // For "[<单价>]*[<数量>]" the expression becomes "[<0>]*[<1>]", with params "<0>" and "<1>"
        // holding the two numbers.
        expr += formula.mid(pos, i - pos) + QLatin1Char('[') + name + QLatin1Char(']');
        pos = j + 2;
    }
    expr += formula.mid(pos);
    // The lookup answers only the generated names and returns nullopt for any other name the
    // evaluator asks about.
    const std::optional<double> v = Formula::Evaluate(expr, [&params](const QString &name) -> std::optional<QString> {
        const auto it = params.constFind(name);
        if (it == params.cend())
            return std::nullopt;
        return *it;
    });
    // A formula the evaluator cannot work out yields nullopt and gives "0", the same result as a
    // value that is not a number.
    return v ? CalcFields::plainNumber(*v) : QStringLiteral("0");
}

bool ReadyCalcPara(TDM &dm, QList<TDisplayText> &items, const DisplayVariableList &variables)
{
    // A failed read returns false before any item is touched.
    const std::optional<QList<CalcField>> fields = CalcFields::loadAll(dm);
    if (!fields)
        return false;
    return CalcFields::ApplyCalcFields(*fields, items, variables);
}
