#pragma once

#include "registration/BidderStore.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class ListGrid;
class TDM;

// The bidder editor ("新增竟买人信息" / "查看/修改竟买人信息") with the
// bidder's contact persons. Contacts stay in memory until "确认" writes the
// bidder and its contacts together. exec() returns Accepted when saved.
class TfrmClient : public QDialog
{
    Q_OBJECT
public:
    // id -1 opens a new bidder.
    TfrmClient(TDM &dm, int id, QWidget *parent = nullptr);

    // False when the bidder could not be read (the message was shown; do not exec()).
    bool isReady() const { return m_ready; }
    // ID of the saved bidder (valid after Accepted).
    int savedId() const { return m_bidder.id; }

public slots:
    void save();
    void addLinker();
    void editLinker();
    void deleteLinker();
    void chooseArea();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nameEdited(const QString &name);
    void nameLeft();
    void updateAreaButton();
    void showLinkers(int current);

    friend class TestGuiBidders;
    TDM &m_dm;
    bool m_ready = false;
    Bidder m_bidder;
    QLineEdit *m_name, *m_code, *m_city, *m_address, *m_postCode, *m_homePage;
    QComboBox *m_areaClass;
    QPushButton *m_btnArea;
    ListGrid *m_linkerGrid;
};

// Opens the bidder editor; true when the bidder was saved. id -1 for a new bidder.
bool ShowEditBidder(QWidget *parent, TDM &dm, int id);
