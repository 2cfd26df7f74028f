// The DisplayWork exchange files: whole-file writes, and readers that shrug
// off whatever else may be lying in the folder.
#include "app/AppPaths.h"
#include "exchange/ExchangeFiles.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Writes the bytes straight to disk, bypassing ExchangeFiles, so a test can plant any content at
// all. A failed QVERIFY here returns only from this helper; the test itself carries on, with the
// failure already recorded.
void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // The marker makes a comparison against an expected empty file fail when the file is absent,
    // rather than quietly match.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Files in the folder other than the ones named.
QStringList leftovers(const QString &folder, const QStringList &expected)
{
    // Hidden is needed so the dot-named temporary files of a replace show up. System adds entries
    // such as broken links, so that nothing stray escapes the check.
    QStringList all = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : expected)
        all.removeAll(e);
    return all;
}
} // namespace

// Every test function gets a fresh temporary folder with an empty DisplayWork folder inside it,
// and the program's exe path points there. The writers never create that folder, as
// missingFolderIsAnErrorAndNeverCreated shows, so each test starts with a folder to write into.
class TestExchangeFiles : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes that folder
        // with everything a test left in it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The trailing slash matters because paths are built by plain concatenation onto the exe
        // path.
        AppPaths::setExePath(m_dir->path() + QLatin1Char('/'));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("DisplayWork")));
    }

    void writesWholeLinesAsUtf8WithCrLf();
    void readerSplitsEveryLineEnding();
    void selectedPaddleFromHostileFile_data();
    void selectedPaddleFromHostileFile();
    void unterminatedFileWaitsForItsWriterThenGoes();
    void displayWorkRequests_data();
    void displayWorkRequests();
    void missingFolderIsAnErrorAndNeverCreated();
    void replacingIsInvisibleUntilComplete();
    void concurrentReaderNeverSeesHalfAFile();
    void onlyRegularFilesOfBoundedSizeAreRead_data();
    void onlyRegularFilesOfBoundedSizeAreRead();
    void aPipeNeverHoldsUpTheReader();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestExchangeFiles::writesWholeLinesAsUtf8WithCrLf()
{
    const QString path = ExchangeFiles::folder() + QStringLiteral("Paras.txt");
    // The empty QString in the middle must come out as a blank line, and "x=1=2" checks that '='
    // passes through untouched.
    QVERIFY(ExchangeFiles::writeLines(path, {QStringLiteral("[<拍品名称>]=青花瓷"), QString(), QStringLiteral("x=1=2")}));
    // Each line, the last one included, ends in CRLF, so three lines give three CRLF pairs.
    QCOMPARE(bytesOf(path), QStringLiteral("[<拍品名称>]=青花瓷\r\n\r\nx=1=2\r\n").toUtf8());
    // A second write replaces the file, it does not append.
    QVERIFY(ExchangeFiles::writeLines(path, {QStringLiteral("2")}));
    QCOMPARE(bytesOf(path), QByteArray("2\r\n"));
    // After the replace, only the target file is left; no temporary file lingers beside it.
    QCOMPARE(leftovers(ExchangeFiles::folder(), {QStringLiteral("Paras.txt")}), QStringList());
    // A new file gets the permissions of any new file, not the temporary file's 0600.
    const QString plain = ExchangeFiles::folder() + QStringLiteral("plain");
    putBytes(plain, QByteArray("x"));
    // The compared file was made by an ordinary QFile write under the same umask, so equal
    // permissions show that the temporary file's mode was not carried over.
    QCOMPARE(QFile::permissions(path), QFile::permissions(plain));
    QFile::remove(plain);

    QVERIFY(ExchangeFiles::writeDisplayWork(QStringLiteral("INIT")));
    QCOMPARE(bytesOf(ExchangeFiles::displayWorkFile()), QByteArray("INIT\r\n"));
    QVERIFY(ExchangeFiles::writeSelectedPaddle(17));
    QCOMPARE(bytesOf(ExchangeFiles::selectedPaddleFile()), QByteArray("17\r\n"));
}

