// The update check without windows: the list format and its hostile forms
// (hand-written cases and the fuzzer's corpus), the choice of files, the
// download from a local HTTP server, the local copy and the updater start.
#include "CorpusRows.h"
#include "LocalHttpServer.h"
#include "admin/UpdateCheck.h"
#include "app/AppPaths.h"
#include "app/MakerInfo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using UpdateCheck::ListEntry;

class TestUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void parse_data();
    void parse();
    void filesToUpdate_data();
    void filesToUpdate();
    void corpus_data();
    void corpus();

    void addresses();
    void download_data();
    void download();
    void downloadGoneServer();
    void checkSavesAndOffers();
    void checkKeepsCopyOnJunkList();
    void checkSilentWithoutNetwork();
    void checkSilentOnFailedDownload();
    void saveFailures();
    void updater();

private:
    void writeIni(const QString &key, const QString &value);
    UpdateCheck::Outcome runCheck(const QUrl &address, const QString &version);

    // Replaced in init before every test, so each test starts from a new empty installation folder
    // and the previous folder is removed with its QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
// Gives an empty array when the file cannot be opened, so a missing local list compares equal to
// empty bytes.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE here return only from this helper; the failure is recorded, but the calling
// test carries on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Bytes of a literal with NULs in it, without its closing NUL.
template <qsizetype N>
QByteArray bin(const char (&s)[N])
{
    // N counts the closing NUL of the literal, so N - 1 keeps every byte including embedded NULs,
    // which the const char * constructor would stop at; bin("a\0b") gives three bytes.
    return QByteArray(s, N - 1);
}

QStringList flat(const QList<ListEntry> &entries)
{
    QStringList out;
    for (const ListEntry &e : entries)
        out.append(e.version + QLatin1Char('|') + e.file);
    return out;
}
} // namespace

void TestUpdateCheck::initTestCase()
{
    // The local server must be reached directly whatever the machine's proxy.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

void TestUpdateCheck::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The trailing '/' matters because paths are built by appending a name, as in ExePath() +
    // "PServerUpdate".
    AppPaths::setExePath(m_dir->path() + QLatin1Char('/'));
}

