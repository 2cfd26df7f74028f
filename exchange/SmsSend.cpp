/*
 * Sends text messages to a list of mobile numbers through an HTTP gateway and reads the account
 * balance, together with the settings, file paths, checks and texts around that. Free functions
 * load and save the account in an INI section, filter and size the number list, measure and trim
 * the text, and parse the gateway's answer. SmsRun owns the pending list and a timer: each tick
 * takes a batch from the head of the list and hands it to one GatewayRequest, with one request in
 * flight at a time. The answer comes back through answered and handle, which mark the batch
 * accepted, refused or unconfirmed.
 */
#include "exchange/SmsSend.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/SecretStore.h"
#include "app/TextUtil.h"

#include <QMetaEnum>
#include <QStringListModel>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

namespace SmsSend {

namespace {
// Every INI key used here lives in this one section.
const QString kSection = QStringLiteral("comm");
// A gateway answer is a few characters; a page bigger than this is not one.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;
// How much of an answer that is not a number is kept for the log.
constexpr int kLoggedAnswerChars = 200;

int portValue(const IniFile &ini, const QString &key, int fallback)
{
    bool ok = false;
    const int port = ini.value(kSection, key).trimmed().toInt(&ok);
    // Anything other than an integer from 1 to 65535 falls back: "0" or "abc" keeps the default
    // port.
    return ok && port > 0 && port < 65536 ? port : fallback;
}

QUrl gatewayUrl(const Account &account, int port, const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(account.gateway);
    // Port 80 is left out, so the URL carries no explicit :80.
    if (port != 80)
        url.setPort(port);
    url.setPath(path);
    return url;
}

// Every value fully percent-encoded as UTF-8, so "+", "&", "=" and Chinese
// text reach the gateway as they were typed.
void addEncoded(QUrlQuery &query, const QString &key, const QString &value)
{
    // toPercentEncoding encodes everything except the unreserved characters, so a '+' in the text
    // goes out as %2B and is not read as a space.
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

QUrlQuery accountQuery(const Account &account)
{
    QUrlQuery query;
    // The three credentials come first in every gateway call.
    addEncoded(query, QStringLiteral("CORPID"), account.entId);
    addEncoded(query, QStringLiteral("USERNAME"), account.user);
    addEncoded(query, QStringLiteral("PASSWORD"), account.password);
    return query;
}
} // namespace

QString defaultGateway()
{
    return QStringLiteral("sms.quillon-auction.cn");
}

bool Account::complete() const
{
    // The gateway is not checked; it always has a default.
    return !entId.isEmpty() && !user.isEmpty() && !password.isEmpty();
}

QString settingsFile()
{
    return AppPaths::ExePath() + QStringLiteral("SMS.ini");
}

QString listFile()
{
    return AppPaths::ExePath() + QStringLiteral("LastMobileCode.Lst");
}

QString textFile()
{
    return AppPaths::ExePath() + QStringLiteral("SMSContent.Lst");
}

QString refusedReportFile()
{
    return AppPaths::ExePath() + QStringLiteral("tmp.txt");
}

QString editorFile()
{
    return AppPaths::ExePath() + QStringLiteral("tmp.txt");
}

QString forbiddenWordsFile()
{
    return AppPaths::helpDir() + QStringLiteral("FFKey1.txt");
}

Account loadAccount(const QString &path)
{
    Account account;
    IniFile ini;
    // A file that cannot be loaded gives a default Account with an empty password, so complete()
    // is false.
    if (!ini.load(path))
        return account;
    account.entId = ini.value(kSection, QStringLiteral("EntID")).trimmed();
    account.user = ini.value(kSection, QStringLiteral("Username")).trimmed();
    const QString stored = ini.value(kSection, QStringLiteral("userPass"));
    // The password is stored scrambled under userPass; an empty entry stays empty instead of being
    // unscrambled.
    account.password = stored.isEmpty() ? QString() : SecretStore::unscramble(stored);
    const QString gateway = ini.value(kSection, QStringLiteral("Gateway")).trimmed();
    // An empty Gateway entry keeps the default gateway from Account.
    if (!gateway.isEmpty())
        account.gateway = gateway;
    // Each port falls back to the Account default when its key is missing or invalid.
    account.gatewayPort = portValue(ini, QStringLiteral("GatewayPort"), account.gatewayPort);
    account.webPort = portValue(ini, QStringLiteral("WebPort"), account.webPort);
    return account;
}

bool saveAccount(const QString &path, const Account &account, QString *error)
{
    IniFile ini;
    ini.load(path); // a missing file starts empty
    ini.setValue(kSection, QStringLiteral("EntID"), account.entId);
    ini.setValue(kSection, QStringLiteral("Username"), account.user);
    ini.setValue(kSection, QStringLiteral("userPass"),
                 account.password.isEmpty() ? QString() : SecretStore::scramble(account.password));
    // The gateway keys stay as the operator wrote them; only a changed
    // gateway is written.
    const Account defaults;
    const auto keep = [&ini](const QString &key, const QString &value, const QString &fallback) {
        // A key is written when the file already has it or when the value differs from the
        // default, so a default gateway port is never added to a file that did not have it.
        if (ini.contains(kSection, key) || value != fallback)
            ini.setValue(kSection, key, value);
    };
    keep(QStringLiteral("Gateway"), account.gateway, defaults.gateway);
    keep(QStringLiteral("GatewayPort"), QString::number(account.gatewayPort), QString::number(defaults.gatewayPort));
    keep(QStringLiteral("WebPort"), QString::number(account.webPort), QString::number(defaults.webPort));
    return ini.save(path, true, error);
}

CheckedList checkList(const QStringList &entries)
{
    CheckedList out;
    out.kept.reserve(entries.size());
    // Walks the entries from the end and then reverses kept, so kept ends up in input order while
    // refused is in reverse. E.g. [a (valid), x, b (valid), y] gives kept [a, b] and refused [y,
    // x]. Valid numbers are stored trimmed, refused ones as given, and blank entries are dropped.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QString &entry = entries.at(i);
        if (IsMobileNumber(entry))
            out.kept.append(entry.trimmed());
        else if (!entry.trimmed().isEmpty())
            out.refused.append(entry);
    }
    std::reverse(out.kept.begin(), out.kept.end());
    return out;
}

bool writeRefusedReport(const QString &path, const QStringList &refused, QString *error)
{
    QStringList lines{QStringLiteral("以下号码不正确，已经自动过滤！")};
    lines += refused;
    // The header line comes first, then one refused entry per line.
    return writeTextFile(path, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), error);
}

