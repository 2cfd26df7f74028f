#pragma once

#include "display/DesignerModel.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TDM;
class DesignerSurface;

// The template designer: the display's own surface (1024 × 768, drawn by the
// template renderer exactly as the hall sees it) under a toolbar, with the
// mouse and key rules of the designer, its context menu, the lot picture
// area with its adjusting buttons, and undo/redo of every change.
class TfrmModelDesigner : public QDialog
{
    Q_OBJECT
public:
    TfrmModelDesigner(TDM &dm, bool viewOnly, QWidget *parent = nullptr);

    // Loads the template (-1: a new one of kind 0). False after telling the
    // operator when it cannot be read.
    bool open(int id);

    DesignerModel &model() { return m_model; }
    // The drawing surface the mouse works on.
    QWidget *surface() const;
    QMenu *contextMenu() const { return m_menu; }
    // The frame the surface shows now (tests compare it with the display).
    QImage frame() const;

public slots:
    bool save();          // "保存(不退出)"
    void saveAndClose();  // "保存"
    void quit();          // "退出": asks first when there are unsaved changes
    void addText();       // "添加文字"
    void chooseBackground();
    void editCurrent();   // the properties dialog on the current item
    void undo();
    void redo();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void buildMenu();
    void syncToolbar();
    void changed();
    void clearAll();
    void uniformColor();
    void importFromTemplate();
    void chooseTestPicture();
    void simulate();
    void placePictureControls();

    friend class TestGuiDesigner;
    TDM &m_dm;
    bool m_viewOnly;
    DesignerModel m_model;
    DesignerSurface *m_surface;
    QLineEdit *m_name;
    QComboBox *m_kind;
    QCheckBox *m_showPicture;
    QPushButton *m_btnAddText, *m_btnBackground, *m_btnSave, *m_btnQuit;
    QMenu *m_menu;
    QAction *m_saveStay = nullptr;
    QAction *m_grid = nullptr;
    QList<QToolButton *> m_areaButtons;
    QPushButton *m_btnTestPicture, *m_btnSimulate;
    QLabel *m_areaHint;
    bool m_closing = false;
};

// Opens the designer modally on a template (-1: a new one); true when the
// operator closed it with "保存". The template list plugs this in.
bool ShowModelDesigner(QWidget *parent, TDM &dm, int id, bool viewOnly);
