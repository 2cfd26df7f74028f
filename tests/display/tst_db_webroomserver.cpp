// The room screen served on the local network, through real clients on
// 127.0.0.1: the two pages and nothing else, the projector's frame pushed on
// connect and after every desk event, the auctioneer's board, hostile
// clients (huge headers, floods, a page that never reads), and the page as
// a real browser draws it.
#include "TestDb.h"
#include "WaitUntil.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/SysParams.h"
#include "bidding/DeskState.h"
#include "display/DisplayChannel.h"
#include "display/DisplayFeed.h"
#include "display/DisplayState.h"
#include "display/DisplayWorkFiles.h"
#include "display/TemplateStore.h"
#include "display/web/RoomServer.h"
#include "display/web/WebSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Result of one raw HTTP exchange: the status is read from the status line, headers holds
// everything before the blank line that ends them (the blank line itself is left out), and body
// holds whatever followed, up to what arrived in time.
struct Reply
{
    int status = 0; // 0: no answer (closed or timed out)
    QByteArray headers;
    QByteArray body;
};

// One request as raw bytes; the answer read up to its Content-Length.
Reply rawRequest(quint16 port, const QByteArray &request)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    Reply r;
    // Waits up to 3 s for the connection either to open or to fail. If it is not open afterwards,
    // the reply keeps status 0, the same as a server that never answers.
    waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState || s.state() == QAbstractSocket::UnconnectedState; },
              3000);
    if (s.state() != QAbstractSocket::ConnectedState)
        return r;
    s.write(request);
    QByteArray data;
    // Called again by waitUntil until it returns true. Each call appends what has arrived. Before
    // the blank line after the headers appears, it stops waiting only if the socket has dropped.
    const auto complete = [&] {
        data += s.readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return s.state() != QAbstractSocket::ConnectedState;
        // The head is lowercased so that a header written as Content-Length or content-length is
        // found the same way.
        const QByteArray head = data.left(end).toLower();
        const qsizetype cl = head.indexOf("content-length:");
        // 15 is the length of "content-length:". For "content-length: 3\r\n" the value after the
        // colon trims to 3. If the header is missing, the length is 0. If it is the head's last
        // line, indexOf finds no line end, the length passed to mid is negative, and mid takes the
        // rest of the head.
        const qsizetype length = cl < 0 ? 0 : head.mid(cl + 15, head.indexOf("\r\n", cl) - cl - 15).trimmed().toLongLong();
        // With the header ending at offset end and Content-Length 3, the reply is complete once
        // data holds end + 4 + 3 bytes. A closed socket also ends the wait with whatever came.
        return data.size() >= end + 4 + length || s.state() != QAbstractSocket::ConnectedState;
    };
    waitUntil(complete, 5000);
    const qsizetype end = data.indexOf("\r\n\r\n");
    // A reply that is not HTTP/1.1 or has no blank line after its headers counts as no answer. A
    // server that closes without writing therefore gives status 0, not an error code.
    if (!data.startsWith("HTTP/1.1 ") || end < 0)
        return r;
    // Bytes 9 to 11 are the three status digits right after "HTTP/1.1 ".
    r.status = data.mid(9, 3).toInt();
    r.headers = data.left(end);
    r.body = data.mid(end + 4);
    return r;
}

// The smallest valid request: a request line, a Host header and the empty line, with no body.
QByteArray get(const QByteArray &path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// A page of the room: collects what the server pushes.
struct Page
{
    // Handlers are connected before open, so a frame the server pushes as soon as the socket
    // connects is not lost.
    explicit Page(quint16 port, const QString &path)
    {
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray &m) { frames << m; });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &m) { texts << m; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
    }
    QWebSocket socket;
    // Binary messages in arrival order. The tests decode the last one as a JPEG frame.
    QList<QByteArray> frames;
    // Text messages in arrival order. The tests parse the last one as the board's JSON object.
    QStringList texts;
};

