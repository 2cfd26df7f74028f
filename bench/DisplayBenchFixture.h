#pragma once

// What the benchmarks from a bid to a display share: a fresh installation in
// a temporary folder (SQLite database, the default templates), one lot on the
// kind-5 bidding template, two registered paddles and a desk on the
// announcement, and an event loop that waits as the program's does.
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "bidding/DeskState.h"
#include "db/Schema.h"
#include "display/DefaultTemplates.h"
#include "display/DisplayWorkFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace DisplayBench {

inline constexpr qint64 kGiveUpMs = 5000;

inline const DeskPeople &people()
{
    static const DeskPeople p{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                              QStringLiteral("公证处"), QStringLiteral("一号厅")};
    return p;
}

// Nearest rank: the smallest sample with at least q of them at or below it.
inline double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

struct Fixture
{
    QTemporaryDir dir;
    TDM dm;
    int pub = -1;
    int lot = -1;
    int biddingTemplate = -1;
    std::unique_ptr<DeskState> desk;
    // Wakes the loop at least every millisecond while a benchmark waits.
    QTimer heartbeat;
    int bidsMade = 0;
    QRandomGenerator random{20261213};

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
        biddingTemplate =
            dm.GetDataBySQL(QStringLiteral("SELECT MIN(ID) FROM TFaceModel WHERE ModelType = ?"), {5}).toInt();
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

        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        desk = std::make_unique<DeskState>(dm);
        desk->chooseAnnouncement(pub, QStringLiteral("PM-1"), QStringLiteral("冬季拍卖会"));
    }

    ~Fixture() { dm.close(); }

    // The desk starts the lot and tells the display.
    void startLot()
    {
        const QString started = desk->startLot(people());
        if (!started.isEmpty())
            qFatal("bench: lot start refused: %s", qPrintable(started));
        const QString published = DisplayWorkFiles::publishDesk(dm, *desk, DisplayEvent::StartLot, true);
        if (!published.isEmpty())
            qFatal("bench: %s", qPrintable(published));
    }

    // The next bid at a rising price, the two paddles taking turns; the
    // paddle that bid. Refusals end the benchmark.
    int recordBid()
    {
        ++bidsMade;
        const int paddle = 1 + bidsMade % 2;
        desk->setPaddleText(QString::number(paddle));
        desk->setPriceText(QString::number(16000 + 100 * bidsMade));
        const QString refused = desk->recordBid(people());
        if (!refused.isEmpty())
            qFatal("bench: bid refused: %s", qPrintable(refused));
        return paddle;
    }

    // The bid refresh into DisplayWork/, as the desk sends it after a bid.
    void publishBid()
    {
        const QString published = DisplayWorkFiles::publishDesk(dm, *desk, DisplayEvent::BidRefresh, true);
        if (!published.isEmpty())
            qFatal("bench: %s", qPrintable(published));
    }

    // Runs the event loop as the program does (blocking until something
    // arrives) until done() holds; false after kGiveUpMs.
    template<typename Condition>
    bool waitFor(Condition done, qint64 giveUpMs = kGiveUpMs)
    {
        QElapsedTimer t;
        t.start();
        heartbeat.start();
        bool ok = done();
        while (!ok && t.elapsed() <= giveUpMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            ok = done();
        }
        heartbeat.stop();
        return ok;
    }

    // The event loop runs for ms milliseconds, as between two bids of a sale.
    void idle(int ms)
    {
        QElapsedTimer t;
        t.start();
        waitFor([&] { return t.elapsed() >= ms; });
    }

    // Bids come at any moment of the 50 ms poll and the 1 s clock, not just
    // after the last frame: a pause of 0-49 ms before each, outside the timing.
    void idleBeforeBid() { idle(static_cast<int>(random.bounded(50))); }
};

} // namespace DisplayBench
