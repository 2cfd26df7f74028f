// SMS group sending without the window: the account file, the list check,
// batch sizes, length line and forbidden words, the gateway's answers, and
// whole runs against the gateway stand-in on 127.0.0.1.
#include "SmsGateway.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/Scramble.h"
#include "app/TextUtil.h"
#include "exchange/SmsSend.h"

#include <QFile>
#include <QStringConverter>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace SmsSend;

namespace {
// n distinct valid numbers from 13800000001 on.
QStringList numbers(int n, qint64 first = 13800000001LL)
{
    // numbers(3) gives 13800000001, 13800000002 and 13800000003. Later checks compare
    // sentNumbers() and run.numbers() against exactly this sequence.
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString::number(first + i);
    return out;
}

QByteArray gbk(const QString &text)
{
    // GB18030 agrees byte for byte with GBK for the characters used here, so the output matches
    // files written by a GBK program.
    QStringEncoder enc("GB18030");
    return enc.encode(text);
}

// What a run said on its status line.
struct StatusLog
{
    // One entry per statusChanged signal, in emission order. last() gives an empty string when
    // nothing was said.
    QList<QPair<QString, SmsRun::Color>> lines;
    QString last() const { return lines.isEmpty() ? QString() : lines.last().first; }
    bool contains(const QString &text, SmsRun::Color color) const
    {
        // Text and colour must both match, so the same message in another colour does not count.
        return std::any_of(lines.cbegin(), lines.cend(),
                           [&](const auto &l) { return l.first == text && l.second == color; });
    }
};

// QTest::qWaitFor naps 10 ms between its looks, which makes a run of
// hundreds of requests crawl; this waits for the next event instead.
template <typename Pred>
bool waitFor(Pred done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // so the wait ends even when nothing else happens
    // The 20 ms timer makes processEvents return at least that often, so the deadline is rechecked
    // even when no socket or timer event arrives.
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // processEvents run outside an event loop leaves DeferredDelete events unhandled. Without
        // this call, objects released with deleteLater would stay alive for the whole wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Parallel lists filled by batchAnswered: entry i of numbers is the batch whose outcome is entry i
// of results.
struct BatchLog
{
    QList<QStringList> numbers;
    QList<SmsRun::BatchResult> results;
};
} // namespace

// Registers the reply type so it can serve as a QTest data column in answers_data.
Q_DECLARE_METATYPE(SmsGateway::Reply)

class TestSmsSend : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void accountFile();
    void accountFileGatewayKeys();
    void checkList_data();
    void checkList();
    void refusedReport();
    void batchSize_data();
    void batchSize();
    void lengthLine_data();
    void lengthLine();
    void textLimit();
    void forbiddenWords();
    void parseAnswer_data();
    void parseAnswer();
    void codeMessages_data();
    void codeMessages();

    void batchSizesOfARun_data();
    void batchSizesOfARun();
    void refusedBatchGoesBackOnTop();
    void answers_data();
    void answers();
    void valuesReachTheGatewayIntact();
    void balanceQueue();
    void balanceErrorDuringRunPutsNothingBack();
    void balanceNeedsTheAccount();
    void oneRequestInFlight();
    void bigListWithJunk();
    void abandonedBatchIsUnconfirmed();

private:
    void attach(SmsRun &run);
    bool waitIdle(SmsRun &run, int timeoutMs = 20000);
    Account account() const;

    // Recreated for every test, so no file survives from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SmsGateway> m_gateway;
    StatusLog m_status;
    BatchLog m_batches;
    // One list per unconfirmed signal, holding the numbers whose fate is unknown.
    QList<QStringList> m_unconfirmed;
};

// Each test starts with a fresh temporary directory as the program's exe path and a newly
// listening gateway server. The three logs are emptied because one object runs every slot, so
// signals from an earlier test must not count in the next.
void TestSmsSend::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Paths that AppPaths builds from the exe path, such as helpDir(), then lie inside the
    // temporary directory, so each test writes its files into an empty place.
    AppPaths::setExePath(m_dir->path() + QLatin1Char('/'));
    m_gateway = std::make_unique<SmsGateway>();
    QVERIFY(m_gateway->listen());
    m_status = {};
    m_batches = {};
    m_unconfirmed.clear();
}

void TestSmsSend::cleanup()
{
    // Destroying the temporary directory deletes every file the test wrote.
    m_gateway.reset();
    m_dir.reset();
}

Account TestSmsSend::account() const
{
    // A complete account aimed at the local server. Both the gateway port and the web port are its
    // port, so send, balance and page URLs all reach the same listener. The non-ASCII user and the
    // & and + in the password would expose any mistake in building the request.
    Account a;
    a.entId = QStringLiteral("E1001");
    a.user = QStringLiteral("拍卖行");
    a.password = QStringLiteral("p&ss+word");
    a.gateway = QStringLiteral("127.0.0.1");
    a.gatewayPort = m_gateway->port();
    a.webPort = m_gateway->port();
    return a;
}

