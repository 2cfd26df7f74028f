// From a confirmed bid to the frame on a page in the room: the desk records a
// bid and publishes the bid refresh into DisplayWork/; the room server (no
// projection window open, so it takes the request itself) fills the bidding
// template, composes and encodes the frame and pushes it over the WebSocket
// to every page connected on 127.0.0.1.
//
//   BM_BidToPage/pages:1   one page connected
//   BM_BidToPage/pages:50  fifty pages connected
//
// The clock starts as DeskState::recordBid returns and stops when the last
// page has the new frame. The bid's own recording time is kept beside it
// (its target is bench_desk's): the two runs show whether fifty pages slow
// the desk. Medians and 99th percentiles of both runs go to stderr side by
// side at the end.
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "bidding/DeskState.h"
#include "db/Schema.h"
#include "display/DefaultTemplates.h"
#include "display/DisplayChannel.h"
#include "display/DisplayWorkFiles.h"
#include "display/web/RoomServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBids = 200;
constexpr int kWarmUpBids = 5;
constexpr qint64 kGiveUpMs = 5000;

const DeskPeople kPeople{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("公证处"),
                         QStringLiteral("一号厅")};

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

struct Page
{
    QWebSocket socket;
    quint64 frames = 0;
};

struct Fixture
{
    QTemporaryDir dir;
    TDM dm;
    int pub = -1;
    std::unique_ptr<DeskState> desk;
    std::unique_ptr<RoomServer> server;
    std::vector<std::unique_ptr<Page>> pages;
    int price = 15000;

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
        const int biddingTemplate =
            dm.GetDataBySQL(QStringLiteral("SELECT MIN(ID) FROM TFaceModel WHERE ModelType = ?"), {5}).toInt();
        pub = dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")},
                                                     {QStringLiteral("PMHName"), QStringLiteral("冬季拍卖会")}});
        dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub},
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
        server = std::make_unique<RoomServer>(dm);
        RoomServer::Limits limits;
        limits.perAddress = 64; // every page comes from 127.0.0.1 here
        server->setLimits(limits);
        if (!server->start(QStringLiteral("127.0.0.1"), 0, &error))
            qFatal("bench server: %s", qPrintable(error));
        desk = std::make_unique<DeskState>(dm);
        desk->chooseAnnouncement(pub, QStringLiteral("PM-1"), QStringLiteral("冬季拍卖会"));
        if (!desk->startLot(kPeople).isEmpty())
            qFatal("bench: the lot did not start");
        DisplayWorkFiles::publishDesk(dm, *desk, DisplayEvent::StartLot, true);
        waitFor([&] { return !QFile::exists(DisplayWorkFiles::modelIdFile()); });
    }

    template<typename Condition>
    bool waitFor(Condition done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > kGiveUpMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        }
        return true;
    }

    void connectPages(int count)
    {
        while (int(pages.size()) < count) {
            auto page = std::make_unique<Page>();
            Page *p = page.get();
            QObject::connect(&p->socket, &QWebSocket::binaryMessageReceived, [p](const QByteArray &) { ++p->frames; });
            p->socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/room").arg(server->port())));
            pages.push_back(std::move(page));
        }
        while (int(pages.size()) > count)
            pages.pop_back();
        if (!waitFor([&] {
                return server->roomClients() == count
                       && std::all_of(pages.begin(), pages.end(), [](const auto &p) { return p->frames > 0; });
            }))
            qFatal("bench: the pages did not connect");
    }

    // One bid: seconds from the recorded bid to the frame on every page
    // (negative when it never came), and the recording's own seconds.
    double bidToPages(double *recordSeconds)
    {
        std::vector<quint64> before;
        for (const auto &p : pages)
            before.push_back(p->frames);
        desk->setPaddleText(QString::number(1 + (price / 1000) % 2));
        price += 1000;
        desk->setPriceText(QString::number(price));
        const auto t0 = Clock::now();
        if (!desk->recordBid(kPeople).isEmpty())
            qFatal("bench: the bid was refused");
        const auto t1 = Clock::now();
        *recordSeconds = std::chrono::duration<double>(t1 - t0).count();
        DisplayWorkFiles::publishDesk(dm, *desk, DisplayEvent::BidRefresh, true);
        const bool ok = waitFor([&] {
            for (size_t i = 0; i < pages.size(); ++i)
                if (pages[i]->frames == before[i])
                    return false;
            return true;
        });
        return ok ? std::chrono::duration<double>(Clock::now() - t1).count() : -1;
    }
};

std::unique_ptr<Fixture> &fixtureSlot()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

std::map<int, std::vector<double>> &pushMs()
{
    static std::map<int, std::vector<double>> s;
    return s;
}
std::map<int, std::vector<double>> &recordMs()
{
    static std::map<int, std::vector<double>> s;
    return s;
}

void BM_BidToPage(benchmark::State &state)
{
    if (!fixtureSlot())
        fixtureSlot() = std::make_unique<Fixture>();
    Fixture &f = *fixtureSlot();
    const int count = int(state.range(0));
    f.connectPages(count);
    double record = 0;
    for (int i = 0; i < kWarmUpBids; ++i)
        f.bidToPages(&record);
    std::vector<double> &ms = pushMs()[count];
    std::vector<double> &rec = recordMs()[count];
    int missed = 0;
    for (auto _ : state) {
        const double s = f.bidToPages(&record);
        rec.push_back(record * 1000);
        if (s < 0) {
            ++missed;
            state.SetIterationTime(kGiveUpMs / 1000.0);
            continue;
        }
        state.SetIterationTime(s);
        ms.push_back(s * 1000);
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["record_median_ms"] = percentile(rec, 0.5);
    state.counters["record_p99_ms"] = percentile(rec, 0.99);
    state.counters["missed"] = missed;
    if (missed)
        state.SkipWithError("some frames never reached the pages");
}
BENCHMARK(BM_BidToPage)->ArgName("pages")->Arg(1)->Arg(50)->Iterations(kBids)->UseManualTime()->Unit(
    benchmark::kMillisecond);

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
    for (const auto &[pages, ms] : pushMs()) {
        const std::vector<double> &rec = recordMs()[pages];
        std::fprintf(stderr, "%3d pages  %4zu bids  median %6.2f ms  p99 %6.2f ms  (recording: median %5.2f ms, p99 %5.2f ms)\n",
                     pages, ms.size(), percentile(ms, 0.5), percentile(ms, 0.99), percentile(rec, 0.5),
                     percentile(rec, 0.99));
    }
    return 0;
}
