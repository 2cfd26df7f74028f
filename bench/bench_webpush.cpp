// From a confirmed bid to the frame on a page in the room: the desk records a
// bid and publishes the bid refresh into DisplayWork/; the room server fills
// the bidding template, composes and encodes the frame and pushes it over
// the WebSocket to every page connected on 127.0.0.1.
//
//   BM_BidToPage/projector:0/pages:1   no projection window: the server takes
//   BM_BidToPage/projector:0/pages:50  the request from DisplayWork/ itself
//   BM_BidToPage/projector:1/pages:1   the projector's path open beside it:
//   BM_BidToPage/projector:1/pages:50  the server draws the projector's state
//
// The peer is the projector's own path, "bid to projector frame": the
// projection window's state (second-screen mode) woken by the folder watch,
// taking the request and composing its frame with the display's composer,
// as the window's paint does, with no server involved. With projector:1 both
// follow the same bids, so the server's added cost is the difference.
//
// The clock starts as DeskState::recordBid returns and stops when the last
// page has the new frame (the time the page's thread received it). The pages
// run on a thread of their own, as tablets are other machines. The bid's own
// recording time is kept beside it (its target is bench_desk's): the runs
// show whether fifty pages slow the desk. Before each bid the loop idles
// 0-49 ms (untimed), so bids fall at every phase of the poll and the clock.
// Medians and 99th percentiles go to stderr side by side at the end, with the
// ratio against the projector's path.
#include "DisplayBenchFixture.h"

#include "app/Clock.h"
#include "display/DisplayFeed.h"
#include "display/DisplayState.h"
#include "display/web/RoomServer.h"

#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QThread>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
using DisplayBench::kGiveUpMs;
using DisplayBench::percentile;

constexpr int kBids = 200;
constexpr int kWarmUpBids = 5;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

// The pages of the room, on a thread of their own: each counts the frames it
// received and notes when the last one came.
class Pages : public QObject
{
public:
    struct Page
    {
        std::unique_ptr<QWebSocket> socket;
        std::atomic<quint64> frames{0};
        std::atomic<qint64> lastNs{0};
    };

    Pages()
    {
        m_thread.start();
        moveToThread(&m_thread);
    }

    ~Pages()
    {
        resize(0, {});
        m_thread.quit();
        m_thread.wait();
    }

    // Opens or closes pages on their thread until count are there.
    void resize(int count, const QUrl &url)
    {
        QMetaObject::invokeMethod(
            this,
            [&] {
                while (int(m_pages.size()) < count) {
                    auto page = std::make_unique<Page>();
                    Page *p = page.get();
                    p->socket = std::make_unique<QWebSocket>();
                    QObject::connect(p->socket.get(), &QWebSocket::binaryMessageReceived, [p](const QByteArray &) {
                        p->lastNs.store(nowNs());
                        p->frames.fetch_add(1);
                    });
                    p->socket->open(url);
                    m_pages.push_back(std::move(page));
                }
                while (int(m_pages.size()) > count)
                    m_pages.pop_back();
            },
            Qt::BlockingQueuedConnection);
    }

    int size() const { return int(m_pages.size()); }
    std::vector<quint64> frames() const
    {
        std::vector<quint64> n;
        for (const auto &p : m_pages)
            n.push_back(p->frames.load());
        return n;
    }
    bool allBeyond(const std::vector<quint64> &before) const
    {
        for (size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i]->frames.load() <= before[i])
                return false;
        return true;
    }
    qint64 lastArrivalNs() const
    {
        qint64 last = 0;
        for (const auto &p : m_pages)
            last = std::max(last, p->lastNs.load());
        return last;
    }

private:
    QThread m_thread;
    std::vector<std::unique_ptr<Page>> m_pages;
};

// The projection window's path without the window: its state, woken by the
// folder watch and the 50 ms poll as the window is, takes a request, tells
// the feed, and composes its frame on the next turn of the loop (the
// window's paint after update()).
class ProjectorPath : public QObject
{
public:
    explicit ProjectorPath(TDM &dm)
        : m_state(dm, DisplayState::Mode::SecondScreen, AppPaths::ExePath() + QStringLiteral("DB/ModelFile/"))
    {
        m_state.ReadyBasicModel(2);
        m_watch.addPath(AppPaths::ExePath() + QStringLiteral("DisplayWork"));
        connect(&m_watch, &QFileSystemWatcher::directoryChanged, this, &ProjectorPath::poll);
        m_poll.setInterval(50);
        connect(&m_poll, &QTimer::timeout, this, &ProjectorPath::poll);
        m_poll.start();
        DisplayFeed::instance().attachWindow(&m_state);
    }

    ~ProjectorPath() override { DisplayFeed::instance().detachWindow(&m_state); }

    const DisplayState &state() const { return m_state; }
    quint64 frames() const { return m_frames; }
    qint64 lastFrameNs() const { return m_lastNs; }

private:
    void poll()
    {
        const DisplayState::Handled handled = m_state.pollOnce();
        if (handled == DisplayState::Handled::Nothing || handled == DisplayState::Handled::Retry)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_frame = DisplayFrame::compose(m_state, Clock::now());
                m_lastNs = nowNs();
                ++m_frames;
            },
            Qt::QueuedConnection);
        DisplayFeed::instance().notifyChanged();
    }

    DisplayState m_state;
    QFileSystemWatcher m_watch;
    QTimer m_poll;
    QImage m_frame;
    quint64 m_frames = 0;
    qint64 m_lastNs = 0;
};

struct Fixture : DisplayBench::Fixture
{
    std::unique_ptr<RoomServer> server;
    std::unique_ptr<ProjectorPath> projector;
    Pages pages;