void TestSmsSend::attach(SmsRun &run)
{
    // A short interval keeps runs fast. The 3000 transfer timeout is what some tests shorten to
    // reach the no-answer path quickly.
    run.setAccount(account());
    run.setInterval(1);
    run.setTransferTimeout(3000);
    connect(&run, &SmsRun::statusChanged, this,
            [this](const QString &text, SmsRun::Color color) { m_status.lines.append({text, color}); });
    connect(&run, &SmsRun::batchAnswered, this,
            [this](const QStringList &n, SmsRun::BatchResult r, const QString &) {
                m_batches.numbers.append(n);
                m_batches.results.append(r);
            });
    connect(&run, &SmsRun::unconfirmed, this, [this](const QStringList &n) { m_unconfirmed.append(n); });
}

bool TestSmsSend::waitIdle(SmsRun &run, int timeoutMs)
{
    // Both checks are needed. isRunning turns false on stop while a request can still be in flight
    // (see oneRequestInFlight), and isBusy also covers a balance query made outside a run.
    return waitFor([&run] { return !run.isRunning() && !run.isBusy(); }, timeoutMs);
}

// ---------------------------------------------------------------------------

void TestSmsSend::accountFile()
{
    const QString path = settingsFile();
    // The [other] section written first shows that saving rewrites only the account keys and
    // leaves foreign sections alone.
    QVERIFY(writeTextFile(path, QStringLiteral("[other]\nKeep=1\n")));
    Account a = account();
    // A non-ASCII password with a plus sign exercises both the UTF-8 step and the hex scramble.
    a.password = QStringLiteral("密码+1");
    QVERIFY(saveAccount(path, a));

    // The password is stored in the scrambled hex form that the program's
    // earlier files use, and the file is for its owner only.
    IniFile ini;
    QVERIFY(ini.load(path));
    QCOMPARE(ini.value(QStringLiteral("comm"), QStringLiteral("userPass")),
             ScrambleText(BytesToHex(a.password.toUtf8())));
    // The raw file text must not contain the clear password anywhere.
    QVERIFY(!readTextFile(path).contains(a.password));
    QCOMPARE(ini.value(QStringLiteral("other"), QStringLiteral("Keep")), QStringLiteral("1"));
    // Only owner bits may remain: any group or other read/write bit would make the masked value
    // non-empty.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    const Account back = loadAccount(path);
    QCOMPARE(back.entId, a.entId);
    QCOMPARE(back.user, a.user);
    QCOMPARE(back.password, a.password);

    // A file of the Windows program: GBK bytes under the scramble.
    QFile old(path);
    // A file in the older layout: CRLF line ends, a GBK user name and a scrambled GBK password.
    // loadAccount must turn both back into the same Unicode strings.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("[comm]\r\nEntID=E9\r\nUsername=");
    old.write(gbk(QStringLiteral("老用户")));
    old.write("\r\nuserPass=");
    old.write(ScrambleText(BytesToHex(gbk(QStringLiteral("旧密码")))).toLatin1());
    old.write("\r\n");
    old.close();
    const Account legacy = loadAccount(path);
    QCOMPARE(legacy.user, QStringLiteral("老用户"));
    QCOMPARE(legacy.password, QStringLiteral("旧密码"));
    QVERIFY(legacy.complete());

    // No file: an empty account on the default gateway.
    const Account none = loadAccount(m_dir->filePath(QStringLiteral("missing.ini")));
    QVERIFY(!none.complete());
    QCOMPARE(none.gateway, defaultGateway());
    QCOMPARE(none.gatewayPort, 8080);
    QCOMPARE(none.webPort, 80);
}

void TestSmsSend::accountFileGatewayKeys()
{
    const QString path = settingsFile();
    // WebPort=x is not a number, so loadAccount falls back to 80 for it while GatewayPort=9090 is
    // taken.
    QVERIFY(writeTextFile(path, QStringLiteral("[comm]\nGateway=gw.example.cn\nGatewayPort=9090\nWebPort=x\n")));
    Account a = loadAccount(path);
    QCOMPARE(a.gateway, QStringLiteral("gw.example.cn"));
    QCOMPARE(a.gatewayPort, 9090);
    QCOMPARE(a.webPort, 80); // not a port: the default
    // sendUrl takes its port from the gateway port, even with no numbers and no text.
    QCOMPARE(sendUrl(a, {}, QString()).port(), 9090);
    QCOMPARE(balanceUrl(a).toString(QUrl::RemoveQuery), QStringLiteral("http://gw.example.cn:9090/Balance.asp"));
    // The account page uses the web port; at the default 80 the URL carries no explicit port.
    QCOMPARE(accountPageUrl(a).toString(), QStringLiteral("http://gw.example.cn/sms/"));

    // Saving keeps the operator's gateway; a fresh file gets no gateway keys.
    a.entId = QStringLiteral("E1");
    // Saving over an existing file keeps its Gateway key. A default Account saved to a new file
    // writes no Gateway key at all.
    QVERIFY(saveAccount(path, a));
    QCOMPARE(loadAccount(path).gateway, QStringLiteral("gw.example.cn"));
    const QString fresh = m_dir->filePath(QStringLiteral("fresh.ini"));
    QVERIFY(saveAccount(fresh, Account{}));
    IniFile ini;
    QVERIFY(ini.load(fresh));
    QVERIFY(!ini.contains(QStringLiteral("comm"), QStringLiteral("Gateway")));
}

