/*
 * Plain string helpers for the rest of the program: cleaning and padding number text, digit and
 * mobile-number checks, hexadecimal conversion both ways, list and substring searches, a file-name
 * suffix, and reading and writing whole text files. readTextFile passes its bytes to decodeText,
 * which tries UTF-8 and falls back to GBK, while writeTextFile writes UTF-8 through QSaveFile. The
 * functions keep no shared state and can be called in any order.
 */
#include "app/TextUtil.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

QString NormalizeNumberText(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char(' '));
    // This test runs before the trailing point is chopped, so "." becomes "0.0" instead of being
    // chopped to "" and ending as "0"; " 12. " loses its space and then its point, giving "12".
    if (s == QLatin1String(".") || s == QLatin1String(".0"))
        s = QStringLiteral("0.0");
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s.isEmpty())
        s = QStringLiteral("0");
    return s;
}

QString PadLeftZeros(const QString &text, int width)
{
    // Example: ("7", 3) gives "007"; a width of zero or less leaves the text as it is.
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char('0')) + text;
}

QString PadRightZeros(const QString &text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char('0'));
}

bool IsAllDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    QStringView rest(text);
    if (rest.front() == QLatin1Char('+') || rest.front() == QLatin1Char('-'))
        rest = rest.mid(1);
    for (QChar c : rest) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool IsMobileNumber(const QString &text)
{
    const QString s = text.trimmed();
    // The leading "1" test rules out the sign that IsAllDigits would accept, so toLongLong sees
    // eleven plain digits.
    if (s.size() != 11 || !s.startsWith(QLatin1Char('1')) || !IsAllDigits(s))
        return false;
    const qint64 n = s.toLongLong();
    // Example: "12345678901" passes the length and digit tests but fails here, being below
    // 13000000000.
    return n >= 13000000000LL && n <= 18999999999LL;
}

QString BytesToHex(const char *data, qsizetype count)
{
    return QString::fromLatin1(QByteArray(data, count).toHex().toUpper());
}

QString BytesToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray HexToBytes(const QString &text)
{
    static const QString digits = QStringLiteral("0123456789ABCDEFX");
    const auto value = [](QChar c) {
        const qsizetype i = digits.indexOf(c.toUpper());
        return i < 0 ? 17 : int(i);
    };
    QByteArray out;
    for (qsizetype i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>((value(text.at(i)) * 16 + value(text.at(i + 1))) & 0xff);
    return out;
}

qsizetype IndexOfText(const QStringList &items, const QString &text, bool prefix)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (prefix ? items.at(i).startsWith(text) : items.at(i) == text)
            return i;
    }
    return -1;
}

int CountOccurrences(const QString &pattern, const QString &text)
{
    if (pattern.isEmpty())
        return 0;
    int n = 0;
    // The search resumes after the end of each match, so "aa" in "aaaa" counts 2, not 3.
    for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern, at + pattern.size()))
        ++n;
    return n;
}

QString FileExtensionOf(const QString &fileName)
{
    QString s = fileName;
    for (int pass = 0; pass < 2; ++pass) {
        // Example: ".bashrc" loses its leading point in the first pass and is returned as
        // "bashrc", since the second pass finds no point.
        const qsizetype dot = s.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            s.remove(0, dot + 1);
    }
    return s;
}

QString readTextFile(const QString &path, bool *ok, QString *error)
{
    if (ok)
        *ok = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return QString();
    }
    const QByteArray bytes = f.readAll();
    // A short or empty result alone does not tell a failed read from an empty file, so the
    // device's error state decides.
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return QString();
    }
    if (ok)
        *ok = true;
    return decodeText(bytes);
}

QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Reached only when the UTF-8 decoder reported an error; whatever the GBK decoder produces is
    // returned.
    QStringDecoder gbk("GBK");
    return gbk.decode(bytes);
}

bool writeTextFile(const QString &path, const QString &text, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.write(text.toUtf8());
    // QSaveFile writes to a temporary file and replaces the target only on commit, which also
    // fails after an earlier write error, so a failed save leaves the old file in place.
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}
