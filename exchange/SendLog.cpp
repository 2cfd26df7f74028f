/*
 * Keeps a log of sent messages in TSendLog, one row per target, so a run that was cut short can
 * skip targets already reached. messageKey gives a message its identity from its subject and text.
 * record writes one row per target under that key in one transaction. delivered reads back the
 * targets whose rows for the same kind and key have OK = 1.
 */
#include "exchange/SendLog.h"

#include "app/Clock.h"
#include "app/TDM.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace SendLog {
namespace {
QString kindText(Kind kind)
{
    // Stored in the Kind column; record and delivered both go through this function, so their
    // values match.
    return kind == Kind::Sms ? QStringLiteral("SMS") : QStringLiteral("MAIL");
}
} // namespace

QString messageKey(const QString &subject, const QString &body)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(subject.toUtf8());
    // A zero byte between subject and body keeps subject "ab" with body "c" apart from subject "a"
    // with body "bc".
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(body.toUtf8());
    // The key is the SHA-256 digest as 64 hex characters.
    return QString::fromLatin1(hash.result().toHex());
}

bool record(TDM &dm, Kind kind, const QString &msgKey, const QStringList &targets, bool ok,
            const QString &result, QString *error)
{
    // With no targets there is nothing to write; this counts as success and opens no transaction.
    if (targets.isEmpty())
        return true;
    const QDateTime now = Clock::now();
    const QStringList columns{QStringLiteral("SendTime"), QStringLiteral("Kind"), QStringLiteral("MsgKey"),
                              QStringLiteral("Target"), QStringLiteral("OK"), QStringLiteral("Result")};
    // Pieces of a hundred rows keep every statement well inside the
    // engines' limits on bound values; the pieces commit together.
    DbTransaction tx(dm);
    // 250 targets go out in pieces of 100, 100 and 50, all with the same timestamp.
    for (qsizetype from = 0; from < targets.size(); from += 100) {
        QList<QVariantList> rows;
        for (qsizetype i = from; i < targets.size() && i < from + 100; ++i)
            rows.append({now, kindText(kind), msgKey, targets.at(i), ok ? 1 : 0, result});
        // A failed piece returns before commit, with error holding insertRows' message.
        if (!dm.insertRows(QStringLiteral("TSendLog"), columns, rows, error))
            return false;
    }
    if (!tx.commit()) {
        if (error)
            *error = dm.lastError();
        return false;
    }
    return true;
}

QSet<QString> delivered(TDM &dm, Kind kind, const QString &msgKey, QString *error)
{
    QSet<QString> out;
    auto q = dm.select(QStringLiteral("SELECT Target FROM TSendLog WHERE Kind = ? AND MsgKey = ? AND OK = 1"),
                       {kindText(kind), msgKey}, error);
    // A failed read gives an empty set, the same as nothing delivered; only error, when passed,
    // tells the two apart.
    if (!q)
        return out;
    while (q->next())
        out.insert(q->value(0).toString());
    return out;
}

} // namespace SendLog