void TestSmsSend::checkList_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("refused");

    QTest::newRow("valid kept in order") << QStringList{QStringLiteral("13800000001"), QStringLiteral("18999999999")}
                                         << QStringList{QStringLiteral("13800000001"), QStringLiteral("18999999999")}
                                         << QStringList{};
    // Both the tab and the ideographic space U+3000 count as surrounding blanks, and both are
    // trimmed.
    QTest::newRow("blanks around trimmed")
        << QStringList{QStringLiteral("  13800000001\t"), QStringLiteral("\u300013900000002")}
        << QStringList{QStringLiteral("13800000001"), QStringLiteral("13900000002")} << QStringList{};
    // Refused from the last entry to the first.
    QTest::newRow("spaces inside, 19x, short, letters")
        << QStringList{QStringLiteral("138 0000 0001"), QStringLiteral("13800000002"), QStringLiteral("19912345678"),
                       QStringLiteral("1380000000"), QStringLiteral("1380000000a")}
        << QStringList{QStringLiteral("13800000002")}
        << QStringList{QStringLiteral("1380000000a"), QStringLiteral("1380000000"), QStringLiteral("19912345678"),
                       QStringLiteral("138 0000 0001")};
    // The rows expect 12999999999 refused, 13000000000 and 18999999999 kept, and 19912345678
    // refused. A leading plus sign is refused even on an otherwise numeric entry.
    QTest::newRow("range edges") << QStringList{QStringLiteral("12999999999"), QStringLiteral("13000000000"),
                                                QStringLiteral("18999999999"), QStringLiteral("+1380000000")}
                                 << QStringList{QStringLiteral("13000000000"), QStringLiteral("18999999999")}
                                 << QStringList{QStringLiteral("+1380000000"), QStringLiteral("12999999999")};
    // Empty and all-blank entries appear in neither list, so they are not reported as refused.
    QTest::newRow("blank entries dropped silently")
        << QStringList{QString(), QStringLiteral("   "), QStringLiteral("13800000001")}
        << QStringList{QStringLiteral("13800000001")} << QStringList{};
}

void TestSmsSend::checkList()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, refused);
    // kept preserves input order, while refused lists entries from the last back to the first, as
    // the rows show.
    const CheckedList checked = SmsSend::checkList(entries);
    QCOMPARE(checked.kept, kept);
    QCOMPARE(checked.refused, refused);
}

void TestSmsSend::refusedReport()
{
    const QString path = refusedReportFile();
    QVERIFY(path.endsWith(QLatin1String("/tmp.txt")));
    QVERIFY(writeRefusedReport(path, {QStringLiteral("19912345678"), QStringLiteral("138 0000 0001")}));
    // Expected layout: a header line, then each refused entry exactly as given, inner spaces
    // included, with every line ending in \n.
    QCOMPARE(readTextFile(path), QStringLiteral("以下号码不正确，已经自动过滤！\n19912345678\n138 0000 0001\n"));
}

void TestSmsSend::batchSize_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    // Each threshold is tested on both sides: below 100 gives 1, 100–199 gives 2, 200–999 gives
    // 10, 1000–9999 gives 30, 10000–99999 gives 50, and 100000 up gives 80. Zero still gives 1.
    const QList<QPair<int, int>> cases{{0, 1},     {99, 1},    {100, 2},   {199, 2},    {200, 10},  {999, 10},
                                       {1000, 30}, {9999, 30}, {10000, 50}, {99999, 50}, {100000, 80}};
    for (const auto &c : cases)
        QTest::addRow("%d", c.first) << c.first << c.second;
}

void TestSmsSend::batchSize()
{
    QFETCH(int, count);
    QFETCH(int, size);
    QCOMPARE(batchSizeFor(count), size);
}

void TestSmsSend::lengthLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << QString() << QStringLiteral(" 信息长度：0字 按0条短信计费（70字计一条）");
    QTest::newRow("70") << QString(70, QLatin1Char('a')) << QStringLiteral(" 信息长度：70字 按1条短信计费（70字计一条）");
    // Billing is 70 characters per message, rounded up: 71 gives 2, and 560 gives exactly 8.
    QTest::newRow("71") << QString(71, QLatin1Char('a')) << QStringLiteral(" 信息长度：71字 按2条短信计费（70字计一条）");
    // Chinese characters count the same as Latin ones, one each.
    QTest::newRow("70 Chinese") << QString(70, QChar(0x62CD))
                                << QStringLiteral(" 信息长度：70字 按1条短信计费（70字计一条）");
    // A character outside the basic plane is still one character.
    QTest::newRow("69 + emoji") << QString(69, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600")
                                << QStringLiteral(" 信息长度：70字 按1条短信计费（70字计一条）");
    QTest::newRow("560") << QString(560, QChar(0x62CD)) << QStringLiteral(" 信息长度：560字 按8条短信计费（70字计一条）");
}