void TestExchangeFiles::readerSplitsEveryLineEnding()
{
    const QString path = ExchangeFiles::folder() + QStringLiteral("ModelID.txt");
    // Traced, the bytes split as "12" (CRLF), "34" (LF), then "56" ended by a lone CR, and finally
    // an empty line ended by CRLF, which makes four lines.
    putBytes(path, QByteArray("12\r\n34\n56\r\r\n"));
    // The second argument is false, which keeps the file. With true, the file is taken and then
    // removed, as the later checks show.
    const ExchangeFiles::ReadResult kept = ExchangeFiles::readLines(path, false);
    QCOMPARE(kept.state, ExchangeFiles::ReadState::Complete);
    QCOMPARE(kept.lines, (QStringList{QStringLiteral("12"), QStringLiteral("34"), QStringLiteral("56"), QString()}));
    QVERIFY(QFile::exists(path));

    // GBK written by an older desk reads as the same text.
    putBytes(path, QByteArray("\xc7\xe0\xbb\xa8\r\n")); // 青花 in GBK
    const ExchangeFiles::ReadResult taken = ExchangeFiles::readLines(path, true);
    QCOMPARE(taken.lines, QStringList{QStringLiteral("青花")});
    QVERIFY(!QFile::exists(path));
    // The taking read removed the file, so a second look reports Missing rather than an empty
    // Complete.
    QCOMPARE(ExchangeFiles::readLines(path, true).state, ExchangeFiles::ReadState::Missing);
}

void TestExchangeFiles::selectedPaddleFromHostileFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected"); // -1: nothing taken
    QTest::addColumn<bool>("fileStays");

    // fileStays is false even for the rejected rows further down. Any terminated content is
    // consumed, usable or not, so junk cannot block the next write.
    QTest::newRow("plain number") << QByteArray("25\r\n") << 25 << false;
    QTest::newRow("LF only, blanks around") << QByteArray(" 7 \n") << 7 << false;
    QTest::newRow("further lines ignored") << QByteArray("8\r\n99\r\n") << 8 << false;
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xef\xbb\xbf" "31\r\n") << 31 << false;
    // A lone CR still counts as a finished line. The file is therefore taken, even though the line
    // holds no number.
    QTest::newRow("only CR") << QByteArray("\r") << -1 << false;
    // Only the first line is consulted. An empty first line rejects the file even though a good
    // number follows it.
    QTest::newRow("empty first line") << QByteArray("\r\n12\r\n") << -1 << false;
    QTest::newRow("letters") << QByteArray("abc\r\n") << -1 << false;
    QTest::newRow("digits then letters") << QByteArray("12a\r\n") << -1 << false;
    QTest::newRow("full-width digits") << QStringLiteral("１２\r\n").toUtf8() << -1 << false;
    // Only numbers above zero are accepted, so zero and negative values give nothing.
    QTest::newRow("zero") << QByteArray("0\r\n") << -1 << false;
    QTest::newRow("negative") << QByteArray("-5\r\n") << -1 << false;
    // A value too large for an int is rejected outright rather than wrapped or clipped.
    QTest::newRow("huge number") << QByteArray("99999999999999999999999\r\n") << -1 << false;
    QTest::newRow("GBK text") << QByteArray("\xba\xc5\xc5\xc6\r\n") << -1 << false;
    QTest::newRow("NUL bytes") << QByteArray("1\0" "2\r\n", 5) << -1 << false;
    QTest::newRow("only NUL") << QByteArray("\0\0\0\n", 4) << -1 << false;
    QTest::newRow("invalid UTF-8 and GBK") << QByteArray("\xff\xfe\x80\r\n") << -1 << false;
    // Still being written by someone: left for the next look.
    QTest::newRow("empty") << QByteArray() << -1 << true;
    QTest::newRow("unterminated digits") << QByteArray("12") << -1 << true;
}

void TestExchangeFiles::selectedPaddleFromHostileFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QFETCH(bool, fileStays);
    const QString path = ExchangeFiles::selectedPaddleFile();
    putBytes(path, content);

    const std::optional<int> taken = ExchangeFiles::takeSelectedPaddle();
    QCOMPARE(taken.value_or(-1), expected);
    QCOMPARE(QFile::exists(path), fileStays);
    // Nothing left means nothing taken the next time.
    if (!fileStays)
        QVERIFY(!ExchangeFiles::takeSelectedPaddle());
}

void TestExchangeFiles::unterminatedFileWaitsForItsWriterThenGoes()
{
    const QString path = ExchangeFiles::selectedPaddleFile();
    putBytes(path, QByteArray("4"));
    // "4" without a line end could be the start of "42", so it is neither taken nor removed.
    QVERIFY(!ExchangeFiles::takeSelectedPaddle());
    QVERIFY(QFile::exists(path));
    // The writer finished: the whole number is taken, not the "4" seen before.
    putBytes(path, QByteArray("42\r\n"));
    QCOMPARE(ExchangeFiles::takeSelectedPaddle().value_or(-1), 42);

    // A writer that never finishes: once the file is old it is junk.
    putBytes(path, QByteArray("4"));
    // setFileTime needs an open file. ReadWrite leaves the content as it is, because there is no
    // Truncate.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Backdating by 60 seconds is enough for the reader to treat the unterminated file as
    // abandoned and remove it.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    f.close();
    QVERIFY(!ExchangeFiles::takeSelectedPaddle());
    QVERIFY(!QFile::exists(path));

    // Removing a file that does not exist must pass silently.
    ExchangeFiles::removeSelectedPaddle(); // nothing there: no complaint
    QVERIFY(ExchangeFiles::writeSelectedPaddle(3));
    ExchangeFiles::removeSelectedPaddle();
    QVERIFY(!QFile::exists(path));
}