void TestUpdateCheck::writeIni(const QString &key, const QString &value)
{
    // sync() writes the value out before the code under test reads the settings again.
    QSettings ini(MakerInfo::settingsFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Maker/") + key, value);
    ini.sync();
}

void TestUpdateCheck::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QList<int>>("badLines");

    // A line is a ten-character version field followed directly by the file name:
    // "2024.03.01quillon" gives version "2024.03.01" and file "quillon".
    QTest::newRow("two lines, CRLF") << QByteArray("2024.03.01quillon\r\n2024.02.28Help/guide.htm\r\n")
                                     << QStringList{QStringLiteral("2024.03.01|quillon"),
                                                    QStringLiteral("2024.02.28|Help/guide.htm")}
                                     << QList<int>{};
    // LF, a lone CR and the end of the data each end a line.
    QTest::newRow("LF, CR and no final break")
        << QByteArray("2024.03.01a\n2024.03.02b\r2024.03.03c")
        << QStringList{QStringLiteral("2024.03.01|a"), QStringLiteral("2024.03.02|b"), QStringLiteral("2024.03.03|c")}
        << QList<int>{};
    // Blank and all-blank lines give no entry and are not reported as bad.
    QTest::newRow("blank lines passed over") << QByteArray("\r\n   \r\n2024.03.01a\r\n\r\n")
                                             << QStringList{QStringLiteral("2024.03.01|a")} << QList<int>{};
    // Only the name is trimmed; the version field keeps its blanks, so "1.0.0     " is the whole
    // ten-character version.
    QTest::newRow("name blanks trimmed, version kept as is")
        << QByteArray("1.0.0     quillon  \r\n") << QStringList{QStringLiteral("1.0.0     |quillon")} << QList<int>{};
    // Bad lines are numbered from 1; the short first line is reported and the next line still
    // parses.
    QTest::newRow("short line") << QByteArray("2024.03\r\n2024.03.01a\r\n")
                                << QStringList{QStringLiteral("2024.03.01|a")} << QList<int>{1};
    // A line that fills only the version field, with or without trailing blanks, has no name and
    // is bad.
    QTest::newRow("version only") << QByteArray("2024.03.01\r\n2024.03.01   \r\n") << QStringList{}
                                  << QList<int>{1, 2};
    // A NUL anywhere makes the whole line bad instead of cutting it short.
    QTest::newRow("NUL inside") << bin("2024.03.01qu\0illon\n2024.03.01b\n")
                                << QStringList{QStringLiteral("2024.03.01|b")} << QList<int>{1};
    QTest::newRow("control character in version")
        << QByteArray("2024\x01" "03.01a\n") << QStringList{} << QList<int>{1};
    // Bytes that are not valid UTF-8 are read as GBK, as the expected name shows.
    QTest::newRow("GBK name") << QByteArray("2024.03.01\xc9\xfd\xbc\xb6.txt\n")
                              << QStringList{QStringLiteral("2024.03.01|升级.txt")} << QList<int>{};
    // A UTF-8 byte order mark at the start is dropped before the version field is measured.
    QTest::newRow("UTF-8 name with BOM") << QByteArray("\xef\xbb\xbf" "2024.03.01升级.txt\n")
                                         << QStringList{QStringLiteral("2024.03.01|升级.txt")} << QList<int>{};
    // "2024.03.0" is nine characters, so the tenth is the first half of the emoji's surrogate
    // pair, and a field cut through a pair makes the line bad.
    QTest::newRow("surrogate pair split by the version width")
        << QByteArray("2024.03.0\xf0\x9f\x98\x80" "a\n") << QStringList{} << QList<int>{1};
    // The junk splits at "\r\n", "\n" and "\r" into four lines, and all four are bad.
    QTest::newRow("binary junk") << bin("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10") << QStringList{}
                                 << QList<int>{1, 2, 3, 4};
    QTest::newRow("error page of a proxy") << QByteArray("<html><head><title>404 Not Found</title></head>\n")
                                           << QStringList{} << QList<int>{1};
    // A version field needs at least one digit, which is also why the error page line above is
    // bad.
    QTest::newRow("version without a digit") << QByteArray("abcdefghijquillon\n") << QStringList{} << QList<int>{1};
    QTest::newRow("empty") << QByteArray() << QStringList{} << QList<int>{};
}

void TestUpdateCheck::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QFETCH(QList<int>, badLines);
    const UpdateCheck::ParsedList list = UpdateCheck::parseList(bytes);
    QCOMPARE(flat(list.entries), entries);
    QCOMPARE(list.badLines, badLines);
    // The bad-lines message is empty exactly when no line was bad.
    QCOMPARE(UpdateCheck::badLinesMessage(list).isEmpty(), badLines.isEmpty());
}

