#include "display/web/RoomServer.h"

#include "app/AppPaths.h"
#include "app/Clock.h"
#include "display/DisplayFeed.h"
#include "display/DisplayState.h"
#include "display/web/AuctioneerBoard.h"
#include "display/web/RoomPages.h"
#include "exchange/ExchangeFiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString kRoomSocket = QStringLiteral("/ws/room");
const QString kDeskSocket = QStringLiteral("/ws/desk");

// Accepts a connection only while its peer address and the server as a
// whole are below their limits; the others are closed before a byte is read.
// A connection reads at most kReadBuffer bytes ahead of the parser, and one
// whose request stays unfinished through two sweeps (a header too large for
// that buffer, or one sent a byte at a time) is closed.
class GuardedTcpServer : public QTcpServer
{
public:
    static constexpr qint64 kReadBuffer = 32 * 1024;

    explicit GuardedTcpServer(QObject *parent) : QTcpServer(parent)
    {
        m_sweep.setParent(this);
        connect(&m_sweep, &QTimer::timeout, this, &GuardedTcpServer::sweep);
    }

    void setLimits(const RoomServer::Limits &l)
    {
        limits = l;
        m_sweep.start(std::max(50, l.requestTimeoutMs / 2));
    }

    RoomServer::Limits limits;
    quint64 refused = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Whoever owns a socket later (a page's WebSocket, the HTTP stream),
        // a closed or deleted one no longer counts.
        prune();
        const QString peer = socket->peerAddress().toString();
        const auto fromPeer = std::count_if(m_open.cbegin(), m_open.cend(),
                                            [&](const Connection &c) { return c.peer == peer; });
        if (m_open.size() >= limits.total || fromPeer >= limits.perAddress) {
            ++refused;
            socket->abort();
            delete socket;
            return;
        }
        socket->setReadBufferSize(kReadBuffer);
        m_open.append({socket, peer, false});
        addPendingConnection(socket);
    }

private:
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        QString peer;
        bool stalled = false;
    };

    void prune()
    {
        m_open.removeIf([](const Connection &c) {
            return !c.socket || c.socket->state() == QAbstractSocket::UnconnectedState;
        });
    }

    void sweep()
    {
        prune();
        for (Connection &c : m_open) {
            if (!c.socket->isTransactionStarted()) {
                c.stalled = false;
                continue;
            }
            if (c.stalled)
                c.socket->abort();
            else
                c.stalled = true;
        }
    }

    QList<Connection> m_open;
    QTimer m_sweep;
};

// JPEG: a frame takes a few milliseconds where PNG takes well over a
// hundred, and at this quality text stays sharp on a tablet.
QByteArray encodeFrame(const QImage &image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 92);
    return jpeg;
}

// Whether two captured moments draw the same frame: the clock and the
// countdown count only where the template shows them, to the second.
bool sameFrame(const DisplayFrame::Input &a, const DisplayFrame::Input &b)
{
    if (a.size != b.size || a.summary != b.summary || a.smallWindow != b.smallWindow)
        return false;
    if (a.summary)
        return a.summaryTable.title == b.summaryTable.title && a.summaryTable.rows == b.summaryTable.rows;
    const RenderScene &x = a.scene;
    const RenderScene &y = b.scene;
    if (x.window != y.window || x.scale != y.scale || x.designer != y.designer || x.showGrid != y.showGrid
        || x.background.cacheKey() != y.background.cacheKey() || x.items != y.items
        || x.pictureVisible != y.pictureVisible || x.pictureArea != y.pictureArea
        || x.picture.cacheKey() != y.picture.cacheKey() || x.progressLines != y.progressLines
        || x.countdownOn != y.countdownOn || x.countdownCaption != y.countdownCaption
        || x.countdownTarget != y.countdownTarget)
        return false;
    for (const TDisplayText &item : x.items) {
        if (item.Text.contains(QStringLiteral("当前时间"))
            && TemplateRenderer::clockText(x.now) != TemplateRenderer::clockText(y.now))
            return false;
        if (x.countdownOn && item.Text.contains(QStringLiteral("倒计时"))
            && TemplateRenderer::countdownText(x.now, x.countdownTarget)
                   != TemplateRenderer::countdownText(y.now, y.countdownTarget))
            return false;
    }
    return true;
}

QHttpServerResponse page(const QHttpServerRequest &request, const QByteArray &html)
{
    if (request.method() != QHttpServerRequest::Method::Get) {
        QHttpServerResponse refused(QByteArrayLiteral("text/plain"), QByteArrayLiteral("Method Not Allowed"),
                                    QHttpServerResponse::StatusCode::MethodNotAllowed);
        refused.addHeader(QByteArrayLiteral("Allow"), QByteArrayLiteral("GET"));
        return refused;
    }
    QHttpServerResponse response(QByteArrayLiteral("text/html; charset=utf-8"), html);
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    response.addHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    response.addHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
    return response;
}

} // namespace

