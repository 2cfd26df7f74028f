/*
 * Replaces placeholder keys in a QTextDocument with their values, one list line after another.
 * substitute keeps a single list of the ranges written as values during the run and shares it with
 * every substituteOne call. A match that touches one of those ranges is skipped. Each replacement
 * shifts the ranges after it by its change in length, so the list stays in current document
 * positions. valueOf looks keys up case-insensitively, as the search matches them.
 */
#include "documents/Placeholders.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>
#include <vector>

namespace Placeholders {

namespace {

// Positions [first, second) of text written as values in this run.
using Ranges = std::vector<std::pair<int, int>>;

// The ranges are half-open: [5, 9) and [9, 12) do not overlap, while [5, 9) and [8, 12) do.
bool overlapsInserted(const Ranges &ranges, int start, int end)
{
    for (const auto &r : ranges) {
        if (start < r.second && r.first < end)
            return true;
    }
    return false;
}

// The end of the inserted range the span [start, end) runs into.
int endOfOverlap(const Ranges &ranges, int start, int end)
{
    // The result is at least one past start, so the next search always moves forward.
    int last = start + 1;
    for (const auto &r : ranges) {
        if (start < r.second && r.first < end)
            last = std::max(last, r.second);
    }
    return last;
}

QString normalisedValue(const QString &value)
{
    // A blank keeps one character in the placeholder's place, so the range recorded for the value
    // is one character long instead of empty.
    if (value.isEmpty())
        return QStringLiteral(" ");
    QString text = value;
    // "\r\n" is replaced first so that it does not turn into two breaks. The resulting "\n" is
    // written by insertText as a paragraph break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int substituteOne(QTextDocument &doc, const QString &key, const QString &value, Ranges &inserted)
{
    if (key.isEmpty())
        return 0;
    const QString text = normalisedValue(value);
    int from = 0;
    int done = 0;
    // MaxOccurrences limits the replacements of one key; matches skipped inside values do not
    // count.
    while (done < MaxOccurrences) {
        QTextCursor found = doc.find(key, from);
        if (found.isNull())
            break;
        const int start = found.selectionStart();
        const int end = found.selectionEnd();
        if (overlapsInserted(inserted, start, end)) {
            // The search resumes after the whole value the match runs into, rather than one
            // character on.
            from = endOfOverlap(inserted, start, end);
            continue;
        }
        // The format of the placeholder's first character: the cursor just
        // after it reports it.
        QTextCursor first(&doc);
        // charFormat() reports the format of the character before the cursor, so position start +
        // 1 gives the format of "[" itself.
        first.setPosition(start + 1);
        const QTextCharFormat format = first.charFormat();

        found.beginEditBlock();
        found.insertText(text, format);
        found.endEditBlock();
        const int newEnd = found.position();
        // Example: a 6-character key at 10..16 replaced by a 3-character value gives newEnd 13 and
        // delta -3, so a range recorded at 20..25 moves to 17..22.
        const int delta = (newEnd - start) - (end - start);
        for (auto &r : inserted) {
            if (r.first >= end) {
                r.first += delta;
                r.second += delta;
            }
        }
        inserted.emplace_back(start, newEnd);
        // Searching goes on after the new value, so the value is never matched again.
        from = newEnd;
        ++done;
    }
    return done;
}

} // namespace

int substitute(QTextDocument &doc, const PlaceholderValues &values)
{
    Ranges inserted;
    int count = 0;
    for (const PlaceholderValue &line : values)
        count += substituteOne(doc, line.key, line.value, inserted);
    return count;
}

QString valueOf(const PlaceholderValues &values, const QString &key)
{
    for (const PlaceholderValue &line : values) {
        if (line.key.compare(key, Qt::CaseInsensitive) == 0)
            return line.value;
    }
    return QString();
}

} // namespace Placeholders
