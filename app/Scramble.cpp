#include "app/Scramble.h"

namespace {
// 36 pairs: each digit and upper-case letter maps to another of the same set.
// The second row is a fixed permutation of the first.
constexpr char kPlain[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kCoded[] = "Q7M2XK9TAZ4LR0GW8CJ5NV1HYE3BUF6OPDIS";
static_assert(sizeof(kPlain) == 37 && sizeof(kCoded) == 37);

QString substitute(const QString &text, const char *from, const char *to)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() > 0x7f)
            continue;
        for (int i = 0; i < 36; ++i) {
            if (c == QLatin1Char(from[i])) {
                c = QLatin1Char(to[i]);
                break;
            }
        }
    }
    return out;
}

QString swapPairs(QString s)
{
    for (qsizetype i = 0; i + 1 < s.size(); i += 2)
        std::swap(s[i], s[i + 1]);
    return s;
}
} // namespace

QString ScrambleText(const QString &text)
{
    return swapPairs(substitute(text, kPlain, kCoded));
}

QString UnscrambleText(const QString &text)
{
    return swapPairs(substitute(text, kCoded, kPlain));
}