struct RoomServer::Private
{
    struct Client
    {
        QWebSocket *socket = nullptr;
        bool desk = false;
        bool held = false; // a frame was held back while it was behind
    };

    Private(RoomServer *q, TDM &dm)
        : q(q), dm(dm), own(dm, DisplayState::Mode::SecondScreen, AppPaths::ExePath() + QStringLiteral("DB/ModelFile/"))
    {
    }

    ~Private()
    {
        // A frame still being drawn must not outlive what it reports to.
        drawing.waitForDone();
    }

    RoomServer *q;
    TDM &dm;
    Limits limits;
    DisplayState own;
    bool ownLoaded = false;
    std::unique_ptr<QHttpServer> http;
    QPointer<GuardedTcpServer> tcp;
    quint64 refusedBefore = 0;
    QFileSystemWatcher *watch = nullptr;
    QTimer *pollTimer = nullptr;
    QTimer *clockTimer = nullptr;
    QTimer *boardTimer = nullptr;
    int clockTicks = 0;
    std::vector<Client> clients;
    QByteArray frame;
    QByteArray board;
    quint64 frames = 0;
    bool polling = false;

    // Frames are drawn and encoded on a thread of their own, one at a time,
    // so the desk never waits for them. Every moment captured gets the next
    // number; a frame older than the one on the pages is dropped. While one
    // is being drawn, only the newest moment captured meanwhile waits.
    QThreadPool drawing;
    bool busy = false;
    std::optional<std::pair<quint64, DisplayFrame::Input>> waiting;
    quint64 captured = 0;  // the last moment captured
    quint64 published = 0; // the moment of the frame on the pages
    quint64 generation = 0; // a stopped server drops what was being drawn
    // What the last frame sent to be drawn was drawn from: the clock's
    // frame is not drawn again while the same thing would come out.
    std::optional<DisplayFrame::Input> lastDrawn;

    const DisplayState &shown() const
    {
        const DisplayState *window = DisplayFeed::instance().windowState();
        return window ? *window : own;
    }

    // A request from DisplayWork/ when no window takes it; true when one was handled.
    bool pollOwn()
    {
        if (DisplayFeed::instance().windowState() || polling)
            return false;
        polling = true;
        if (!ownLoaded) {
            own.ReadyBasicModel(2);
            ownLoaded = true;
        }
        const DisplayState::Handled handled = own.pollOnce();
        polling = false;
        return handled != DisplayState::Handled::Nothing && handled != DisplayState::Handled::Retry;
    }

    void watchFolder()
    {
        const QString folder = ExchangeFiles::folder();
        if (watch->directories().isEmpty() && QFileInfo(folder).isDir())
            watch->addPath(folder);
    }

    // The frame of this moment, drawn and encoded right here.
    void pushFrame()
    {
        waiting.reset(); // older than this one
        const quint64 moment = ++captured;
        lastDrawn = DisplayFrame::capture(shown(), Clock::now());
        publishFrame(moment, encodeFrame(DisplayFrame::draw(*lastDrawn)));
    }

    // The frame of this moment, drawn and encoded on the drawing thread,
    // unless it is the one last sent to be drawn.
    void requestFrame()
    {
        DisplayFrame::Input input = DisplayFrame::capture(shown(), Clock::now());
        if (lastDrawn && sameFrame(*lastDrawn, input))
            return;
        lastDrawn = input;
        waiting.emplace(++captured, std::move(input));
        if (!busy)
            drawNext();
    }

    void drawNext()
    {
        if (!waiting)
            return;
        busy = true;
        auto [moment, input] = std::move(*waiting);
        waiting.reset();
        const quint64 gen = generation;
        drawing.start([this, gen, moment, input = std::move(input)]() mutable {
            QByteArray jpeg = encodeFrame(DisplayFrame::draw(std::move(input)));
            QMetaObject::invokeMethod(
                q,
                [this, gen, moment, jpeg = std::move(jpeg)]() mutable {
                    if (gen != generation)
                        return; // stopped meanwhile
                    busy = false;
                    publishFrame(moment, std::move(jpeg));
                    drawNext();
                },
                Qt::QueuedConnection);
        });
    }

    void publishFrame(quint64 moment, QByteArray jpeg)
    {
        if (moment <= published)
            return;
        published = moment;
        if (jpeg == frame)
            return;
        frame = std::move(jpeg);
        ++frames;
        for (Client &c : clients)
            if (!c.desk)
                sendFrame(c);
        emit q->framePushed(frames);
    }

