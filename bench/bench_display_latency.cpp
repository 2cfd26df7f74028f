// From a recorded bid to the projector: the desk records a bid, publishes the
// bid refresh into DisplayWork/, and the projection window (second-screen
// mode, 1024 × 768, the default bidding template) picks the request up,
// fills its template and paints a frame showing the new paddle and price.
//
//   BM_BidToFrame/watch:1  the folder watch on (the window's normal state)
//   BM_BidToFrame/watch:0  the watch off: only the 50 ms poll sees requests
//
// Each iteration is one bid. The clock starts as DeskState::recordBid returns
// (the bid's own commit is bench_desk's business) and stops when the first
// frame painted after the window took the request has finished: publishing
// both files, waking up, reading and deleting them, filling the template and
// composing the frame are all inside. The event loop runs as the program's
// does, blocking until something arrives, with a 1 ms timer so no wait is
// longer than that. Before each bid the loop idles 0-49 ms (untimed), so bids
// fall at every phase of the poll timer as they do in a sale. Medians and 99th percentiles of both runs go to stderr
// side by side at the end, and to each run's counters.
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "bidding/DeskState.h"
#include "db/Schema.h"
#include "display/DefaultTemplates.h"
#include "display/DisplayChannel.h"
#include "display/DisplayWorkFiles.h"
#include "display/ui/TfrmSHowModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBids = 1000;
constexpr int kWarmUpBids = 20;
constexpr qint64 kGiveUpMs = 5000;

const DeskPeople kPeople{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("公证处"),
                         QStringLiteral("一号厅")};

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank: the smallest sample with at least q of them at or below it.
    const size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

// Notes whether a paint event reaches the window while its state already
// shows the bid being waited for: that paint draws the bid.
class PaintWatch : public QObject
{
public:
    std::function<bool()> showsBid;
    bool armed = false;
    bool paintedBid = false;
    quint64 framesBefore = 0;
    const TfrmSHowModel *window = nullptr;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && !paintedBid && event->type() == QEvent::Paint && watched == window && showsBid()) {
            paintedBid = true;
            framesBefore = window->framesPainted();
        }
        return false;
    }
};

struct Fixture
{
    QTemporaryDir dir;
    TDM dm;
    int pub = -1;
    int lot = -1;
    int biddingTemplate = -1;
    std::unique_ptr<DeskState> desk;
    QPointer<TfrmSHowModel> window;
    PaintWatch paints;
    QTimer heartbeat;
    int bidsMade = 0;
    QRandomGenerator m_random{20261213};

