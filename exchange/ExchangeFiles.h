#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

#include <functional>
#include <optional>

// The small text files in DisplayWork/ through which the desk, the
// projection display and the bidders' paddle choice talk to each other.
//
// Every file is written whole: into a hidden temporary file in the same
// folder, then renamed over the old one, so a poller sees either the old
// file or the new one and never half of one. Lines are joined by CR LF and
// the last one is terminated too; the text is UTF-8. Files are read as UTF-8
// with a GBK fallback (older desks wrote GBK); CR, LF and CR LF end a line.
// The folder belongs to the installation and is never created here: without
// it every write fails.
namespace ExchangeFiles {

// The desk's message when an exchange file cannot be saved.
QString saveFailedText();

// DisplayWork/ under the installation folder, ending with '/'.
QString folder();
QString displayWorkFile();   // DisplayWork/DisplayWork.Txt
QString selectedPaddleFile(); // DisplayWork/HPSelected.txt

// Replaces the file with these lines. False (and *error, a technical text)
// when the folder is missing or the file cannot be written; the old file is
// then untouched. beforeRename, when given, is called with the complete
// temporary file just before it takes the file's place (a seam for tests).
bool writeLines(const QString &path, const QStringList &lines, QString *error = nullptr,
                const std::function<void(const QString &tempPath)> &beforeRename = {});

enum class ReadState {
    Missing,    // no such file (or it cannot be opened)
    Incomplete, // its last line is not terminated: a writer outside this program may still be at it
    Complete,
    Unusable,   // not a regular file, or larger than any exchange file: set aside, never read again
};
struct ReadResult
{
    ReadState state = ReadState::Missing;
    QStringList lines; // the terminated lines, for Complete only
};

// The most an exchange file may hold. A file of one line (an ID, a paddle
// number, a file name) stays far below the first; the display variables of
// one state below the second.
constexpr qint64 lineFileLimit = 64 * 1024;
constexpr qint64 parasFileLimit = 1024 * 1024;

// Reads the whole file. With removeAfter a complete file is deleted after
// reading (errors ignored); an incomplete one stays for the next look.
// Only a regular file (or a link to one) of at most maxBytes is read, and
// opening it never waits: a pipe, a device, a folder or an oversized file
// is Unusable and is renamed aside to badName(path) (removed when that
// fails), so that a poller does not meet it again at its next tick.
ReadResult readLines(const QString &path, bool removeAfter, qint64 maxBytes = lineFileLimit);
// Where an unusable file is set aside: its name with ".bad" appended.
QString badName(const QString &path);

// Writes the announcement ID (or "INIT") for the paddle selection screen.
// On failure *error is saveFailedText().
bool writeDisplayWork(const QString &line, QString *error = nullptr);

// What the selection screen is asked to do.
struct DisplayWorkRequest
{
    bool init = false; // back to the idle picture
    int pubId = -1;    // otherwise: offer the free paddles of this announcement
};
// Takes DisplayWork.Txt: nullopt when there is none or it is not a request
// (a junk file is deleted and ignored; see takeSelectedPaddle for the rules).
std::optional<DisplayWorkRequest> takeDisplayWork();

// Writes the paddle number the bidder confirmed. On failure *error is
// saveFailedText().
bool writeSelectedPaddle(int hpCode, QString *error = nullptr);

// Takes HPSelected.txt: the paddle number of its first line. nullopt when
// the file is absent, still being written, empty, or its first line is not a
// positive whole number; a complete file is deleted whatever it held. A file
// left unterminated for longer than staleAfterMs counts as junk and goes too.
std::optional<int> takeSelectedPaddle();
// Deletes a stale HPSelected.txt (errors ignored).
void removeSelectedPaddle();

// How long an unterminated file may wait for its writer to finish.
constexpr int staleAfterMs = 2000;

// A line holding a positive whole number (blanks around it allowed).
std::optional<int> parsePositiveNumber(const QString &line);

} // namespace ExchangeFiles