void TestSmsSend::lengthLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(SmsSend::lengthLine(text), line);
}

void TestSmsSend::textLimit()
{
    // CR and LF are removed outright, not replaced by spaces, so the two lines join.
    QCOMPARE(limitText(QStringLiteral("第一行\r\n第二行\n")), QStringLiteral("第一行第二行"));
    const QString full(kMaxTextLength, QChar(0x62CD));
    QCOMPARE(limitText(full), full);
    // One character past kMaxTextLength is cut off.
    QCOMPARE(limitText(full + QStringLiteral("多")), full);
    // The cut never splits a character in two.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString nearly = QString(kMaxTextLength - 1, QLatin1Char('a'));
    // nearly plus one emoji is kMaxTextLength characters but one more UTF-16 unit. Keeping that
    // emoji shows the limit counts characters, and the second emoji is dropped whole.
    QCOMPARE(limitText(nearly + emoji + emoji), nearly + emoji);
}

void TestSmsSend::forbiddenWords()
{
    // The help directory must exist before the file is written further down; the first read
    // happens while no file is there.
    QVERIFY(QDir().mkpath(AppPaths::helpDir()));
    const QString path = forbiddenWordsFile();
    QVERIFY(path.endsWith(QLatin1String("Help/FFKey1.txt")));
    QCOMPARE(readForbiddenWords(path), QStringList()); // no file: no check

    // GBK as the Windows program left it, with blank lines that must not
    // match every text.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(gbk(QStringLiteral("赌博\r\n\r\n  \r\n发票 \r\n枪支")));
    f.close();
    const QStringList words = readForbiddenWords(path);
    // Empty and space-only lines are dropped, and the trailing space after the second word is
    // trimmed.
    QCOMPARE(words, (QStringList{QStringLiteral("赌博"), QStringLiteral("发票"), QStringLiteral("枪支")}));
    QCOMPARE(findForbiddenWords(words, QStringLiteral("尊敬的顾客：明天拍卖会")), QString());
    // Matches come back in word-list order, each followed by ';', not in the order they occur in
    // the text.
    QCOMPARE(findForbiddenWords(words, QStringLiteral("代开发票，枪支，赌博")), QStringLiteral("赌博;发票;枪支;"));
    QCOMPARE(forbiddenWarning(QStringLiteral("赌博;")),
             QStringLiteral("软件自动检索您的短信内容，发现部分信息可能非法！\n\n可能非法内容为：赌博;\n\n"
                            "如果继续发送，相关可能非法信息内容将自动提交到我方软件平台。\n"
                            "一旦管理人员确定该信息非法，您的帐号将会被冻结！\n是否继续发送？"));
}

void TestSmsSend::parseAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("code");
    // Kinds are carried as ints so they fit in a QTest column.
    const int none = int(Answer::Kind::NoBody);
    const int nan = int(Answer::Kind::NotNumber);
    const int code = int(Answer::Kind::Code);
    QTest::newRow("empty") << QByteArray() << none << qint64(0);
    QTest::newRow("success") << QByteArray("0") << code << qint64(0);
    QTest::newRow("balance") << QByteArray("1234") << code << qint64(1234);
    QTest::newRow("error") << QByteArray("-13") << code << qint64(-13);
    // A leading number is read up to a line end, a colon or a tag. For a page, the BODY element's
    // content is read even with an uppercase tag and attributes.
    QTest::newRow("line end") << QByteArray("0\r\n") << code << qint64(0);
    QTest::newRow("colon") << QByteArray("-5:login failed") << code << qint64(-5);
    QTest::newRow("before tag") << QByteArray("12<br>") << code << qint64(12);
    QTest::newRow("in a page body") << QByteArray("<html><head><title>x</title></head><BODY class=a>-9</BODY></html>")
                                    << code << qint64(-9);
    // An HTML page without a number, plain text, a lone sign, a value beyond qint64 and blanks
    // only all give NotNumber. Only a truly empty body is NoBody.
    QTest::newRow("html page") << QByteArray("<html><body><h1>Service unavailable</h1></body></html>") << nan
                               << qint64(0);
    QTest::newRow("text") << QByteArray("Bad Gateway") << nan << qint64(0);
    QTest::newRow("sign only") << QByteArray("+") << nan << qint64(0);
    QTest::newRow("too big") << QByteArray("99999999999999999999999") << nan << qint64(0);
    QTest::newRow("blank") << QByteArray("  ") << nan << qint64(0);
}

void TestSmsSend::parseAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(qint64, code);
    const Answer a = SmsSend::parseAnswer(body);
    QCOMPARE(int(a.kind), kind);
    // code is compared only for Kind::Code, the one kind where it carries meaning.
    if (a.kind == Answer::Kind::Code)
        QCOMPARE(a.code, code);
}

