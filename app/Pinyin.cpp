/*
 * Builds a pinyin initial code for each character of a text by going through its GBK bytes. toGbk
 * encodes with GB18030 and turns every four-byte sequence into "?", which leaves only ASCII bytes
 * and two-byte codes. mapInitials then walks those bytes, copying ASCII as it is and passing each
 * two-byte code to a caller-supplied function that returns one character. The two public functions
 * share this path and differ only in that function and in the final upper-casing.
 */
#include "app/Pinyin.h"

#include <QByteArray>
#include <QStringEncoder>

namespace {
// GB2312 level 1 is ordered by reading; each initial starts at its code.
struct InitialRange
{
    quint16 first;
    char letter;
};
// Must stay sorted by first: letterInRanges stops at the first entry above the code.
constexpr InitialRange kRanges[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
constexpr quint16 kLevel1First = 0xB0A1;
constexpr quint16 kLevel1Last = 0xD7F9;
constexpr quint16 kZFirst = 0xD4D1;

// Returns the letter of the last range whose start is at or below code. For example, 0xB0C6 passes
// 0xB0C5 ('B') and stops at 0xB2C1, giving 'B'. Codes below the first entry keep the starting 'A'.
char letterInRanges(quint16 code)
{
    char letter = 'A';
    for (const InitialRange &r : kRanges) {
        if (code < r.first)
            break;
        letter = r.letter;
    }
    return letter;
}

// The text in code page 936. GB18030 shares GBK's one- and two-byte codes; its
// four-byte codes are the characters GBK lacks, which Windows writes as "?".
// Lone surrogates become "?" first so the encoder never substitutes on its own.
QByteArray toGbk(const QString &text)
{
    QString clean = text;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean.at(i);
        if (c.isHighSurrogate() && i + 1 < clean.size() && clean.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            clean[i] = QLatin1Char('?');
    }
    // thread_local gives each thread its own stateful encoder, and resetState drops anything left
    // over from the previous call.
    thread_local QStringEncoder encoder("GB18030");
    encoder.resetState();
    QByteArray gb = encoder.encode(clean);
    QByteArray out;
    out.reserve(gb.size());
    for (qsizetype i = 0; i < gb.size();) {
        const auto b = static_cast<uchar>(gb.at(i));
        if (b < 0x80) {
            out += char(b);
            ++i;
        } else if (i + 3 < gb.size() && gb.at(i + 1) >= '0' && gb.at(i + 1) <= '9') {
            out += '?';
            i += 4;
        } else {
            out += char(b);
            // A lead byte at the very end is copied alone.
            if (i + 1 < gb.size())
                out += gb.at(i + 1);
            i += 2;
        }
    }
    return out;
}

template<typename TwoByte>
QString mapInitials(const QString &text, TwoByte twoByte)
{
    const QByteArray gbk = toGbk(text);
    QString out;
    out.reserve(gbk.size());
    for (qsizetype i = 0; i < gbk.size();) {
        const auto b = static_cast<uchar>(gbk.at(i));
        // A lead byte with no trail byte is emitted as its Latin-1 character rather than mapped.
        if (b < 0x80 || i + 1 >= gbk.size()) {
            out += QLatin1Char(char(b));
            ++i;
            continue;
        }
        // Lead and trail bytes form one code, so B0 C5 becomes 0xB0C5.
        const auto code = static_cast<quint16>((b << 8) | static_cast<uchar>(gbk.at(i + 1)));
        out += QLatin1Char(twoByte(code));
        i += 2;
    }
    return out;
}
} // namespace

QString PinyinInitials(const QString &text)
{
    return mapInitials(text, [](quint16 code) {
        if (code < kLevel1First || code > kLevel1Last)
            return ' ';
        return letterInRanges(code);
    });
}

QString PinyinInitialsUpper(const QString &text)
{
    return mapInitials(text, [](quint16 code) {
               // The "?" from toGbk and other ASCII pass through untouched; toUpper then also
               // raises ASCII letters.
               if (code < kLevel1First)
                   return 'A';
               if (code >= kZFirst)
                   return 'Z';
               return letterInRanges(code);
           })
        .toUpper();
}
