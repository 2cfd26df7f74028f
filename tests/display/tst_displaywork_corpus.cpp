// The display's readers of ModelID.txt and Paras.txt over a collection of
// hostile files (and every input the fuzzer found interesting). Files named
// "model-T-L-*" must read as template T and lot L, "model-wait-*" as a
// request that is not ready yet; "paras-N-lines-*" must give N lines,
// "paras-wait-*" nothing yet. Whatever the bytes: no crash, the readers
// leave the files in place, and the lines read write back to files that read
// the same.
#include "CorpusRows.h"
#include "app/AppPaths.h"
#include "display/CalcFields.h"
#include "display/DisplayWorkFiles.h"
#include "exchange/ExchangeFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace D = DisplayWorkFiles;

// Each data row of corpus feeds one file's bytes to both ModelID.txt and Paras.txt, and the other
// slots check targeted cases. All slots share the one temporary directory that initTestCase
// installs as the exe path. Every slot removes the request files it wrote, so the next slot starts
// with none; pollerOrderAndRemoval and lineRequests check for that first.
class TestDisplayWorkCorpus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void corpus_data();
    void corpus();
    void namedValues();
    void pollerOrderAndRemoval();
    void lineRequests_data();
    void lineRequests();

private:
    // Lives for the whole run; initTestCase fails at once if the directory could not be made.
    QTemporaryDir m_dir;
};

namespace {
// Truncates, so a shorter file never keeps the tail of the previous row. A failed check here is
// recorded, but the return that QVERIFY triggers leaves only this helper, not the calling test.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// An unreadable path gives an empty array, so it is tested like an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The test's own notion of a finished write: the last byte ends a line. For example "12" is not
// finished, while "7\r\n" and "0\n" are.
bool complete(const QByteArray &bytes)
{
    return bytes.endsWith('\n') || bytes.endsWith('\r');
}

QString dataFile(const char *name)
{
    // The macro has to expand to a string literal, because it is joined to the next literal inside
    // QStringLiteral.
    return QStringLiteral(QUILLON_TEST_DATA "/displaywork/") + QLatin1String(name);
}
} // namespace

void TestDisplayWorkCorpus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before any request file is written, with the trailing slash added here.
    AppPaths::setExePath(m_dir.path() + QLatin1Char('/'));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("DisplayWork")));
}

void TestDisplayWorkCorpus::corpus_data()
{
    QTest::addColumn<QString>("path");
    // Each row added by the shared helper carries one corpus file path in the "path" column.
    addCorpusRows("displaywork", 15);
}

