#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>

class DisplayState;

// The one composer of a projection frame, and the news that the frame has
// changed. The projection window and the room screen served to browsers both
// draw through composeFrame(), so a tablet shows exactly what the projector
// shows.
namespace DisplayFrame {
// The frame of this moment: the results summary when its panel is up, else
// the filled template with the channel's clock, progress and countdown.
QImage compose(const DisplayState &state, const QDateTime &now);
} // namespace DisplayFrame

// While a projection window is open it owns the display state (it takes the
// requests from DisplayWork/ and deletes them); anyone else who wants its
// frame asks here for that state and listens to changed(). One per program
// run, on the interface thread.
class DisplayFeed : public QObject
{
    Q_OBJECT
public:
    static DisplayFeed &instance();

    // The window registers its state once it is up, and takes it back when
    // it closes. A second window replaces the first.
    void attachWindow(DisplayState *state);
    void detachWindow(DisplayState *state);
    // The state of the open window, nullptr while none is open.
    DisplayState *windowState() const { return m_window; }

    // The window has handled a request.
    void notifyChanged() { emit changed(); }

signals:
    // The shown state changed (a request was handled, a window opened or closed).
    void changed();

private:
    DisplayFeed() = default;
    DisplayState *m_window = nullptr;
};
