/*
 * Shows the start-up picture on a borderless, see-through dialog and fades it in. A 15 ms timer
 * raises a tick counter and repaints, and paintEvent draws the picture at opacity (tick & 0xFF) /
 * 255. A separate single-shot timer accepts the dialog after 2000 ms. The picture is Img/Spash.BMP
 * when that file loads, otherwise a built-in one. Pure white is keyed to transparent, so the
 * picture's outline becomes the window's shape.
 */
#include "app/ui/TfrmInitSys.h"

#include "app/AppPaths.h"
#include "app/SplashArt.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {
// Fade speed and lifetime of the window: one opacity step every 15 ms, gone
// after two seconds (about half opaque by then, as the desk has always had it).
constexpr int kFadeInterval = 15;
// 2000 / 15 gives about 133 steps, so the opacity ends near 133 / 255 ≈ 0.52. The & 0xFF would
// wrap the opacity back to zero only after 256 steps, which this lifetime does not reach.
constexpr int kShowTime = 2000;
} // namespace

TfrmInitSys::TfrmInitSys(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog),
      m_tmrShowBitmap(new QTimer(this)),
      m_timer1(new QTimer(this))
{
    setWindowTitle(QStringLiteral("企业形象展示终端"));
    setObjectName(QStringLiteral("TfrmInitSys"));
    // The fade starts from nothing: the window paints no background of its own.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);

    m_picture = loadPicture(AppPaths::imgDir() + QStringLiteral("Spash.BMP"));
    m_painted = whiteAsTransparent(m_picture);
    // The window is one pixel smaller than the picture in each direction, so the picture's last
    // row and column fall outside it. qMax keeps the window at least 1×1.
    setFixedSize(qMax(1, m_picture.width() - 1), qMax(1, m_picture.height() - 1));
    // With no primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->geometry().center());
        move(r.topLeft());
    }

    m_tmrShowBitmap->setObjectName(QStringLiteral("tmrShowBitmap"));
    m_tmrShowBitmap->setInterval(kFadeInterval);
    connect(m_tmrShowBitmap, &QTimer::timeout, this, &TfrmInitSys::fadeStep);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kShowTime);
    m_timer1->setSingleShot(true);
    connect(m_timer1, &QTimer::timeout, this, &QDialog::accept);
    m_tmrShowBitmap->start();
    m_timer1->start();
}

QImage TfrmInitSys::loadPicture(const QString &file)
{
    QImage img;
    // An empty path, a file that fails to load, or a picture 1 pixel or less in either direction
    // all lead to the built-in picture.
    if (!file.isEmpty() && img.load(file) && !img.isNull() && img.width() > 1 && img.height() > 1)
        return img;
    return builtInPicture();
}

QImage TfrmInitSys::builtInPicture()
{
    return splashPicture();
}

QImage TfrmInitSys::whiteAsTransparent(const QImage &picture)
{
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            // Only pixels whose three colour bytes are all 0xFF are cleared, whatever their alpha.
            // A pixel of 0xFFFEFEFE, for example, stays visible.
            if ((line[x] & 0x00FFFFFFu) == 0x00FFFFFFu)
                line[x] = 0;
        }
    }
    return keyed;
}

void TfrmInitSys::fadeStep()
{
    ++m_tick;
    update();
}

void TfrmInitSys::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Source mode first clears the whole window to transparent, so the previous, fainter frame
    // does not build up under the new one. Normal blending then draws the picture.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity((m_tick & 0xFF) / 255.0);
    p.drawImage(0, 0, m_painted);
}