// Counts how far two frames differ: the mean of the channel differences, and
// the share of pixels with a channel more than `far` apart.
struct Difference
{
    // Average absolute difference per colour channel, from 0 to 255.
    double mean = 0;
    // Share of pixels, from 0 to 1, whose largest channel difference exceeds the threshold.
    double farShare = 0;
};
// a sets the grid. b is brought to a's size without keeping its aspect, so two frames of any sizes
// can be measured.
Difference compare(QImage a, QImage b, int farApart = 48)
{
    a = a.convertToFormat(QImage::Format_RGB32);
    b = b.convertToFormat(QImage::Format_RGB32);
    if (b.size() != a.size())
        b = b.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    qint64 far = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = std::abs(qRed(pa[x]) - qRed(pb[x]));
            const int dg = std::abs(qGreen(pa[x]) - qGreen(pb[x]));
            const int db = std::abs(qBlue(pa[x]) - qBlue(pb[x]));
            sum += dr + dg + db;
            // Example: channel differences 10, 0 and 200 add 210 to sum, and the pixel counts as
            // far because 200 exceeds the default 48.
            if (std::max({dr, dg, db}) > farApart)
                ++far;
        }
    }
    const double pixels = double(a.width()) * a.height();
    // The sum holds three channels per pixel, hence the division by pixels × 3.
    return {sum / (pixels * 3), far / pixels};
}

// A pushed frame against the projector's own: JPEG shifts colours a little
// around text edges, so the pixels must agree on average and almost
// everywhere, and another frame (other texts) must not.
bool looksLike(const QImage &pushed, const QImage &projector)
{
    // Unlike compare, a size mismatch fails outright, so a frame drawn at the wrong resolution is
    // never scaled into a match.
    if (pushed.size() != projector.size())
        return false;
    // Text edges ring by up to about a hundred; a glyph that is not there
    // differs by two hundred.
    const Difference diff = compare(projector, pushed, 128);
    // For a 1024 × 768 frame, 0.001 allows at most 786 of its 786,432 pixels to differ by more
    // than 128.
    if (diff.mean < 2 && diff.farShare < 0.001)
        return true;
    qWarning("frames differ: mean %.3f, far %.5f", diff.mean, diff.farShare);
    return false;
}

} // namespace

// Each test function gets a fresh database and a server that is built but not listening from init.
// Tests set limits where they need them and then call startServer, and cleanup destroys the
// server.
class TestDbWebRoomServer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void servesTwoPagesAndNothingElse_data();
    void servesTwoPagesAndNothingElse();
    void frameOnConnectAndAfterEveryDeskEvent();
    void followsTheOpenWindowsState();
    void boardFollowsTheLot();
    void settingsRoundTripAndBusyPort();
    void deskStartsOnceFromTheSharedRow();
    void hugeHeadersAndFloodsAreBounded();
    void pageThatNeverReadsStaysBounded();
    void browserShowsTheProjectorFrame();

private:
    int saveTemplate(int kind, const QStringList &texts);
    int addLot(int sort, const QString &code, const QString &name, int saleStu = 0);
    bool startServer();

    TDM m_dm;
    TestDb m_db;
    // Rebuilt by every init. Reset in cleanup before the display channel and the database, so the
    // server stops before what it reads goes away.
    std::unique_ptr<RoomServer> m_server;
    // Id of the announcement row inserted in init. addLot reads it, so it must be set before any
    // lot is added.
    int m_pub = -1;
    // Id of lot A1, the lot the desk starts first.
    int m_lot = -1;
    // Id of the kind-5 template with the lot, price, paddle and progress placeholders. Every lot
    // points at it through JJModelID.
    int m_bidding = -1;
};

// Returns the row ID that SaveData fills in, or -1 when saving fails. The message is not used.
int TestDbWebRoomServer::saveTemplate(int kind, const QStringList &itemTexts)
{
    DisplayTemplate t;
    t.row.ModelName = QStringLiteral("模板%1").arg(kind);
    t.row.ModelType = kind;
    int top = 0;
    for (const QString &text : itemTexts) {
        // The compound assignment yields the new value, so the items sit at tops 60, 120, 180 and
        // so on.
        TDisplayText item = TDisplayText::newDesignerItem(20, top += 60);
        item.Text = text;
        t.items << item;
    }
    QString message;
    // The template file goes under DB/ModelFile beside the executable, the same folder the
    // DisplayState objects in the tests are given.
    return TemplateStore::SaveData(m_dm, t, AppPaths::ExePath() + QStringLiteral("DB/ModelFile/"), &message) ? t.row.ID
                                                                                                               : -1;
}

