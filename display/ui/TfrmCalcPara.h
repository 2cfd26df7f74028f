#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class ListGrid;
class TDM;

// "计算参数管理": the calculated display fields, to manage them or to pick
// one for a template.
class TfrmCalcPara : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Manage, Select };

    TfrmCalcPara(QWidget *parent, TDM &dm, Mode mode);

    // Runs the list query; false (after telling the operator) when it fails.
    bool ReadyData();
    // The name chosen in selection mode.
    std::optional<QString> chosenName() const { return m_chosen; }

private:
    void addField();
    void editField();
    void deleteField();
    void selectCurrent();
    void rowActivated();

    TDM &m_dm;
    Mode m_mode;
    ListGrid *m_grid;
    std::optional<QString> m_chosen;
};

// The field list in management mode (main menu "计算参数管理").
void ShowCalcParaManager(QWidget *parent, TDM &dm);
// Picks a field: its PropertyName, or nothing when the list was left
// without a choice.
std::optional<QString> SelectCalcPara(QWidget *parent, TDM &dm);
