#include "exchange/ExchangeFiles.h"

#include "app/AppPaths.h"
#include "app/FileUtil.h"
#include "app/TextUtil.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ExchangeFiles {
namespace {

// Moves an unusable entry out of the way (replacing an older one set aside),
// or removes it when it cannot be moved.
void setAside(const QString &path)
{
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(badName(path));
    if (std::rename(from.constData(), to.constData()) == 0)
        return;
    // An older one of another kind (a file where a folder goes) is in the way.
    ::unlink(to.constData());
    if (std::rename(from.constData(), to.constData()) == 0)
        return;
    if (::unlink(from.constData()) != 0)
        ::rmdir(from.constData());
}

// The first line of a file that is there and complete; deletes it. A file
// whose writer never finished goes once it has been left long enough.
std::optional<QString> takeFirstLine(const QString &path)
{
    const ReadResult r = readLines(path, true);
    switch (r.state) {
    case ReadState::Missing:
    case ReadState::Unusable:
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

// The bytes of a regular file of at most maxBytes. nullopt when there is
// no such file or it cannot be read (*state Missing), or when it is no
// regular file or too large (*state Unusable).
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, ReadState *state)
{
    *state = ReadState::Missing;
    const QByteArray native = QFile::encodeName(path);
    // Judged before opening: opening a pipe for reading waits for a writer,
    // and a device may never end. A link is followed to what it names.
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ELOOP)
            *state = ReadState::Unusable;
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        *state = ReadState::Unusable;
        return std::nullopt;
    }
    // Another file may take the name meanwhile: the open does not wait
    // either way, and the open file is judged again.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> out;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        *state = ReadState::Unusable;
    } else {
        // Read up to one byte past the limit: a file that grew meanwhile shows.
        QByteArray data(qsizetype(std::min<qint64>(maxBytes, st.st_size + 4096) + 1), Qt::Uninitialized);
        qsizetype got = 0;
        bool failed = false;
        for (;;) {
            if (got == data.size()) {
                if (got > maxBytes)
                    break;
                data.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(data.size()) * 2)));
            }
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            got += n;
        }
        if (got > maxBytes) {
            *state = ReadState::Unusable;
        } else if (!failed) {
            data.resize(got);
            out = std::move(data);
        }
    }
    ::close(fd);
    return out;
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

QString badName(const QString &path)
{
    return path + QStringLiteral(".bad");
}

ReadResult readLines(const QString &path, bool removeAfter, qint64 maxBytes)
{
    ReadResult r;
    const std::optional<QByteArray> bytes = readRegularFile(path, maxBytes, &r.state);
    if (r.state == ReadState::Unusable) {
        setAside(path);
        return r;
    }
    if (!bytes)
        return r;
    // Judged on the bytes: a GBK decoder quietly drops a lone lead byte at
    // the end, which would make a half-written file look finished.
    if (!bytes->endsWith('\n') && !bytes->endsWith('\r')) {
        r.state = ReadState::Incomplete;
        return r;
    }
    QString text = decodeText(*bytes);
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
