#include "display/DisplayFeed.h"

#include "display/DisplayChannel.h"
#include "display/DisplayState.h"
#include "display/SummaryPainter.h"
#include "display/TemplateRenderer.h"

#include <QPainter>

namespace DisplayFrame {

QImage compose(const DisplayState &state, const QDateTime &now)
{
    const DisplayChannel &channel = DisplayChannel::instance();
    QImage image(state.windowSize(), QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QPainter p(&image);
    if (state.panel() == DisplayState::Panel::Summary) {
        p.fillRect(image.rect(), Qt::white);
        SummaryPainter::paint(p, image.rect(), state.summary(), state.mode() == DisplayState::Mode::SmallWindow);
    } else {
        RenderScene scene = state.scene(now, channel.progress(), channel.countdown().on, channel.countdown().caption,
                                        channel.countdown().target);
        TemplateRenderer::DrawPaper(p, scene);
    }
    return image;
}

} // namespace DisplayFrame

DisplayFeed &DisplayFeed::instance()
{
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
    if (m_window != state)
        return;
    m_window = nullptr;
    emit changed();
}
