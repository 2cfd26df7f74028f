#pragma once

#include "registration/RegisterStore.h"

#include <QWidget>

class FeedRefresh;
class ListGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TDM;

// The main window's page "报名管理": the registrations with their filter
// bar, the current registration's lots and joint bidders, and the buttons
// that change them.
class RegisterPage : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterPage(TDM &dm, QWidget *parent = nullptr);

    RegisterFilter filter() const;
    ListGrid *grid() const { return m_grid; }

public slots:
    // The navigation button: the list with the deposit filter only.
    void openFromNavigation();
    // "查询/刷新(&Q)": the list with the whole filter bar.
    bool query();
    void addRegistration();
    void editRegistration();
    void deleteRegistration();
    void changeQualification();
    void confirmRefund();
    void chooseBidder();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ReadyRegData(const RegisterFilter &filter);
    void registrationChanged();
    void pollSavedFlag();

    friend class TestGuiRegistrations;
    TDM &m_dm;
    QLineEdit *m_pubNo;
    QLineEdit *m_bidder;
    QPushButton *m_btnBidder;
    QComboBox *m_printed;
    QComboBox *m_deposit;
    QPushButton *m_btnQuery;
    ListGrid *m_grid;
    ListGrid *m_lotGrid;
    ListGrid *m_unionGrid;
    QPushButton *m_btnDelete, *m_btnEdit, *m_btnAdd, *m_btnPrintList, *m_btnPrintNotice, *m_btnCanBuy, *m_btnRefund,
        *m_btnImport;
    QTimer *m_timerRegRef;
    // The filter of the list as shown: another desk's save reloads with it,
    // whatever is half typed in the filter bar.
    RegisterFilter m_shown;
    FeedRefresh *m_feedRefresh = nullptr;
};
