#pragma once

#include "display/AdLoop.h"

#include <QImage>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

// "广告动画循环播放": the slide show itself, a borderless 1024 × 768 window
// that stays on top, on the second screen or on the desk's own. Each tick
// moves to the next picture of the list and plays a transition chosen at
// random; a click (the release of any mouse button) ends it and the window
// deletes itself.
class TfrmGGShow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    // The first tick comes shortly after the window opens.
    static constexpr int kFirstTickMs = 100;
    static constexpr int kTransitionMs = 750;
    // Pictures tried in one tick before giving up until the next one, so a
    // folder full of broken files never holds up the window.
    static constexpr int kMaxTriesPerTick = 16;

    // folder ends with "/"; files are names in it; interval in seconds.
    TfrmGGShow(const QString &folder, const QStringList &files, int interval, QWidget *parent = nullptr);

    // Places the window on the second screen (false, leaving it unplaced,
    // when there is none) or at the top left of the desk's screen.
    bool placeOnSecondScreen();
    void placeOnThisScreen();
    // Shows the window and starts the timer.
    void start();

    // One step of the show: the next picture that loads, with a transition.
    void tick();

    // The position in the list of the picture on screen (0 before any).
    int position() const { return m_pos; }
    // Name of the picture on screen; empty before the first one.
    QString currentFile() const { return m_current; }
    int interval() const { return m_interval; }
    bool transitionRunning() const;
    AdLoop::Transition transition() const { return m_transition; }
    // Jumps to the end of a running transition.
    void finishTransition();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The picture scaled onto a frame of the window's size; null when it
    // cannot be read.
    QImage loadFrame(const QString &fileName) const;

    QString m_folder;
    QStringList m_files;
    int m_interval;
    int m_pos = 0;
    QString m_current;
    QImage m_from;
    QImage m_to;
    qreal m_progress = 1;
    AdLoop::Transition m_transition = AdLoop::Transition::Fade;
    QTimer m_timer;
    QVariantAnimation *m_animation;
    QRandomGenerator m_rng;
};
