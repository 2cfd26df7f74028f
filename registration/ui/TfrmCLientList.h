#pragma once

#include "registration/BidderStore.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class ListGrid;
class TDM;

// The bidder list "竞买人信息管理", for management or for picking a bidder.
class TfrmCLientList : public QDialog
{
    Q_OBJECT
public:
    enum class Mode {
        Manage,           // add, edit, delete; the grid's Enter edits
        PickForEditor,    // the registration editor's picker: management stays
        PickForFilter,    // the registration list's filter: picking only
    };

    TfrmCLientList(TDM &dm, Mode mode, QWidget *parent = nullptr);

    // False when the first query failed (the message was shown; do not exec()).
    bool isReady() const { return m_ready; }
    // The bidder picked with "选中(&S)" (valid after Accepted in a picking mode).
    const BidderChoice &choice() const { return m_choice; }

public slots:
    bool query();
    void addBidder();
    void editBidder();
    void deleteBidder();
    void choose();


private:
    void activateRow();
    void requeryAfterEdit(int id);

    friend class TestGuiBidders;
    TDM &m_dm;
    Mode m_mode;
    bool m_ready = false;
    BidderChoice m_choice;
    QLineEdit *m_filterText;
    QComboBox *m_filterArea;
    ListGrid *m_grid;
    QPushButton *m_btnQuery, *m_btnAdd, *m_btnEdit, *m_btnDelete, *m_btnImport, *m_btnExit, *m_btnSelect;
};

// The list in management mode (base data menu "竞买人信息").
void ShowBidderList(QWidget *parent, TDM &dm);
// Picks a bidder; nullopt when the operator leaves without choosing.
// fromRegistrationFilter: captioned "选择受让人信息", without add/edit/delete.
std::optional<BidderChoice> SelectBidder(QWidget *parent, TDM &dm, bool fromRegistrationFilter);