void TestExchangeFiles::displayWorkRequests_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("pubId"); // 0: INIT, -1: no request
    QTest::addColumn<bool>("fileStays");

    QTest::newRow("announcement") << QByteArray("15\r\n") << 15 << false;
    QTest::newRow("INIT") << QByteArray("INIT\r\n") << 0 << false;
    // Blanks around INIT are trimmed. The next row shows that the match is case-sensitive.
    QTest::newRow("INIT with blanks, LF") << QByteArray(" INIT \n") << 0 << false;
    QTest::newRow("lower-case init") << QByteArray("init\r\n") << -1 << false;
    QTest::newRow("letters") << QByteArray("abc\r\n") << -1 << false;
    QTest::newRow("only CR") << QByteArray("\r") << -1 << false;
    QTest::newRow("NUL in the ID") << QByteArray("1\0" "5\r\n", 5) << -1 << false;
    // This is one past the largest 32-bit unsigned value, so it cannot be an ID and is dropped.
    QTest::newRow("huge number") << QByteArray("4294967296\r\n") << -1 << false;
    // An unterminated ID stays, just as in the paddle file.
    QTest::newRow("half-written ID") << QByteArray("1") << -1 << true;
}

void TestExchangeFiles::displayWorkRequests()
{
    QFETCH(QByteArray, content);
    QFETCH(int, pubId);
    QFETCH(bool, fileStays);
    putBytes(ExchangeFiles::displayWorkFile(), content);
    const auto request = ExchangeFiles::takeDisplayWork();
    if (pubId < 0) {
        QVERIFY(!request);
    } else {
        QVERIFY(request);
        // init is true only for the INIT rows. An announcement row also carries its pubId.
        QCOMPARE(request->init, pubId == 0);
        if (pubId > 0)
            QCOMPARE(request->pubId, pubId);
    }
    QCOMPARE(QFile::exists(ExchangeFiles::displayWorkFile()), fileStays);
}

void TestExchangeFiles::missingFolderIsAnErrorAndNeverCreated()
{
    // With the folder gone, every write below must fail and report an error text.
    QVERIFY(QDir(ExchangeFiles::folder()).removeRecursively());
    QString error;
    QVERIFY(!ExchangeFiles::writeDisplayWork(QStringLiteral("12"), &error));
    QCOMPARE(error, QStringLiteral("存储临时数据文件发生错误！"));
    error.clear();
    QVERIFY(!ExchangeFiles::writeSelectedPaddle(5, &error));
    QCOMPARE(error, ExchangeFiles::saveFailedText());
    QVERIFY(!ExchangeFiles::writeLines(ExchangeFiles::folder() + QStringLiteral("ModelID.txt"), {QStringLiteral("1")},
                                       &error));
    // None of the three failed writes may have created the folder.
    QVERIFY(!QFileInfo::exists(ExchangeFiles::folder()));

    // Readers and removal meet the missing folder quietly, with no request and no error.
    QVERIFY(!ExchangeFiles::takeSelectedPaddle());
    QVERIFY(!ExchangeFiles::takeDisplayWork());
    ExchangeFiles::removeSelectedPaddle();
}

void TestExchangeFiles::replacingIsInvisibleUntilComplete()
{
    const QString path = ExchangeFiles::displayWorkFile();
    QVERIFY(ExchangeFiles::writeDisplayWork(QStringLiteral("INIT")));
    bool called = false;
    // The fourth argument is called with the temporary file's path once that file is complete, but
    // before it takes the target's place.
    QVERIFY(ExchangeFiles::writeLines(path, {QStringLiteral("123456")}, nullptr, [&](const QString &temp) {
        called = true;
        // The new content lies complete beside the file, hidden, in the same folder.
        const QFileInfo t(temp);
        QVERIFY(t.fileName().startsWith(QLatin1Char('.')));
        // The temporary file sits in the target's own folder, which keeps the replacement within
        // one filesystem.
        QCOMPARE(t.absolutePath(), QFileInfo(path).absolutePath());
        QCOMPARE(bytesOf(temp), QByteArray("123456\r\n"));
        // A reader now still sees the old file, whole.
        QCOMPARE(bytesOf(path), QByteArray("INIT\r\n"));
    }));
    QVERIFY(called);
    QCOMPARE(bytesOf(path), QByteArray("123456\r\n"));
    // The file is named with exactly this case, DisplayWork.Txt, and nothing else may remain.
    QCOMPARE(leftovers(ExchangeFiles::folder(), {QStringLiteral("DisplayWork.Txt")}), QStringList());
}

