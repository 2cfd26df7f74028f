#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class TDM;

// The bidders' own paddle choice ("竞买人主动选号窗口"): a borderless window on
// the second screen. It watches DisplayWork/DisplayWork.Txt: an announcement
// ID there offers the announcement's free paddles as a grid to click or to
// draw at random; "INIT" returns it to the idle picture. The confirmed
// paddle goes to DisplayWork/HPSelected.txt, where the registration editor
// picks it up.
class TfrmAutoSelectHP : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAutoSelectHP(TDM &dm, QWidget *parent = nullptr);
    ~TfrmAutoSelectHP() override;

    // The one open selection window, nullptr when none is open.
    static TfrmAutoSelectHP *openWindow();

    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    bool isIdle() const { return m_idle; }
    int pubId() const { return m_pubId; }
    // The paddles on offer, in grid order.
    QList<int> offered() const { return m_codes; }
    // The paddle in the current cell; -1 when that cell is empty or none is current.
    int currentPaddle() const;
    bool isDrawing() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void poll();
    void showIdle();
    void showPaddles(int pubId);
    void fillGrid();
    void layoutParts();
    void showCurrentAsChosen();
    void startDrawing();
    void stopDrawing();
    void drawOne();
    void chooseByHand();
    void confirm();

    TDM &m_dm;
    QPixmap m_background;
    QLabel *m_title = nullptr;
    QLabel *m_idleCaption = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_bigNumber = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_btnSelf = nullptr;
    QPushButton *m_btnRandom = nullptr;
    QPushButton *m_btnStop = nullptr;
    QPushButton *m_btnConfirm = nullptr;
    QTimer *m_poll = nullptr;
    QTimer *m_draw = nullptr;

    bool m_idle = true;
    int m_pubId = -1;
    QList<int> m_codes;
    int m_n = 1;
};

// Starts the bidders' own choice for the announcement: checks the second
// screen, opens the selection window there (or reuses the open one), asks it
// for the announcement's free paddles and lets the mouse reach that screen
// until the choice is confirmed or the window returns to idle. False, after
// telling the operator why, when it could not.
bool ShowAutoSelectHP(QWidget *parent, TDM &dm, int pubId);
