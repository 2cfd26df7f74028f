#pragma once

#include "registration/RegisterStore.h"

#include <QDialog>
#include <QPointer>

class IdCardPicture;
class ListGrid;
class NumberEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;
class TDM;

// "新增/修改竟价方报名记录": one registration with its lots, joint bidders
// and identity pictures. Non-modal: several may be open at once, each
// saving on its own; a save raises the registration-saved flag that the
// registration page polls.
class TfrmRegisterEdit : public QDialog
{
    Q_OBJECT
public:
    // id -1: a new registration. Check isReady() before showing.
    TfrmRegisterEdit(TDM &dm, int id, QWidget *parent = nullptr);
    ~TfrmRegisterEdit() override;

    bool isReady() const { return m_ready; }
    const Registration &registration() const { return m_reg; }

    // The registration-saved flag: raised by every save, taken (and
    // cleared) by the page's refresh timer.
    static void raiseSavedFlag();
    static bool takeSavedFlag();

public slots:
    void chooseBidder();
    void choosePub();
    void choosePaddle();
    void startSelfChoice();
    void chooseLots();
    void addUnion();
    void removeUnion();
    bool SaveData();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void showRegistration();
    void showLots();
    void showUnions();
    void collect();
    void pollSelectedPaddle();
    QWidget *makePicturePage(int side);

    friend class TestGuiRegistrations;
    TDM &m_dm;
    Registration m_reg;
    bool m_ready = false;
    bool m_saved = false;
    bool m_isNew = true;

    QLineEdit *m_billId = nullptr;
    QLineEdit *m_bidder = nullptr;
    QLineEdit *m_pub = nullptr;
    QLineEdit *m_regTime = nullptr;
    NumberEdit *m_deposit = nullptr;
    QLineEdit *m_paddle = nullptr;
    QCheckBox *m_allPP = nullptr;
    QGroupBox *m_lotGroup = nullptr;
    ListGrid *m_lotGrid = nullptr;
    ListGrid *m_unionGrid = nullptr;
    QTabWidget *m_pictures = nullptr;
    IdCardPicture *m_front = nullptr; // identity card pictures (front, back)
    IdCardPicture *m_back = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_btnBidder = nullptr, *m_btnPub = nullptr, *m_btnPaddle = nullptr, *m_btnSelfChoice = nullptr,
                *m_btnLots = nullptr, *m_btnAddUnion = nullptr, *m_btnDelUnion = nullptr, *m_btnSave = nullptr,
                *m_btnCancel = nullptr;
    QTimer *m_pollTimer = nullptr;
};

// Opens the editor as a window that stays on top without blocking the
// caller and returns at once; nullptr when the registration could not be
// read (the message was shown).
TfrmRegisterEdit *ShowEditRegister(QWidget *parent, TDM &dm, int id);