int batchSizeFor(qsizetype count)
{
    // The batch size grows with the list: 150 numbers give 2, 5000 give 30 and 100000 give 80.
    if (count < 100)
        return 1;
    if (count < 200)
        return 2;
    if (count < 1000)
        return 10;
    if (count < 10000)
        return 30;
    if (count <= 99999)
        return 50;
    return 80;
}

int textLength(const QString &text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts as one character, so an emoji adds 1, not 2.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

int messageCount(const QString &text)
{
    // Rounds up: an empty text gives 0, and one character past a multiple of kCharsPerMessage adds
    // a message.
    return (textLength(text) + kCharsPerMessage - 1) / kCharsPerMessage;
}

QString lengthLine(const QString &text)
{
    return QStringLiteral(" 信息长度：%1字 按%2条短信计费（70字计一条）").arg(textLength(text)).arg(messageCount(text));
}

QString limitText(const QString &text)
{
    QString out = text;
    // Line breaks of every kind are removed, not replaced by spaces, so the lines run together.
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    out.remove(QChar(QChar::LineSeparator));
    out.remove(QChar(QChar::ParagraphSeparator));
    if (textLength(out) <= kMaxTextLength)
        return out;
    // Steps over kMaxTextLength characters the way textLength counts them, taking whole surrogate
    // pairs, so the cut never splits a pair.
    qsizetype end = 0;
    for (int n = 0; n < kMaxTextLength && end < out.size(); ++n) {
        if (out.at(end).isHighSurrogate() && end + 1 < out.size() && out.at(end + 1).isLowSurrogate())
            ++end;
        ++end;
    }
    return out.left(end);
}

QStringList readForbiddenWords(const QString &path)
{
    bool ok = false;
    const QString text = readTextFile(path, &ok);
    if (!ok)
        return {};
    QStringList words;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // A blank line would be found in every text.
        const QString word = line.trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

QString findForbiddenWords(const QStringList &words, const QString &text)
{
    QString found;
    for (const QString &word : words) {
        // Each word found is listed with a ';' after it, so two hits give "a;b;"; matching is a
        // case-sensitive substring test.
        if (!word.isEmpty() && text.contains(word))
            found += word + QLatin1Char(';');
    }
    return found;
}

QString forbiddenWarning(const QString &found)
{
    return QStringLiteral("软件自动检索您的短信内容，发现部分信息可能非法！\n\n可能非法内容为：") + found
           + QStringLiteral("\n\n如果继续发送，相关可能非法信息内容将自动提交到我方软件平台。\n"
                            "一旦管理人员确定该信息非法，您的帐号将会被冻结！\n是否继续发送？");
}

QString readyText()
{
    return QStringLiteral("就绪...");
}

QString pendingText(qsizetype count)
{
    return QStringLiteral("待发送目标号码：%1 条").arg(count);
}

QString progressText(int progress, int total, int batchSize)
{
    return QStringLiteral("正在发送 %1 / %2 当前速度并行发送%3条/次(秒)").arg(progress).arg(total).arg(batchSize);
}

QString finishedText()
{
    return QStringLiteral("发送完毕");
}

QString balanceText(qint64 balance)
{
    return QStringLiteral("帐户余额：%1 条").arg(balance);
}

QString noAnswerText()
{
    return QStringLiteral("获取网络数据失败，可能网络已经未连接Internet！");
}

QString notNumberText()
{
    return QStringLiteral("确认电脑是否连接到Internet");
}

QString emptyTextMessage()
{
    return QStringLiteral("请输入发送内容！");
}

QString agreementMessage()
{
    return QStringLiteral("只有同意界面上方《网上短信使用协议》才可以发送！");
}

QString unconfirmedText(const QStringList &numbers)
{
    // At most 100 numbers are named; a longer list ends with its total count.
    constexpr qsizetype kNamed = 100;
    QString text = QStringLiteral("以下号码没有收到短信平台的应答，短信可能已经发出，也可能没有。"
                                  "这些号码已从发送列表中去掉并记入发送记录，请核实后再决定是否重发：\n");
    text += numbers.mid(0, kNamed).join(QStringLiteral("，"));
    if (numbers.size() > kNamed)
        text += QStringLiteral("……共 %1 个号码").arg(numbers.size());
    return text;
}

QString alreadySentQuestion(qsizetype count)
{
    return QStringLiteral("发送目标中有 %1 个号码已经成功发送过这条短信（见发送记录）。\n"
                          "是否从本次发送中去掉这些号码，以免重复发送？")
        .arg(count);
}

QString codeMessage(qint64 code)
{
    switch (code) {
    case -1:
        return QStringLiteral("访问数据库写入数据错误，请联系短信供应商进行处理");
    case -4:
        return QStringLiteral("内容包含不合法文字");
    case -5:
        return QStringLiteral("登录账户错误，确认企业ID/用户名/密码均输入正确！");
    case -9:
        return QStringLiteral("手机号码不合法");
    case -10:
        return QStringLiteral("号码太长不能超过100条一次提交");
    case -11:
        return QStringLiteral("内容太长");
    case -13:
        return QStringLiteral("余额不足");
    case -14:
        return QStringLiteral("子号号不正确");
    case -999:
        return QStringLiteral("参数不全");
    // A code with no entry gives an empty string.
    default:
        return QString();
    }
}

QStringList agreementLines()
{
    return {
        QStringLiteral("不利用本短信系统制作、复制、发布、传播含有下列内容的信息："),
        QStringLiteral("第一：反对宪法所确定的基本原则的；"),
        QStringLiteral("第二：危害国家安全，泄露国家秘密，颠覆国家政权，破坏国家统一的；"),
        QStringLiteral("第三：损害国家荣誉和利益的；"),
        QStringLiteral("第四：煽动民族仇恨、民族歧视，破坏民族团结的；"),
        QStringLiteral("第五：破坏国家宗教政策，宣扬邪教和封建迷信的；"),
        QStringLiteral("第六：散布谣言，扰乱社会秩序，破坏社会稳定的；"),
        QStringLiteral("第七：散布淫秽、色情、赌博、暴力、凶杀、恐怖或者教唆犯罪的；"),
        QStringLiteral("第八：侮辱或者诽谤他人，侵害他人合法权益的；"),
        QStringLiteral("第九：含有法律、行政法规禁止的其他内容的。"),
    };
}

Answer parseAnswer(const QByteArray &body)
{
    Answer answer;
    if (body.isEmpty())
        return answer;
    QString text = decodeText(body);
    // The text of the page's body: a page with a body tag starts after it.
    const qsizetype bodyTag = text.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    if (bodyTag >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), bodyTag);
        // A body tag with no closing '>' leaves nothing to read.
        text = close < 0 ? QString() : text.mid(close + 1);
    }
    // The text ends at the next tag and then at the first colon, so "<body>100:ok</body>" yields
    // "100".
    const qsizetype tag = text.indexOf(QLatin1Char('<'));
    if (tag >= 0)
        text.truncate(tag);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        text.truncate(colon);
    text = text.trimmed();
    bool ok = false;
    const qint64 code = text.toLongLong(&ok);
    // Both tests must pass: IsAllDigits on the text, and toLongLong fitting the value into a
    // qint64.
    if (IsAllDigits(text) && ok) {
        answer.kind = Answer::Kind::Code;
        answer.code = code;
        answer.text = text;
    } else {
        answer.kind = Answer::Kind::NotNumber;
        // At most 800 bytes (four per kept character) are decoded; whitespace is squeezed and 200
        // characters are kept for the log.
        answer.text = decodeText(body.left(kLoggedAnswerChars * 4)).simplified().left(kLoggedAnswerChars);
    }
    return answer;
}