void TestExchangeFiles::concurrentReaderNeverSeesHalfAFile()
{
    // Long lines make a torn read likely if the file were written in place.
    const QString a = QString(40000, QLatin1Char('1'));
    // The two lengths differ, so a mix of old and new bytes can never equal either whole content.
    const QString b = QString(60000, QLatin1Char('2'));
    const QByteArray wholeA = (a + QStringLiteral("\r\n")).toUtf8();
    const QByteArray wholeB = (b + QStringLiteral("\r\n")).toUtf8();
    const QString path = ExchangeFiles::folder() + QStringLiteral("Paras.txt");
    QVERIFY(ExchangeFiles::writeLines(path, {a}));

    // The counters are shared with the reader thread, so they are atomic.
    QAtomicInt stop(0), torn(0), reads(0);
    QThread *reader = QThread::create([&] {
        // loadAcquire pairs with the storeRelease below, so the reader sees the stop flag.
        while (!stop.loadAcquire()) {
            QFile f(path);
            // A failed open is skipped, not counted as torn; only content that was actually read
            // is judged.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray seen = f.readAll();
            if (seen != wholeA && seen != wholeB)
                torn.fetchAndAddRelaxed(1);
            reads.fetchAndAddRelaxed(1);
        }
    });
    reader->start();
    // Writes alternate; i = 0 writes b, i = 1 writes a, and so on for 300 replacements.
    for (int i = 0; i < 300; ++i)
        QVERIFY(ExchangeFiles::writeLines(path, {i % 2 ? a : b}));
    stop.storeRelease(1);
    reader->wait();
    delete reader;
    // Without at least one read, a torn count of zero would prove nothing.
    QVERIFY(reads.loadRelaxed() > 0);
    QCOMPARE(torn.loadRelaxed(), 0);
}

void TestExchangeFiles::onlyRegularFilesOfBoundedSizeAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected"); // ExchangeFiles::ReadState
    // The expected state is stored as an int, so it fits an int column.
    const auto state = [](ExchangeFiles::ReadState s) { return int(s); };
    QTest::newRow("file of the largest size") << "at limit" << state(ExchangeFiles::ReadState::Complete);
    QTest::newRow("link to a file") << "link to file" << state(ExchangeFiles::ReadState::Complete);
    QTest::newRow("one byte too large") << "over limit" << state(ExchangeFiles::ReadState::Unusable);
    QTest::newRow("link to a device") << "link to device" << state(ExchangeFiles::ReadState::Unusable);
    QTest::newRow("folder") << "folder" << state(ExchangeFiles::ReadState::Unusable);
    QTest::newRow("link to itself") << "loop" << state(ExchangeFiles::ReadState::Unusable);
    QTest::newRow("dangling link") << "dangling" << state(ExchangeFiles::ReadState::Missing);
}