    Fixture()
    {
        server = std::make_unique<RoomServer>(dm);
        RoomServer::Limits limits;
        limits.perAddress = 64; // every page comes from 127.0.0.1 here
        server->setLimits(limits);
        QString error;
        if (!server->start(QStringLiteral("127.0.0.1"), 0, &error))
            qFatal("bench server: %s", qPrintable(error));
        startLot();
        if (!waitFor([&] { return !QFile::exists(DisplayWorkFiles::modelIdFile()); }))
            qFatal("bench: the lot start never reached the server");
    }

    ~Fixture()
    {
        projector.reset();
        server.reset();
    }

    void setProjector(bool open)
    {
        if (open && !projector) {
            // It shows the welcome page until the warm-up bids bring the lot.
            projector = std::make_unique<ProjectorPath>(dm);
        } else if (!open) {
            projector.reset();
        }
    }

    void connectPages(int count)
    {
        pages.resize(count, QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/room").arg(server->port())));
        const std::vector<quint64> none(count, 0);
        if (!waitFor([&] { return server->roomClients() == count && pages.allBeyond(none); }))
            qFatal("bench: the pages did not connect");
    }

    struct Times
    {
        double recordMs = 0;
        double pageMs = -1;      // negative: the frame never reached every page
        double projectorMs = -1; // negative: no projector's path
    };

    // One bid, from its recording to the frame on every page.
    Times bid()
    {
        idleBeforeBid();
        const std::vector<quint64> before = pages.frames();
        const quint64 projectorBefore = projector ? projector->frames() : 0;
        Times t;
        const auto t0 = Steady::now();
        recordBid();
        const auto t1 = Steady::now();
        const qint64 t1Ns = nowNs();
        t.recordMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        publishBid();
        const bool ok = waitFor([&] {
            return pages.allBeyond(before) && (!projector || projector->frames() > projectorBefore);
        });
        if (!ok)
            return t;
        t.pageMs = double(pages.lastArrivalNs() - t1Ns) / 1e6;
        if (projector)
            t.projectorMs = double(projector->lastFrameNs() - t1Ns) / 1e6;
        return t;
    }
};

std::unique_ptr<Fixture> &fixtureSlot()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

struct Run
{
    std::vector<double> page;
    std::vector<double> projector;
    std::vector<double> record;
};
// By (projector open, pages).
std::map<std::pair<int, int>, Run> &runs()
{
    static std::map<std::pair<int, int>, Run> r;
    return r;
}

void BM_BidToPage(benchmark::State &state)
{
    if (!fixtureSlot())
        fixtureSlot() = std::make_unique<Fixture>();
    Fixture &f = *fixtureSlot();
    const bool withProjector = state.range(0) != 0;
    const int count = int(state.range(1));
    f.setProjector(withProjector);
    f.connectPages(count);
    for (int i = 0; i < kWarmUpBids; ++i)
        f.bid();
    Run &run = runs()[{withProjector ? 1 : 0, count}];
    int missed = 0;
    for (auto _ : state) {
        const Fixture::Times t = f.bid();
        run.record.push_back(t.recordMs);
        if (t.pageMs < 0) {
            ++missed;
            state.SetIterationTime(kGiveUpMs / 1000.0);
            continue;
        }
        state.SetIterationTime(t.pageMs / 1000);
        run.page.push_back(t.pageMs);
        if (t.projectorMs >= 0)
            run.projector.push_back(t.projectorMs);
    }
    state.counters["median_ms"] = percentile(run.page, 0.5);
    state.counters["p99_ms"] = percentile(run.page, 0.99);
    state.counters["record_median_ms"] = percentile(run.record, 0.5);
    state.counters["record_p99_ms"] = percentile(run.record, 0.99);
    if (withProjector) {
        state.counters["projector_median_ms"] = percentile(run.projector, 0.5);
        state.counters["projector_p99_ms"] = percentile(run.projector, 0.99);
    }
    state.counters["missed"] = missed;
    if (missed)
        state.SkipWithError("some frames never reached the pages");
}
BENCHMARK(BM_BidToPage)
    ->ArgNames({"projector", "pages"})
    ->Args({0, 1})
    ->Args({0, 50})
    ->Args({1, 1})
    ->Args({1, 50})
    ->Iterations(kBids)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtureSlot().reset();
    std::fprintf(stderr, "\nbid to frame on every page (target p99 < 100 ms); the bid's recording beside it\n");
    for (const auto &[key, run] : runs()) {
        const auto &[withProjector, pages] = key;
        std::fprintf(stderr,
                     "%-18s %3d pages %4zu bids  median %6.2f ms  p99 %6.2f ms  (recording: median %5.2f ms, p99 %5.2f ms)\n",
                     withProjector ? "projector open" : "server alone", pages, run.page.size(),
                     percentile(run.page, 0.5), percentile(run.page, 0.99), percentile(run.record, 0.5),
                     percentile(run.record, 0.99));
    }
    std::fprintf(stderr, "\npeer: bid to projector frame (the projection window's state and composer, no server), "
                         "same bids\n");
    for (const auto &[key, run] : runs()) {
        const auto &[withProjector, pages] = key;
        if (!withProjector || run.projector.empty())
            continue;
        const double pm = percentile(run.page, 0.5);
        const double p99 = percentile(run.page, 0.99);
        const double jm = percentile(run.projector, 0.5);
        const double j99 = percentile(run.projector, 0.99);
        std::fprintf(stderr,
                     "%3d pages  projector median %6.2f ms  p99 %6.2f ms   page/projector: median %.2fx  p99 %.2fx  "
                     "(server adds %.2f ms at the median)\n",
                     pages, jm, j99, jm > 0 ? pm / jm : 0, j99 > 0 ? p99 / j99 : 0, pm - jm);
    }
    return 0;
}
