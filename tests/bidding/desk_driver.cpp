// A scripted sale through the desk, for the durability test: it works on the
// installation folder named on the command line and sells every lot still
// waiting, in sale order. Each lot gets 5 to 15 bids by its registered
// paddles at rising prices, then a deal, or a no-sale on every fourth lot.
//
// Output on stdout, one flushed line each:
//   READY                   the database is open and the lots are read
//   SHOWN <bid ID>          a bid the desk stored and shows in its bid list
//   CLOSED <lot ID> <bill>  a deal or no-sale the desk stored
//   DONE                    no lot is left waiting
// A lot left with bids but no result by an earlier run is started again and
// continues where its bid list ends. Exit code 0 when done, 2 on any refusal
// (the message goes to stderr).
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "bidding/DeskState.h"
#include "catalogue/LotCodes.h"
#include "db/DbConfig.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <cstdio>

namespace {

void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int fail(const QString &why)
{
    std::fprintf(stderr, "desk_driver: %s\n", why.toUtf8().constData());
    return 2;
}

// How many bids the script places on a lot before closing it.
int bidsWanted(const SaleLot &lot)
{
    return 5 + (lot.pmSort * 7) % 11;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return fail(QStringLiteral("usage: desk_driver <installation folder>"));
    QString root = QString::fromLocal8Bit(argv[1]);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    AppPaths::setExePath(root);

    TDM dm;
    QString error;
    if (!dm.open(DbConfig::forInstallation(root), &error))
        return fail(error);

    std::optional<QSqlQuery> pub = dm.select(QStringLiteral("select ID, PubCode, PubTitle from TPubMain order by ID"), {}, &error);
    if (!pub || !pub->next())
        return fail(QStringLiteral("no announcement: ") + error);

    const DeskPeople people{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                            QStringLiteral("公证处"), QStringLiteral("一号厅")};
    DeskState desk(dm);
    QString msg = desk.chooseAnnouncement(pub->value(0).toInt(), pub->value(1).toString(), pub->value(2).toString());
    if (!msg.isEmpty())
        return fail(msg);
    say(QStringLiteral("READY"));

    for (int i = 0; i < desk.lots().size(); ++i) {
        desk.selectLot(i);
        const SaleLot lot = *desk.currentLot();
        if (lot.saleStu != LotCodes::Waiting)
            continue;
        if (!(msg = desk.startLot(people)).isEmpty())
            return fail(msg);
        const QList<int> paddles = desk.registeredPaddles();
        if (paddles.isEmpty())
            return fail(QStringLiteral("no registered paddle for lot %1").arg(lot.resCode));
        while (desk.bids().size() < bidsWanted(lot)) {
            const qsizetype before = desk.bids().size();
            const int hp = paddles.at(before % paddles.size());
            desk.setPaddleText(QString::number(hp));
            desk.setPriceText(QString::number(desk.latestPrice() + 10, 'f', 0));
            if (!(msg = desk.recordBid(people)).isEmpty())
                return fail(msg);
            // Only a bid the list shows counts as shown to the clerk.
            if (desk.bids().size() != before + 1 || desk.bids().first().hpCode != hp)
                return fail(QStringLiteral("the stored bid is not in the list (lot %1)").arg(lot.resCode));
            say(QStringLiteral("SHOWN %1").arg(desk.bids().first().id));
        }
        msg = lot.pmSort % 4 == 0 ? desk.finishNoSale() : desk.finishDeal(desk.bids().first().hpCode);
        if (!msg.isEmpty())
            return fail(msg);
        say(QStringLiteral("CLOSED %1 %2").arg(lot.id).arg(desk.lastResult().billId));
    }
    say(QStringLiteral("DONE"));
    return 0;
}