// Every lot gets the same start price, step and unit. Only the sort, the code, the name and
// SaleStu vary. Returns what insert returns.
int TestDbWebRoomServer::addLot(int sort, const QString &code, const QString &name, int saleStu)
{
    return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                {QStringLiteral("PMSort"), sort},
                                                {QStringLiteral("ResCode"), code},
                                                {QStringLiteral("ResName"), name},
                                                {QStringLiteral("Qty"), 1.0},
                                                {QStringLiteral("MoneyStart"), 1.5},
                                                {QStringLiteral("MoneyStep"), 0.1},
                                                {QStringLiteral("MoneyUnit"), 1},
                                                {QStringLiteral("JJModelID"), m_bidding},
                                                {QStringLiteral("SaleStu"), saleStu}});
}

// The order matters: the bidding template must exist before the lots reference m_bidding, and the
// announcement before addLot reads m_pub.
void TestDbWebRoomServer::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // Global parameters and the display channel are reset so that nothing carries over from an
    // earlier test.
    Para() = SysParams{};
    DisplayChannel::instance().reset();
    QDir().mkpath(AppPaths::ExePath() + QStringLiteral("DB/ModelFile"));
    // The DisplayWork folder is only checked here, not created. The desk's published files go
    // there.
    QVERIFY(QDir(AppPaths::ExePath() + QStringLiteral("DisplayWork")).exists());
    saveTemplate(0, {QStringLiteral("欢迎")});
    saveTemplate(1, {QStringLiteral("第二页")});
    // Four items: lot name, total price, paddle and the progress table. The frames drawn for a
    // started lot therefore change with each of these.
    m_bidding = saveTemplate(5, {QStringLiteral("[<拍品名称>]"), QStringLiteral("总价 [<总价>]"),
                                 QStringLiteral("[<号牌>]号"), QStringLiteral("[<拍卖进度表>]")});
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")},
                                                     {QStringLiteral("PMHName"), QStringLiteral("冬季拍卖会")}});
    m_lot = addLot(1, QStringLiteral("A1"), QStringLiteral("铜镜"));
    // Lots A2 to A8 follow A1, which makes eight lots in all. boardFollowsTheLot counts against
    // this total.
    for (int i = 2; i <= 8; ++i)
        addLot(i, QStringLiteral("A%1").arg(i), QStringLiteral("拍品%1").arg(i));
    m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 8}});
    // Paddle 8 is registered for the announcement, the number the bidding tests enter on the desk.
    m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub},
                                                  {QStringLiteral("HPCode"), 8},
                                                  {QStringLiteral("AllPP"), 1}});
    // Built on the same data module but not listening until startServer.
    m_server = std::make_unique<RoomServer>(m_dm);
}

void TestDbWebRoomServer::cleanup()
{
    m_server.reset();
    DisplayChannel::instance().reset();
    m_db.tearDown();
}

bool TestDbWebRoomServer::startServer()
{
    QString error;
    // Port 0 lets the system pick a free port, so parallel runs do not collide.
    if (!m_server->start(QStringLiteral("127.0.0.1"), 0, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // Success needs both a started server and the port it actually bound.
    return m_server->port() != 0;
}

void TestDbWebRoomServer::servesTwoPagesAndNothingElse_data()
{
    // Each row gives a raw request, the expected status, and a marker that a 200 page must contain
    // (the socket path that page opens).
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("marker");
    QTest::newRow("room page") << get("/") << 200 << QByteArray("/ws/room");
    QTest::newRow("desk page") << get("/desk") << 200 << QByteArray("/ws/desk");
    QTest::newRow("unknown") << get("/admin") << 404 << QByteArray();
    QTest::newRow("socket prefix") << get("/ws") << 404 << QByteArray();
    // A socket path answers only a real WebSocket handshake. A plain GET there is 404.
    QTest::newRow("socket path without upgrade") << get("/ws/room") << 404 << QByteArray();
    QTest::newRow("trailing slash") << get("/desk/") << 404 << QByteArray();
    QTest::newRow("file name") << get("/index.html") << 404 << QByteArray();
    QTest::newRow("climbing") << get("/../../etc/passwd") << 404 << QByteArray();
    // Other methods are refused with 405, with or without a body.
    QTest::newRow("post") << QByteArray("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc") << 405
                          << QByteArray();
    QTest::newRow("put desk") << QByteArray("PUT /desk HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n") << 405
                              << QByteArray();
    QTest::newRow("delete") << QByteArray("DELETE / HTTP/1.1\r\nHost: x\r\n\r\n") << 405 << QByteArray();
}

void TestDbWebRoomServer::servesTwoPagesAndNothingElse()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, marker);
    QVERIFY(startServer());
    const Reply r = rawRequest(m_server->port(), request);
    QCOMPARE(r.status, status);
    // Headers are lowercased so the check does not depend on how the server capitalises names.
    if (status == 200) {
        QVERIFY(r.headers.toLower().contains("content-type: text/html; charset=utf-8"));
        QVERIFY(r.body.contains("<meta charset=\"utf-8\">"));
        QVERIFY(r.body.contains(marker));
    } else {
        // Error replies must not carry an HTML page in their body.
        QVERIFY(!r.body.contains("<html"));
    }
}

