/*
 * Reads the display's request files from the exchange folder and classifies each one as absent,
 * not yet usable or ready, without deleting anything or reporting errors. pendingRequest picks the
 * next request by which files exist, in a fixed priority. The poller then reads that request with
 * the matching reader and calls removeRequest once it has acted on it. Every reader goes through
 * ExchangeFiles::readLines and accepts only a complete read, and numeric lines must pass
 * parseInteger.
 */
#include "display/DisplayWorkFiles.h"

#include "exchange/ExchangeFiles.h"

#include <QFile>

// The display's readers, apart from the writers so that the fuzzer can take
// them without the desk.
namespace DisplayWorkFiles {
namespace {

LineRequest readFirstLine(const QString &path)
{
    // The existence check comes first so that a missing file stays Absent rather than NotReady; an
    // incomplete read or a file with no line is NotReady, so the poller tries it again.
    LineRequest r;
    if (!QFile::exists(path))
        return r;
    const ExchangeFiles::ReadResult read = ExchangeFiles::readLines(path, false);
    if (read.state != ExchangeFiles::ReadState::Complete || read.lines.isEmpty()) {
        r.state = ReadState::NotReady;
        return r;
    }
    r.state = ReadState::Ready;
    r.line = read.lines.first();
    return r;
}

} // namespace

QString modelIdFile()
{
    return ExchangeFiles::folder() + QStringLiteral("ModelID.txt");
}

QString parasFile()
{
    return ExchangeFiles::folder() + QStringLiteral("Paras.txt");
}

QString pictureFile()
{
    return ExchangeFiles::folder() + QStringLiteral("FJID.txt");
}

QString documentFile()
{
    return ExchangeFiles::folder() + QStringLiteral("FJDocID.txt");
}

QString summaryFile()
{
    return ExchangeFiles::folder() + QStringLiteral("PMCG.txt");
}

// The order of the checks sets the priority: while ModelID.txt exists, no other file is reported,
// even one that was written earlier.
Request pendingRequest()
{
    if (QFile::exists(modelIdFile()))
        return Request::Model;
    if (QFile::exists(pictureFile()))
        return Request::Picture;
    if (QFile::exists(documentFile()))
        return Request::Document;
    if (QFile::exists(summaryFile()))
        return Request::Summary;
    return Request::None;
}

void removeRequest(Request request)
{
    switch (request) {
    case Request::None:
        break;
    case Request::Model:
        // Paras.txt is removed together with ModelID.txt because the two files form one template
        // request.
        QFile::remove(modelIdFile());
        QFile::remove(parasFile());
        break;
    case Request::Picture:
        QFile::remove(pictureFile());
        break;
    case Request::Document:
        QFile::remove(documentFile());
        break;
    case Request::Summary:
        QFile::remove(summaryFile());
        break;
    }
}

std::optional<int> parseInteger(const QString &text)
{
    // Only ASCII digits after at most one sign pass. For example, " -12 " gives -12, while "+",
    // "1.5" and "1e3" give nullopt; toInt then rejects digit strings outside the int range.
    const QString t = text.trimmed();
    int start = 0;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        start = 1;
    if (t.size() == start)
        return std::nullopt;
    for (int i = start; i < t.size(); ++i) {
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int value = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

ModelRequest readModelId()
{
    ModelRequest r;
    if (!QFile::exists(modelIdFile()))
        return r;
    // From here on the file exists, so any failure below returns NotReady and leaves the file for
    // the next tick.
    r.state = ReadState::NotReady;
    const ExchangeFiles::ReadResult read = ExchangeFiles::readLines(modelIdFile(), false);
    // Lines after the second are ignored.
    if (read.state != ExchangeFiles::ReadState::Complete || read.lines.size() < 2)
        return r;
    const std::optional<int> templateId = parseInteger(read.lines.at(0));
    const std::optional<int> lotId = parseInteger(read.lines.at(1));
    if (!templateId || !lotId)
        return r;
    r.state = ReadState::Ready;
    r.templateId = *templateId;
    r.lotId = *lotId;
    return r;
}

Variable splitVariable(const QString &line)
{
    // Splitting at the first "=" keeps any later ones in the value: "a=b=c" gives key "a" and
    // value "b=c", and "abc" gives an empty key with value "abc".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {QString(), line};
    return {line.left(eq), line.mid(eq + 1)};
}

std::optional<QStringList> readParas()
{
    // Paras.txt is read with its own size limit; anything but a complete read gives nullopt, so
    // the caller keeps both files and retries.
    const ExchangeFiles::ReadResult read = ExchangeFiles::readLines(parasFile(), false, ExchangeFiles::parasFileLimit);
    if (read.state != ExchangeFiles::ReadState::Complete)
        return std::nullopt;
    return read.lines;
}

std::optional<QString> firstValue(const QStringList &paraLines, const QString &key)
{
    for (const QString &l : paraLines) {
        const Variable v = splitVariable(l);
        // The empty-key test stops a line without "=" from matching an empty key; the first
        // matching line wins, and later lines with the same key are ignored.
        if (!v.key.isEmpty() && v.key == key)
            return v.value;
    }
    return std::nullopt;
}

LineRequest readPicture()
{
    return readFirstLine(pictureFile());
}

LineRequest readDocument()
{
    return readFirstLine(documentFile());
}

SummaryRequest readSummary()
{
    // Absent and NotReady pass through unchanged, with pubId left at 0.
    const LineRequest first = readFirstLine(summaryFile());
    SummaryRequest r;
    r.state = first.state;
    if (first.state != ReadState::Ready)
        return r;
    const std::optional<int> pubId = parseInteger(first.line);
    // A first line that is not a number, or that is 0 or negative (for example "abc" or "0"),
    // makes the request NotReady instead of Ready.
    if (!pubId || *pubId <= 0) {
        r.state = ReadState::NotReady;
        return r;
    }
    r.pubId = *pubId;
    return r;
}

} // namespace DisplayWorkFiles