void TestSmsSend::codeMessages_data()
{
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("-1") << qint64(-1) << QStringLiteral("访问数据库写入数据错误，请联系短信供应商进行处理");
    QTest::newRow("-4") << qint64(-4) << QStringLiteral("内容包含不合法文字");
    QTest::newRow("-5") << qint64(-5) << QStringLiteral("登录账户错误，确认企业ID/用户名/密码均输入正确！");
    QTest::newRow("-9") << qint64(-9) << QStringLiteral("手机号码不合法");
    QTest::newRow("-10") << qint64(-10) << QStringLiteral("号码太长不能超过100条一次提交");
    QTest::newRow("-11") << qint64(-11) << QStringLiteral("内容太长");
    QTest::newRow("-13") << qint64(-13) << QStringLiteral("余额不足");
    QTest::newRow("-14") << qint64(-14) << QStringLiteral("子号号不正确");
    QTest::newRow("-999") << qint64(-999) << QStringLiteral("参数不全");
    // An unlisted code maps to an empty string.
    QTest::newRow("-7 not listed") << qint64(-7) << QString();
}

void TestSmsSend::codeMessages()
{
    QFETCH(qint64, code);
    QFETCH(QString, message);
    QCOMPARE(codeMessage(code), message);
}

// ---------------------------------------------------------------------------

void TestSmsSend::batchSizesOfARun_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("balance"); // asked before sending; -1: not asked
    QTest::addColumn<QList<int>>("sizes"); // (size, how many batches) pairs

    // 150 numbers at size 2: 70 pairs cover 140, then the last 10 go singly. With balance 99 the
    // run sends 100 singles until 50 remain, then 20 pairs down to 10, then 10 singles. A balance
    // of 100 keeps the usual sizes.
    QTest::newRow("150: two, then one for the last 10") << 150 << qint64(-1) << QList<int>{2, 70, 1, 10};
    QTest::newRow("150, balance 99: one until 50 remain, then two, then one")
        << 150 << qint64(99) << QList<int>{1, 100, 2, 20, 1, 10};
    QTest::newRow("150, balance 100: two as usual") << 150 << qint64(100) << QList<int>{2, 70, 1, 10};
    // 60 starts at size 1: 10 singles reach 50, 20 pairs reach 10, then 10 singles. 500 at size 10
    // sends 45 tens before the same tail of 20 pairs and 10 singles.
    QTest::newRow("60: one, then two from 50 on, then one") << 60 << qint64(-1) << QList<int>{1, 10, 2, 20, 1, 10};
    QTest::newRow("500: ten, two from 50 on, then one") << 500 << qint64(-1) << QList<int>{10, 45, 2, 20, 1, 10};
}

void TestSmsSend::batchSizesOfARun()
{
    QFETCH(int, count);
    QFETCH(qint64, balance);
    QFETCH(QList<int>, sizes);

    SmsRun run;
    attach(run);
    const QStringList list = numbers(count);
    run.setNumbers(list);
    run.setBatchSize(batchSizeFor(count));
    // The balance is known before start, so the run can size its batches by it.
    if (balance >= 0) {
        m_gateway->queueBalance(SmsGateway::Reply::code(balance));
        run.requestBalance();
        QVERIFY(waitFor([&] { return run.balance() == balance; }, 5000));
        QVERIFY(m_status.contains(QStringLiteral("帐户余额：%1 条").arg(balance), SmsRun::Color::Green));
    }
    run.start(QStringLiteral("尊敬的顾客：拍卖会明天开始"));
    QVERIFY(waitIdle(run));

    QList<int> expected;
    // Expands the (size, count) pairs: {2, 70, 1, 10} becomes seventy 2s followed by ten 1s.
    for (int i = 0; i < sizes.size(); i += 2)
        expected += QList<int>(sizes.at(i + 1), sizes.at(i));
    QList<int> seen;
    for (const SmsGateway::Request &r : m_gateway->sendRequests())
        seen << int(r.mobiles().size());
    QCOMPARE(seen, expected);
    QCOMPARE(m_gateway->sentNumbers(), list); // each once, in order
    QCOMPARE(m_status.last(), finishedText());
    QVERIFY(run.numbers().isEmpty());
    // progress counts numbers, not batches.
    QCOMPARE(run.progress(), count);
    QVERIFY(m_unconfirmed.isEmpty());
}

void TestSmsSend::refusedBatchGoesBackOnTop()
{
    SmsRun run;
    attach(run);
    const QStringList list = numbers(150);
    run.setNumbers(list);
    run.setBatchSize(batchSizeFor(150));
    // Replies are used in order: success for the first two batches, then -13 for the third.
    m_gateway->queueSend(SmsGateway::Reply::code(0));
    m_gateway->queueSend(SmsGateway::Reply::code(0));
    m_gateway->queueSend(SmsGateway::Reply::code(-13));
    run.start(QStringLiteral("尊敬的顾客："));
    QVERIFY(waitIdle(run));

    // No fourth request: the refusal ends the run.
    QCOMPARE(m_gateway->sendRequests().size(), 3);
    QCOMPARE(m_status.last(), QStringLiteral("余额不足"));
    QCOMPARE(m_status.lines.last().second, SmsRun::Color::Red);
    // The third batch is back at the top, in its order; the first two are gone.
    QCOMPARE(run.numbers(), list.mid(4));
    QCOMPARE(m_batches.results, (QList<SmsRun::BatchResult>{SmsRun::BatchResult::Accepted,
                                                            SmsRun::BatchResult::Accepted,
                                                            SmsRun::BatchResult::Refused}));
    // The refused pair is indexes 4 and 5, exactly as batchAnswered reported it.
    QCOMPARE(m_batches.numbers.last(), list.mid(4, 2));
    // The refused batch went back into the list, so there is no open last batch.
    QVERIFY(run.lastBatch().isEmpty());

    // Sending again starts with the refused batch; nothing goes out twice.
    run.start(QStringLiteral("尊敬的顾客："));
    QVERIFY(waitIdle(run));
    // The second run resends indexes 4 to 149, so the sent log is indexes 0–5 followed by 4–149.
    QCOMPARE(m_gateway->sentNumbers(), list.mid(0, 6) + list.mid(4)); // only the refused pair twice
}