void TestDbWebRoomServer::frameOnConnectAndAfterEveryDeskEvent()
{
    QVERIFY(startServer());
    // A page gets the frame of the moment at once: the first page of a new
    // display, drawn exactly as the projector draws it.
    Page page(m_server->port(), QStringLiteral("/ws/room"));
    QVERIFY(waitUntil([&] { return !page.frames.isEmpty(); }));
    // A second DisplayState in the projector's mode draws the expected picture. ReadyBasicModel
    // returns an empty string on success.
    DisplayState mirror(m_dm, DisplayState::Mode::SecondScreen, AppPaths::ExePath() + QStringLiteral("DB/ModelFile/"));
    QCOMPARE(mirror.ReadyBasicModel(2), QString());
    QImage got = QImage::fromData(page.frames.last(), "JPG");
    QCOMPARE(got.size(), QSize(1024, 768));
    const QImage firstPage = got;
    QVERIFY(looksLike(got, DisplayFrame::compose(mirror, QDateTime::currentDateTime())));

    // A lot start on the desk: the mirror takes the request first, then the
    // desk writes the same files again for the server.
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    QCOMPARE(desk.startLot({}), QString());
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, desk, DisplayEvent::StartLot, true), QString());
    QCOMPARE(mirror.pollOnce(), DisplayState::Handled::Template);
    // Counted after the mirror has taken the first publish, so only the second publish can add
    // frames.
    const int before = page.frames.size();
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, desk, DisplayEvent::StartLot, true), QString());
    // The folder watch (or the poll) picks it up without help.
    QVERIFY(waitUntil([&] { return page.frames.size() > before; }, 3000));
    // Once the server has drawn the lot, no model ID request file is left behind.
    QVERIFY(!QFile::exists(DisplayWorkFiles::modelIdFile()));
    got = QImage::fromData(page.frames.last(), "JPG");
    QVERIFY(looksLike(got, DisplayFrame::compose(mirror, QDateTime::currentDateTime())));
    // The start of the lot must also produce a visibly different frame from the first one, or the
    // match above would prove nothing.
    QVERIFY(!looksLike(got, firstPage.convertToFormat(QImage::Format_RGB32)));

    // A bid: a new frame with the paddle on it.
    desk.setPaddleText(QStringLiteral("8"));
    desk.setPriceText(QStringLiteral("16000"));
    QCOMPARE(desk.recordBid({}), QString());
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, desk, DisplayEvent::BidRefresh, true), QString());
    QCOMPARE(mirror.pollOnce(), DisplayState::Handled::Template);
    const int beforeBid = page.frames.size();
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, desk, DisplayEvent::BidRefresh, true), QString());
    QVERIFY(waitUntil([&] { return page.frames.size() > beforeBid; }, 3000));
    got = QImage::fromData(page.frames.last(), "JPG");
    QVERIFY(looksLike(got, DisplayFrame::compose(mirror, QDateTime::currentDateTime())));

    // Without a change the tick sends nothing new.
    const quint64 encoded = m_server->framesEncoded();
    const int count = page.frames.size();
    m_server->tick();
    QCOMPARE(m_server->framesEncoded(), encoded);
    // The short wait gives a stray push time to arrive before the count is compared.
    QTest::qWait(50);
    QCOMPARE(page.frames.size(), count);
}