QUrl sendUrl(const Account &account, const QStringList &numbers, const QString &text)
{
    QUrl url = gatewayUrl(account, account.gatewayPort, QStringLiteral("/"));
    QUrlQuery query = accountQuery(account);
    // EXTNO is always sent, and always empty.
    addEncoded(query, QStringLiteral("EXTNO"), QString());
    // The numbers are joined with commas into one MOBILE value, which is percent-encoded like the
    // rest, the comma as %2C.
    addEncoded(query, QStringLiteral("MOBILE"), numbers.join(QLatin1Char(',')));
    addEncoded(query, QStringLiteral("CONTENT"), text);
    url.setQuery(query);
    return url;
}

QUrl balanceUrl(const Account &account)
{
    QUrl url = gatewayUrl(account, account.gatewayPort, QStringLiteral("/Balance.asp"));
    url.setQuery(accountQuery(account));
    return url;
}

QUrl accountPageUrl(const Account &account)
{
    // The account page uses webPort instead of gatewayPort and carries no credentials.
    return gatewayUrl(account, account.webPort, QStringLiteral("/sms/"));
}

// One GET to the gateway on a connection of its own, sent exactly once.
// (Qt's network access manager sends a request again when the server closes
// the connection without answering; for a batch that would be a second
// message to every number in it.) The answer's body is handed to done,
// whatever the status; on a failure or standstill the body is empty and the
// error names the socket error, never the address, which holds the password.
class GatewayRequest : public QObject
{
public:
    using Done = std::function<void(const QByteArray &body, const QString &error)>;