void TestDisplayWorkCorpus::corpus()
{
    QFETCH(QString, path);
    const QByteArray bytes = bytesOf(path);
    const QString name = QFileInfo(path).fileName();

    put(D::modelIdFile(), bytes);
    const D::ModelRequest model = D::readModelId();
    // The file exists at this point, so any bytes, even none, must read as Ready or NotReady;
    // Absent is kept for a missing file, as lineRequests checks.
    QVERIFY(model.state != D::ReadState::Absent);
    QVERIFY(QFile::exists(D::modelIdFile()));
    // A half-written request must never be taken as ready, whatever its first line holds.
    if (!complete(bytes))
        QCOMPARE(int(model.state), int(D::ReadState::NotReady));
    if (model.state == D::ReadState::Ready) {
        // Round trip: writing just the two numbers back as lines must read as the same template
        // and lot.
        QVERIFY(ExchangeFiles::writeLines(D::modelIdFile(), {QString::number(model.templateId), QString::number(model.lotId)}));
        const D::ModelRequest again = D::readModelId();
        QCOMPARE(int(again.state), int(D::ReadState::Ready));
        QCOMPARE(again.templateId, model.templateId);
        QCOMPARE(again.lotId, model.lotId);
    }
    const QRegularExpressionMatch modelName =
        QRegularExpression(QStringLiteral("^model-(?:(wait)|(\\d+)-(\\d+))-")).match(name);
    if (modelName.hasMatch()) {
        if (!modelName.captured(1).isEmpty()) {
            QCOMPARE(int(model.state), int(D::ReadState::NotReady));
        } else {
            QCOMPARE(int(model.state), int(D::ReadState::Ready));
            QCOMPARE(model.templateId, modelName.captured(2).toInt());
            QCOMPARE(model.lotId, modelName.captured(3).toInt());
        }
    }

    put(D::parasFile(), bytes);
    const std::optional<QStringList> paras = D::readParas();
    // Paras.txt gives lines exactly when the file ends with a line break, and nothing while it is
    // half written.
    QCOMPARE(paras.has_value(), complete(bytes));
    QVERIFY(QFile::exists(D::parasFile()));
    if (paras) {
        for (const QString &line : *paras) {
            const D::Variable v = D::splitVariable(line);
            // The key is cut at the first '=', so it never holds one. Rejoining a non-empty key
            // with its value gives the line back: "[<银行帐号>]=6222=01" splits into "[<银行帐号>]" and
            // "6222=01".
            QVERIFY(!v.key.contains(QLatin1Char('=')));
            if (!v.key.isEmpty())
                QCOMPARE(v.key + QLatin1Char('=') + v.value, line);
        }
        QVERIFY(ExchangeFiles::writeLines(D::parasFile(), *paras));
        // The lines written back must read as an equal list, with the same count and order.
        QCOMPARE(D::readParas(), paras);
    }
    const QRegularExpressionMatch parasName =
        QRegularExpression(QStringLiteral("^paras-(?:(wait)|(\\d+)-lines)-")).match(name);
    if (parasName.hasMatch()) {
        if (!parasName.captured(1).isEmpty())
            QVERIFY(!paras);
        else
            QVERIFY(paras && paras->size() == parasName.captured(2).toInt());
    }
    // Deletes the request written here; pollerOrderAndRemoval shows that it also takes Paras.txt,
    // so the next row starts clean.
    D::removeRequest(D::Request::Model);
}

void TestDisplayWorkCorpus::namedValues()
{
    auto readAs = [](const char *name) {
        put(D::parasFile(), bytesOf(dataFile(name)));
        // A file still waiting reads as no lines at all.
        return D::readParas().value_or(QStringList());
    };
    const QStringList eq = readAs("paras-3-lines-value-holding-eq.txt");
    // firstValue returns the text after the key's '=' unchanged: a value holding '=' stays whole,
    // and spaces are kept. A key with nothing after '=' gives an empty string, while a key not
    // present gives nullopt.
    QCOMPARE(D::firstValue(eq, QStringLiteral("[<银行帐号>]")), std::optional<QString>(QStringLiteral("6222=01")));
    QCOMPARE(D::firstValue(eq, QStringLiteral("[<号牌>]")), std::optional<QString>(QStringLiteral("  ")));
    QCOMPARE(D::firstValue(eq, QStringLiteral("[<总价>]")), std::optional<QString>(QString()));
    QCOMPARE(D::firstValue(eq, QStringLiteral("[<单价>]")), std::nullopt);

    QCOMPARE(D::firstValue(readAs("paras-2-lines-key-twice.txt"), QStringLiteral("[<号牌>]")),
             std::optional<QString>(QStringLiteral("17")));
    QCOMPARE(D::firstValue(readAs("paras-2-lines-gbk.txt"), QStringLiteral("[<单位>]")),
             std::optional<QString>(QStringLiteral("平方米")));

    const QStringList noEq = readAs("paras-2-lines-without-eq.txt");
    // A line without '=' has an empty key, and asking for the empty key finds nothing, so such
    // lines never match a name.
    QCOMPARE(D::splitVariable(noEq.at(1)).key, QString());
    QCOMPARE(D::firstValue(noEq, QString()), std::nullopt);
    QCOMPARE(D::splitVariable(QStringLiteral("=value")).key, QString());
    // All three lines of the eq file become pairs, and the first pair keeps the same key/value
    // split that firstValue uses.
    const DisplayVariableList pairs = CalcFields::variablesFromLines(eq);
    QCOMPARE(pairs.size(), size_t(3));
    QCOMPARE(pairs.front(), std::make_pair(QStringLiteral("[<银行帐号>]"), QStringLiteral("6222=01")));
    D::removeRequest(D::Request::Model);
}