void TestDbWebRoomServer::followsTheOpenWindowsState()
{
    QVERIFY(startServer());
    Page page(m_server->port(), QStringLiteral("/ws/room"));
    QVERIFY(waitUntil([&] { return !page.frames.isEmpty(); }));
    // While a window is open, it takes the requests; the server draws its
    // state and follows its news.
    DisplayState window(m_dm, DisplayState::Mode::SecondScreen, AppPaths::ExePath() + QStringLiteral("DB/ModelFile/"));
    QCOMPARE(window.ReadyBasicModel(1), QString());
    DisplayFeed::instance().attachWindow(&window);
    // The guard detaches the window on every way out of the function, including a failed QVERIFY,
    // so the feed does not keep a pointer to this stack object.
    const auto detach = qScopeGuard([&] { DisplayFeed::instance().detachWindow(&window); });
    // frames.last() is safe here because the wait above made the list non-empty.
    QVERIFY(waitUntil([&] {
        return looksLike(QImage::fromData(page.frames.last(), "JPG"), DisplayFrame::compose(window, QDateTime::currentDateTime()));
    }));
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    QCOMPARE(desk.startLot({}), QString());
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, desk, DisplayEvent::StartLot, true), QString());
    // With a window attached, refresh leaves the request file in place. The file is checked just
    // below and then taken by the window's own poll.
    m_server->refresh();
    QVERIFY(QFile::exists(DisplayWorkFiles::modelIdFile())); // the window's to take
    QCOMPARE(window.pollOnce(), DisplayState::Handled::Template);
    const int before = page.frames.size();
    // Nothing new is pushed until the feed is told the window changed. This wait covers that path.
    DisplayFeed::instance().notifyChanged();
    QVERIFY(waitUntil([&] { return page.frames.size() > before; }));
    QVERIFY(looksLike(QImage::fromData(page.frames.last(), "JPG"), DisplayFrame::compose(window, QDateTime::currentDateTime())));
}

void TestDbWebRoomServer::boardFollowsTheLot()
{
    // Lots 2 and 3 are already through: the next five skip them.
    m_dm.exec(QStringLiteral("update TRes set SaleStu=1 where PubID=? and PMSort in (2, 3)"), {m_pub});
    // Two sales two minutes apart, at 10 and 8 minutes ago.
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-600);
    for (int i = 0; i < 2; ++i)
        m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), QStringLiteral("B%1").arg(i)},
                                                     {QStringLiteral("PubID"), m_pub},
                                                     {QStringLiteral("SaleType"), 1},
                                                     {QStringLiteral("OcrTime"), t0.addSecs(i * 120)}});
    QVERIFY(startServer());
    Page desk(m_server->port(), QStringLiteral("/ws/desk"));
    QVERIFY(waitUntil([&] { return !desk.texts.isEmpty(); }));
    // Before any lot starts, the board's lot field is null.
    QVERIFY(QJsonDocument::fromJson(desk.texts.last().toUtf8()).object().value(QStringLiteral("lot")).isNull());

    DeskState state(m_dm);
    state.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    QCOMPARE(state.startLot({}), QString());
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, state, DisplayEvent::StartLot, true), QString());
    state.setPaddleText(QStringLiteral("8"));
    state.setPriceText(QStringLiteral("16000"));
    QCOMPARE(state.recordBid({}), QString());
    // The bid is recorded before the refresh and the publish, so the board that follows must
    // already show one bid.
    m_server->refresh();
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, state, DisplayEvent::BidRefresh, true), QString());
    QVERIFY(waitUntil([&] {
        const QJsonObject b = QJsonDocument::fromJson(desk.texts.last().toUtf8()).object();
        return b.value(QStringLiteral("bidCount")).toInt() == 1;
    }, 3000));
    const QJsonObject b = QJsonDocument::fromJson(desk.texts.last().toUtf8()).object();
    QCOMPARE(b.value(QStringLiteral("pubTitle")).toString(), QStringLiteral("冬季拍卖会"));
    const QJsonObject lot = b.value(QStringLiteral("lot")).toObject();
    QCOMPARE(lot.value(QStringLiteral("name")).toString(), QStringLiteral("铜镜"));
    QCOMPARE(lot.value(QStringLiteral("unit")).toString(), QStringLiteral("元"));
    QCOMPARE(b.value(QStringLiteral("lastPaddle")).toInt(), 8);
    // Amounts on the board carry thousands separators.
    QCOMPARE(b.value(QStringLiteral("asking")).toString(), QStringLiteral("16,000"));
    // The desk's own next price: the 2580 rule from 16,000.
    QCOMPARE(state.nextPriceText(), QStringLiteral("18000.0000"));
    QCOMPARE(b.value(QStringLiteral("next")).toString(), QStringLiteral("18,000"));
    const QJsonArray bids = b.value(QStringLiteral("bids")).toArray();
    QCOMPARE(bids.size(), 1);
    QCOMPARE(bids.at(0).toObject().value(QStringLiteral("paddle")).toInt(), 8);
    QStringList next;
    for (const QJsonValue &v : b.value(QStringLiteral("upcoming")).toArray())
        next << v.toObject().value(QStringLiteral("code")).toString();
    // A1 is the current lot and A2 and A3 are sold, so the next five are A4 to A8.
    QCOMPARE(next, (QStringList{QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A6"), QStringLiteral("A7"),
                                QStringLiteral("A8")}));
    const QJsonObject progress = b.value(QStringLiteral("progress")).toObject();
    // done counts the two lots marked SaleStu=1, total counts all eight.
    QCOMPARE(progress.value(QStringLiteral("done")).toInt(), 2);
    QCOMPARE(progress.value(QStringLiteral("total")).toInt(), 8);
    // Two minutes a lot, six lots left.
    const QTime finish = QTime::fromString(b.value(QStringLiteral("estimatedFinish")).toString(), QStringLiteral("HH:mm"));
    QVERIFY(finish.isValid());
    // Expected finish in minutes since midnight. With six lots at two minutes each, it is 12
    // minutes from now.
    const int expected = QDateTime::currentDateTime().addSecs(12 * 60).time().msecsSinceStartOfDay() / 60000;
    // One minute either way is allowed. The second test handles a wrap past midnight: expected
    // 00:00 and finish 23:59 differ by 1439.
    QVERIFY2(std::abs(finish.msecsSinceStartOfDay() / 60000 - expected) <= 1
                 || std::abs(finish.msecsSinceStartOfDay() / 60000 - expected) >= 24 * 60 - 1,
             qPrintable(finish.toString()));
}

