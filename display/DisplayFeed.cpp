/*
 * Draws a projection frame in two steps. capture copies what is needed from a DisplayState and the
 * DisplayChannel singleton into a plain Input value on the interface thread. draw then renders
 * that Input to an image: either the summary table on white, or the filled template. DisplayFeed
 * records the open window's state and the desk's next price, and announces changes through its
 * signals.
 */
#include "display/DisplayFeed.h"

#include "display/DisplayChannel.h"
#include "display/DisplayState.h"
#include "display/SummaryPainter.h"
#include "display/TemplateRenderer.h"

#include <QPainter>

namespace DisplayFrame {

Input capture(const DisplayState &state, const QDateTime &now)
{
    Input in;
    in.size = state.windowSize();
    in.smallWindow = state.mode() == DisplayState::Mode::SmallWindow;
    if (state.panel() == DisplayState::Panel::Summary) {
        in.summary = true;
        in.summaryTable = state.summary();
    } else {
        const DisplayChannel &channel = DisplayChannel::instance();
        // The countdown and progress are read here, on the interface thread, so that draw needs
        // nothing shared.
        in.scene = state.scene(now, channel.progress(), channel.countdown().on, channel.countdown().caption,
                               channel.countdown().target);
    }
    return in;
}

QImage draw(Input in)
{
    QImage image(in.size, QImage::Format_RGB32);
    // 3780 dots per metre is 96 dots per inch.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QPainter p(&image);
    if (in.summary) {
        p.fillRect(image.rect(), Qt::white);
        SummaryPainter::paint(p, image.rect(), in.summaryTable, in.smallWindow);
    } else {
        TemplateRenderer::DrawPaper(p, in.scene);
    }
    return image;
}

QImage compose(const DisplayState &state, const QDateTime &now)
{
    return draw(capture(state, now));
}

} // namespace DisplayFrame

DisplayFeed &DisplayFeed::instance()
{
    // Never deleted, so the reference stays valid up to program exit.
    static DisplayFeed *feed = new DisplayFeed; // lives as long as the program
    return *feed;
}

void DisplayFeed::attachWindow(DisplayState *state)
{
    m_window = state;
    emit changed();
}

void DisplayFeed::detachWindow(DisplayState *state)
{
    // Only the registered state is cleared, so a window that was replaced and closes later does
    // not unregister the window that replaced it.
    if (m_window != state)
        return;
    m_window = nullptr;
    emit changed();
}

void DisplayFeed::setDeskNext(int lotId, double price)
{
    // With no lot the price is forced to 0. The signal is sent only when the pair actually
    // changes.
    if (lotId < 0)
        price = 0;
    if (lotId == m_deskNextLot && price == m_deskNextPrice)
        return;
    m_deskNextLot = lotId;
    m_deskNextPrice = price;
    emit deskNextChanged();
}
