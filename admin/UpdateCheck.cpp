/*
 * Fetches the update list from the maker's site, works out which listed files are newer than the
 * installed version, and keeps a local copy of the list. Checker drives one check. The list's host
 * name is resolved on a pool thread; when it resolves, a ListDownload fetches the list under size,
 * redirect and timeout limits. downloaded then parses the list, saves it unless it is all junk,
 * and picks the files to offer. Every path ends in Checker::finish, reached from the event loop
 * even when no address is configured.
 */
#include "admin/UpdateCheck.h"

#include <algorithm>

#include "app/AppPaths.h"
#include "app/MakerInfo.h"
#include "app/NetUtil.h"
#include "app/TextUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace UpdateCheck {

QString updateFolderName()
{
    return QStringLiteral("PMUpdateFiles");
}

QUrl listAddress()
{
    // StrictMode rejects a malformed site setting instead of repairing it; anything other than an
    // http or https address with a host becomes an empty QUrl, which Checker::start treats as
    // nothing to check.
    const QUrl url(MakerInfo::updateSite() + updateFolderName() + QStringLiteral("/UpdateCnt.txt"),
                   QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

QString localListFile()
{
    return AppPaths::ExePath() + QStringLiteral("UpdateCnt.txt");
}

namespace {

// Printable throughout: no control or format characters, no lone surrogate,
// no private or unassigned code point (what binary junk decodes to).
bool printable(const QString &text)
{
    // Walks the UTF-16 units and joins a valid surrogate pair into one code point before testing
    // it; an unpaired surrogate is tested alone and fails. U+FFFD, which decoding puts in place of
    // bytes it cannot read, rejects the text too, and so does a tab, which is a control character.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (c == 0xFFFD || (c != U' ' && !QChar::isPrint(c)))
            return false;
    }
    return true;
}

// What a version is written with: digits (at least one), ASCII letters,
// ".", "-", "_" and blanks. Anything else is a page that is no list (an
// error page of a proxy, say), not a version to compare.
bool versionLike(const QString &version)
{
    // "1.2b" and "2.0 beta" pass; "1.2+" fails on the character and "beta" fails for lacking a
    // digit. Only ASCII digits and letters count.
    bool digit = false;
    for (const QChar c : version) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digit = true;
        else if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'.' || u == u'-' || u == u'_'
                   || u == u' '))
            return false;
    }
    return digit;
}

} // namespace

// Lines are split by hand at CR, LF or CRLF, so each counts as one break and line numbers match an
// editor's; blank lines are skipped but still numbered. The version is the first kVersionWidth
// characters as they stand, padding included, and the file name is the trimmed rest. A line that
// ends within the version column, has no file name, has a bad version or holds unprintable
// characters anywhere goes to badLines by number.
ParsedList parseList(const QString &text)
{
    ParsedList result;
    int lineNo = 0;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        const QString line = text.mid(pos, end - pos);
        ++lineNo;
        if (end < n && text.at(end) == QLatin1Char('\r') && end + 1 < n && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        pos = end + 1;

        if (line.trimmed().isEmpty())
            continue;
        const QString version = line.left(kVersionWidth);
        const QString file = line.mid(kVersionWidth).trimmed();
        if (line.size() <= kVersionWidth || file.isEmpty() || !versionLike(version) || !printable(line)) {
            result.badLines.append(lineNo);
            continue;
        }
        result.entries.append({version, file});
    }
    return result;
}

ParsedList parseList(const QByteArray &bytes)
{
    return parseList(decodeText(bytes));
}