    // Stops drawing: what is being drawn is waited for and dropped.
    void stopDrawing()
    {
        ++generation;
        waiting.reset();
        lastDrawn.reset();
        drawing.waitForDone();
        busy = false;
    }

    void sendFrame(Client &c)
    {
        if (c.socket->bytesToWrite() > limits.maxBacklog) {
            c.held = true; // it gets the newest once it has caught up
            return;
        }
        c.held = false;
        c.socket->sendBinaryMessage(frame);
    }

    void pushBoard()
    {
        const QByteArray json = QJsonDocument(AuctioneerBoard::build(dm, shown().shownLot(), Clock::now()))
                                    .toJson(QJsonDocument::Compact);
        if (json == board)
            return;
        board = json;
        for (Client &c : clients)
            if (c.desk && c.socket->bytesToWrite() <= limits.maxBacklog)
                c.socket->sendTextMessage(QString::fromUtf8(board));
    }

    // Something shown changed: the frame goes to the drawing thread, and the
    // board (a few queries) is built once the interface thread is free again,
    // after the projection window has painted.
    void changed()
    {
        requestFrame();
        scheduleBoard();
    }

    void scheduleBoard()
    {
        if (!boardTimer->isActive())
            boardTimer->start();
    }

    Client *clientOf(QObject *socket)
    {
        for (Client &c : clients)
            if (c.socket == socket)
                return &c;
        return nullptr;
    }

    void acceptSockets()
    {
        while (http && http->hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> owned = http->nextPendingWebSocketConnection();
            if (!owned)
                continue;
            QWebSocket *socket = owned.release();
            const QString path = socket->requestUrl().path();
            if (path != kRoomSocket && path != kDeskSocket) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            socket->setParent(q);
            // The pages only listen: whatever they send is dropped.
            socket->setMaxAllowedIncomingFrameSize(1024);
            socket->setMaxAllowedIncomingMessageSize(1024);
            clients.push_back({socket, path == kDeskSocket, false});
            QObject::connect(socket, &QWebSocket::disconnected, q, [this, socket] { dropClient(socket); });
            QObject::connect(socket, &QWebSocket::bytesWritten, q, [this, socket] {
                Client *c = clientOf(socket);
                if (c && c->held && !c->desk)
                    sendFrame(*c);
            });
            if (path == kDeskSocket) {
                if (board.isEmpty())
                    pushBoard();
                else
                    socket->sendTextMessage(QString::fromUtf8(board));
            } else {
                if (frame.isEmpty()) {
                    if (!busy) {
                        lastDrawn.reset();
                        requestFrame(); // sent to every page once drawn
                    }
                } else {
                    socket->sendBinaryMessage(frame);
                }
            }
        }
    }

    void dropClient(QWebSocket *socket)
    {
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            if (it->socket == socket) {
                clients.erase(it);
                break;
            }
        }
        socket->deleteLater();
    }
};

RoomServer::RoomServer(TDM &dm, QObject *parent) : QObject(parent), d(std::make_unique<Private>(this, dm))
{
    d->watch = new QFileSystemWatcher(this);
    d->pollTimer = new QTimer(this);
    d->pollTimer->setInterval(50);
    d->clockTimer = new QTimer(this);
    d->clockTimer->setInterval(1000);
    d->boardTimer = new QTimer(this);
    d->boardTimer->setSingleShot(true);
    d->boardTimer->setInterval(0);
    d->drawing.setMaxThreadCount(1);
    // The thread keeps its font caches between frames.
    d->drawing.setExpiryTimeout(-1);
    // The watch, the poll and the clock draw on the drawing thread.
    const auto poll = [this] {
        if (!isListening())
            return;
        d->watchFolder();
        if (d->pollOwn())
            d->changed();
    };
    connect(d->pollTimer, &QTimer::timeout, this, poll);
    connect(d->watch, &QFileSystemWatcher::directoryChanged, this, poll);
    connect(d->clockTimer, &QTimer::timeout, this, [this] {
        if (!isListening())
            return;
        d->requestFrame();
        // A desk that died leaves its lot "竞价中" until its lock lapses;
        // the board looks again every few seconds (it goes out only when it
        // changed).
        if (++d->clockTicks % 5 == 0)
            d->scheduleBoard();
    });
    connect(d->boardTimer, &QTimer::timeout, this, [this] {
        if (isListening())
            d->pushBoard();
    });
    connect(&DisplayFeed::instance(), &DisplayFeed::changed, this, [this] {
        if (isListening())
            d->changed();
    });
    // The desk's next price changes with its increment field alone.
    connect(&DisplayFeed::instance(), &DisplayFeed::deskNextChanged, this, [this] {
        if (isListening())
            d->scheduleBoard();
    });
}

