#pragma once

#include "display/ResultsSummary.h"

#include <QDialog>

class ListGrid;
class QLabel;
class QPushButton;
class QTableWidget;
class TDM;

// "拍卖成果表": the announcements on the left, the results summary of the
// current one on the right, rebuilt whenever another announcement becomes
// current; the summary can be sent to Excel. Children carry object names
// ("pubList", "summaryGrid", "summaryTitle", "excelButton", "printButton",
// "exitButton") for the tests.
class TfrmPMCG : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPMCG(TDM &dm, QWidget *parent = nullptr);

    // Lists the announcements, newest first; false (after telling the
    // operator) when the list cannot be read.
    bool ReadyPubList();
    // Rebuilds the summary for this announcement (-1: none).
    void ReadyCountData(int pubId);
    const SummaryTable &summary() const { return m_summary; }

private:
    // "发送Excel": the grid with its title into a new workbook, opened at once.
    void sendToExcel();

    TDM &m_dm;
    SummaryTable m_summary;
    ListGrid *m_pubs;
    QLabel *m_title;
    QTableWidget *m_grid;
    QPushButton *m_excel;
    QPushButton *m_print;
    QPushButton *m_exit;
};

// Opens the window "拍卖成果表" modally.
void ShowResultsSummary(QWidget *parent, TDM &dm);
