#pragma once

#include "display/DisplayState.h"

#include <QImage>
#include <QWidget>

class QFileSystemWatcher;
class QTextBrowser;
class QTimer;
class TDM;

// The projection window the hall sees: borderless, on top, either a small
// window at the top right of the desk's screen or 1024 × 768 on the second
// screen. It takes its requests from DisplayWork/ (the folder is watched, and
// polled every 50 ms as well), composes every frame off screen through the
// template renderer and redraws once a second for the clock and countdown.
class TfrmSHowModel : public QWidget
{
    Q_OBJECT
public:
    TfrmSHowModel(TDM &dm, DisplayState::Mode mode, QWidget *parent = nullptr);
    ~TfrmSHowModel() override;

    // Loads the first page (template 2), places the window for its mode and
    // shows it. False after "读取数据库发生错误！" (the window is not shown).
    bool start();

    DisplayState &state() { return m_state; }
    // The frame last drawn (what the capture saves).
    const QImage &frame() const { return m_frame; }
    // Composes the frame of this moment.
    QImage composeFrame();

    // Tests: the next tick of the poller, as the timer would run it.
    void pollNow();
    // The folder watch (on by default); off, only the 50 ms poll sees requests.
    void setWatching(bool on);
    // Frames painted so far (benchmarks wait for the next one).
    quint64 framesPainted() const { return m_frames; }

signals:
    // The window has closed (for any reason); the desk resets its toggle.
    void displayClosed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void poll();
    void checkClose();
    void redraw();

    friend class TestGuiDisplay;
    TDM &m_dm;
    DisplayState m_state;
    QImage m_frame;
    QTimer *m_pollTimer;
    QTimer *m_closeTimer;
    QTimer *m_redrawTimer;
    QFileSystemWatcher *m_watch;
    QTextBrowser *m_document;
    bool m_polling = false;
    quint64 m_frames = 0;
};

// Events 1 and 2 of the desk open it through here; nullptr when it could
// not open (a message has been shown).
TfrmSHowModel *OpenDisplay(QWidget *parent, TDM &dm, DisplayState::Mode mode);