void TestExchangeFiles::onlyRegularFilesOfBoundedSizeAreRead()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    const QString path = ExchangeFiles::folder() + QStringLiteral("ModelID.txt");
    // A file that cannot be used is moved to this name beside the original.
    const QString aside = ExchangeFiles::badName(path);
    QCOMPARE(aside, path + QStringLiteral(".bad"));
    const QString target = m_dir->path() + QStringLiteral("/target.txt");
    // limit − 2 sevens plus CRLF makes exactly lineFileLimit bytes. "over limit" adds one more
    // byte.
    QByteArray big(ExchangeFiles::lineFileLimit - 2, '7');
    big += "\r\n";
    if (kind == QLatin1String("at limit")) {
        putBytes(path, big);
    } else if (kind == QLatin1String("over limit")) {
        putBytes(path, big + "\n");
    } else if (kind == QLatin1String("link to file")) {
        // The link target lies outside the exchange folder. Its first line, "5", has length 1.
        putBytes(target, "5\r\n0\r\n");
        QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("link to device")) {
        // The link resolves to a device, not a regular file, so its content is never read.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("loop")) {
        QVERIFY(QFile::link(path, path));
    } else if (kind == QLatin1String("dangling")) {
        // target.txt exists only in the "link to file" row, and each row has a fresh folder, so
        // this link points at nothing.
        QVERIFY(QFile::link(target, path));
    }
    // An older file set aside gives way to the new one.
    putBytes(aside, "old\r\n");

    const ExchangeFiles::ReadResult r = ExchangeFiles::readLines(path, false);
    QCOMPARE(int(r.state), expected);
    if (r.state == ExchangeFiles::ReadState::Complete) {
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(bytesOf(aside), QByteArray("old\r\n"));
        // "at limit" gives one line of limit − 2 characters; the linked file gives "5", of length
        // 1.
        QCOMPARE(r.lines.first().size(), kind == QLatin1String("at limit") ? big.size() - 2 : 1);
    } else if (r.state == ExchangeFiles::ReadState::Unusable) {
        // Set aside as it was, never to be read again at the next look.
        const QFileInfo gone(path);
        // exists() follows links, so isSymLink() is also checked to be sure the link itself was
        // moved away.
        QVERIFY(!gone.exists() && !gone.isSymLink());
        const QFileInfo moved(aside);
        // A self-loop link does not "exist" when followed, so isSymLink() accepts the moved link.
        QVERIFY(moved.exists() || moved.isSymLink());
        QCOMPARE(moved.isDir(), kind == QLatin1String("folder"));
        if (kind == QLatin1String("over limit"))
            QCOMPARE(moved.size(), big.size() + 1);
        // With the bad file set aside, the very next look finds nothing.
        QCOMPARE(ExchangeFiles::readLines(path, false).state, ExchangeFiles::ReadState::Missing);
    } else {
        // A dangling link reads as Missing and stays where it is.
        QVERIFY(QFileInfo(path).isSymLink()); // nothing there to read: left alone
    }
    // Paras.txt may be larger than a file of one line.
    const QString paras = ExchangeFiles::folder() + QStringLiteral("Paras.txt");
    // 2 × lineFileLimit bytes read as Complete under parasFileLimit, so that limit is at least
    // twice the single-line one.
    putBytes(paras, big + big);
    QCOMPARE(ExchangeFiles::readLines(paras, false, ExchangeFiles::parasFileLimit).state,
             ExchangeFiles::ReadState::Complete);
}

void TestExchangeFiles::aPipeNeverHoldsUpTheReader()
{
    // A pipe under an exchange file's name: opening it for reading would wait
    // for a writer, and with it the whole program.
    for (const QString &path : {ExchangeFiles::selectedPaddleFile(), ExchangeFiles::displayWorkFile(),
                                ExchangeFiles::folder() + QStringLiteral("Paras.txt")}) {
        const QByteArray native = QFile::encodeName(path);
        // mkfifo returns 0 on success; a named pipe now sits under the exchange file's name.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        std::atomic<bool> finished{false};
        // The state starts as Complete, so the Paras check below proves readLines actually changed
        // it.
        ExchangeFiles::ReadState state = ExchangeFiles::ReadState::Complete;
        std::optional<int> paddle;
        std::optional<ExchangeFiles::DisplayWorkRequest> request;
        QThread *reader = QThread::create([&] {
            if (path == ExchangeFiles::selectedPaddleFile())
                paddle = ExchangeFiles::takeSelectedPaddle();
            else if (path == ExchangeFiles::displayWorkFile())
                request = ExchangeFiles::takeDisplayWork();
            else
                state = ExchangeFiles::readLines(path, false, ExchangeFiles::parasFileLimit).state;
            finished = true;
        });
        reader->start();
        // Five seconds is the bound on any exchange read; a reader that blocks in open would
        // exceed it.
        const bool inTime = reader->wait(5000);
        if (!inTime) {
            // Let the stuck reader go before failing.
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            // The thread must have ended before it is deleted, so the wait here has no timeout.
            reader->wait();
        }
        delete reader;
        // The thread is deleted before this check, so a failure cannot return while the thread is
        // still alive.
        QVERIFY2(inTime, qPrintable(path));
        QVERIFY(finished);
        QVERIFY(!paddle && !request);
        if (path.endsWith(QLatin1String("Paras.txt")))
            QCOMPARE(state, ExchangeFiles::ReadState::Unusable);
        // Out of the way: the next look finds nothing.
        QVERIFY(!QFileInfo(path).exists());
        // The pipe was moved to the .bad name, so it cannot stall the next look.
        QVERIFY(QFileInfo(ExchangeFiles::badName(path)).exists());
    }
    // The paddle file was set aside in the loop, so a later take finds nothing.
    QVERIFY(!ExchangeFiles::takeSelectedPaddle());
}

QTEST_GUILESS_MAIN(TestExchangeFiles)
#include "tst_exchangefiles.moc"
