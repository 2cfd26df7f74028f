#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTableWidget>

class QMenu;

// The mapping of data items to sheet columns in the import windows: one row
// per item with the columns "指标名称", "字段名称", "指标类型",
// "唯一性关键字段", "必填字段" (the last two hidden) and "对应Excel列", which
// holds the sheet column mapped to the item (empty when none).
class ColumnMapGrid : public QTableWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString caption;
        QString field;
        QString kind;
        QString unique;
        QString required;
    };
    static constexpr int kMappedColumn = 5;

    explicit ColumnMapGrid(QWidget *parent = nullptr);

    // The items, each with its mapping cleared.
    void setItems(const QList<Item> &items);
    // Maps every item to the sheet column of the same name, letter case
    // ignored; items without one are left as they are.
    void autoMap(const QStringList &sheetColumns);
    QString mapped(int row) const;
    void setMapped(int row, const QString &column);

    // The pop-up of "对应设定": every sheet column; choosing one maps it to
    // the current row. Shown under the button; the menu is returned so that
    // callers and tests can reach it. Without columns the menu is empty and
    // the button's hint says to choose a workbook first.
    QMenu *popupChoices(QWidget *button, const QStringList &sheetColumns);

    static QString chooseWorkbookFirstText(); // "请首先选择源Excel数据文件，然后再指定列对应关系。"

private:
    QMenu *m_menu = nullptr;
};