void TestSmsSend::answers_data()
{
    QTest::addColumn<SmsGateway::Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("red");
    QTest::addColumn<bool>("stops"); // else the run goes on and the batch is unconfirmed

    // Every listed error code, and the unlisted -7, is expected to show red and stop the run.
    for (const qint64 code : {-1, -4, -5, -9, -10, -11, -13, -14, -999, -7})
        QTest::addRow("code %lld", code) << SmsGateway::Reply::code(code) << codeMessage(code) << true << true;
    QTest::newRow("html page") << *SmsGateway::Reply::parse(QStringLiteral("html")) << notNumberText() << true << true;
    // A 404 with a text body counts as NotNumber, not as a missing answer.
    QTest::newRow("404 page") << SmsGateway::Reply{SmsGateway::Reply::Kind::Body, "Not Found", 404, "text/plain"}
                              << notNumberText() << true << true;
    // An empty body, a dropped connection and a reply that never comes all count as no answer. The
    // status is shown in the normal colour and the run goes on.
    QTest::newRow("empty body") << SmsGateway::Reply::empty() << noAnswerText() << false << false;
    QTest::newRow("dropped") << SmsGateway::Reply::drop() << noAnswerText() << false << false;
    QTest::newRow("hangs") << SmsGateway::Reply::hang() << noAnswerText() << false << false;
}

void TestSmsSend::answers()
{
    QFETCH(SmsGateway::Reply, reply);
    QFETCH(QString, status);
    QFETCH(bool, red);
    QFETCH(bool, stops);

    SmsRun run;
    attach(run);
    // 300 ms lets the hanging case time out quickly.
    run.setTransferTimeout(300);
    // Three numbers lie within the last ten, which go singly, so the queued second reply concerns
    // only the second number.
    const QStringList list = numbers(3);
    run.setNumbers(list);
    m_gateway->queueSend(SmsGateway::Reply::code(0));
    m_gateway->queueSend(reply);
    run.start(QStringLiteral("尊敬的顾客："));
    QVERIFY(waitIdle(run));

    // When the expected status is missing, this prints the sent numbers and batch outcomes to help
    // find out why.
    if (!m_status.contains(status, red ? SmsRun::Color::Red : SmsRun::Color::Normal))
        qDebug() << m_gateway->sentNumbers() << m_batches.results;
    QVERIFY2(m_status.contains(status, red ? SmsRun::Color::Red : SmsRun::Color::Normal), qPrintable(m_status.last()));
    if (stops) {
        QCOMPARE(m_status.last(), status);
        QCOMPARE(run.numbers(), list.mid(1)); // the second number is back on top
        QCOMPARE(m_batches.results.last(), SmsRun::BatchResult::Refused);
        QVERIFY(m_unconfirmed.isEmpty());
    } else {
        // The run went on; the second number may have gone out, so it is
        // neither sent again nor forgotten.
        QCOMPARE(m_status.last(), finishedText());
        QVERIFY(run.numbers().isEmpty());
        QCOMPARE(m_gateway->sentNumbers(), list);
        QCOMPARE(m_batches.results, (QList<SmsRun::BatchResult>{SmsRun::BatchResult::Accepted,
                                                                SmsRun::BatchResult::Unconfirmed,
                                                                SmsRun::BatchResult::Accepted}));
        QCOMPARE(m_unconfirmed, QList<QStringList>{list.mid(1, 1)});
        QVERIFY(unconfirmedText(m_unconfirmed.first()).contains(list.at(1)));
    }
}

