#pragma once

#include "display/ResultsSummary.h"
#include "display/TemplateRenderer.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSize>

class DisplayState;

// The one composer of a projection frame, and the news that the frame has
// changed. The projection window and the room screen served to browsers both
// draw through DisplayFrame, so a tablet shows exactly what the projector
// shows.
namespace DisplayFrame {
// Everything a frame is drawn from, taken from the state on the interface
// thread. Drawing it needs nothing else, so it may happen on any thread.
struct Input
{
    QSize size;
    bool summary = false; // the results summary panel is up
    bool smallWindow = false;
    SummaryTable summaryTable;
    RenderScene scene;
};
// What the frame of this moment is drawn from: the results summary when its
// panel is up, else the filled template with the channel's clock, progress
// and countdown.
Input capture(const DisplayState &state, const QDateTime &now);
// The frame drawn from it.
QImage draw(Input input);
// The frame of this moment: draw(capture(state, now)).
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

    // The next price the desk of this program proposes for the lot it runs
    // (its "下一价位", in the lot's desk unit); lotId -1 while it runs none.
    void setDeskNext(int lotId, double price);
    int deskNextLot() const { return m_deskNextLot; }
    double deskNextPrice() const { return m_deskNextPrice; }

signals:
    // The shown state changed (a request was handled, a window opened or closed).
    void changed();
    // The desk's next price changed.
    void deskNextChanged();

private:
    DisplayFeed() = default;
    DisplayState *m_window = nullptr;
    int m_deskNextLot = -1;
    double m_deskNextPrice = 0;
};
