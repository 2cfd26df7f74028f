/*
 * Draws a QImage inside a sunken frame, at the place pictureRect computes from the contents area
 * through shrinkToFit. The same rectangle is used for painting and is given to callers.
 */
#include "documents/ui/PictureFrame.h"

#include "documents/Attachments.h"

#include <QPainter>

PictureFrame::PictureFrame(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setMinimumSize(160, 120);
}

void PictureFrame::setImage(const QImage &image)
{
    m_image = image;
    update();
}

QRect PictureFrame::pictureRect() const
{
    return shrinkToFit(m_image.size(), contentsRect());
}

void PictureFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    const QRect target = pictureRect();
    // An empty target, as with no image, leaves only the frame drawn.
    if (target.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}
