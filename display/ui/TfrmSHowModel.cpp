/*
 * Runs the hall's projection window. start loads the first page, places and shows the window, and
 * attaches m_state to the display feed. It then starts three timers: a 50 ms request poll, a 20 ms
 * check for a close request on the display channel, and a 1 s repaint that also serves capture
 * requests. Each poll lets DisplayState handle at most one request, then shows or hides the
 * document panel over the frame. Each paint composes the whole frame off screen and keeps it in
 * m_frame. Closing stops the timers, detaches from the feed, and tells the channel and the desk.
 */
#include "display/ui/TfrmSHowModel.h"

#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/TextUtil.h"
#include "app/ui/MsgBox.h"
#include "app/ui/SecondScreen.h"
#include "display/DisplayChannel.h"
#include "display/DisplayFeed.h"
#include "documents/RichDocument.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>

namespace {
QString workFolder()
{
    // There is no separator after ExePath(), the same as in the model-file path built in the
    // constructor, so ExePath() must end with one.
    return AppPaths::ExePath() + QStringLiteral("DisplayWork");
}
} // namespace

TfrmSHowModel::TfrmSHowModel(TDM &dm, DisplayState::Mode mode, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_dm(dm),
      m_state(dm, mode, AppPaths::ExePath() + QStringLiteral("DB/ModelFile/")), m_pollTimer(new QTimer(this)),
      m_closeTimer(new QTimer(this)), m_redrawTimer(new QTimer(this)), m_watch(new QFileSystemWatcher(this)),
      m_document(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmSHowModel"));
    // Closing deletes the window once control returns to the event loop. After displayClosed, the
    // pointer from OpenDisplay is no longer valid.
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt skips erasing the background because paintEvent covers the widget with the composed
    // frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The hall's window never takes the keyboard from the desk: opening it,
    // a new page or a click on it leaves the clerk's keys where they were.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("拍卖现场"));
    m_document->setObjectName(QStringLiteral("documentPanel"));
    m_document->setReadOnly(true);
    m_document->setFocusPolicy(Qt::NoFocus);
    m_document->viewport()->setFocusPolicy(Qt::NoFocus);
    // The document panel stays hidden until a Document request arrives.
    m_document->hide();

    m_pollTimer->setInterval(50);
    connect(m_pollTimer, &QTimer::timeout, this, &TfrmSHowModel::poll);
    m_closeTimer->setInterval(20);
    connect(m_closeTimer, &QTimer::timeout, this, &TfrmSHowModel::checkClose);
    m_redrawTimer->setInterval(1000);
    connect(m_redrawTimer, &QTimer::timeout, this, &TfrmSHowModel::redraw);
    // A new request is seen the moment it is renamed into place; the poll
    // stays as the fallback for file systems that do not report changes.
    setWatching(true);
    connect(m_watch, &QFileSystemWatcher::directoryChanged, this, &TfrmSHowModel::poll);
}

TfrmSHowModel::~TfrmSHowModel()
{
    // The destructor detaches too, so a window deleted without a close event leaves no pointer to
    // m_state in the feed.
    DisplayFeed::instance().detachWindow(&m_state);
}

bool TfrmSHowModel::start()
{
    // A non-empty message means the first page could not be loaded.
    const QString msg = m_state.ReadyBasicModel(2);
    if (!msg.isEmpty()) {
        MsgBox::error(this, msg);
        return false;
    }
    const QSize size = m_state.windowSize();
    resize(size);
    m_document->setGeometry(rect());
    if (m_state.mode() == DisplayState::Mode::SmallWindow) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The small window sits flush with the right edge of the primary screen. For example, a
        // 1920-wide screen and a 400-wide window give x = 1520.
        move(screen.left() + screen.width() - size.width(), screen.top());
    } else if (!SecondScreen::place(this, size)) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // When no second screen takes the window, it is centred on the primary screen. max(0, …)
        // keeps the left edge on screen when the window is wider, e.g. 1024 on an 800-wide screen
        // gives x = 0.
        move(screen.left() + std::max(0, (screen.width() - size.width()) / 2), screen.top());
    }
    show();
    DisplayFeed::instance().attachWindow(&m_state);
    m_pollTimer->start();
    m_closeTimer->start();
    m_redrawTimer->start();
    return true;
}

