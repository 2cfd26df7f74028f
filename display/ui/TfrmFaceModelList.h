#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class ListGrid;
class QPushButton;
class TDM;

// A template chosen from the list: its TFaceModel ID and name.
struct FaceModelChoice
{
    int id = -1;
    QString name;
};

// "拍卖显示模板管理": the display template list, for managing the templates
// or for picking one (of any kind, or of one kind).
class TfrmFaceModelList : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Manage, PickAny, PickKind };

    // kind is used by PickKind only.
    TfrmFaceModelList(TDM &dm, Mode mode, int kind = -1, QWidget *parent = nullptr);

    // Runs the list query; false (after telling the operator) when it fails.
    bool ReadyData();
    std::optional<FaceModelChoice> choice() const { return m_choice; }

    // Opens the template designer on a template (-1: a new one), in view
    // mode when viewOnly; returns true when the operator saved.
    using DesignerHook = std::function<bool(QWidget *parent, TDM &dm, int id, bool viewOnly)>;
    // The designer plugs in here; without it the buttons that open it stay
    // disabled.
    static void setDesignerHook(DesignerHook hook);
    static const DesignerHook &designerHook();

    ListGrid *m_grid;
    QPushButton *m_select;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QPushButton *m_exit;

public slots:
    void addModel();
    void editModel();
    void deleteModel();
    void selectCurrent();

private:
    void rowActivated();

    TDM &m_dm;
    Mode m_mode;
    int m_kind;
    std::optional<FaceModelChoice> m_choice;
};

// The list in management mode (desk menu "竞价显示模板").
void ShowFaceModelManager(QWidget *parent, TDM &dm);
// Picks any template (the designer's import of another template's items):
// its ID, or nothing when the list was left without a choice.
std::optional<int> SelectAnyFaceModel(QWidget *parent, TDM &dm);
// Picks a template of one kind (bidding, deal, no-sale templates of a lot).
std::optional<FaceModelChoice> SelectFaceModel(QWidget *parent, TDM &dm, int kind);