void TestUpdateCheck::filesToUpdate_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QStringList>("files");

    // Only a version strictly newer than the installed one is offered.
    QTest::newRow("same version ignored") << QByteArray("2024.03.01quillon\n") << QStringLiteral("2024.03.01")
                                          << QStringList{};
    QTest::newRow("older version ignored") << QByteArray("2024.02.28quillon\n") << QStringLiteral("2024.03.01")
                                           << QStringList{};
    QTest::newRow("newer version offered") << QByteArray("2024.03.02quillon\n") << QStringLiteral("2024.03.01")
                                           << QStringList{QStringLiteral("quillon")};
    // Versions compare part by part as numbers: 10.0.0 beats 2.0.0 although it sorts lower as
    // text, and files come out in reverse list order.
    QTest::newRow("compared as versions, not as text")
        << QByteArray("9.0.0     a\n10.0.0    b\n") << QStringLiteral("2.0.0")
        << QStringList{QStringLiteral("b"), QStringLiteral("a")};
    // The version field is ten characters wide: the installed "1.0.0" is
    // listed as "1.0.0" and five blanks, and is not new.
    QTest::newRow("installed version padded to the field")
        << QByteArray("1.0.0     quillon\n") << QStringLiteral("1.0.0") << QStringList{};
    QTest::newRow("only older versions")
        << QByteArray("0.9.10    a\n1.0       b\n1.0.0.0   c\n") << QStringLiteral(" 1.0.0 ") << QStringList{};
    // The last part compares by value, so 10 is newer than 9.
    QTest::newRow("a later part by value")
        << QByteArray("1.0.9     a\n1.0.10    b\n") << QStringLiteral("1.0.9") << QStringList{QStringLiteral("b")};
    // A file listed twice is offered once, at the place of its last line, which in the reversed
    // order comes first.
    QTest::newRow("duplicate file once, last line first")
        << QByteArray("2024.03.02a\n2024.03.05b\n2024.03.09a\n") << QStringLiteral("2024.03.01")
        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // Names differing only in letter case are separate files.
    QTest::newRow("names differ in case") << QByteArray("2024.03.02Help.htm\n2024.03.02help.htm\n")
                                          << QStringLiteral("2024.03.01")
                                          << QStringList{QStringLiteral("help.htm"), QStringLiteral("Help.htm")};
    QTest::newRow("empty installed version takes all")
        << QByteArray("0000000000a\n") << QStringLiteral("") << QStringList{QStringLiteral("a")};
    // Lines that fail to parse offer nothing, even when their version would be the newest.
    QTest::newRow("junk lines do not count") << QByteArray("9999.99.99\n\x01\x02\x03\x04\x05\x06\x07\x08\x0e\x0fzz\n")
                                             << QStringLiteral("2024.03.01") << QStringList{};
}

void TestUpdateCheck::filesToUpdate()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, installed);
    QFETCH(QStringList, files);
    QCOMPARE(UpdateCheck::filesToUpdate(UpdateCheck::parseList(list).entries, installed), files);
}

void TestUpdateCheck::corpus_data()
{
    QTest::addColumn<QString>("path");
    addCorpusRows("updatelist", 8);
}

// Files named "ok-N-*" hold N entries and no bad line; "bad-*" hold at least
// one bad line. Whatever the bytes, what comes out is well formed.
void TestUpdateCheck::corpus()
{
    QFETCH(QString, path);
    const QByteArray bytes = bytesOf(path);
    const QString name = QFileInfo(path).fileName();
    const UpdateCheck::ParsedList list = UpdateCheck::parseList(bytes);

    for (const ListEntry &e : list.entries) {
        // Whatever the input, each entry has a version of exactly kVersionWidth characters and a
        // non-empty, trimmed name with no control character, DEL or replacement character.
        QCOMPARE(e.version.size(), UpdateCheck::kVersionWidth);
        QVERIFY(!e.file.isEmpty());
        QCOMPARE(e.file, e.file.trimmed());
        for (const QChar c : e.version + e.file)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f && c.unicode() != 0xfffd, qPrintable(name));
    }
    // Bad line numbers must be strictly ascending, so none is reported twice.
    for (int i = 1; i < list.badLines.size(); ++i)
        QVERIFY(list.badLines.at(i) > list.badLines.at(i - 1));
    // With an installed version this old most entries count, and a name must still appear only
    // once.
    const QStringList files = UpdateCheck::filesToUpdate(list.entries, QStringLiteral("2000.01.01"));
    QCOMPARE(files.size(), QSet<QString>(files.cbegin(), files.cend()).size());
    QCOMPARE(UpdateCheck::badLinesMessage(list).isEmpty(), list.badLines.isEmpty());

    const QRegularExpressionMatch ok = QRegularExpression(QStringLiteral("^ok-(\\d+)-")).match(name);
    if (ok.hasMatch()) {
        QCOMPARE(list.entries.size(), ok.captured(1).toInt());
        QCOMPARE(list.badLines, QList<int>{});
    }
    if (name.startsWith(QLatin1String("bad-")))
        QVERIFY(!list.badLines.isEmpty());
}