void TestSmsSend::valuesReachTheGatewayIntact()
{
    SmsRun run;
    attach(run);
    Account a = account();
    // Values full of &, =, +, %, #, ? and spaces check that each field is percent-encoded and
    // decodes back exactly.
    a.entId = QStringLiteral("E&1=2");
    a.user = QStringLiteral("拍卖 行+");
    a.password = QStringLiteral("p%20&ss+word#?");
    run.setAccount(a);
    run.setNumbers(numbers(2));
    run.setBatchSize(2);
    const QString text = QStringLiteral("尊敬的顾客：A+B&C=D 100% 明天#1 10:00?见");
    run.start(text);
    QVERIFY(waitIdle(run));

    // The last ten numbers go one by one.
    const QList<SmsGateway::Request> sent = m_gateway->sendRequests();
    QVERIFY(!sent.isEmpty());
    const SmsGateway::Request &r = sent.first();
    QCOMPARE(r.value(QStringLiteral("CONTENT")), text);
    QCOMPARE(r.value(QStringLiteral("CORPID")), a.entId);
    QCOMPARE(r.value(QStringLiteral("USERNAME")), a.user);
    QCOMPARE(r.value(QStringLiteral("PASSWORD")), a.password);
    QCOMPARE(r.value(QStringLiteral("EXTNO")), QString());
    // Spaces and plus signs must be percent-encoded, since form decoding would read a raw + as a
    // space.
    QVERIFY(!r.rawQuery.contains('+'));
    QVERIFY(!r.rawQuery.contains(' '));
    // Exactly six parameters in this order, with EXTNO present but empty.
    QCOMPARE(r.items.size(), 6);
    const QStringList keys{QStringLiteral("CORPID"), QStringLiteral("USERNAME"), QStringLiteral("PASSWORD"),
                           QStringLiteral("EXTNO"), QStringLiteral("MOBILE"), QStringLiteral("CONTENT")};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(r.items.at(i).first, keys.at(i));

    // Two numbers of a batch joined by ",".
    run.setNumbers(numbers(60));
    run.setBatchSize(1);
    run.start(text);
    QVERIFY(waitIdle(run));
    bool sawPair = false;
    for (const SmsGateway::Request &req : m_gateway->sendRequests())
        sawPair = sawPair || req.value(QStringLiteral("MOBILE")) == QStringLiteral("13800000011,13800000012");
    QVERIFY(sawPair);
}

void TestSmsSend::balanceQueue()
{
    SmsRun run;
    attach(run);
    qint64 shown = -1;
    // Records the last balance the run reported.
    connect(&run, &SmsRun::balanceChanged, this, [&shown](qint64 b) { shown = b; });

    // Not running: the query goes out at once.
    m_gateway->setBalance(321);
    run.requestBalance();
    // Busy right after the call shows the query went out at once instead of waiting for a tick.
    QVERIFY(run.isBusy());
    QVERIFY(waitIdle(run));
    QCOMPARE(shown, qint64(321));
    QCOMPARE(m_status.last(), QStringLiteral("帐户余额：321 条"));
    QCOMPARE(m_status.lines.last().second, SmsRun::Color::Green);

    // Running: queries wait for the next tick, and two clicks make one query.
    m_gateway->clearRequests();
    // An interval of 30 leaves a gap between batches in which the query can be queued.
    run.setInterval(30);
    run.setNumbers(numbers(4));
    run.start(QStringLiteral("尊敬的顾客："));
    QVERIFY(waitFor([&] { return m_gateway->sendRequests().size() == 1; }, 5000));
    run.requestBalance();
    run.requestBalance();
    // Both calls fold into one queued query, and nothing reaches the server until the next tick.
    QVERIFY(run.balanceQueued());
    QCOMPARE(m_gateway->balanceCount(), 0);
    QVERIFY(waitIdle(run));
    QCOMPARE(m_gateway->balanceCount(), 1);
    QCOMPARE(m_gateway->sendRequests().size(), 4);
    // The query sent between ticks neither skipped nor repeated a number.
    QCOMPARE(m_gateway->sentNumbers(), numbers(4));
}

void TestSmsSend::balanceErrorDuringRunPutsNothingBack()
{
    SmsRun run;
    attach(run);
    // The 200 interval leaves time to ask for the balance between the first and second batch.
    run.setInterval(200);
    // The -5 is queued for the balance query, not for a send.
    m_gateway->queueBalance(SmsGateway::Reply::code(-5));
    run.setNumbers(numbers(4));
    run.start(QStringLiteral("尊敬的顾客："));
    // Waits until the first batch is answered, not merely sent.
    QVERIFY(waitFor([&] { return m_gateway->sendRequests().size() == 1 && !run.isBusy(); }, 5000));
    run.requestBalance();
    QVERIFY(waitIdle(run));
    // The balance error becomes the status and ends the run.
    QCOMPARE(m_status.last(), codeMessage(-5));
    // The batch before the query was accepted: it is not put back.
    QCOMPARE(run.numbers(), numbers(4).mid(1));
    QCOMPARE(m_batches.results, QList<SmsRun::BatchResult>{SmsRun::BatchResult::Accepted});
}

void TestSmsSend::balanceNeedsTheAccount()
{
    SmsRun run;
    attach(run);
    Account a = account();
    // Without a password the account is incomplete.
    a.password.clear();
    run.setAccount(a);
    run.requestBalance();
    // The query is not sent, so the run never becomes busy.
    QVERIFY(!run.isBusy());
    // 50 ms gives a stray request time to arrive before the count is checked.
    QTest::qWait(50);
    QCOMPARE(m_gateway->requests().size(), 0);

    // Sending goes ahead all the same; the gateway says what is wrong.
    m_gateway->queueSend(SmsGateway::Reply::code(-5));
    run.setNumbers(numbers(1));
    run.start(QStringLiteral("尊敬的顾客："));
    QVERIFY(waitIdle(run));
    QCOMPARE(m_status.last(), codeMessage(-5));
    // The single refused number is put back.
    QCOMPARE(run.numbers(), numbers(1));
}

