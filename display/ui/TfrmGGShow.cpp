#include "display/ui/TfrmGGShow.h"

#include "app/ui/SecondScreen.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>

TfrmGGShow::TfrmGGShow(const QString &folder, const QStringList &files, int interval, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_folder(AdLoop::withTrailingSlash(folder)), m_files(files), m_interval(AdLoop::clampInterval(interval)),
      m_animation(new QVariantAnimation(this)), m_rng(QRandomGenerator::global()->generate())
{
    setObjectName(QStringLiteral("adShow"));
    setWindowTitle(QStringLiteral("广告动画循环播放"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kWidth, kHeight);

    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kTransitionMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // The animation runs on the application's frame timer, so every
    // vertical refresh gets a new frame.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_progress = 1;
        m_from = QImage();
        update();
    });

    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_timer.interval() != m_interval * 1000)
            m_timer.setInterval(m_interval * 1000);
        tick();
    });
}

bool TfrmGGShow::placeOnSecondScreen()
{
    // At x = the primary screen's width: the second screen's own first
    // column, so the desk's screen keeps all of its own.
    return SecondScreen::place(this, QSize(kWidth, kHeight));
}

void TfrmGGShow::placeOnThisScreen()
{
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        setScreen(s);
        setGeometry(QRect(s->geometry().topLeft(), QSize(kWidth, kHeight)));
    } else {
        setGeometry(QRect(0, 0, kWidth, kHeight));
    }
}

void TfrmGGShow::start()
{
    show();
    raise();
    m_timer.start(kFirstTickMs);
}

QImage TfrmGGShow::loadFrame(const QString &fileName) const
{
    QImageReader reader(m_folder + fileName);
    reader.setAutoTransform(true);
    // A picture far larger than the window is decoded at about the window's
    // size right away (JPEG decodes scaled for free).
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > 2 * kWidth || full.height() > 2 * kHeight))
        reader.setScaledSize(AdLoop::fittedRect(full, QSize(2 * kWidth, 2 * kHeight)).size());
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    return AdLoop::fitted(picture, size());
}

void TfrmGGShow::tick()
{
    const int count = int(m_files.size());
    if (count == 0)
        return;
    // A folder taken away during the show (a stick pulled out): keep the
    // picture on screen and look again at the next tick.
    if (!QDir(m_folder).exists())
        return;
    int pos = m_pos;
    QImage next;
    for (int tries = 0; tries < qMin(count, kMaxTriesPerTick) && next.isNull(); ++tries) {
        pos = AdLoop::nextIndex(pos, count);
        next = loadFrame(m_files.at(pos));
    }
    // Those tried are passed over either way, so the next tick goes on
    // behind them instead of trying the same broken files again.
    m_pos = pos;
    if (next.isNull())
        return;

    finishTransition();
    m_from = m_to.isNull() ? AdLoop::fitted(QImage(), size()) : m_to;
    m_to = next;
    m_current = m_files.at(pos);
    m_transition = AdLoop::randomTransition(m_rng);
    m_progress = 0;
    m_animation->start();
    update();
}

bool TfrmGGShow::transitionRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void TfrmGGShow::finishTransition()
{
    if (transitionRunning())
        m_animation->stop();
    m_progress = 1;
    m_from = QImage();
    update();
}

void TfrmGGShow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_to.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    if (m_progress >= 1 || m_from.isNull()) {
        p.drawImage(0, 0, AdLoop::fitted(m_to, size()));
        return;
    }
    AdLoop::paintTransition(p, m_transition, m_from, m_to, m_progress, size());
}

void TfrmGGShow::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    close();
}
