#pragma once

#include "results/SettleStore.h"

#include <QDialog>
#include <QSqlRecord>

class ListGrid;
class NumberEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDM;

// "买方结算管理" and "卖方结算查询": the parties of an announcement on the
// left, the deals of the current party on the right with the amounts to
// settle, fee adjustments, paging onto forms and the printed statement.
//
// At the buyer's checkout the operator types the paddle into "结算号牌" and
// presses Enter: the paddle's statement opens at once, to print or to save
// as PDF (F9 does the same for the current paddle).
class TfrmSettle : public QDialog
{
    Q_OBJECT
public:
    TfrmSettle(TDM &dm, SettleStore::Side side, QWidget *parent = nullptr);

    SettleStore::Side side() const { return m_side; }
    ListGrid *partyGrid() const { return m_parties; }
    ListGrid *dealGrid() const { return m_deals; }
    int pubId() const { return m_pubId; }

    // Takes an announcement as the picker returns it and lists its parties.
    void setAnnouncement(int id, const QString &code, const QString &title);
    // Makes the paddle current; false (after saying so) when it won nothing here.
    bool goToPaddle(int paddle);

    // The statement of the rows shown, as the report prints it: the report
    // rows (blank lines up to the form) and the named texts. False with the
    // message shown when there is nothing to print.
    struct Statement
    {
        SettleStore::ReportForm form;
        QList<QSqlRecord> shown;     // the deal rows as the list shows them
        QList<QSqlRecord> rows;      // with blank lines up to the form
        QHash<QString, QString> texts;
    };
    bool statement(bool preprinted, Statement *out);

public slots:
    void choosePub();
    void refreshParties();
    void adjustCommission();     // buyer
    void adjustCatalogueFee();   // seller, over the selection
    void adjustConsignorFees();  // seller
    void printStatement();       // "结算打印"
    void printOnForm();          // "套打"
    void saveStatementPdf();     // the statement as a PDF file
    void nextPage();
    void previousPage();

private:
    void reloadDeals();
    void repaginate();
    void showPage();
    void print(bool preprinted);
    int currentParty() const;
    QString currentPartyName() const;
    bool dealsOpen();

    friend class TestGuiSettle;
    TDM &m_dm;
    SettleStore::Side m_side;
    int m_pubId = -1;
    QString m_pubTitle;
    QLineEdit *m_pubCode, *m_pubTitleEdit;
    QPushButton *m_btnPub;
    ListGrid *m_parties;
    ListGrid *m_deals;
    QLineEdit *m_paddle = nullptr;
    QPushButton *m_btnRefresh = nullptr;
    QPushButton *m_btnCommission = nullptr, *m_btnCatalogue = nullptr, *m_btnFees = nullptr;
    QPushButton *m_btnPrint, *m_btnForm, *m_btnPdf, *m_btnClose;
    QCheckBox *m_pagingOn;
    QSpinBox *m_perPage;
    QLabel *m_pageCount;
    QComboBox *m_page;
    QPushButton *m_btnPrev, *m_btnNext;
    QList<QSqlRecord> m_allDeals;
    SettleStore::Paging m_paging;
    bool m_dealsLoaded = false;
};

// The consignor fee dialog "委托方费用调整" on one deal.
class TfrmPrvCustEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrvCustEdit(const SettleStore::ConsignorFees &fees, QWidget *parent = nullptr);
    SettleStore::ConsignorFees fees() const;

private:
    friend class TestGuiSettle;
    NumberEdit *m_commission, *m_insurance, *m_catalogue, *m_other;
};

void ShowBuyerSettle(QWidget *parent, TDM &dm);
void ShowSellerSettle(QWidget *parent, TDM &dm);