    GatewayRequest(const QUrl &url, int timeoutMs, Done done, QObject *parent)
        : QObject(parent)
        , m_socket(new QTcpSocket(this))
        , m_timer(new QTimer(this))
        , m_done(std::move(done))
    {
        // One timer bounds both the connect and each silence: it restarts on connect, on every
        // write and on every read, so timeoutMs limits a pause, not the whole exchange.
        m_timer->setSingleShot(true);
        m_timer->setInterval(timeoutMs);
        connect(m_timer, &QTimer::timeout, this, [this] { fail(QStringLiteral("TimeoutError")); });
        // The Host header carries the port only when it is not 80, matching gatewayUrl.
        const int port = url.port(80);
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (port != 80)
            host += ':' + QByteArray::number(port);
        // The request line holds only the path and the encoded query. Connection: close has the
        // gateway end the connection after its answer, which marks the end when no length is
        // given.
        m_request = "GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment)
                    + " HTTP/1.1\r\nHost: " + host
                    + "\r\nAccept: */*\r\nUser-Agent: Quillon\r\nConnection: close\r\n\r\n";
        connect(m_socket, &QTcpSocket::connected, this, [this] {
            // Turns off Nagle's delay so the single small request goes out at once.
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_timer->start();
            m_socket->write(m_request);
        });
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { m_timer->start(); });
        connect(m_socket, &QTcpSocket::readyRead, this, &GatewayRequest::read);
        // The closing of the connection ends the answer, so anything still buffered is read before
        // finishing.
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            read();
            finish();
        });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // A connection closed by the gateway ends the answer like disconnected does, and may
            // still carry a body; it is not a failure.
            if (error == QAbstractSocket::RemoteHostClosedError) {
                read();
                finish();
                return;
            }
            // Any other socket error is reported by its enum key, e.g. "ConnectionRefusedError",
            // with an empty body.
            fail(QString::fromLatin1(QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error)));
        });
        // The timer starts before connecting, so a host that never accepts also times out.
        m_timer->start();
        m_socket->connectToHost(url.host(), quint16(port));
    }

    // Drops the request without a word.
    void abort()
    {
        // Setting m_finished first makes any later read, finish or fail do nothing, so done is
        // never called after abort.
        m_finished = true;
        m_timer->stop();
        m_socket->disconnect(this);
        m_socket->abort();
    }

