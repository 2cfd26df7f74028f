#pragma once

#include "display/CalcFields.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TDM;

// "新增/修改计算参数": one calculated display field. The formula is typed
// or built from placeholders that the two insertion buttons put at the caret.
class TfrmCalcParaEdit : public QDialog
{
    Q_OBJECT
public:
    // id < 0 edits a new field.
    TfrmCalcParaEdit(QWidget *parent, TDM &dm, int id);

    // Reads the field; false (after telling the operator) when it cannot.
    bool ReadyData();
    int fieldId() const { return m_rec.id; }

private:
    void insertPlaceholder(const QString &name);
    void insertAtStart(const QString &name);
    void showCommonMenu();
    void insertExdProperty();
    void SaveData();

    TDM &m_dm;
    CalcField m_rec;
    QLineEdit *m_name;
    QComboBox *m_type;
    QComboBox *m_unit;
    QComboBox *m_format;
    QLineEdit *m_calc;
    QPushButton *m_common;
    QMenu *m_commonMenu;
};

// Opens the editor on a field (-1: a new one); true when the operator saved.
bool ShowEditCalcPara(QWidget *parent, TDM &dm, int id);