namespace {
// The runs of digits and of letters of a version; separators (".", "-",
// "_", blanks) only divide them.
QStringList versionParts(const QString &version)
{
    // "1.10beta-2" gives "1", "10", "beta", "2": a separator ends a run, and so does a switch
    // between digit and letter.
    QStringList parts;
    QString run;
    bool digits = false;
    for (const QChar c : version) {
        const bool isDigit = c.isDigit();
        const bool isLetter = c.isLetter();
        if (!isDigit && !isLetter) {
            if (!run.isEmpty())
                parts << run;
            run.clear();
            continue;
        }
        if (!run.isEmpty() && isDigit != digits) {
            parts << run;
            run.clear();
        }
        digits = isDigit;
        run += c;
    }
    if (!run.isEmpty())
        parts << run;
    return parts;
}

bool isNumber(const QString &part)
{
    // Each run is all digits or all letters, so its first character decides the kind.
    return !part.isEmpty() && part.at(0).isDigit();
}

// Two runs of digits by their value, however long.
int compareNumbers(QString a, QString b)
{
    // Leading zeros are dropped, keeping at least one digit; then the longer run is larger, and
    // runs of equal length compare as text. "007" against "10" becomes "7" against "10", and the
    // shorter length gives -1. The value is never converted to an integer, so runs of any length
    // compare without overflow.
    while (a.size() > 1 && a.startsWith(QLatin1Char('0')))
        a.remove(0, 1);
    while (b.size() > 1 && b.startsWith(QLatin1Char('0')))
        b.remove(0, 1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

bool allZero(const QStringList &parts, qsizetype from)
{
    for (qsizetype i = from; i < parts.size(); ++i) {
        if (!isNumber(parts.at(i)) || compareNumbers(parts.at(i), QStringLiteral("0")) != 0)
            return false;
    }
    return true;
}
} // namespace

int compareVersions(const QString &a, const QString &b)
{
    // Surrounding blanks are trimmed, so the padding of the fixed-width version column does not
    // matter.
    const QStringList pa = versionParts(a.trimmed());
    const QStringList pb = versionParts(b.trimmed());
    const qsizetype n = std::min(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString &x = pa.at(i);
        const QString &y = pb.at(i);
        int c = 0;
        if (isNumber(x) && isNumber(y))
            c = compareNumbers(x, y);
        else if (isNumber(x) != isNumber(y))
            c = isNumber(x) ? 1 : -1; // "1.0.1" is after "1.0.beta"
        else
            c = QString::compare(x, y, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    // "1.0" and "1.0.0" are one version; "1.0.1" is after "1.0".
    if (pa.size() > n && !allZero(pa, n))
        return 1;
    if (pb.size() > n && !allZero(pb, n))
        return -1;
    return 0;
}

QStringList filesToUpdate(const QList<ListEntry> &entries, const QString &installedVersion)
{
    // Nothing known of the installation: every file listed is offered.
    const bool unknown = installedVersion.trimmed().isEmpty();
    QStringList files;
    // Walks from the last entry back, so a file listed under several newer versions appears once,
    // and the result is in reverse list order. With 2.0 installed, the entries (2.0 a, 2.1 b, 2.2
    // a) give "a", "b"; 2.0 itself is not newer.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if ((unknown || compareVersions(it->version, installedVersion) > 0) && !files.contains(it->file))
            files.append(it->file);
    }
    return files;
}

QString badLinesMessage(const ParsedList &list)
{
    if (list.badLines.isEmpty())
        return QString();
    QStringList numbers;
    // At most ten line numbers are named, followed by an ellipsis, while the second message still
    // gives the full count.
    for (int i = 0; i < list.badLines.size() && i < 10; ++i)
        numbers.append(QString::number(list.badLines.at(i)));
    if (list.badLines.size() > 10)
        numbers.append(QStringLiteral("…"));
    const QString where = numbers.join(QStringLiteral("、"));
    // A list with no usable entry counts as unreadable; this matches Checker::downloaded, which
    // then keeps the old local file.
    if (list.entries.isEmpty())
        return QStringLiteral("升级列表 UpdateCnt.txt 无法识别（第 %1 行），没有检查到新版本，本机原有的升级列表未改动。")
            .arg(where);
    return QStringLiteral("升级列表 UpdateCnt.txt 中有 %1 行无法识别（第 %2 行），已跳过。")
        .arg(list.badLines.size())
        .arg(where);
}

SaveResult saveList(const QByteArray &bytes, const QString &target)
{
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        return SaveResult::FolderFailed;
    // QSaveFile writes to a temporary file and replaces target only on commit, so a short write or
    // a failed commit leaves the previous list in place.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return SaveResult::FileFailed;
    return SaveResult::Saved;
}

QString saveMessage(SaveResult result)
{
    switch (result) {
    case SaveResult::FolderFailed:
        return QStringLiteral("创建本地文件夹失败，请以管理员身份登陆操作系统！");
    case SaveResult::FileFailed:
        return QStringLiteral("创建本地文件失败，请以管理员身份登陆操作系统！");
    case SaveResult::Saved:
        break;
    }
    // Saved has no message, so an empty string means the save succeeded.
    return QString();
}

bool startUpdater(QString *message)
{
    // The updater must be an existing executable file. It is started detached, with no arguments
    // and the installation folder as working directory, so it outlives this program. Either
    // failure fills message, when one is given, with the updater's path and the site to download
    // from by hand.
    const QString program = MakerInfo::updaterProgram();
    const QFileInfo info(program);
    const QString site = MakerInfo::updateSite();
    if (!info.isFile()) {
        if (message)
            *message = QStringLiteral("没有找到升级程序 %1。新版本可从 %2 下载。").arg(QDir::toNativeSeparators(program), site);
        return false;
    }
    // The program itself, no shell in between: the path may hold blanks or
    // anything else and is never read as a command line.
    if (!info.isExecutable() || !QProcess::startDetached(info.absoluteFilePath(), {}, AppPaths::ExePath())) {
        if (message)
            *message = QStringLiteral("升级程序 %1 无法启动。新版本可从 %2 下载。").arg(QDir::toNativeSeparators(program), site);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

ListDownload::ListDownload(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

// Disconnecting before abort keeps the signals the abort raises from reaching this object while it
// is being destroyed; the reply is then deleted at once.
ListDownload::~ListDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void ListDownload::start(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // A zero-time timer reports the bad address, so finished is emitted only after start has
        // returned, as on every other path.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("not an http or https address")); });
        return;
    }
    QNetworkRequest request(address);
    // A redirect may change the host but never drop from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(kTransferTimeoutMs);
    // The list is always fetched from the network, never from a cache, so a changed list on the
    // server is seen at once.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Resets what a previous run left, so the object can be started again.
    m_body.clear();
    m_done = false;
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &ListDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ListDownload::onFinished);
}

void ListDownload::onReadyRead()
{
    if (!m_reply || m_done)
        return;
    // A declared length over the limit fails before anything is read. Otherwise each read is
    // capped at one byte past the limit, so a body without a length header is cut off as soon as
    // it is proven too large: with limit N and N bytes held, the next read takes at most one byte,
    // and that byte fails the run.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > kMaxListBytes) {
        fail(QStringLiteral("the list is too large"));
        return;
    }
    m_body += m_reply->read(kMaxListBytes + 1 - m_body.size());
    if (m_body.size() > kMaxListBytes)
        fail(QStringLiteral("the list is too large"));
}

void ListDownload::onFinished()
{
    if (!m_reply || m_done)
        return;
    // A network error takes precedence; then any bytes still buffered are read through
    // onReadyRead, which may itself fail the run for size.
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    onReadyRead();
    if (m_done)
        return;
    // Only status 200 counts as a list; any other status, including a missing one read as 0,
    // fails.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        fail(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    m_done = true;
    // deleteLater rather than delete, because this runs inside the reply's own finished signal;
    // m_done is set first, so a later call does nothing.
    m_reply->deleteLater();
    m_reply = nullptr;
    emit finished(true, m_body, QString());
}

void ListDownload::fail(const QString &error)
{
    // m_done makes this report at most once per run, so a size failure during reading and the
    // finished signal that follows cannot both report.
    if (m_done)
        return;
    m_done = true;
    m_body.clear();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        // The reply is detached from this object before abort, so its finished signal does not
        // come back into onFinished, and the body is dropped so a failure never carries partial
        // data.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    emit finished(false, QByteArray(), error);
}

// ---------------------------------------------------------------------------

Checker::Checker(QObject *parent)
    : QObject(parent)
{
}

void Checker::start(const QString &installedVersion, const QUrl &address)
{
    // An empty address argument means the configured listAddress; when that is empty too, the
    // check ends with a default Outcome on the next turn of the event loop.
    m_address = address.isEmpty() ? listAddress() : address;
    m_version = installedVersion;
    if (m_address.isEmpty()) {
        QTimer::singleShot(0, this, [this] { finish({}); });
        return;
    }
    // The name lookup blocks for as long as the resolver likes (seconds
    // without a network): it runs on a pool thread, and its answer comes back
    // through a watcher that dies with this checker.
    auto promise = std::make_shared<QPromise<QString>>();
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        const QString ipv4 = watcher->future().resultCount() > 0 ? watcher->future().result() : QString();
        watcher->deleteLater();
        resolved(ipv4);
    });
    // The future is attached to the watcher and started before the task is queued, so the
    // watcher's finished fires once the task calls finish; the promise is shared, so it lives
    // until both sides are done with it.
    watcher->setFuture(promise->future());
    promise->start();
    const QString host = m_address.host();
    // The task captures only the promise and the host, not this, so it touches nothing of the
    // checker, which may be gone before the lookup returns.
    QThreadPool::globalInstance()->start([promise, host] {
        promise->addResult(HostToIPv4(host));
        promise->finish();
    });
}

void Checker::resolved(const QString &ipv4)
{
    // An empty answer ends the check with a default Outcome and no download. The resolved address
    // serves only as this go or no-go test; the download still goes to m_address by host name.
    if (ipv4.isEmpty()) {
        finish({});
        return;
    }
    auto *download = new ListDownload(this);
    connect(download, &ListDownload::finished, this,
            [this, download](bool ok, const QByteArray &body, const QString &) {
                // deleteLater, because the download's finished signal is still being delivered
                // when this runs.
                download->deleteLater();
                downloaded(ok, body);
            });
    download->start(m_address);
}

void Checker::downloaded(bool ok, const QByteArray &body)
{
    Outcome outcome;
    // A failed download ends as DownloadFailed with nothing saved and no files offered.
    if (!ok) {
        outcome.state = Outcome::State::DownloadFailed;
        finish(outcome);
        return;
    }
    const ParsedList list = parseList(body);
    outcome.message = badLinesMessage(list);
    // A list of nothing but junk does not replace the copy we have.
    if (!list.entries.isEmpty() || list.badLines.isEmpty()) {
        // The raw bytes are saved, not the decoded text. A list with only bad lines is not saved,
        // yet it still ends as Checked with no files. A save failure replaces the bad-lines
        // message with the save message, and no files are offered.
        const SaveResult saved = saveList(body, localListFile());
        if (saved != SaveResult::Saved) {
            outcome.state = Outcome::State::SaveFailed;
            outcome.message = saveMessage(saved);
            finish(outcome);
            return;
        }
    }
    outcome.state = Outcome::State::Checked;
    outcome.files = filesToUpdate(list.entries, m_version);
    finish(outcome);
}

void Checker::finish(Outcome outcome)
{
    emit finished(outcome);
}

} // namespace UpdateCheck