private:
    void read()
    {
        if (m_finished)
            return;
        m_timer->start();
        // Reads no more than the room left under the cap of kMaxAnswerBytes plus 16 KiB: with 70
        // KiB buffered, at most 10 KiB more are taken.
        m_buffer += m_socket->read(kMaxAnswerBytes + 16 * 1024 - m_buffer.size());
        // A full buffer ends the request as if it were complete; answered then parses only the
        // first kMaxAnswerBytes of the body.
        if (complete() || m_buffer.size() >= kMaxAnswerBytes + 16 * 1024)
            finish();
    }

    // The whole answer is in when its length or its last chunk has come;
    // otherwise the gateway's closing of the connection ends it.
    bool complete()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        // Until the whole header block is in, or when the reply is not HTTP, the end is left to
        // the connection closing.
        if (end < 0 || !m_buffer.startsWith("HTTP/"))
            return false;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        // The status line is skipped; the first Content-Length or Transfer-Encoding header found
        // decides.
        for (const QByteArray &raw : lines.mid(1)) {
            const QByteArray line = raw.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                const qint64 length = value.toLongLong(&ok);
                // Complete once the bytes after the blank line reach the length: Content-Length 3
                // with 3 body bytes is done.
                return ok && m_buffer.size() - end - 4 >= length;
            }
            if (name == "transfer-encoding" && value.toLower().contains("chunked"))
                return m_buffer.endsWith("\r\n0\r\n\r\n") || m_buffer.mid(end + 4).startsWith("0\r\n\r\n");
        }
        return false;
    }

    // The body of the answer: after the headers, chunks joined.
    QByteArray body() const
    {
        if (!m_buffer.startsWith("HTTP/"))
            return m_buffer; // a gateway that answers without headers
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        // With the headers unfinished there is no body.
        if (end < 0)
            return QByteArray();
        const QByteArray head = m_buffer.left(end).toLower();
        QByteArray rest = m_buffer.mid(end + 4);
        // Without chunked encoding, everything after the headers is the body as it stands.
        if (!head.contains("transfer-encoding: chunked"))
            return rest;
        QByteArray out;
        while (!rest.isEmpty()) {
            const qsizetype lineEnd = rest.indexOf("\r\n");
            if (lineEnd < 0)
                break;
            bool ok = false;
            // Each chunk starts with its size in hex, with any ';' extension dropped: "1a\r\n"
            // announces 26 bytes, and the data plus its CRLF are then stepped over.
            const qsizetype size = rest.left(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
            // A size of 0 is the last chunk; a size that cannot be read ends decoding with what
            // has been joined so far.
            if (!ok || size <= 0)
                break;
            out += rest.mid(lineEnd + 2, size);
            rest = rest.mid(lineEnd + 2 + size + 2);
        }
        return out;
    }

    void finish()
    {
        // finish and fail share the teardown and both check m_finished, so done runs once,
        // whichever of disconnected, errorOccurred, a complete read or the timer comes first.
        if (m_finished)
            return;
        m_finished = true;
        m_timer->stop();
        m_socket->disconnect(this);
        m_socket->abort();
        // The body is cut out of the buffer only at this point.
        m_done(body(), QString());
    }

    void fail(const QString &error)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timer->stop();
        m_socket->disconnect(this);
        m_socket->abort();
        m_done(QByteArray(), error);
    }

    // Owned as a child and aborted on every ending, so no further signals reach this object.
    QTcpSocket *m_socket;
    QTimer *m_timer;
    Done m_done;
    QByteArray m_request;
    // The raw reply, headers included, capped at kMaxAnswerBytes plus 16 KiB.
    QByteArray m_buffer;
    // Set once done or abort has run; every later signal is ignored.
    bool m_finished = false;
};

} // namespace SmsSend

