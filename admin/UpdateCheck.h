#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The check for newer program files on the maker's update site, without
// windows: where the update list lives, how it reads, which files it offers,
// its download and local copy, and the start of the separate updater. The
// updater does the real work; nothing downloaded here is ever run.
namespace UpdateCheck {

// Width of the version at the start of every list line.
inline constexpr int kVersionWidth = 10;
// A list bigger than this is not an update list; the download gives up.
inline constexpr qint64 kMaxListBytes = 1024 * 1024;
// Time a download may stand still before it is abandoned.
inline constexpr int kTransferTimeoutMs = 15000;
inline constexpr int kMaxRedirects = 3;

// Folder of the update files below the update site.
QString updateFolderName();
// Address of the update list: update site + "PMUpdateFiles/UpdateCnt.txt".
// Empty when the configured site is not an http or https address.
QUrl listAddress();
// The local copy of the list: ExePath + "UpdateCnt.txt".
QString localListFile();

struct ListEntry
{
    QString version; // the first 10 characters of the line
    QString file;    // the rest of the line, surrounding blanks removed
    bool operator==(const ListEntry &) const = default;
};

struct ParsedList
{
    QList<ListEntry> entries; // in the order of the lines
    QList<int> badLines;      // 1-based numbers of lines that are not entries
};

// Reads the list text line by line (CR, LF or CRLF). Blank lines are passed
// over; a line without a name after its version, with a version that is not
// made of digits, ASCII letters, ".", "-", "_" and blanks (with at least one
// digit), or with control characters or unprintable code points anywhere, is
// recorded in badLines and skipped.
ParsedList parseList(const QString &text);
// The same for the bytes of a file: UTF-8, or GBK when they are not UTF-8.
ParsedList parseList(const QByteArray &bytes);

// Versions compared as versions: blanks around them ignored, their runs of
// digits by value ("1.0.10" after "1.0.9", "1.0" equal to "1.0.0"), runs of
// letters as text. Negative, zero or positive.
int compareVersions(const QString &a, const QString &b);
// The files whose version is greater than the installed one
// (compareVersions; every file when the installed version is empty); lines
// are taken from the last to the first and each file appears once.
QStringList filesToUpdate(const QList<ListEntry> &entries, const QString &installedVersion);

// Text for skipped lines of a list that still had some entries, or for a
// list that had none at all; empty when every line read.
QString badLinesMessage(const ParsedList &list);

enum class SaveResult { Saved, FolderFailed, FileFailed };
// Writes the bytes to the target, creating its folder and replacing an older
// file in one step (a reader sees the old list or the new one).
SaveResult saveList(const QByteArray &bytes, const QString &target);
// The message shown for a failed save; empty for Saved.
QString saveMessage(SaveResult result);

// Starts the updater program detached, in the installation folder, never
// through a shell. False with *message when it is missing or will not start;
// the message says where the new version can be fetched instead.
bool startUpdater(QString *message);

// Downloads one address into memory: http and https only, a few redirects
// at most, a standstill timeout and a size cap. finished() comes exactly
// once, after start() has returned; body is empty when ok is false.
class ListDownload : public QObject
{
    Q_OBJECT
public:
    explicit ListDownload(QObject *parent = nullptr);
    ~ListDownload() override;

    void start(const QUrl &address);

signals:
    void finished(bool ok, const QByteArray &body, const QString &error);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString &error);

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    bool m_done = false;
};

struct Outcome
{
    enum class State {
        NoNetwork,      // the site's name did not resolve: nothing to say
        DownloadFailed, // nothing to say either
        SaveFailed,     // message holds the text to show
        Checked,        // files holds what needs updating (may be empty)
    };
    State state = State::NoNetwork;
    QStringList files;
    QString message; // save failure, or lines of the list that did not read
};

// One run of the check: resolves the site's host on a worker thread, then
// downloads the list without blocking, keeps a copy in the installation
// folder and compares it with the installed version. finished() comes once;
// deleting the checker earlier drops the run quietly.
class Checker : public QObject
{
    Q_OBJECT
public:
    explicit Checker(QObject *parent = nullptr);

    // Compares with the installed version given; address empty: listAddress().
    void start(const QString &installedVersion, const QUrl &address = QUrl());

signals:
    void finished(const UpdateCheck::Outcome &outcome);

private:
    void resolved(const QString &ipv4);
    void downloaded(bool ok, const QByteArray &body);
    void finish(Outcome outcome);

    QUrl m_address;
    QString m_version;
};

} // namespace UpdateCheck
