// The small text files of the group sending windows and the SMS gateway's
// answers, over a collection of hostile files and every input the fuzzer
// (fuzz_textfiles) found interesting: whatever the bytes, no crash, an INI
// file read writes back to one that reads the same, no list or word is
// blank; the named files also say what they must read as.
#include "app/IniFile.h"
#include "app/SecretStore.h"
#include "exchange/ContactLists.h"
#include "exchange/SmsSend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each corpus row is one file from the data directory or its fuzz-corpus subdirectory; namedFiles
// checks what particular files must read as.
class TestTextFilesCorpus : public QObject
{
    Q_OBJECT
private slots:
    void corpus_data();
    void corpus();
    void namedFiles();

private:
    // Holds the rewritten INI file; every corpus row writes the same "again.ini", replacing the
    // previous row's.
    QTemporaryDir m_dir;
};

namespace {
const QString kData = QStringLiteral(QUILLON_TEST_DATA "/textfiles/");
}

void TestTextFilesCorpus::corpus_data()
{
    QTest::addColumn<QString>("path");
    QStringList paths;
    // Top-level files come first, then the fuzzer inputs, each group in name order, so the rows
    // come in the same order on every run.
    for (const QFileInfo &f : QDir(kData).entryInfoList(QDir::Files, QDir::Name))
        paths << f.filePath();
    for (const QFileInfo &f : QDir(kData + QStringLiteral("fuzz-corpus")).entryInfoList(QDir::Files, QDir::Name))
        paths << f.filePath();
    // A missing or moved data directory would otherwise give zero rows and a silent pass.
    QVERIFY(paths.size() >= 20);
    for (const QString &p : paths)
        QTest::newRow(qPrintable(QFileInfo(p).fileName())) << p;
}

void TestTextFilesCorpus::corpus()
{
    QFETCH(QString, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    IniFile ini;
    // Every file must load, however hostile its bytes.
    QVERIFY(ini.load(path));
    const QString again = m_dir.filePath(QStringLiteral("again.ini"));
    QVERIFY(ini.save(again, true));
    IniFile back;
    QVERIFY(back.load(again));
    // The round trip is checked only for these keys of the "comm" section: whatever the first read
    // made of them, the saved file must give back the same values.
    for (const char *key : {"EntID", "Username", "userPass", "smtp", "port", "user", "email", "passEnc", "pass"}) {
        const QString k = QString::fromLatin1(key);
        QCOMPARE(back.value(QStringLiteral("comm"), k), ini.value(QStringLiteral("comm"), k));
    }
    // The result is ignored; the call only has to survive whatever text the file put in userPass.
    SecretStore::unscramble(ini.value(QStringLiteral("comm"), QStringLiteral("userPass")));

    bool ok = false;
    // Every returned line must hold something other than whitespace, and ok must end true for any
    // bytes.
    for (const QString &line : ContactLists::readListFile(path, &ok))
        QVERIFY(!line.trimmed().isEmpty());
    QVERIFY(ok);
    const QStringList words = SmsSend::readForbiddenWords(path);
    for (const QString &w : words)
        QVERIFY(!w.trimmed().isEmpty());
    // The result is ignored: the search only has to run over the whole file's text with the words
    // read from that same file.
    SmsSend::findForbiddenWords(words, QString::fromUtf8(bytes));

    const SmsSend::Answer answer = SmsSend::parseAnswer(bytes);
    // Only an empty body has a fixed expectation; for any other bytes every kind is accepted as
    // long as parsing returns.
    if (bytes.isEmpty())
        QCOMPARE(answer.kind, SmsSend::Answer::Kind::NoBody);
}

void TestTextFilesCorpus::namedFiles()
{
    IniFile ini;
    QVERIFY(ini.load(kData + QStringLiteral("ini-sms-crlf.ini")));
    QCOMPARE(ini.value(QStringLiteral("comm"), QStringLiteral("EntID")), QStringLiteral("ZY001"));
    QCOMPARE(SecretStore::unscramble(ini.value(QStringLiteral("comm"), QStringLiteral("userPass"))),
             QStringLiteral("pw+&1"));
    QVERIFY(ini.load(kData + QStringLiteral("ini-gbk-value.ini")));
    QCOMPARE(ini.value(QStringLiteral("comm"), QStringLiteral("EntID")), QStringLiteral("拍卖行"));
    QVERIFY(ini.load(kData + QStringLiteral("ini-bom-repeated-section.ini")));
    QCOMPARE(ini.value(QStringLiteral("comm"), QStringLiteral("EntID")), QStringLiteral("ZY002"));
    QCOMPARE(ini.value(QStringLiteral("comm"), QStringLiteral("Username")), QStringLiteral("x=y"));

    QCOMPARE(SmsSend::readForbiddenWords(kData + QStringLiteral("words-gbk-blank-lines.txt")),
             (QStringList{QStringLiteral("赌博"), QStringLiteral("发票")}));

    // Each entry names a gateway answer file, the kind it must parse to, and a code that is
    // compared only when the kind is Code.
    const struct
    {
        const char *file;
        SmsSend::Answer::Kind kind;
        qint64 code;
    } answers[] = {
        {"answer-balance.txt", SmsSend::Answer::Kind::Code, 500},
        {"answer-code-colon.txt", SmsSend::Answer::Kind::Code, -13},
        {"answer-html.txt", SmsSend::Answer::Kind::NotNumber, 0},
        {"answer-empty.txt", SmsSend::Answer::Kind::NoBody, 0},
    };
    for (const auto &a : answers) {
        QFile f(kData + QString::fromLatin1(a.file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const SmsSend::Answer answer = SmsSend::parseAnswer(f.readAll());
        QCOMPARE(answer.kind, a.kind);
        if (a.kind == SmsSend::Answer::Kind::Code)
            QCOMPARE(answer.code, a.code);
    }
}

QTEST_GUILESS_MAIN(TestTextFilesCorpus)
#include "tst_textfiles_corpus.moc"
