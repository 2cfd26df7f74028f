#pragma once

#include "catalogue/ProviderStore.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TDM;

// The consignor editor: "新增拍品提供方信息" for a new consignor,
// "查看/修改拍品提供方信息" for an existing one.
class TfrmProvider : public QDialog
{
    Q_OBJECT
public:
    TfrmProvider(TDM &dm, int id, QWidget *parent = nullptr);

    // Loads the row; false (after telling the operator) when it cannot be read.
    bool ReadyData();
    // ID of the consignor after a save (-1 before).
    int savedId() const { return m_rec.id; }

    QLineEdit *m_name;
    QLineEdit *m_code;
    QLineEdit *m_linkName;
    QLineEdit *m_tel;
    QLineEdit *m_mobile;
    QLineEdit *m_address;
    QLineEdit *m_postCode;
    QLineEdit *m_email;
    QLineEdit *m_homePage;
    QLineEdit *m_bank;
    QLineEdit *m_bankNo;
    QLineEdit *m_sfCode;
    QPushButton *m_ok;
    QPushButton *m_cancel;

public slots:
    void SaveData();

private:
    TDM &m_dm;
    int m_id;
    ProviderRecord m_rec;
};

// Opens the editor on a consignor (-1 for a new one); true when it was saved.
bool ShowEditProvider(QWidget *parent, TDM &dm, int id);
