#pragma once

#include "results/ResultsStore.h"

#include <QWidget>

#include <optional>

class ListGrid;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TDM;

// The main window's page "成交结果统计": the results of the desk by day,
// lot type, lot, bidder and result, the bids behind the current result, and
// what can be done with a result: details, check and correct, give up or
// restore, and its printed documents.
class ResultsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ResultsPage(TDM &dm, QWidget *parent = nullptr);

    // The filter bar as it stands; withTexts false leaves the two text
    // filters out.
    ResultsStore::Filter filter(bool withTexts = true) const;
    ListGrid *grid() const { return m_grid; }
    ListGrid *bidGrid() const { return m_bidGrid; }

public slots:
    // "查询/刷新(&Q)": the whole filter bar.
    bool query();
    // The navigation button: day, type and result only.
    void openFromNavigation();

private:
    bool runQuery(const ResultsStore::Filter &filter);
    void resultChanged();
    void updateButtons();
    void showDetails();
    void checkAndCorrect();
    void giveUpOrRestore();
    void printConfirmation();
    void printHighestBid();
    void printFeeBill();

    friend class TestGuiResults;
    TDM &m_dm;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QComboBox *m_resType;
    QLineEdit *m_lot;
    QLineEdit *m_bidder;
    QComboBox *m_result;
    QPushButton *m_btnQuery;
    ListGrid *m_grid;
    ListGrid *m_bidGrid;
    QPushButton *m_btnDetails, *m_btnCheck, *m_btnGiveUp, *m_btnPrintList, *m_btnConfirmation, *m_btnFeeBill,
        *m_btnHighestBid;
    bool m_loading = false;
    // The filter of the list as shown, for the reload after another desk's save.
    std::optional<ResultsStore::Filter> m_shown;
};