void TestUpdateCheck::addresses()
{
    // Default: the maker's web site.
    QCOMPARE(MakerInfo::updateSite(), MakerInfo::webSite());
    // The list lives at "PMUpdateFiles/UpdateCnt.txt" under the site, which by default is the
    // maker's web site ending in '/'.
    QCOMPARE(UpdateCheck::listAddress().toString(), MakerInfo::webSite() + QStringLiteral("PMUpdateFiles/UpdateCnt.txt"));
    QCOMPARE(MakerInfo::updaterProgram(), AppPaths::ExePath() + QStringLiteral("PServerUpdate"));
    QCOMPARE(UpdateCheck::localListFile(), AppPaths::ExePath() + QStringLiteral("UpdateCnt.txt"));

    // Repeated trailing slashes of the site collapse, so "base//" gives
    // "base/PMUpdateFiles/UpdateCnt.txt".
    writeIni(QStringLiteral("UpdateSite"), QStringLiteral("http://upd.example.com:8080/base//"));
    QCOMPARE(UpdateCheck::listAddress().toString(),
             QStringLiteral("http://upd.example.com:8080/base/PMUpdateFiles/UpdateCnt.txt"));
    // Sites of the ftp and file schemes give an empty address.
    writeIni(QStringLiteral("UpdateSite"), QStringLiteral("ftp://upd.example.com/"));
    QVERIFY(UpdateCheck::listAddress().isEmpty());
    writeIni(QStringLiteral("UpdateSite"), QStringLiteral("file:///etc/"));
    QVERIFY(UpdateCheck::listAddress().isEmpty());

    // A relative Updater value is taken from the installation folder; an absolute one is used as
    // it stands.
    writeIni(QStringLiteral("Updater"), QStringLiteral("tools/upd"));
    QCOMPARE(MakerInfo::updaterProgram(), AppPaths::ExePath() + QStringLiteral("tools/upd"));
    writeIni(QStringLiteral("Updater"), QStringLiteral("/opt/upd/run"));
    QCOMPARE(MakerInfo::updaterProgram(), QStringLiteral("/opt/upd/run"));
}

void TestUpdateCheck::download_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("body");

    const QByteArray list("2024.03.01quillon\r\n");
    // Every response ends with "Connection: close", so a body without a length ends when the
    // server closes.
    const auto response = [](const QByteArray &status, const QByteArray &headers, const QByteArray &body) {
        return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
    };
    // 19 is the length of the list: ten version characters, seven for "quillon" and two for CRLF.
    QTest::newRow("200") << response("200 OK", "Content-Length: 19\r\n", list) << true << list;
    QTest::newRow("200 without length, ends at close") << response("200 OK", "", list) << true << list;
    QTest::newRow("404") << response("404 Not Found", "Content-Length: 9\r\n", "not there") << false << QByteArray();
    QTest::newRow("500") << response("500 Oops", "Content-Length: 0\r\n", "") << false << QByteArray();
    QTest::newRow("204 is no list") << response("204 No Content", "", "") << false << QByteArray();
    // A connection closed before the announced length is a failure, with no partial body handed
    // on.
    QTest::newRow("closes before the announced length")
        << response("200 OK", "Content-Length: 500\r\n", list) << false << QByteArray();
    // A Content-Length above the cap is refused from the header alone, although the body actually
    // sent is short.
    QTest::newRow("announces more than the cap")
        << response("200 OK", "Content-Length: 2000000\r\n", list) << false << QByteArray();
    // Without a length, a body that grows past kMaxListBytes fails, while one of exactly
    // kMaxListBytes succeeds, so the cap is inclusive.
    QTest::newRow("streams more than the cap")
        << response("200 OK", "", QByteArray(UpdateCheck::kMaxListBytes + 10, 'x')) << false << QByteArray();
    QTest::newRow("exactly the cap") << response("200 OK", "", QByteArray(UpdateCheck::kMaxListBytes, 'x')) << true
                                     << QByteArray(UpdateCheck::kMaxListBytes, 'x');
    // Bytes that are no HTTP response, and a connection closed without a byte, both fail.
    QTest::newRow("not HTTP at all") << bin("\x00\x01garbage\r\n\r\n") << false << QByteArray();
    QTest::newRow("closes without a word") << QByteArray() << false << QByteArray();
}