void TestDbWebRoomServer::settingsRoundTripAndBusyPort()
{
    ParaRow row;
    QVERIFY(SysParamsStore::readRow(m_dm, row));
    const WebSettings s = WebSettings::forThisDesk(row);
    QVERIFY(!s.serve); // off by default
    QCOMPARE(s.port, 8090);
    WebSettings mine;
    mine.serve = true;
    mine.host = QStringLiteral("127.0.0.1");
    mine.port = 18090;
    // Saved for this desk only. Reading back with the same unchanged shared row must still give
    // the saved values.
    QVERIFY(mine.saveForThisDesk());
    const WebSettings back = WebSettings::forThisDesk(row);
    QVERIFY(back.serve);
    QCOMPARE(back.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(back.port, 18090);
    // checkHost returns an empty string for an acceptable host and a message otherwise.
    QVERIFY(!WebSettings::checkHost(QStringLiteral("本机")).isEmpty());
    QVERIFY(WebSettings::checkHost(QStringLiteral("0.0.0.0")).isEmpty());
    QCOMPARE(WebSettings::tabletAddress(QStringLiteral("127.0.0.1"), 8090), QStringLiteral("http://127.0.0.1:8090/"));
    QVERIFY(WebSettings::tabletAddress(QStringLiteral("0.0.0.0"), 8090).startsWith(QStringLiteral("http://")));

    // A port already taken is refused with a message that names it.
    QVERIFY(startServer());
    RoomServer second(m_dm);
    QString error;
    // Same host and port as the running server, so the bind must fail.
    QVERIFY(!second.start(QStringLiteral("127.0.0.1"), m_server->port(), &error));
    // The error text must name the port that was busy.
    QVERIFY(error.contains(QString::number(m_server->port())));
    QVERIFY(!second.isListening());
}

void TestDbWebRoomServer::deskStartsOnceFromTheSharedRow()
{
    // An installation from before each desk kept its own: the shared row's
    // values are its start, taken over once.
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET WebServe=1, WebHost=?, WebPort=?"),
                      {QStringLiteral("127.0.0.1"), 8123}));
    ParaRow row;
    QVERIFY(SysParamsStore::readRow(m_dm, row));
    WebSettings start = WebSettings::forThisDesk(row);
    QVERIFY(start.serve);
    QCOMPARE(start.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(start.port, 8123);

    // Another desk changing the shared row no longer moves this one.
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET WebServe=0, WebPort=?"), {9000}));
    QVERIFY(SysParamsStore::readRow(m_dm, row));
    start = WebSettings::forThisDesk(row);
    // serve and port keep this desk's 8123 while the shared row now says 0 and 9000.
    QVERIFY(start.serve);
    QCOMPARE(start.port, 8123);

    // A port that is none falls back to the default, a blank host to every address.
    IniFile ini;
    QVERIFY(ini.load(AppPaths::settingsFile()));
    // 70000 is beyond the 65535 port range.
    ini.setValue(QStringLiteral("RoomScreen"), QStringLiteral("Port"), QStringLiteral("70000"));
    ini.setValue(QStringLiteral("RoomScreen"), QStringLiteral("Host"), QString());
    QVERIFY(ini.save(AppPaths::settingsFile()));
    // The shared row is unchanged here, so the fallbacks come from the settings file alone: port
    // 8090 and host 0.0.0.0.
    start = WebSettings::forThisDesk(row);
    QCOMPARE(start.port, 8090);
    QCOMPARE(start.host, QStringLiteral("0.0.0.0"));
}

