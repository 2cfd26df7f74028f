// The SMS gateway stand-in as a program of its own, for trying the SMS window
// by hand: point SMS.ini's "Gateway" at 127.0.0.1 and its ports at this one.
//
//     sms_gateway --port 18080 --answers 500,0,0,-13,0 [--balance 500]
//     sms_gateway --port 18080 --send-answers 0,0,-13
//
// The answers go to the requests in the order they come, batch or balance
// alike (an integer, "html", "empty", "hang" or "drop"); after them a batch
// is accepted and the balance query answers the --balance value. Every
// request is printed, the password masked.
#include "SmsGateway.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("SMS gateway stand-in on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free)."),
                                        QStringLiteral("port"), QStringLiteral("18080"));
    const QCommandLineOption answersOption(
        QStringLiteral("answers"),
        QStringLiteral("Comma-separated answers for the first requests: integer, html, empty, hang, drop."),
        QStringLiteral("list"));
    const QCommandLineOption balanceOption(QStringLiteral("balance"),
                                           QStringLiteral("Balance told once the answers are used up."),
                                           QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption sendAnswersOption(
        QStringLiteral("send-answers"),
        QStringLiteral("Comma-separated answers for the first batches only (balance queries keep --balance)."),
        QStringLiteral("list"));
    parser.addOption(portOption);
    parser.addOption(answersOption);
    parser.addOption(sendAnswersOption);
    parser.addOption(balanceOption);
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);
    SmsGateway gateway;
    bool ok = false;
    const qint64 balance = parser.value(balanceOption).toLongLong(&ok);
    if (!ok) {
        err << "--balance wants an integer\n";
        return 2;
    }
    gateway.setBalance(balance);
    const QStringList words = parser.value(answersOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const std::optional<SmsGateway::Reply> reply = SmsGateway::Reply::parse(word);
        if (!reply) {
            err << "unknown answer: " << word << '\n';
            return 2;
        }
        gateway.queueAny(*reply);
    }
    for (const QString &word : parser.value(sendAnswersOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<SmsGateway::Reply> reply = SmsGateway::Reply::parse(word);
        if (!reply) {
            err << "unknown answer: " << word << '\n';
            return 2;
        }
        gateway.queueSend(*reply);
    }
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535 || !gateway.listen(quint16(port))) {
        err << "cannot listen on 127.0.0.1:" << parser.value(portOption) << '\n';
        return 1;
    }
    out << "listening on 127.0.0.1:" << gateway.port() << Qt::endl;
    QObject::connect(&gateway, &SmsGateway::requestReceived, &app, [&out](const SmsGateway::Request &r) {
        QStringList parts;
        for (const auto &item : r.items) {
            parts << item.first + QLatin1Char('=')
                         + (item.first == QLatin1String("PASSWORD") ? QStringLiteral("***") : item.second);
        }
        out << r.path << ' ' << parts.join(QLatin1Char(' ')) << Qt::endl;
    });
    return app.exec();
}
