#pragma once

#include "bidding/BidStore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

// What the desk and the projection display share in memory, one of each per
// program run: whether a display is open, the desk's request to close it,
// the countdown, the progress table and the screen-capture request. Both
// sides run on the interface thread; the display looks at these from its
// timers (close check, redraw), so nothing here signals.
class DisplayChannel
{
public:
    static DisplayChannel &instance();

    // --- the display window
    bool displayOpen() const { return m_open; }
    // Events 1 and 2, once the window is up: open, no close pending.
    void displayOpened();
    // The window closed for any reason: the flag goes, a pending close with it.
    void displayClosed();
    // The desk toggle while a display is open: ask it to close.
    void requestClose();
    // The display's close check: true once per request, which it clears.
    bool takeCloseRequest();

    // --- countdown
    struct Countdown
    {
        bool on = false;
        QDateTime target;
        QString caption = defaultCountdownCaption();
    };
    const Countdown &countdown() const { return m_countdown; }
    // Switches the countdown on for today's clock time `target`; refuses a
    // caption without "倒计时" with countdownCaptionMessage(). Returns the
    // message to show, empty when set.
    QString startCountdown(const QString &caption, const QTime &target, const QDate &today);
    void stopCountdown() { m_countdown.on = false; }
    // The caption, a blank and the time left as "HH小时nn分ss秒" (zero once
    // the target is past); empty while the countdown is off.
    QString countdownText(const QDateTime &now) const;
    static QString defaultCountdownCaption(); // "拍卖会开始倒计时"
    static QString countdownCaptionMessage(); // "提示信息必须包含 倒计时 3个字。"
    static QString countdownDialogTitle();    // "设置倒计时目标时间"

    // --- progress table
    // The lines for starting the lot with sale order pmSort: lots pmSort−4 to
    // pmSort+8 of the sale list that exist, "第N宗 " + its state + its name.
    static QStringList progressLines(const QVector<SaleLot> &saleList, int pmSort);
    // Event 3 rebuilds the table.
    void rebuildProgress(const QVector<SaleLot> &saleList, int pmSort);
    const QStringList &progress() const { return m_progress; }

    // --- screen capture
    // Catch.BMP in the installation folder.
    static QString captureFile();
    // The desk's "投影界面抓图": an old capture is deleted and the request set.
    void requestCapture();
    // A display's redraw: true once per request, which it clears.
    bool takeCaptureRequest();
    bool captureRequested() const { return m_capture; }

    // Back to the state of a fresh run (tests, and the main window's start).
    void reset();

private:
    DisplayChannel() = default;

    bool m_open = false;
    bool m_closeRequested = false;
    Countdown m_countdown;
    QStringList m_progress;
    bool m_capture = false;
};
