// The DisplayWork readers over a collection of hostile files (and every
// input the fuzzer found interesting). Files named "paddle-N-*" must give
// paddle N from HPSelected.txt, "paddle-none-*" nothing; "request-init*",
// "request-pub-N-*" and "request-none-*" say what DisplayWork.Txt asks for.
// Whatever the bytes: no crash, a complete file is taken away, and the lines
// read write back to a file that reads the same.
#include "app/AppPaths.h"
#include "exchange/ExchangeFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestExchangeCorpus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void corpus_data();
    void corpus();

private:
    QTemporaryDir m_dir;
};

namespace {
// Writes the bytes, replacing any earlier content. A failed open or short write fails the test but
// only returns from this helper.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file is treated as complete when its bytes end in a line break. The readers are expected to
// take away only complete files and leave other files in place.
bool complete(const QByteArray &bytes)
{
    return bytes.endsWith('\n') || bytes.endsWith('\r');
}
} // namespace

void TestExchangeCorpus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The program path is pointed at the temporary directory, and DisplayWork is created under it
    // for the exchange files.
    AppPaths::setExePath(m_dir.path() + QLatin1Char('/'));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("DisplayWork")));
}

void TestExchangeCorpus::corpus_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(QUILLON_TEST_DATA "/exchange"));
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    // Requiring at least 20 files catches a wrong or empty data directory, which would otherwise
    // pass with no rows.
    QVERIFY(files.size() >= 20);
    for (const QFileInfo &fi : files)
        QTest::newRow(qPrintable(fi.fileName())) << fi.absoluteFilePath();
    // Fuzzer inputs get a folder prefix in their row names, so they stay apart from the hand-made
    // files.
    const QDir fuzzed(dir.filePath(QStringLiteral("fuzz-corpus")));
    for (const QFileInfo &fi : fuzzed.entryInfoList(QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(QStringLiteral("fuzz-corpus/") + fi.fileName())) << fi.absoluteFilePath();
}

void TestExchangeCorpus::corpus()
{
    QFETCH(QString, path);
    const QByteArray bytes = bytesOf(path);
    const QString name = QFileInfo(path).fileName();

    // The same bytes are fed to each reader in turn: the paddle file, then the request file, then
    // a round trip.
    put(ExchangeFiles::selectedPaddleFile(), bytes);
    const std::optional<int> paddle = ExchangeFiles::takeSelectedPaddle();
    if (paddle)
        QVERIFY(*paddle > 0);
    // The file must be gone exactly when the bytes were complete.
    QCOMPARE(QFile::exists(ExchangeFiles::selectedPaddleFile()), !complete(bytes));
    // The file is cleared so that it cannot affect the next row.
    ExchangeFiles::removeSelectedPaddle();
    const QRegularExpressionMatch paddleName =
        QRegularExpression(QStringLiteral("^paddle-(\\d+|none)-")).match(name);
    if (paddleName.hasMatch()) {
        if (paddleName.captured(1) == QLatin1String("none"))
            QCOMPARE(paddle, std::nullopt);
        else
            QCOMPARE(paddle, std::optional<int>(paddleName.captured(1).toInt()));
    }

    put(ExchangeFiles::displayWorkFile(), bytes);
    const auto request = ExchangeFiles::takeDisplayWork();
    // A request that is not an init request must name a positive announcement id.
    if (request && !request->init)
        QVERIFY(request->pubId > 0);
    QCOMPARE(QFile::exists(ExchangeFiles::displayWorkFile()), !complete(bytes));
    QFile::remove(ExchangeFiles::displayWorkFile());
    if (name.startsWith(QLatin1String("request-init")))
        QVERIFY(request && request->init);
    const QRegularExpressionMatch pubName = QRegularExpression(QStringLiteral("^request-pub-(\\d+)")).match(name);
    if (pubName.hasMatch())
        QVERIFY(request && !request->init && request->pubId == pubName.captured(1).toInt());
    if (name.startsWith(QLatin1String("request-none")))
        QVERIFY(!request);

    const QString copy = m_dir.path() + QStringLiteral("/DisplayWork/round-trip.txt");
    put(copy, bytes);
    const ExchangeFiles::ReadResult first = ExchangeFiles::readLines(copy, false);
    QCOMPARE(first.state == ExchangeFiles::ReadState::Complete, complete(bytes));
    // The round trip applies only to complete files. The written lines must read back as the same
    // lines.
    if (first.state == ExchangeFiles::ReadState::Complete) {
        QVERIFY(ExchangeFiles::writeLines(copy, first.lines));
        const ExchangeFiles::ReadResult again = ExchangeFiles::readLines(copy, true);
        QCOMPARE(int(again.state), int(ExchangeFiles::ReadState::Complete));
        QCOMPARE(again.lines, first.lines);
    }
    QFile::remove(copy);
}

QTEST_GUILESS_MAIN(TestExchangeCorpus)
#include "tst_exchange_corpus.moc"