void TestUpdateCheck::download()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, ok);
    QFETCH(QByteArray, body);

    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setRaw("/PMUpdateFiles/UpdateCnt.txt", raw);
    UpdateCheck::ListDownload download;
    QSignalSpy spy(&download, &UpdateCheck::ListDownload::finished);
    download.start(server.url(QStringLiteral("/PMUpdateFiles/UpdateCnt.txt")));
    QVERIFY(spy.wait(10000));
    // The short wait gives a second emission of finished time to arrive, so the count of one shows
    // the signal fires once.
    QTest::qWait(50);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), ok);
    QCOMPARE(spy.at(0).at(1).toByteArray(), body);
    // At least one hit, since Qt may send the request again on a closed connection.
    QVERIFY(server.hits("/PMUpdateFiles/UpdateCnt.txt") >= 1);
}

void TestUpdateCheck::downloadGoneServer()
{
    // Redirects are followed a few times only; a port nobody listens on and
    // an address of another scheme fail without a word.
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setRedirect("/old", "/PMUpdateFiles/UpdateCnt.txt");
    server.setBody("/PMUpdateFiles/UpdateCnt.txt", "2024.03.01a\n");
    server.setRedirect("/loop", "/loop");

    // Each fetch uses its own ListDownload and spy; no finished within ten seconds gives (false,
    // "timeout"), which matches no expected pair.
    const auto fetch = [](const QUrl &url) {
        UpdateCheck::ListDownload download;
        QSignalSpy spy(&download, &UpdateCheck::ListDownload::finished);
        download.start(url);
        if (!spy.wait(10000))
            return std::make_pair(false, QByteArray("timeout"));
        return std::make_pair(spy.at(0).at(0).toBool(), spy.at(0).at(1).toByteArray());
    };
    QCOMPARE(fetch(server.url(QStringLiteral("/old"))), std::make_pair(true, QByteArray("2024.03.01a\n")));
    // A redirect to itself ends in failure with an empty body instead of looping on.
    QCOMPARE(fetch(server.url(QStringLiteral("/loop"))), std::make_pair(false, QByteArray()));
    // The first request and the redirects allowed; Qt may send one of them
    // again when it finds the connection closed under it.
    QVERIFY2(server.hits("/loop") <= UpdateCheck::kMaxRedirects + 2, qPrintable(QString::number(server.hits("/loop"))));
    // An address of another scheme still emits finished, with failure.
    QCOMPARE(fetch(QUrl(QStringLiteral("ftp://127.0.0.1/x"))), std::make_pair(false, QByteArray()));

    const QUrl gone = server.url(QStringLiteral("/PMUpdateFiles/UpdateCnt.txt"));
    // The address is taken before the close, so it points at a port where nothing listens any
    // more.
    server.close();
    QCOMPARE(fetch(gone), std::make_pair(false, QByteArray()));
}

UpdateCheck::Outcome TestUpdateCheck::runCheck(const QUrl &address, const QString &version)
{
    UpdateCheck::Checker checker;
    QSignalSpy spy(&checker, &UpdateCheck::Checker::finished);
    checker.start(version, address);
    // A default Outcome comes back when finished does not arrive within 30 seconds or arrives more
    // than once; the 20 ms wait gives a second emission time to show.
    if (!spy.wait(30000))
        return {};
    QTest::qWait(20);
    if (spy.size() != 1)
        return {};
    return spy.at(0).at(0).value<UpdateCheck::Outcome>();
}

