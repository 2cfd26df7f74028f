#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <optional>

class ListGrid;
class QPushButton;
class QTimer;
class TDM;

// The template list ("文档模板管理") in its two ways: management, and the
// choice of a template for a document.

struct ChosenTemplate
{
    int id = -1;
    QString name;
};

class TfrmWordModel : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Manage, Select };

    // resType and useType matter for the choice only.
    TfrmWordModel(QWidget *parent, TDM &dm, Mode mode, int resType = 0, int useType = 0);

    // Reads the list; false (after saying so) when it cannot be read.
    bool ReadyData();

    std::optional<ChosenTemplate> chosen() const { return m_chosen; }
    ListGrid *grid() const { return m_grid; }
    // Fires 80 ms after the chooser first becomes active.
    QTimer *autoChooseTimer() const { return m_autoTimer; }

    void addTemplate();
    void editTemplate();
    void deleteTemplate();
    void chooseTemplate();

protected:
    bool event(QEvent *event) override;

private:
    TDM &m_dm;
    Mode m_mode;
    int m_resType;
    int m_useType;
    ListGrid *m_grid;
    QTimer *m_autoTimer;
    bool m_autoArmed = false;
    std::optional<ChosenTemplate> m_chosen;
};

// The enabled templates of kind useType for lot type resType (or for every
// lot type); exactly one is taken by itself shortly after the window shows.
// nullopt when none was chosen (also when none fits or the list cannot be
// read, which says so).
std::optional<ChosenTemplate> SelectDocTemplate(QWidget *parent, TDM &dm, int resType, int useType);

// The management list with new, edit and delete.
void ShowWordModelManager(QWidget *parent, TDM &dm);
