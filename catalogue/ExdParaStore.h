#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

class TDM;

// A parameter template (TExdPara): a named list of parameters for one lot type.
struct ExdParaTemplate
{
    int id = -1;
    int useForType = 0;
    QString title;
};

// One parameter of a template (TExdParaDetail).
struct ExdParaProperty
{
    enum Type { Text = 0, Number = 1, Date = 2 };
    int id = -1;
    int mainId = -1;
    int sortIdx = 0;
    QString propertyName;
    int propertyType = Text;
    QString formatStr;
    QString unit;
    QString defaultSelect;
    int hisSelect = 0;
    QString calcStr;
    int noNull = 0;
};

// One parameter value of a lot (TResPara), as the lot editor's grid holds it.
// The type is its label ("文本", "数值", "日期"); the flags are "0"/"1".
struct ResParaRow
{
    QString paraName;
    QString paraType;
    QString paraValue;
    QString formatStr;
    QString unit;
    QString defaultSelect;
    QString hisSelect;
    QString calcStr;
    QString noNull;

    bool isNumber() const;
    bool isDate() const;
};

class ExdParaStore
{
public:
    struct Result
    {
        bool ok = false;
        QString message;  // empty on success
    };

    explicit ExdParaStore(TDM &dm) : m_dm(dm) {}

    // Captions of PropertyType in the template manager.
    static QStringList propertyTypeCaptions();  // 文本, 数字, 日期
    // Labels of ParaType in a lot's rows.
    static QStringList paraTypeLabels();        // 文本, 数值, 日期
    static QString paraTypeLabel(int propertyType);
    // The formats and units the parameter editor offers.
    static QStringList formatChoices();
    static QStringList unitChoices();

    // Templates, ordered by UseForType and Title; lotType < 0 lists all.
    static QString templateListSql(int lotType, QVariantList *params);
    // Parameters of a template in SortIdx order.
    static QString propertyListSql(int mainId, QVariantList *params);

    std::optional<ExdParaTemplate> loadTemplate(int id, QString *error = nullptr);
    Result saveTemplate(ExdParaTemplate &rec);
    // Refused while the template has parameters.
    Result removeTemplate(int id);

    std::optional<ExdParaProperty> loadProperty(int id, QString *error = nullptr);
    // A new parameter (id -1) is placed after the last one of its template.
    Result saveProperty(ExdParaProperty &rec);
    // The others keep their SortIdx (a gap may stay).
    Result removeProperty(int id);
    // Swaps the parameter's place with its neighbour above (up) or below;
    // false with nothing changed when there is no such neighbour.
    Result moveProperty(int id, bool up);

    std::optional<std::vector<ExdParaProperty>> properties(int mainId, QString *error = nullptr);

    // Lot side --------------------------------------------------------------

    std::optional<std::vector<ResParaRow>> loadLotParams(int lotId, QString *error = nullptr);
    // The lot's rows become exactly these (named rows only). Joins the
    // caller's transaction when there is one.
    bool saveLotParams(int lotId, const std::vector<ResParaRow> &rows, QString *error = nullptr);
    static bool saveLotParams(TDM &dm, int lotId, const std::vector<ResParaRow> &rows, QString *error = nullptr);

    // Values stored before for a parameter of this name, in any lot, sorted.
    QStringList historyValues(const QString &paraName);

    // The rows a template gives a lot: one per template parameter, carrying
    // the current value of a row of the same name (letter case ignored).
    // nullopt when the template cannot be read; an empty template gives an
    // empty list (the caller then keeps its rows).
    std::optional<std::vector<ResParaRow>> applyTemplate(int mainId, const std::vector<ResParaRow> &current,
                                                         QString *error = nullptr);
    static std::vector<ResParaRow> rowsFromTemplate(const std::vector<ExdParaProperty> &props,
                                                    const std::vector<ResParaRow> &current);

    // The first named row that must be filled and is empty: its index and the
    // message; index -1 when every required row is filled.
    struct NoNullCheck
    {
        int row = -1;
        QString message;
    };
    static NoNullCheck CheckNoNull(const std::vector<ResParaRow> &rows);

    // After the number row `changed` got a new value: recomputes every row
    // whose formula names it. Returns the indexes of the rows recomputed.
    static QList<int> CheckAutoCalc(std::vector<ResParaRow> &rows, int changed);

    static QString readErrorText() { return QStringLiteral("读取数据库发生错误！"); }
    static QString saveErrorText() { return QStringLiteral("存储数据发生错误！"); }
    static QString deleteErrorText() { return QStringLiteral("删除数据发生错误！"); }

private:
    TDM &m_dm;
};