void TestUpdateCheck::checkSavesAndOffers()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    // "short" is the third line and bad; quillon is listed at 03.01 and 03.05, both newer than
    // 02.15 and offered once; Help/guide.htm at 02.01 is older.
    const QByteArray list("2024.03.01quillon\r\n2024.02.01Help/guide.htm\r\nshort\r\n2024.03.05quillon\r\n");
    server.setBody("/PMUpdateFiles/UpdateCnt.txt", list);
    put(UpdateCheck::localListFile(), "older copy");

    const UpdateCheck::Outcome outcome =
        runCheck(server.url(QStringLiteral("/PMUpdateFiles/UpdateCnt.txt")), QStringLiteral("2024.02.15"));
    QCOMPARE(int(outcome.state), int(UpdateCheck::Outcome::State::Checked));
    QCOMPARE(outcome.files, QStringList{QStringLiteral("quillon")});
    // The message points at the bad line by its number.
    QVERIFY2(outcome.message.contains(QStringLiteral("第 3 行")), qPrintable(outcome.message));
    // The downloaded bytes replace the older local copy exactly, bad line included.
    QCOMPARE(bytesOf(UpdateCheck::localListFile()), list);

    // Same version as the list: nothing offered, nothing to say.
    server.setBody("/PMUpdateFiles/UpdateCnt.txt", "2024.03.05quillon\n");
    const UpdateCheck::Outcome current =
        runCheck(server.url(QStringLiteral("/PMUpdateFiles/UpdateCnt.txt")), QStringLiteral("2024.03.05"));
    QCOMPARE(int(current.state), int(UpdateCheck::Outcome::State::Checked));
    QVERIFY(current.files.isEmpty());
    QVERIFY(current.message.isEmpty());
}

void TestUpdateCheck::checkKeepsCopyOnJunkList()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    // A body in which no line parses leaves the message saying it cannot be recognised and offers
    // nothing.
    server.setBody("/PMUpdateFiles/UpdateCnt.txt", bin("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0"));
    put(UpdateCheck::localListFile(), "2024.03.01quillon\n");

    const UpdateCheck::Outcome outcome =
        runCheck(server.url(QStringLiteral("/PMUpdateFiles/UpdateCnt.txt")), QStringLiteral("2024.02.15"));
    QCOMPARE(int(outcome.state), int(UpdateCheck::Outcome::State::Checked));
    QVERIFY(outcome.files.isEmpty());
    QVERIFY2(outcome.message.contains(QStringLiteral("无法识别")), qPrintable(outcome.message));
    QCOMPARE(bytesOf(UpdateCheck::localListFile()), QByteArray("2024.03.01quillon\n"));
}

void TestUpdateCheck::checkSilentWithoutNetwork()
{
    // The ".invalid" top-level domain never resolves, so the lookup fails: NoNetwork, no message,
    // and no local list written.
    const UpdateCheck::Outcome outcome =
        runCheck(QUrl(QStringLiteral("http://no-such-host.invalid/PMUpdateFiles/UpdateCnt.txt")), QStringLiteral("1"));
    QCOMPARE(int(outcome.state), int(UpdateCheck::Outcome::State::NoNetwork));
    QVERIFY(outcome.message.isEmpty());
    QVERIFY(!QFile::exists(UpdateCheck::localListFile()));

    // A site that is no http address at all never gets as far as the lookup.
    writeIni(QStringLiteral("UpdateSite"), QStringLiteral("ftp://127.0.0.1/"));
    // An empty address gives the same NoNetwork state as a failed lookup.
    QCOMPARE(int(runCheck(QUrl(), QStringLiteral("1")).state), int(UpdateCheck::Outcome::State::NoNetwork));
}

void TestUpdateCheck::checkSilentOnFailedDownload()
{
    // No body is set for the list path, so the download fails and the earlier local copy must stay
    // as it was.
    LocalHttpServer server;
    QVERIFY(server.listen());
    put(UpdateCheck::localListFile(), "2024.03.01quillon\n");
    const UpdateCheck::Outcome outcome =
        runCheck(server.url(QStringLiteral("/PMUpdateFiles/UpdateCnt.txt")), QStringLiteral("2024.02.15"));
    QCOMPARE(int(outcome.state), int(UpdateCheck::Outcome::State::DownloadFailed));
    QVERIFY(outcome.message.isEmpty());
    QCOMPARE(bytesOf(UpdateCheck::localListFile()), QByteArray("2024.03.01quillon\n"));
}