    Fixture()
    {
        const QString root = dir.path() + QLatin1Char('/');
        AppPaths::setExePath(root);
        AppPaths::ensureLayout(root);
        const DbConfig config = DbConfig::forInstallation(root);
        QString error;
        if (!Schema::ensureDatabase(config, nullptr, &error) || !dm.open(config, &error))
            qFatal("bench database: %s", qPrintable(error));
        if (!DefaultTemplates::install(dm, root + QStringLiteral("DB/ModelFile/"), &error))
            qFatal("bench templates: %s", qPrintable(error));
        biddingTemplate = dm.GetDataBySQL(QStringLiteral("SELECT MIN(ID) FROM TFaceModel WHERE ModelType = ?"), {5}).toInt();
        if (biddingTemplate <= 0)
            qFatal("bench: no bidding template");

        DbTransaction tx(dm);
        pub = dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")},
                                                     {QStringLiteral("PMHName"), QStringLiteral("冬季拍卖会")}});
        lot = dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub},
                                                 {QStringLiteral("PMSort"), 1},
                                                 {QStringLiteral("ResCode"), QStringLiteral("A1")},
                                                 {QStringLiteral("ResName"), QStringLiteral("铜镜")},
                                                 {QStringLiteral("Qty"), 1.0},
                                                 {QStringLiteral("MoneyStart"), 1.5},
                                                 {QStringLiteral("MoneyStep"), 0.1},
                                                 {QStringLiteral("MoneyUnit"), 1},
                                                 {QStringLiteral("JJModelID"), biddingTemplate},
                                                 {QStringLiteral("SaleStu"), 0}});
        for (int hp = 1; hp <= 2; ++hp) {
            dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), hp}});
            dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), pub},
                                                        {QStringLiteral("HPCode"), hp},
                                                        {QStringLiteral("AllPP"), 1}});
        }
        if (!tx.commit())
            qFatal("bench: seeding failed");

        window = OpenDisplay(nullptr, dm, DisplayState::Mode::SecondScreen);
        if (!window)
            qFatal("bench: the display did not open");
        paints.window = window;
        window->installEventFilter(&paints);
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);

        desk = std::make_unique<DeskState>(dm);
        desk->chooseAnnouncement(pub, QStringLiteral("PM-1"), QStringLiteral("冬季拍卖会"));
        const QString started = desk->startLot(kPeople);
        if (!started.isEmpty())
            qFatal("bench: lot start refused: %s", qPrintable(started));
        const QString published = DisplayWorkFiles::publishDesk(dm, *desk, DisplayEvent::StartLot, true);
        if (!published.isEmpty())
            qFatal("bench: %s", qPrintable(published));
        heartbeat.start();
        QElapsedTimer t;
        t.start();
        while (window->state().shownTemplate() != biddingTemplate && t.elapsed() < kGiveUpMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        heartbeat.stop();
        if (window->state().shownTemplate() != biddingTemplate)
            qFatal("bench: the lot start never reached the display");
    }

    ~Fixture()
    {
        if (window)
            delete window.data();
        DisplayChannel::instance().reset();
        dm.close();
    }

    bool itemShown(const QString &text)
    {
        const QList<TDisplayText> &items = window->state().items();
        return std::any_of(items.begin(), items.end(), [&](const TDisplayText &t) { return t.Text == text; });
    }

    // The event loop runs for ms milliseconds, as between two bids of a sale.
    void idle(int ms)
    {
        QElapsedTimer t;
        t.start();
        heartbeat.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        heartbeat.stop();
    }

    // One bid from the desk to a finished frame; seconds, or a negative
    // number when the frame never came. publishSeconds gets the part spent
    // saving the two files.
    double bidToFrame(double *publishSeconds = nullptr)
    {
        // Bids come at any moment of the poll's 50 ms period, not just after
        // a tick: a pause of 0-49 ms before each, outside the timing.
        idle(static_cast<int>(m_random.bounded(50)));
        ++bidsMade;
        const int paddle = 1 + bidsMade % 2;
        desk->setPaddleText(QString::number(paddle));
        desk->setPriceText(QString::number(16000 + 100 * bidsMade));
        const QString refused = desk->recordBid(kPeople);
        const Clock::time_point t0 = Clock::now();
        if (!refused.isEmpty())
            qFatal("bench: bid refused: %s", qPrintable(refused));

        const QString published = DisplayWorkFiles::publishDesk(dm, *desk, DisplayEvent::BidRefresh, true);
        if (!published.isEmpty())
            qFatal("bench: %s", qPrintable(published));
        if (publishSeconds)
            *publishSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        // What the window must come to show, as the desk wrote it (the window
        // cannot have taken the files yet: it runs on this thread).
        const std::optional<QStringList> paras = DisplayWorkFiles::readParas();
        const QString paddleValue =
            paras ? DisplayWorkFiles::firstValue(*paras, QStringLiteral("[<号牌>]")).value_or(QString()) : QString();
        const QString totalValue =
            paras ? DisplayWorkFiles::firstValue(*paras, QStringLiteral("[<总价>]")).value_or(QString()) : QString();
        if (paddleValue != QString::number(paddle) || totalValue.isEmpty())
            qFatal("bench: unexpected bid refresh (paddle '%s', total '%s')", qPrintable(paddleValue),
                   qPrintable(totalValue));

        paints.showsBid = [&] {
            return DisplayWorkFiles::pendingRequest() == DisplayWorkFiles::Request::None && itemShown(paddleValue)
                   && itemShown(totalValue);
        };
        paints.paintedBid = false;
        paints.armed = true;
        heartbeat.start();
        QElapsedTimer guard;
        guard.start();
        bool done = false;
        while (!done && guard.elapsed() < kGiveUpMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            done = paints.paintedBid && window->framesPainted() > paints.framesBefore;
        }
        const Clock::time_point t1 = Clock::now();
        heartbeat.stop();
        paints.armed = false;
        return done ? std::chrono::duration<double>(t1 - t0).count() : -1;
    }
};

// Made on first use, gone before the application object.
std::unique_ptr<Fixture> &fixtureSlot()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

Fixture &fixture()
{
    if (!fixtureSlot())
        fixtureSlot() = std::make_unique<Fixture>();
    return *fixtureSlot();
}

// Milliseconds per bid of each run, by watch setting.
std::map<bool, std::vector<double>> &samples()
{
    static std::map<bool, std::vector<double>> s;
    return s;
}
std::map<bool, std::vector<double>> &publishSamples()
{
    static std::map<bool, std::vector<double>> s;
    return s;
}

void BM_BidToFrame(benchmark::State &state)
{
    Fixture &f = fixture();
    const bool watching = state.range(0) != 0;
    f.window->setWatching(watching);
    for (int i = 0; i < kWarmUpBids; ++i)
        f.bidToFrame();

    std::vector<double> &ms = samples()[watching];
    std::vector<double> &publishMs = publishSamples()[watching];
    ms.clear();
    publishMs.clear();
    int missed = 0;
    for (auto _ : state) {
        double publish = 0;
        const double s = f.bidToFrame(&publish);
        publishMs.push_back(publish * 1000);
        if (s < 0) {
            ++missed;
            state.SetIterationTime(kGiveUpMs / 1000.0);
            continue;
        }
        state.SetIterationTime(s);
        ms.push_back(s * 1000);
    }
    f.window->setWatching(true);
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["publish_median_ms"] = percentile(publishMs, 0.5);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    state.counters["missed"] = missed;
    if (missed)
        state.SkipWithError("some bids never reached the display");
}
BENCHMARK(BM_BidToFrame)->ArgName("watch")->Arg(1)->Arg(0)->Iterations(kBids)->UseManualTime()->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtureSlot().reset();

    const auto line = [](const char *what, bool watching) {
        const auto it = samples().find(watching);
        if (it == samples().end() || it->second.empty())
            return;
        const std::vector<double> &publish = publishSamples()[watching];
        std::fprintf(stderr, "%-16s %5zu bids  median %6.2f ms  p99 %6.2f ms  max %6.2f ms  (publish: median %5.2f ms)\n",
                     what, it->second.size(), percentile(it->second, 0.5), percentile(it->second, 0.99),
                     *std::max_element(it->second.begin(), it->second.end()), percentile(publish, 0.5));
    };
    std::fprintf(stderr, "\nbid to finished frame\n");
    line("folder watch", true);
    line("50 ms poll only", false);
    return 0;
}
