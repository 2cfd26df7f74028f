#pragma once

#include "catalogue/PubStore.h"

#include <QDialog>

class ListGrid;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM;

// "新增/修改公告（批次）信息": one announcement with its notice file and the
// display templates its lots use. exec() returns Accepted when it was saved.
class TfrmEditAPub : public QDialog
{
    Q_OBJECT
public:
    // id -1 edits a new announcement.
    TfrmEditAPub(TDM &dm, int id, QWidget *parent = nullptr);

    // False when the announcement could not be read (said so; do not exec()).
    bool isReady() const { return m_ready; }
    // The announcement's ID once saved (-1 before).
    int pubId() const { return m_pub.id; }

    // The template choices held until the save, and the grid that shows them.
    PubModelSet &models() { return m_models; }
    void showModels();
    const PubNoticeFiles &noticeFiles() const { return m_files; }

public slots:
    void save();
    // "重新选择": copies a chosen notice file in.
    void chooseNoticeFile();
    // "查看": opens the notice with the desktop's program for it.
    void viewNoticeFile();
    // "从历史批次导入": copies another announcement's template choices.
    void importModels();
    // "重选数据模板": ticks the templates to apply; the grid shows the result.
    void chooseTemplates();
    // "关闭(&X)", Esc and the window's close: the files copied in go again.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillFields();
    void readFields();

    TDM &m_dm;
    bool m_ready = false;
    PubRecord m_pub;
    PubModelSet m_models;
    PubNoticeFiles m_files;

    QLineEdit *m_pubCode, *m_pubTitle, *m_pmhName, *m_fjFileName;
    QPlainTextEdit *m_pubContent;
    QDateTimeEdit *m_saleDate;
    QComboBox *m_saleAddress;
    ListGrid *m_modelGrid;
    QPushButton *m_btnChooseTemplates;
};

// Opens the editor on the announcement (-1: a new one); true when the user
// saved. *savedId, when given, receives the announcement's ID after a save.
bool ShowEditPub(QWidget *parent, TDM &dm, int id, int *savedId = nullptr);