void TestDbWebRoomServer::hugeHeadersAndFloodsAreBounded()
{
    // The first two values match the four connections per address and six in all that the checks
    // below rely on.
    m_server->setLimits({4, 6, 2 * 1024 * 1024, 300});
    QVERIFY(startServer());
    const quint16 port = m_server->port();

    // A megabyte of header never gets a page, and the server goes on.
    const Reply huge = rawRequest(port, "GET / HTTP/1.1\r\nHost: x\r\nX-Junk: " + QByteArray(1024 * 1024, 'a')
                                            + "\r\n\r\n");
    // Any answer other than a page passes, including status 0 for a dropped connection.
    QVERIFY(huge.status != 200);
    QCOMPARE(rawRequest(port, get("/desk")).status, 200);

    // Four idle connections from 127.0.0.1 fill its share: a fifth is closed at once.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Binding the local address first makes the server see each client's chosen source address, so
    // connections from two addresses can be counted apart.
    const auto open = [&](const QString &from) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(QHostAddress(from));
        s->connectToHost(QHostAddress::LocalHost, port);
        waitUntil([&] { return s->state() == QAbstractSocket::ConnectedState; }, 3000);
        // The short pause gives the server time to count each connection before the next one
        // arrives.
        QTest::qWait(20);
        idle.push_back(std::move(s));
        return idle.back().get();
    };
    for (int i = 0; i < 4; ++i)
        open(QStringLiteral("127.0.0.1"));
    // The fifth socket, index 4 in idle: over the four allowed for one address.
    QTcpSocket *extra = open(QStringLiteral("127.0.0.1"));
    QVERIFY(waitUntil([&] { return extra->state() == QAbstractSocket::UnconnectedState; }, 3000));
    QCOMPARE(m_server->refusedConnections(), quint64(1));
    // Another address gets the two left of the six in all, then no more.
    open(QStringLiteral("127.0.0.2"));
    open(QStringLiteral("127.0.0.2"));
    QTcpSocket *over = open(QStringLiteral("127.0.0.2"));
    QVERIFY(waitUntil([&] { return over->state() == QAbstractSocket::UnconnectedState; }, 3000));
    QCOMPARE(m_server->refusedConnections(), quint64(2));
    // Only indexes 4 and 7 were refused. A refused socket still connected here fails the test.
    for (std::size_t i = 0; i < idle.size(); ++i)
        if (idle[i]->state() == QAbstractSocket::ConnectedState)
            QVERIFY2(i != 4 && i != 7, "a refused connection stayed open");

    // Once they go, the room is served again.
    idle.clear();
    // Destroying the sockets closes them. The server may need a moment to notice, so the request
    // is retried for up to 5 s.
    QVERIFY(waitUntil([&] { return rawRequest(port, get("/")).status == 200; }, 5000));
}