// ---------------------------------------------------------------------------

using namespace SmsSend;

SmsRun::SmsRun(QObject *parent)
    : QObject(parent)
    , m_list(new QStringListModel(this))
    , m_timer(new QTimer(this))
{
    // The tick interval paces the batches; setInterval changes it.
    m_timer->setInterval(kDefaultIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &SmsRun::tick);
}

SmsRun::~SmsRun()
{
    // An in-flight request is aborted so its callback cannot reach a destroyed run; abort calls no
    // callback.
    if (m_request)
        m_request->abort();
}

QStringList SmsRun::numbers() const
{
    return m_list->stringList();
}

void SmsRun::setNumbers(const QStringList &numbers)
{
    m_list->setStringList(numbers);
}

void SmsRun::removeRows(QList<int> rows)
{
    // Rows are removed from the highest down, so one removal does not shift the rows still to go,
    // and duplicates are dropped first: [2, 5, 2] removes row 5 and then row 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : std::as_const(rows)) {
        // Rows outside the list are ignored.
        if (row >= 0 && row < m_list->rowCount())
            m_list->removeRows(row, 1);
    }
}

void SmsRun::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

bool SmsRun::isRunning() const
{
    // Running means the timer is active; a request may still be in flight after stop.
    return m_timer->isActive();
}

void SmsRun::start(const QString &text)
{
    // Calling start during a run only resets the text, progress and total; the unconfirmed numbers
    // collected so far are kept.
    m_text = text;
    m_lastBatch.clear();
    m_total = int(m_list->rowCount());
    m_progress = 1;
    if (!m_timer->isActive()) {
        m_unconfirmed.clear();
        m_timer->start();
        emit runningChanged(true);
    }
}

void SmsRun::stop()
{
    // Stopping when not running does nothing, so runningChanged(false) and unconfirmed are emitted
    // once per run.
    if (!m_timer->isActive())
        return;
    endRun();
}

void SmsRun::endRun()
{
    m_timer->stop();
    emit runningChanged(false);
    // Unconfirmed numbers gathered during the run are reported together at its end, and the store
    // is cleared before the signal.
    if (!m_unconfirmed.isEmpty()) {
        const QStringList numbers = m_unconfirmed;
        m_unconfirmed.clear();
        emit unconfirmed(numbers);
    }
}

void SmsRun::requestBalance()
{
    // Without full credentials no balance request is made.
    if (!m_account.complete())
        return;
    // During a run the request waits for the next tick that is not busy. Outside a run it goes out
    // at once unless isBusy(), and is not queued then.
    if (isRunning())
        m_balanceQueued = true;
    else if (!isBusy())
        send(balanceUrl(m_account), Request::Balance);
}

void SmsRun::abandon()
{
    // Clears the slot before aborting, then passes an empty Answer with netError "abandoned" to
    // handle, the same path answered takes.
    m_balanceQueued = false;
    if (!m_request)
        return;
    GatewayRequest *request = m_request;
    const Request kind = m_inFlight;
    const QStringList numbers = m_inFlightNumbers;
    m_request = nullptr;
    m_inFlight = Request::None;
    m_inFlightNumbers.clear();
    request->abort();
    request->deleteLater();
    handle(Answer{}, kind, numbers, QStringLiteral("abandoned"));
}

void SmsRun::tick()
{
    // One request at a time: a busy tick does nothing, and the timer tries again at the next
    // interval.
    if (isBusy())
        return;
    // A queued balance request goes out before the next batch.
    if (m_balanceQueued) {
        m_balanceQueued = false;
        send(balanceUrl(m_account), Request::Balance);
        return;
    }
    const int remaining = int(m_list->rowCount());
    // An empty list ends the run with the finished status.
    if (remaining == 0) {
        status(finishedText());
        endRun();
        return;
    }
    // Near the end, batches shrink: 50 or fewer left gives 2 per send, 10 or fewer gives 1. The
    // smaller size sticks, since nothing here raises m_batchSize again.
    if (remaining <= 50)
        m_batchSize = 2;
    if (remaining <= 10)
        m_batchSize = 1;
    const int take = qMin(m_batchSize, remaining);
    m_lastBatch.clear();
    for (int i = 0; i < take; ++i)
        m_lastBatch.append(m_list->index(i).data().toString());
    // Numbers leave the list before they are sent; a refused batch is put back at the head, while
    // an unconfirmed one is not.
    m_list->removeRows(0, take);
    // Progress starts at 1 and grows by the batch size up to the total: with a total of 30 and
    // batches of 2 it shows 3, 5, … 30.
    m_progress = qMin(m_progress + m_batchSize, m_total);
    status(progressText(m_progress, m_total, m_batchSize));
    // The numbers in flight are kept for handle, since the gateway's answer does not name them.
    m_inFlightNumbers = m_lastBatch;
    send(sendUrl(m_account, m_lastBatch, m_text), Request::Batch);
}

