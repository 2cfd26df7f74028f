/*
 * Writes the desk's request files into the display's exchange folder. Each writer turns its input
 * into lines and saves them through one helper, which returns the shared save-failure message when
 * a save fails and an empty text when it succeeds. write saves the two template files in the order
 * the event's files ask for and stops at the first failure. publish builds those files from an
 * event, and publishDesk first takes a snapshot of the desk and the database.
 */
#include "display/DisplayWorkFiles.h"

#include "bidding/DeskState.h"
#include "display/DisplayChannel.h"
#include "exchange/ExchangeFiles.h"

// The desk's writers; the display's readers are in DisplayWorkReaders.cpp.
namespace DisplayWorkFiles {
namespace {

// An empty text means success, so callers can chain saves and return the first non-empty result.
QString save(const QString &path, const QStringList &lines)
{
    return ExchangeFiles::writeLines(path, lines) ? QString() : ExchangeFiles::saveFailedText();
}

} // namespace

QString write(const DisplayFiles &files)
{
    // When modelIdFirst is false, Paras.txt goes first and ModelID.txt second; the same flag swaps
    // both the paths and the line lists, so each file keeps its own lines.
    const QString firstPath = files.modelIdFirst ? modelIdFile() : parasFile();
    const QString secondPath = files.modelIdFirst ? parasFile() : modelIdFile();
    QString error = save(firstPath, files.modelIdFirst ? files.modelId : files.paras);
    if (!error.isEmpty())
        return error;
    return save(secondPath, files.modelIdFirst ? files.paras : files.modelId);
}

QString publish(DisplayEvent event, const DisplaySnapshot &snapshot)
{
    return write(DisplayEvents::build(event, snapshot));
}

QString publishDesk(TDM &dm, const DeskState &desk, DisplayEvent event, bool startShowsTotal)
{
    const DisplaySnapshot snapshot = DisplayEvents::snapshotOf(dm, desk, startShowsTotal);
    // The progress table is rebuilt only for a lot start whose snapshot has a lot, and before the
    // files are saved.
    if (event == DisplayEvent::StartLot && snapshot.lot)
        DisplayChannel::instance().rebuildProgress(desk.lots(), snapshot.lot->pmSort);
    return publish(event, snapshot);
}

QString writeAttachment(const QString &fileName, int fjType)
{
    // fjType 0 selects FJID.txt; any other value, such as 1 or -1, selects FJDocID.txt.
    return save(fjType != 0 ? documentFile() : pictureFile(), {fileName});
}

QString msgChoosePubFirst()
{
    return QStringLiteral("请首先选择公告！");
}

QString msgDisplayNotOpen()
{
    return QStringLiteral("大屏幕窗口没有启动！\n由于拍卖成果表显示在大屏幕，需要先启动大屏幕显示。");
}

QString writeSummary(int pubId, bool displayOpen)
{
    // A pubId of 0 or below is refused before the display state is looked at; only after both
    // checks pass is the ID written as the file's single line.
    if (pubId <= 0)
        return msgChoosePubFirst();
    if (!displayOpen)
        return msgDisplayNotOpen();
    return save(summaryFile(), {QString::number(pubId)});
}

} // namespace DisplayWorkFiles
