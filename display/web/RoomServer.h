#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class TDM;

// The room screen on the local network: a read-only web server with two
// pages, "/" (the projector's frame, scaled to the device) and "/desk" (the
// auctioneer's board), each fed over its WebSocket ("/ws/room" with JPEG
// frames, "/ws/desk" with the board as JSON). Nothing else is served and
// nothing is ever taken in: other paths answer 404, other methods 405.
//
// The frame is the projection window's own: while a window is open its state
// is drawn (DisplayFeed); otherwise the server takes the requests from
// DisplayWork/ itself, as a window on the second screen would. A frame is
// composed and encoded once per change (and once a second for the clock)
// and sent to every page; a page that does not keep up gets only the newest
// frame once it has caught up.
//
// Connections are bounded per peer address and in all; refused ones are
// closed at once. Runs on the interface thread, which only takes what the
// frame is drawn from: drawing and encoding happen on a thread of the
// server's own, and when changes come faster than that, the newest wins.
class RoomServer : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int perAddress = 16;
        int total = 200;
        // Bytes queued for one page above which new frames are held back.
        qint64 maxBacklog = 2 * 1024 * 1024;
        // A request not finished within about this long is dropped.
        int requestTimeoutMs = 10000;
    };

    explicit RoomServer(TDM &dm, QObject *parent = nullptr);
    ~RoomServer() override;

    void setLimits(const Limits &limits);
    const Limits &limits() const;

    // Listens on host:port (port 0: any free port). False and *error with
    // listenFailedText() when the address cannot be used. A running server
    // is stopped first.
    bool start(const QString &host, quint16 port, QString *error = nullptr);
    void stop();
    bool isListening() const;
    quint16 port() const;
    static QString listenFailedText(const QString &host, int port, const QString &reason);

    // Takes a pending request from DisplayWork/ (when no window is open) and
    // pushes what changed, as the folder watch and the poll do, but drawn
    // and sent before it returns.
    void refresh();
    // Composes and pushes a new frame of this moment before it returns (the
    // once-a-second clock does the same on the drawing thread).
    void tick();

    // Pages connected to the frames and to the board.
    int roomClients() const;
    int deskClients() const;
    // Frames composed and encoded so far, and the latest of them.
    quint64 framesEncoded() const;
    QByteArray frameJpeg() const;
    QByteArray boardJson() const;
    // Connections refused by the limits so far.
    quint64 refusedConnections() const;
    // The most bytes waiting to go to any one page right now.
    qint64 largestBacklog() const;

signals:
    // A new frame went out to the pages (benchmarks wait for it).
    void framePushed(quint64 frameNumber);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