void SmsRun::send(const QUrl &url, Request kind)
{
    m_inFlight = kind;
    // A balance request carries no numbers.
    if (kind != Request::Batch)
        m_inFlightNumbers.clear();
    // The request is a child of this run and reports back through answered.
    m_request = new GatewayRequest(url, m_transferTimeout,
                                   [this](const QByteArray &body, const QString &error) { answered(body, error); },
                                   this);
}

void SmsRun::answered(const QByteArray &body, const QString &netError)
{
    GatewayRequest *request = m_request;
    // With no request in flight there is nothing to handle.
    if (!request)
        return;
    const Request kind = m_inFlight;
    const QStringList numbers = m_inFlightNumbers;
    m_request = nullptr;
    m_inFlight = Request::None;
    m_inFlightNumbers.clear();
    // Deleted later rather than now, since this runs inside the request's own callback.
    request->deleteLater();
    // Only the first kMaxAnswerBytes of the body are parsed.
    handle(parseAnswer(body.left(kMaxAnswerBytes)), kind, numbers, netError);
}

void SmsRun::handle(const Answer &answer, Request kind, const QStringList &numbers, const QString &netError)
{
    const bool batch = kind == Request::Batch;
    switch (answer.kind) {
    case Answer::Kind::NoBody:
        // The batch may have gone out: it is neither sent again nor forgotten.
        status(noAnswerText());
        if (batch) {
            m_lastBatch.clear();
            const QString what = QStringLiteral("no answer") + (netError.isEmpty() ? QString() : QStringLiteral(": ") + netError);
            emit batchAnswered(numbers, BatchResult::Unconfirmed, what);
            // During a run, unconfirmed numbers are gathered for endRun to report together;
            // outside a run they are reported at once.
            if (isRunning()) {
                m_unconfirmed += numbers;
            } else {
                emit unconfirmed(numbers);
            }
        }
        return;
    case Answer::Kind::NotNumber:
        // An answer that is not a number, such as an error page, stops the run and puts the batch
        // back at the head of the list for a later try.
        status(notNumberText(), Color::Red);
        if (batch) {
            putBack(numbers);
            emit batchAnswered(numbers, BatchResult::Refused, answer.text);
        }
        stop();
        return;
    case Answer::Kind::Code:
        break;
    }
    // A negative code is a refusal: the batch goes back, the run stops, and codeMessage gives the
    // text, which is empty for codes it does not know.
    if (answer.code < 0) {
        status(codeMessage(answer.code), Color::Red);
        if (batch) {
            putBack(numbers);
            emit batchAnswered(numbers, BatchResult::Refused,
                               answer.text + QLatin1Char(' ') + codeMessage(answer.code));
        }
        stop();
        return;
    }
    // A code of zero or more accepts the batch; its value is not used.
    if (batch) {
        m_lastBatch.clear();
        emit batchAnswered(numbers, BatchResult::Accepted, answer.text);
        return;
    }
    // For a balance request the code is the balance; below kLowBalance the batch size drops to 1.
    m_balance = answer.code;
    emit balanceChanged(m_balance);
    status(balanceText(m_balance), Color::Green);
    if (m_balance < kLowBalance)
        m_batchSize = 1;
}

void SmsRun::putBack(const QStringList &numbers)
{
    m_lastBatch.clear();
    if (numbers.isEmpty())
        return;
    // The numbers are inserted at the head in their original order, so they form the next batch
    // taken.
    m_list->insertRows(0, int(numbers.size()));
    for (int i = 0; i < numbers.size(); ++i)
        m_list->setData(m_list->index(i), numbers.at(i));
}

void SmsRun::status(const QString &text, Color color)
{
    emit statusChanged(text, color);
}
