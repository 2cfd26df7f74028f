/*
 * Makes and checks the stored manager password. hash() draws a fresh random salt and writes the
 * iteration count and salt into its result. verify() reads them back from there, so a stored value
 * still verifies after kIterations changes.
 */
#include "app/ManagerPassword.h"

#include "app/Scramble.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace ManagerPassword {
namespace {
const QString kPrefix = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 20000;
constexpr int kKeyLength = 32;

QByteArray derive(const QString &plain, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt, iterations,
                                              kKeyLength);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QString hash(const QString &plain)
{
    QByteArray salt(16, Qt::Uninitialized);
    // Sixteen salt bytes are filled as four 32-bit words from the system generator. Two hashes of
    // the same password therefore differ.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    const QByteArray key = derive(plain, salt, kIterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kPrefix)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

bool isHashed(const QString &stored)
{
    return stored.startsWith(kPrefix + QLatin1Char('$'));
}

bool verify(const QString &plain, const QString &stored)
{
    // A value without the prefix is taken as the older scrambled form: it is unscrambled and
    // compared as text.
    if (!isHashed(stored))
        return UnscrambleText(stored) == plain;
    const QStringList parts = stored.split(QLatin1Char('$'));
    // The form must split into exactly prefix, count, salt and hash; anything else never matches.
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The iteration count comes from the stored value, not from kIterations.
    if (!ok || iterations <= 0)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    return sameBytes(derive(plain, salt, iterations), expected);
}

} // namespace ManagerPassword
