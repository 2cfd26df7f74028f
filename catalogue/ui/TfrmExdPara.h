#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class ListGrid;
class QGroupBox;
class QPushButton;
class QTimer;
class TDM;

// "拍品扩展参数指标管理": parameter templates on the left, the parameters of
// the current template on the right. The same window serves as the template
// picker (one lot type, no change buttons) and the parameter picker.
class TfrmExdPara : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Manage, SelectTemplate, SelectProperty };

    TfrmExdPara(QWidget *parent, TDM &dm, Mode mode, int lotType = -1);

    bool ReadyData();

    int chosenId() const { return m_chosenId; }
    QString chosenName() const { return m_chosenName; }

    ListGrid *templateGrid() const { return m_types; }
    ListGrid *propertyGrid() const { return m_props; }
    // Fires 500 ms after the picker appears when exactly one template fits.
    QTimer *autoChooseTimer() const { return m_autoTimer; }

    void addTemplate();
    void editTemplate();
    void deleteTemplate();
    void addProperty();
    void editProperty();
    void deleteProperty();
    void moveProperty(bool up);
    void chooseTemplate();
    void chooseProperty();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadProperties();

    TDM &m_dm;
    Mode m_mode;
    int m_lotType;
    ListGrid *m_types;
    ListGrid *m_props;
    QGroupBox *m_propBox;
    QTimer *m_autoTimer;
    int m_chosenId = -1;
    QString m_chosenName;
};

// The template manager ("拍品扩展指标设置").
void ShowExdParaManager(QWidget *parent, TDM &dm);
// Picks a template of the lot type; nullopt when none was chosen.
std::optional<int> SelectExdPara(QWidget *parent, TDM &dm, int lotType);
// Picks a parameter name of any template.
std::optional<QString> SelectExdParaProperty(QWidget *parent, TDM &dm);
// Template and parameter editors (-1 for a new record); true when saved.
bool ShowEditExdParaType(QWidget *parent, TDM &dm, int id);
bool ShowEditExdParaProperty(QWidget *parent, TDM &dm, int mainId, int id);
