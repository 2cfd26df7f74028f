// The room server draws its frames on a thread of its own: changes that come
// faster than it draws end with the newest on the pages, and a server
// stopped or destroyed while a frame is being drawn stays sound.
#include "TestDb.h"
#include "WaitUntil.h"

#include "app/AppPaths.h"
#include "app/SysParams.h"
#include "display/DisplayChannel.h"
#include "display/DisplayFeed.h"
#include "display/DisplayState.h"
#include "display/TemplateStore.h"
#include "display/web/RoomServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScopeGuard>
#include <QWebSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

struct Page
{
    explicit Page(quint16 port)
    {
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray &m) { frames << m; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/room").arg(port)));
    }
    QWebSocket socket;
    QList<QByteArray> frames;
};

// The mean channel difference of two frames of one size (JPEG moves a
// little around text edges; another text moves far more).
double meanDifference(QImage a, QImage b)
{
    a = a.convertToFormat(QImage::Format_RGB32);
    b = b.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x]))
                 + std::abs(qBlue(pa[x]) - qBlue(pb[x]));
    }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

class TestDbWebRoomDrawing : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void theNewestOfABurstReachesThePage();
    void stoppedOrGoneWhileDrawing();

private:
    // The progress table as a lot start builds it, with a text that differs each time.
    void changeProgress(int i);

    TDM m_dm;
    TestDb m_db;
    std::unique_ptr<RoomServer> m_server;
    std::unique_ptr<DisplayState> m_window;
};

void TestDbWebRoomDrawing::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    Para() = SysParams{};
    DisplayChannel::instance().reset();
    const QString dir = AppPaths::ExePath() + QStringLiteral("DB/ModelFile/");
    QDir().mkpath(dir);
    DisplayTemplate t;
    t.row.ModelName = QStringLiteral("竞价");
    t.row.ModelType = 5;
    TDisplayText item = TDisplayText::newDesignerItem(20, 60);
    item.Text = QStringLiteral("[<拍卖进度表>]");
    t.items << item;
    QString message;
    QVERIFY(TemplateStore::SaveData(m_dm, t, dir, &message));
    // The projection window's state: the server draws what it shows.
    m_window = std::make_unique<DisplayState>(m_dm, DisplayState::Mode::SecondScreen, dir);
    QCOMPARE(m_window->ReadyBasicModel(t.row.ID), QString());
    DisplayFeed::instance().attachWindow(m_window.get());
    m_server = std::make_unique<RoomServer>(m_dm);
    QString error;
    QVERIFY2(m_server->start(QStringLiteral("127.0.0.1"), 0, &error), qPrintable(error));
}

void TestDbWebRoomDrawing::cleanup()
{
    m_server.reset();
    if (m_window)
        DisplayFeed::instance().detachWindow(m_window.get());
    m_window.reset();
    DisplayChannel::instance().reset();
    m_db.tearDown();
}

void TestDbWebRoomDrawing::changeProgress(int i)
{
    QVector<SaleLot> lots(1);
    lots[0].pmSort = 1;
    lots[0].resName = QStringLiteral("拍品 %1").arg(i);
    DisplayChannel::instance().rebuildProgress(lots, 1);
}

void TestDbWebRoomDrawing::theNewestOfABurstReachesThePage()
{
    Page page(m_server->port());
    QVERIFY(waitUntil([&] { return !page.frames.isEmpty(); }));
    const quint64 before = m_server->framesEncoded();

    // Thirty changes without the event loop turning once, as a busy desk
    // would send them: the interface thread never waits for a frame.
    constexpr int kChanges = 30;
    for (int i = 1; i <= kChanges; ++i) {
        changeProgress(i);
        DisplayFeed::instance().notifyChanged();
    }
    const QImage newest = DisplayFrame::compose(*m_window, QDateTime::currentDateTime());
    QVERIFY(waitUntil([&] {
        return !page.frames.isEmpty() && page.frames.last() == m_server->frameJpeg()
            && meanDifference(QImage::fromData(page.frames.last(), "JPG"), newest) < 2;
    }));
    // The first change was being drawn while the others came: only the
    // newest of those was drawn after it (the clock may add one a second).
    QVERIFY2(m_server->framesEncoded() - before <= 4, qPrintable(QString::number(m_server->framesEncoded() - before)));
}

void TestDbWebRoomDrawing::stoppedOrGoneWhileDrawing()
{
    changeProgress(1);
    DisplayFeed::instance().notifyChanged();
    m_server->stop(); // a frame is being drawn
    QVERIFY(!m_server->isListening());
    QTest::qWait(50); // what it drew is dropped, not sent anywhere

    QString error;
    QVERIFY2(m_server->start(QStringLiteral("127.0.0.1"), 0, &error), qPrintable(error));
    Page page(m_server->port());
    QVERIFY(waitUntil([&] { return !page.frames.isEmpty(); }));
    changeProgress(2);
    DisplayFeed::instance().notifyChanged();
    const QImage second = DisplayFrame::compose(*m_window, QDateTime::currentDateTime());
    QVERIFY(waitUntil([&] {
        return meanDifference(QImage::fromData(page.frames.last(), "JPG"), second) < 2;
    }));

    // Gone while drawing: nothing is left to report to.
    changeProgress(3);
    DisplayFeed::instance().notifyChanged();
    m_server.reset();
    QTest::qWait(50);
}

QTEST_MAIN(TestDbWebRoomDrawing)
#include "tst_db_webroomdrawing.moc"
