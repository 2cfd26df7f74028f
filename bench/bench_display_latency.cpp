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
#include "DisplayBenchFixture.h"

#include "display/DisplayChannel.h"
#include "display/ui/TfrmSHowModel.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

namespace {

using Clock = std::chrono::steady_clock;
using DisplayBench::kGiveUpMs;
using DisplayBench::percentile;

constexpr int kBids = 1000;
constexpr int kWarmUpBids = 20;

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

struct Fixture : DisplayBench::Fixture
{
    QPointer<TfrmSHowModel> window;
    PaintWatch paints;

    Fixture()
    {
        window = OpenDisplay(nullptr, dm, DisplayState::Mode::SecondScreen);
        if (!window)
            qFatal("bench: the display did not open");
        paints.window = window;
        window->installEventFilter(&paints);
        startLot();
        if (!waitFor([&] { return window->state().shownTemplate() == biddingTemplate; }))
            qFatal("bench: the lot start never reached the display");
    }

    ~Fixture()
    {
        if (window)
            delete window.data();
        DisplayChannel::instance().reset();
    }

    bool itemShown(const QString &text)
    {
        const QList<TDisplayText> &items = window->state().items();
        return std::any_of(items.begin(), items.end(), [&](const TDisplayText &t) { return t.Text == text; });
    }

    // One bid from the desk to a finished frame; seconds, or a negative
    // number when the frame never came. publishSeconds gets the part spent
    // saving the two files.
    double bidToFrame(double *publishSeconds = nullptr)
    {
        idleBeforeBid();
        const int paddle = recordBid();
        const Clock::time_point t0 = Clock::now();
        publishBid();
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
        const bool done = waitFor([&] { return paints.paintedBid && window->framesPainted() > paints.framesBefore; });
        const Clock::time_point t1 = Clock::now();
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