QImage TfrmSHowModel::composeFrame()
{
    return DisplayFrame::compose(m_state, Clock::now());
}

void TfrmSHowModel::paintEvent(QPaintEvent *)
{
    m_frame = composeFrame();
    QPainter p(this);
    p.drawImage(0, 0, m_frame);
    ++m_frames;
}

void TfrmSHowModel::poll()
{
    if (m_polling)
        return; // a message box inside a request lets timers run; one request at a time
    m_polling = true;
    const DisplayState::Handled handled = m_state.pollOnce();
    // The flag is cleared before the result is acted on, so later ticks can poll again.
    m_polling = false;
    switch (handled) {
    case DisplayState::Handled::Nothing:
    // With nothing handled, there is no repaint and no feed notification.
    case DisplayState::Handled::Retry:
        return;
    case DisplayState::Handled::Document: {
        bool ok = false;
        const QString html = readTextFile(m_state.documentPath(), &ok);
        // If the file cannot be read, the panel keeps its previous contents but is still shown.
        if (ok)
            RichDocument::load(*m_document->document(), html);
        m_document->setGeometry(rect());
        m_document->show();
        break;
    }
    default:
        // Any other handled request returns the window to the composed frame.
        m_document->hide();
        break;
    }
    update();
    DisplayFeed::instance().notifyChanged();
}

void TfrmSHowModel::pollNow()
{
    poll();
}

void TfrmSHowModel::setWatching(bool on)
{
    const QString folder = workFolder();
    // The folder is added only once, and only if it already exists. If it is missing, only the 50
    // ms poll sees requests until setWatching(true) runs again.
    if (on && m_watch->directories().isEmpty() && QFileInfo(folder).isDir())
        m_watch->addPath(folder);
    else if (!on && !m_watch->directories().isEmpty())
        m_watch->removePaths(m_watch->directories());
}

void TfrmSHowModel::checkClose()
{
    // The request is taken, so it closes this window only once.
    if (DisplayChannel::instance().takeCloseRequest()) {
        m_closeTimer->stop();
        close();
    }
}

void TfrmSHowModel::redraw()
{
    // repaint() paints at once rather than scheduling, so m_frame is this second's frame before
    // the capture saves it.
    repaint();
    DisplayChannel &channel = DisplayChannel::instance();
    if (channel.takeCaptureRequest())
        m_frame.save(DisplayChannel::captureFile(), "BMP");
}

void TfrmSHowModel::mouseReleaseEvent(QMouseEvent *event)
{
    // The small window on the desk closes on a click, after asking; on the
    // projector only the desk's toggle closes it.
    if (m_state.mode() == DisplayState::Mode::SmallWindow && event->button() == Qt::LeftButton
        && MsgBox::question(this, QStringLiteral("您确认退出拍卖显示吗？"))) {
        const QScreen *screen = this->screen();
        // Even after the operator confirms, the window closes only when narrower than half its
        // screen, or when it has no screen. For example, a 1920-wide screen needs a width under
        // 960.
        if (!screen || width() < screen->geometry().width() / 2)
            close();
        // It returns whatever the answer, so the release is not passed to QWidget.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TfrmSHowModel::closeEvent(QCloseEvent *event)
{
    // The timers stop first so that no poll or redraw runs while the window is being taken down.
    m_pollTimer->stop();
    m_closeTimer->stop();
    m_redrawTimer->stop();
    DisplayFeed::instance().detachWindow(&m_state);
    DisplayChannel::instance().displayClosed();
    emit displayClosed();
    QWidget::closeEvent(event);
}

TfrmSHowModel *OpenDisplay(QWidget *parent, TDM &dm, DisplayState::Mode mode)
{
    auto *w = new TfrmSHowModel(dm, mode, parent);
    if (!w->start()) {
        // The window was never shown, and the channel is not told it opened.
        delete w;
        return nullptr;
    }
    DisplayChannel::instance().displayOpened();
    return w;
}