void TestUpdateCheck::saveFailures()
{
    const QString root = m_dir->path();
    // A folder that cannot be made (a file stands in its way), even for root.
    put(root + QStringLiteral("/plain-file"), "x");
    // A path through a plain file cannot become a folder, so the save fails before any file is
    // written.
    const UpdateCheck::SaveResult folder =
        UpdateCheck::saveList("a", root + QStringLiteral("/plain-file/sub/UpdateCnt.txt"));
    QCOMPARE(int(folder), int(UpdateCheck::SaveResult::FolderFailed));
    QCOMPARE(UpdateCheck::saveMessage(folder), QStringLiteral("创建本地文件夹失败，请以管理员身份登陆操作系统！"));

    // A file that cannot be written (a folder has its name).
    QVERIFY(QDir(root).mkdir(QStringLiteral("UpdateCnt.txt")));
    const UpdateCheck::SaveResult file = UpdateCheck::saveList("a", root + QStringLiteral("/UpdateCnt.txt"));
    QCOMPARE(int(file), int(UpdateCheck::SaveResult::FileFailed));
    QCOMPARE(UpdateCheck::saveMessage(file), QStringLiteral("创建本地文件失败，请以管理员身份登陆操作系统！"));

    // A missing folder is made; an older list is replaced.
    const QString target = root + QStringLiteral("/新 目录/UpdateCnt.txt");
    // The new folder's name has a blank and Chinese characters; the second save replaces the first
    // one's content.
    QCOMPARE(int(UpdateCheck::saveList("old", target)), int(UpdateCheck::SaveResult::Saved));
    QCOMPARE(int(UpdateCheck::saveList("new", target)), int(UpdateCheck::SaveResult::Saved));
    QCOMPARE(bytesOf(target), QByteArray("new"));
    QVERIFY(UpdateCheck::saveMessage(UpdateCheck::SaveResult::Saved).isEmpty());

    // The check itself reports a failed save with the same message.
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setBody("/PMUpdateFiles/UpdateCnt.txt", "2024.03.05quillon\n");
    // The folder named "UpdateCnt.txt" made above still occupies localListFile(), so the check
    // cannot save, reports the file message, and offers nothing although the list is newer.
    const UpdateCheck::Outcome outcome =
        runCheck(server.url(QStringLiteral("/PMUpdateFiles/UpdateCnt.txt")), QStringLiteral("2024.02.15"));
    QCOMPARE(int(outcome.state), int(UpdateCheck::Outcome::State::SaveFailed));
    QCOMPARE(outcome.message, QStringLiteral("创建本地文件失败，请以管理员身份登陆操作系统！"));
    QVERIFY(outcome.files.isEmpty());
}

void TestUpdateCheck::updater()
{
    writeIni(QStringLiteral("UpdateSite"), QStringLiteral("https://upd.example.com/"));
    QString message;
    // No program at the default updater path: false, with a message naming that path and the
    // configured site.
    QVERIFY(!UpdateCheck::startUpdater(&message));
    QCOMPARE(message, QStringLiteral("没有找到升级程序 %1。新版本可从 https://upd.example.com/ 下载。")
                          .arg(AppPaths::ExePath() + QStringLiteral("PServerUpdate")));

    // Not executable: refused, with the same hint.
    const QString program = AppPaths::ExePath() + QStringLiteral("PServerUpdate");
    // The script leaves a file named "started" in its working directory.
    put(program, "#!/bin/sh\ntouch \"$PWD/started\"\n");
    message.clear();
    QVERIFY(!UpdateCheck::startUpdater(&message));
    QVERIFY2(message.contains(QStringLiteral("无法启动")) && message.contains(QLatin1String("https://upd.example.com/")),
             qPrintable(message));

    // Started in the installation folder, and not waited for.
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeUser));
    QVERIFY(UpdateCheck::startUpdater(&message));
    // The mark is polled for because the script runs on after startUpdater has returned.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(AppPaths::ExePath() + QStringLiteral("started")), 10000);
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
