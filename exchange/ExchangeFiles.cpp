#include "exchange/ExchangeFiles.h"

#include "app/AppPaths.h"
#include "app/FileUtil.h"
#include "app/TextUtil.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace ExchangeFiles {
namespace {

// The first line of a file that is there and complete; deletes it. A file
// whose writer never finished goes once it has been left long enough.
std::optional<QString> takeFirstLine(const QString &path)
{
    const ReadResult r = readLines(path, true);
    switch (r.state) {
    case ReadState::Missing:
        return std::nullopt;
    case ReadState::Incomplete: {
        const QDateTime changed = QFileInfo(path).lastModified();
        if (changed.isValid() && changed.msecsTo(QDateTime::currentDateTime()) > staleAfterMs)
            QFile::remove(path);
        return std::nullopt;
    }
    case ReadState::Complete:
        break;
    }
    return r.lines.isEmpty() ? QString() : r.lines.first();
}

} // namespace

QString saveFailedText()
{
    return QStringLiteral("存储临时数据文件发生错误！");
}

QString folder()
{
    return AppPaths::ExePath() + QStringLiteral("DisplayWork/");
}

QString displayWorkFile()
{
    return folder() + QStringLiteral("DisplayWork.Txt");
}

QString selectedPaddleFile()
{
    return folder() + QStringLiteral("HPSelected.txt");
}

bool writeLines(const QString &path, const QStringList &lines, QString *error,
                const std::function<void(const QString &tempPath)> &beforeRename)
{
    const QFileInfo target(path);
    const QString dir = target.absolutePath();
    if (!QFileInfo(dir).isDir()) {
        if (error)
            *error = QStringLiteral("%1: folder missing").arg(dir);
        return false;
    }
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }

    // Hidden, so nobody mistakes it for an exchange file; removed on any failure.
    QTemporaryFile temp(dir + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        if (error)
            *error = temp.errorString();
        return false;
    }
    if (temp.write(bytes) != bytes.size() || !temp.flush()) {
        if (error)
            *error = temp.errorString();
        return false;
    }
    temp.close();
    SetUsualPermissions(temp.fileName());
    if (beforeRename)
        beforeRename(temp.fileName());
    if (!RenameOver(temp.fileName(), path, error))
        return false;
    temp.setAutoRemove(false);
    return true;
}

ReadResult readLines(const QString &path, bool removeAfter)
{
    ReadResult r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return r;
    f.close();
    // Judged on the bytes: a GBK decoder quietly drops a lone lead byte at
    // the end, which would make a half-written file look finished.
    if (!bytes.endsWith('\n') && !bytes.endsWith('\r')) {
        r.state = ReadState::Incomplete;
        return r;
    }
    QString text = decodeText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    r.lines = text.split(QLatin1Char('\n'));
    if (r.lines.last().isEmpty())
        r.lines.removeLast(); // what follows the last terminator
    r.state = ReadState::Complete;
    if (removeAfter)
        QFile::remove(path);
    return r;
}

std::optional<int> parsePositiveNumber(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int value = t.toInt(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

bool writeDisplayWork(const QString &line, QString *error)
{
    if (writeLines(displayWorkFile(), {line}))
        return true;
    if (error)
        *error = saveFailedText();
    return false;
}

std::optional<DisplayWorkRequest> takeDisplayWork()
{
    const std::optional<QString> line = takeFirstLine(displayWorkFile());
    if (!line)
        return std::nullopt;
    DisplayWorkRequest request;
    if (line->trimmed() == QStringLiteral("INIT")) {
        request.init = true;
        return request;
    }
    const std::optional<int> pubId = parsePositiveNumber(*line);
    if (!pubId)
        return std::nullopt;
    request.pubId = *pubId;
    return request;
}

bool writeSelectedPaddle(int hpCode, QString *error)
{
    if (writeLines(selectedPaddleFile(), {QString::number(hpCode)}))
        return true;
    if (error)
        *error = saveFailedText();
    return false;
}

std::optional<int> takeSelectedPaddle()
{
    const std::optional<QString> line = takeFirstLine(selectedPaddleFile());
    if (!line)
        return std::nullopt;
    return parsePositiveNumber(*line);
}

void removeSelectedPaddle()
{
    QFile::remove(selectedPaddleFile());
}

} // namespace ExchangeFiles