void TestDisplayWorkCorpus::pollerOrderAndRemoval()
{
    // Precedence, lowest first: Summary, Document, Picture, Model. Each file added here outranks
    // the ones already present.
    QCOMPARE(D::pendingRequest(), D::Request::None);
    QVERIFY(ExchangeFiles::writeLines(D::summaryFile(), {QStringLiteral("7")}));
    QCOMPARE(D::pendingRequest(), D::Request::Summary);
    QVERIFY(ExchangeFiles::writeLines(D::documentFile(), {QStringLiteral("a.rvf")}));
    QCOMPARE(D::pendingRequest(), D::Request::Document);
    QVERIFY(ExchangeFiles::writeLines(D::pictureFile(), {QStringLiteral("a.jpg")}));
    QCOMPARE(D::pendingRequest(), D::Request::Picture);
    // A picture waits while a template request is pending.
    QVERIFY(ExchangeFiles::writeLines(D::modelIdFile(), {QStringLiteral("5"), QStringLiteral("0")}));
    QVERIFY(ExchangeFiles::writeLines(D::parasFile(), {QStringLiteral("[<号牌>]=1")}));
    QCOMPARE(D::pendingRequest(), D::Request::Model);
    D::removeRequest(D::Request::Model);
    // Removing the template request also removes its Paras.txt.
    QVERIFY(!QFile::exists(D::parasFile()));
    // With the template request gone, the lower requests come back in order.
    QCOMPARE(D::pendingRequest(), D::Request::Picture);
    D::removeRequest(D::Request::Picture);
    D::removeRequest(D::Request::Document);
    D::removeRequest(D::Request::Summary);
    QCOMPARE(D::pendingRequest(), D::Request::None);

    // A template request without its Paras.txt cannot be read yet.
    QVERIFY(ExchangeFiles::writeLines(D::modelIdFile(), {QStringLiteral("5"), QStringLiteral("0")}));
    // ModelID.txt alone is not enough: with no Paras.txt the reader still gives nothing.
    QCOMPARE(D::readParas(), std::nullopt);
    D::removeRequest(D::Request::Model);
}

void TestDisplayWorkCorpus::lineRequests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lineState");
    QTest::addColumn<int>("summaryState");
    QTest::addColumn<int>("pubId");
    // Picture and Document share lineState, while Summary has its own state and pubId. "42_1.jpg"
    // is a complete line, so the picture and document readers take it, but a summary needs a
    // number; "0" is also not taken as a summary.
    const int wait = int(D::ReadState::NotReady), ready = int(D::ReadState::Ready);
    QTest::newRow("announcement 7") << QByteArray("7\r\n") << ready << ready << 7;
    QTest::newRow("no line") << QByteArray("") << wait << wait << 0;
    QTest::newRow("half written") << QByteArray("12") << wait << wait << 0;
    QTest::newRow("file name, no number") << QByteArray("42_1.jpg\r\n") << ready << wait << 0;
    QTest::newRow("zero is no announcement") << QByteArray("0\r\n") << ready << wait << 0;
}

void TestDisplayWorkCorpus::lineRequests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, lineState);
    QFETCH(int, summaryState);
    QFETCH(int, pubId);
    // The previous row's removals must have left no picture file behind.
    QCOMPARE(int(D::readPicture().state), int(D::ReadState::Absent));
    // The same bytes go into all three files, so one row tests all three readers.
    put(D::pictureFile(), bytes);
    put(D::documentFile(), bytes);
    put(D::summaryFile(), bytes);
    QCOMPARE(int(D::readPicture().state), lineState);
    QCOMPARE(int(D::readDocument().state), lineState);
    const D::SummaryRequest summary = D::readSummary();
    QCOMPARE(int(summary.state), summaryState);
    QCOMPARE(summary.pubId, pubId);
    // The readers leave every file for the poller to delete.
    QVERIFY(QFile::exists(D::pictureFile()) && QFile::exists(D::documentFile()) && QFile::exists(D::summaryFile()));
    // Removes all three files so the next row's Absent check holds.
    D::removeRequest(D::Request::Picture);
    D::removeRequest(D::Request::Document);
    D::removeRequest(D::Request::Summary);
}

QTEST_GUILESS_MAIN(TestDisplayWorkCorpus)
#include "tst_displaywork_corpus.moc"
