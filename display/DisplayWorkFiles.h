#pragma once

#include "display/DisplayEvents.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The projection display's files in DisplayWork/: the desk's writers and the
// display poller's readers.
//
// Writers save through ExchangeFiles::writeLines (whole file, atomic) and
// return the message to show, "存储临时数据文件发生错误！", or an empty text.
// An event stops at the first file that fails; a file saved before stays.
//
// Readers never delete anything and never report: they say whether a
// request is there and ready. The poller deletes a file itself once it has
// acted on it (removeRequest). A file that is absent reads as no request; a
// file that is there but cannot be used yet (unreadable, unterminated, no
// line, a line that is not a number) reads as NotReady: it stays and is
// tried again at the next tick, until a writer replaces it. Only a file
// that can never be used (a pipe, a device, a folder, a file larger than
// any exchange file) is set aside at once, so that no tick waits on it or
// reads it again (see ExchangeFiles::readLines).
namespace DisplayWorkFiles {

QString modelIdFile(); // DisplayWork/ModelID.txt
QString parasFile();   // DisplayWork/Paras.txt
QString pictureFile(); // DisplayWork/FJID.txt
QString documentFile(); // DisplayWork/FJDocID.txt
QString summaryFile(); // DisplayWork/PMCG.txt

// Saves both files of a display state in the event's order.
QString write(const DisplayFiles &files);
// Builds and saves the files of an event.
QString publish(DisplayEvent event, const DisplaySnapshot &snapshot);

// The desk's events 1 to 7 in one step: the snapshot of the desk and the
// database, the progress table rebuilt at a lot start, both files saved.
// startShowsTotal is the desk's option "启动交易显示起拍价到总价（含外汇总价）".
QString publishDesk(TDM &dm, const DeskState &desk, DisplayEvent event, bool startShowsTotal);

// Event 9: a lot attachment on the display; fjType 0 is a picture
// (FJID.txt), anything else a document (FJDocID.txt). fileName is
// TResFJ.FileName, relative to DB/FJImage/.
QString writeAttachment(const QString &fileName, int fjType);

// Event 10: the results summary of an announcement. Refused without an
// announcement ("请首先选择公告！") or while no display is open.
QString writeSummary(int pubId, bool displayOpen);
QString msgChoosePubFirst();
QString msgDisplayNotOpen(); // "大屏幕窗口没有启动！", a line break, the reason

// --- the display side

// What the poller handles next, in its order of priority; None when no
// request file is there. A pending ModelID.txt hides every other request.
enum class Request { None, Model, Picture, Document, Summary };
Request pendingRequest();
// Deletes a handled request: Model removes ModelID.txt and Paras.txt.
// Errors are ignored.
void removeRequest(Request request);

enum class ReadState { Absent, NotReady, Ready };

// ModelID.txt: the template and the lot. Ready only when both lines are
// whole numbers (blanks around them allowed, a sign allowed).
struct ModelRequest
{
    ReadState state = ReadState::Absent;
    int templateId = 0;
    int lotId = 0;
};
ModelRequest readModelId();

// One display variable line, split at its first "=". A line without "="
// has an empty key (it matches nothing); the value may hold "=".
struct Variable
{
    QString key;
    QString value;
};
Variable splitVariable(const QString &line);

// Paras.txt as its lines; nullopt when it cannot be read (absent or
// unterminated): the poller then keeps both files and retries.
std::optional<QStringList> readParas();
// The value of the first line with this key, nullopt when none has it.
std::optional<QString> firstValue(const QStringList &paraLines, const QString &key);

// FJID.txt, FJDocID.txt and PMCG.txt: Ready with their first line; a file
// without a line is NotReady. PMCG.txt also wants an announcement ID.
struct LineRequest
{
    ReadState state = ReadState::Absent;
    QString line;
};
LineRequest readPicture();
LineRequest readDocument();
struct SummaryRequest
{
    ReadState state = ReadState::Absent;
    int pubId = 0;
};
SummaryRequest readSummary();

// A whole decimal number, blanks around it and a sign allowed.
std::optional<int> parseInteger(const QString &text);

} // namespace DisplayWorkFiles