void TestDbWebRoomServer::pageThatNeverReadsStaysBounded()
{
    const qint64 backlog = 64 * 1024;
    // The third value is the per-client backlog that largestBacklog is checked against below.
    m_server->setLimits({16, 200, backlog, 10000});
    QVERIFY(startServer());
    // Frames that differ every time: the progress table changes with each one.
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    QCOMPARE(desk.startLot({}), QString());
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, desk, DisplayEvent::StartLot, true), QString());
    m_server->refresh();

    // A page that shakes hands and then never reads another byte.
    QTcpSocket stuck;
    // With a 1 KiB read buffer that is never drained, the socket stops taking data, so the
    // server's writes to it pile up.
    stuck.setReadBufferSize(1024);
    stuck.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(waitUntil([&] { return stuck.state() == QAbstractSocket::ConnectedState; }));
    // A complete WebSocket upgrade request. The server's answer is never read.
    stuck.write("GET /ws/room HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // The stuck socket must count as a room client before the reading page joins, so both receive
    // every frame.
    QVERIFY(waitUntil([&] { return m_server->roomClients() == 1; }));
    Page good(m_server->port(), QStringLiteral("/ws/room"));
    QVERIFY(waitUntil([&] { return m_server->roomClients() == 2 && !good.frames.isEmpty(); }));

    qint64 largest = 0;
    qint64 largestFrame = 0;
    // A single lot whose name changes on every pass. Each tick therefore sees a new progress table
    // and encodes a new frame.
    QVector<SaleLot> lots(1);
    for (int i = 0; i < 200; ++i) {
        lots[0].pmSort = 1;
        lots[0].resName = QStringLiteral("变化的拍品名称 %1 ").arg(i).repeated(3);
        DisplayChannel::instance().rebuildProgress(lots, 1);
        m_server->tick();
        // The largest JPEG so far sets the allowance: one frame may be queued beyond the backlog
        // limit.
        largestFrame = std::max(largestFrame, qint64(m_server->frameJpeg().size()));
        // Events are processed before the backlog is read, so the server has had a chance to write
        // to both clients.
        QCoreApplication::processEvents();
        largest = std::max(largest, m_server->largestBacklog());
    }
    QVERIFY(m_server->framesEncoded() >= 200);
    // What waits for the stuck page stays under the limit plus one frame.
    QVERIFY2(largest <= backlog + largestFrame, qPrintable(QString::number(largest)));
    // The reading page ends with the newest frame.
    QVERIFY(waitUntil([&] { return !good.frames.isEmpty() && good.frames.last() == m_server->frameJpeg(); }));
    // Holding data back does not drop the stuck client. Both clients are still counted.
    QCOMPARE(m_server->roomClients(), 2);
}

void TestDbWebRoomServer::browserShowsTheProjectorFrame()
{
    // The test fails rather than skips when chromium is not on the PATH.
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QVERIFY2(!chromium.isEmpty(), "chromium is not installed");
    QVERIFY(startServer());
    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    QCOMPARE(desk.startLot({}), QString());
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, desk, DisplayEvent::StartLot, true), QString());
    m_server->refresh();
    const QImage frame = QImage::fromData(m_server->frameJpeg(), "JPG");
    QCOMPARE(frame.size(), QSize(1024, 768));

    QTemporaryDir profile;
    const QString shot = profile.filePath(QStringLiteral("shot.png"));
    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    // A headless run with its own profile in the temporary folder and background services off. It
    // takes a screenshot at the frame's exact size, 1024 × 768, of the room page.
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                             QStringLiteral("--no-first-run"), QStringLiteral("--hide-scrollbars"),
                             QStringLiteral("--user-data-dir=") + profile.filePath(QStringLiteral("profile")),
                             QStringLiteral("--screenshot=") + shot, QStringLiteral("--window-size=1024,768"),
                             QStringLiteral("http://127.0.0.1:%1/").arg(m_server->port())});
    // The server answers from this thread: wait with the event loop running.
    QVERIFY(waitUntil([&] { return browser.state() == QProcess::NotRunning; }, 90000));
    // When no screenshot appears, the browser's merged output becomes the failure message.
    QVERIFY2(QFile::exists(shot), browser.readAll().constData());
    const QImage seen(shot);
    QVERIFY(!seen.isNull());
    // The page scales the frame to the window: at 1024 × 768 it is drawn
    // one to one, so apart from the browser's smoothing the pixels agree.
    const Difference diff = compare(frame, seen);
    // Looser than looksLike: the default threshold of 48, a mean under 4 and up to 1% far pixels,
    // to allow for the browser's own smoothing.
    QVERIFY2(diff.mean < 4 && diff.farShare < 0.01,
             qPrintable(QStringLiteral("mean %1, far %2").arg(diff.mean).arg(diff.farShare)));
}

QTEST_MAIN(TestDbWebRoomServer)
#include "tst_db_webroomserver.moc"
