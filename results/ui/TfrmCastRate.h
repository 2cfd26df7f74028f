#pragma once

#include <QDialog>

class ListGrid;
class QListWidget;
class QPushButton;
class TDM;

// "服务费收取比例设定": the fee brackets of each lot type.
class TfrmCastRate : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCastRate(TDM &dm, QWidget *parent = nullptr);

    // False when the first query failed (the message was shown; do not exec()).
    bool isReady() const { return m_ready; }
    int currentResType() const;

public slots:
    bool query();
    void addBracket();
    void editBracket();
    void deleteBracket();

private:
    static constexpr int kMarketType = 0;

    friend class TestGuiCastRate;
    TDM &m_dm;
    bool m_ready = false;
    QListWidget *m_types;
    ListGrid *m_grid;
    QPushButton *m_btnAdd, *m_btnEdit, *m_btnDelete, *m_btnExit;
};

// The fee schedule window (main menu "服务费/保险费/代扣税费(其他费)比例").
void ShowCastRateManager(QWidget *parent, TDM &dm);
