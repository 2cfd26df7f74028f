#pragma once

#include "exchange/PartyImport.h"
#include "exchange/Workbook.h"

#include <QDialog>

class QLabel;
class QPushButton;
class SheetGrid;
class TDM;

// The three imports of a fixed sheet: consignors ("提供方/委托人信息导入"),
// bidders ("竞买人信息导入") and registrations ("报名信息导入"). The sheet is
// shown read-only; "导入(&L)" checks the headings, imports row by row and
// writes the skipped rows to tmp.txt, which is opened.
class TfrmPartyImport : public QDialog
{
    Q_OBJECT
public:
    enum class What { Consignors, Bidders, Registrations };

    TfrmPartyImport(TDM &dm, What what, QWidget *parent = nullptr);

    // Rows written by the last import.
    int imported() const { return m_imported; }
    SheetGrid *grid() const { return m_grid; }

private:
    void chooseWorkbook();
    void runImport();
    QString sheetName() const; // with "$"
    PartyImport::Kind partyKind() const; // consignors or bidders

    TDM &m_dm;
    What m_what;
    QLabel *m_file;
    SheetGrid *m_grid;
    QPushButton *m_btnChoose;
    QPushButton *m_btnImport;
    bool m_loaded = false;
    int m_imported = 0;
};

// Opens the window modally; true when anything was imported (the caller's
// list is to be refreshed).
bool ShowPartyImport(QWidget *parent, TDM &dm, TfrmPartyImport::What what);

// Set after a registration import, taken (and cleared) by the registration
// tab's refresh timer.
bool takeRegistrationsImportedFlag();