void TestSmsSend::oneRequestInFlight()
{
    SmsRun run;
    attach(run);
    // 400 ms bounds how long the hanging first batch can hold up everything else.
    run.setTransferTimeout(400);
    m_gateway->queueSend(SmsGateway::Reply::hang());
    run.setNumbers(numbers(3));
    run.start(QStringLiteral("尊敬的顾客："));
    QVERIFY(waitFor([&] { return m_gateway->sendRequests().size() == 1; }, 5000));

    // "中断发送" while the batch is on its way, then "发送" again at once:
    // nothing more goes out until the hanging batch is given up.
    run.stop();
    QVERIFY(!run.isRunning());
    // stop ends the run, but the request is still out, so isBusy stays true.
    QVERIFY(run.isBusy());
    run.start(QStringLiteral("尊敬的顾客："));
    // 150 ms is well inside the 400 ms timeout: the second start has sent nothing yet.
    QTest::qWait(150);
    QCOMPARE(m_gateway->sendRequests().size(), 1);
    QVERIFY(waitIdle(run));
    // After the timeout, the first number is reported unconfirmed and the restarted run sends the
    // other two, each once.
    QCOMPARE(m_gateway->sentNumbers(), numbers(3));
    QCOMPARE(m_unconfirmed, QList<QStringList>{numbers(1)});

    // A stop between batches: no batch after it.
    m_gateway->clearRequests();
    run.setInterval(20);
    run.setNumbers(numbers(10));
    run.start(QStringLiteral("尊敬的顾客："));
    // Waiting for at least two requests lets the stop land between batches.
    QVERIFY(waitFor([&] { return m_gateway->sendRequests().size() >= 2; }, 5000));
    run.stop();
    QVERIFY(waitIdle(run));
    const int sent = int(m_gateway->sendRequests().size());
    // Five more intervals pass with nothing sent after the stop.
    QTest::qWait(100);
    QCOMPARE(m_gateway->sendRequests().size(), sent);
    // Exactly the unsent numbers remain, in order.
    QCOMPARE(run.numbers(), numbers(10).mid(sent));
}

void TestSmsSend::bigListWithJunk()
{
    // 10,000 lines: valid numbers between blanks, junk and numbers with
    // blanks around them.
    QStringList entries;
    QStringList valid;
    for (int i = 0; i < 10000; ++i) {
        // Each block of five holds one blank, one junk entry, one padded valid number and two
        // valid numbers. That gives 6000 kept and 2000 refused, with blanks in neither list.
        switch (i % 5) {
        case 0:
            entries << QString();
            break;
        case 1:
            entries << QStringLiteral("x%1").arg(i);
            break;
        case 2:
            // i stays below 10000, so these numbers remain within the 138 range that checkList
            // accepts.
            entries << QStringLiteral(" %1 ").arg(13800000000LL + i);
            valid << QString::number(13800000000LL + i);
            break;
        default:
            entries << QString::number(13900000000LL + i);
            valid << QString::number(13900000000LL + i);
            break;
        }
    }
    const CheckedList checked = SmsSend::checkList(entries);
    QCOMPARE(checked.kept, valid);
    QCOMPARE(checked.refused.size(), 2000);
    // 6000 kept numbers fall in the 1000–9999 band, so the batch size is 30.
    QCOMPARE(batchSizeFor(checked.kept.size()), 30);

    SmsRun run;
    attach(run);
    run.setInterval(0);
    run.setNumbers(checked.kept);
    run.setBatchSize(batchSizeFor(checked.kept.size()));
    run.start(QStringLiteral("尊敬的顾客："));
    // About two hundred requests at interval 0 need a longer limit than the default.
    QVERIFY(waitIdle(run, 120000));
    QCOMPARE(m_gateway->sentNumbers(), valid);
    QCOMPARE(m_status.last(), finishedText());
}

void TestSmsSend::abandonedBatchIsUnconfirmed()
{
    SmsRun run;
    attach(run);
    m_gateway->queueSend(SmsGateway::Reply::hang());
    run.setNumbers(numbers(3));
    run.start(QStringLiteral("尊敬的顾客："));
    QVERIFY(waitFor([&] { return m_gateway->sendRequests().size() == 1; }, 5000));
    // abandon gives up the in-flight batch at once. The run is then idle right after stop, without
    // waiting for the transfer timeout.
    run.abandon();
    run.stop();
    QVERIFY(!run.isBusy());
    QCOMPARE(m_batches.results, QList<SmsRun::BatchResult>{SmsRun::BatchResult::Unconfirmed});
    QCOMPARE(m_unconfirmed, QList<QStringList>{numbers(1)});
    // The abandoned first number is neither put back nor resent; only the other two remain.
    QCOMPARE(run.numbers(), numbers(3).mid(1));
}

QTEST_GUILESS_MAIN(TestSmsSend)
#include "tst_smssend.moc"