RoomServer::~RoomServer()
{
    stop();
}

void RoomServer::setLimits(const Limits &limits)
{
    d->limits = limits;
    if (d->tcp)
        d->tcp->setLimits(limits);
}

const RoomServer::Limits &RoomServer::limits() const
{
    return d->limits;
}

QString RoomServer::listenFailedText(const QString &host, int port, const QString &reason)
{
    return QStringLiteral("局域网投影网页无法在 %1:%2 上启动：%3\n请在系统参数设置中换一个端口或地址。")
        .arg(host)
        .arg(port)
        .arg(reason);
}

bool RoomServer::start(const QString &host, quint16 port, QString *error)
{
    stop();
    QHostAddress address;
    if (!address.setAddress(host.trimmed())) {
        if (error)
            *error = listenFailedText(host, port, QStringLiteral("地址无效"));
        return false;
    }
    auto http = std::make_unique<QHttpServer>();
    http->route(QStringLiteral("/"), [this](const QHttpServerRequest &request) {
        if (d->frame.isEmpty())
            d->pushFrame();
        return page(request, RoomPages::roomPage(d->frame));
    });
    http->route(QStringLiteral("/desk"),
                [](const QHttpServerRequest &request) { return page(request, RoomPages::deskPage()); });
    // The sockets' own paths: an upgrade is left untouched for the WebSocket
    // handshake (the server hands it over once the route wrote nothing);
    // anything else there is not found.
    const auto socketRoute = [](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const bool upgrade = request.value(QByteArrayLiteral("upgrade")).compare(QByteArrayLiteral("websocket"),
                                                                                  Qt::CaseInsensitive)
                             == 0;
        if (!upgrade || request.method() != QHttpServerRequest::Method::Get)
            responder.write(QHttpServerResponder::StatusCode::NotFound);
    };
    http->route(kRoomSocket, socketRoute);
    http->route(kDeskSocket, socketRoute);
    auto *tcp = new GuardedTcpServer(http.get());
    tcp->setLimits(d->limits);
    if (!tcp->listen(address, port)) {
        if (error)
            *error = listenFailedText(host, port, tcp->errorString());
        return false;
    }
    http->bind(tcp);
    connect(http.get(), &QHttpServer::newWebSocketConnection, this, [this] { d->acceptSockets(); });
    d->http = std::move(http);
    d->tcp = tcp;
    d->watchFolder();
    d->pollOwn();
    d->pushFrame();
    d->pushBoard();
    d->pollTimer->start();
    d->clockTimer->start();
    return true;
}

void RoomServer::stop()
{
    d->pollTimer->stop();
    d->clockTimer->stop();
    d->boardTimer->stop();
    d->stopDrawing();
    if (!d->watch->directories().isEmpty())
        d->watch->removePaths(d->watch->directories());
    // Gone before the HTTP server whose connections they grew from.
    for (Private::Client &c : d->clients) {
        c.socket->disconnect(this);
        c.socket->abort();
        delete c.socket;
    }
    d->clients.clear();
    if (d->tcp)
        d->refusedBefore += d->tcp->refused;
    d->tcp = nullptr;
    d->http.reset();
    d->frame.clear();
    d->board.clear();
}

bool RoomServer::isListening() const
{
    return d->tcp && d->tcp->isListening();
}

quint16 RoomServer::port() const
{
    return d->tcp ? d->tcp->serverPort() : 0;
}

void RoomServer::refresh()
{
    if (!isListening())
        return;
    d->watchFolder();
    if (d->pollOwn()) {
        d->pushFrame();
        d->pushBoard();
    }
}

void RoomServer::tick()
{
    if (isListening())
        d->pushFrame();
}

int RoomServer::roomClients() const
{
    int n = 0;
    for (const Private::Client &c : d->clients)
        n += c.desk ? 0 : 1;
    return n;
}

int RoomServer::deskClients() const
{
    return int(d->clients.size()) - roomClients();
}

quint64 RoomServer::framesEncoded() const
{
    return d->frames;
}

QByteArray RoomServer::frameJpeg() const
{
    return d->frame;
}

QByteArray RoomServer::boardJson() const
{
    return d->board;
}

quint64 RoomServer::refusedConnections() const
{
    return d->refusedBefore + (d->tcp ? d->tcp->refused : 0);
}

qint64 RoomServer::largestBacklog() const
{
    qint64 most = 0;
    for (const Private::Client &c : d->clients)
        most = std::max(most, c.socket->bytesToWrite());
    return most;
}
