#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class ListGrid;
class TDM;

// "分段动态竞价阶梯": the ladder templates on the left, the brackets of the
// current template on the right.
class TfrmDTJJJT : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDTJJJT(TDM &dm, QWidget *parent = nullptr);

    // False when the templates could not be read (the message was shown; do not exec()).
    bool isReady() const { return m_ready; }

public slots:
    bool queryTemplates();
    bool queryBrackets();
    void addTemplate();
    void renameTemplate();
    void deleteTemplate();
    void addBracket();
    void editBracket();
    void deleteBracket();

private:
    friend class TestGuiLadders;
    TDM &m_dm;
    bool m_ready = false;
    ListGrid *m_templates;
    ListGrid *m_brackets;
    QGroupBox *m_bracketFrame;
    QPushButton *m_btnAddTemplate, *m_btnRenameTemplate, *m_btnDeleteTemplate;
    QPushButton *m_btnAddBracket, *m_btnEditBracket, *m_btnDeleteBracket, *m_btnExit;
};

// The template window, modal (base data menu "分段动态竞价阶梯模板").
void ShowLadderTemplates(QWidget *parent, TDM &dm);
