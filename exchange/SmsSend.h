#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QStringListModel;
class QTimer;

// Group sending of text messages through the SMS gateway, without windows:
// the account in SMS.ini, the check of the target list, the batch sizes, the
// length line, the forbidden words, the gateway's addresses and answers.
// SmsRun below does the sending itself.
namespace SmsSend {

// The message field takes at most this many characters; 70 make one message.
inline constexpr int kMaxTextLength = 560;
inline constexpr int kCharsPerMessage = 70;
inline constexpr int kDefaultIntervalMs = 500;
// Time a gateway request may stand still before it counts as unanswered.
inline constexpr int kDefaultTransferTimeoutMs = 15000;
// A balance below this sends one number per batch.
inline constexpr qint64 kLowBalance = 100;

QString defaultGateway(); // "sms.quillon-auction.cn"

// The gateway account and where the gateway lives (SMS.ini, section "comm").
struct Account
{
    QString entId;    // "EntID"
    QString user;     // "Username"
    QString password; // "userPass", kept scrambled in the file
    QString gateway = defaultGateway(); // "Gateway"
    int gatewayPort = 8080; // "GatewayPort": sending and balance
    int webPort = 80;       // "WebPort": the account pages
    // Enterprise ID, user name and password all given.
    bool complete() const;
};

// Files in the installation folder.
QString settingsFile();       // SMS.ini
QString listFile();           // LastMobileCode.Lst: the list left at closing
QString textFile();           // SMSContent.Lst: the text left at closing
QString refusedReportFile();  // tmp.txt: numbers taken out of the list (the list editor's file too)
QString editorFile();         // tmp.txt: the list handed to the list editor
QString forbiddenWordsFile(); // Help/FFKey1.txt

// A missing or unreadable file gives an empty account on the default gateway.
Account loadAccount(const QString &path);
// Keeps whatever else the file holds; the file is readable by its owner only.
bool saveAccount(const QString &path, const Account &account, QString *error = nullptr);

struct CheckedList
{
    QStringList kept;    // mobile numbers, trimmed, in list order
    QStringList refused; // everything else, from the last entry to the first
};
// Checks the list from the last entry to the first: a mobile number is kept
// without the blanks around it, anything else is refused. Entries holding
// nothing but blanks are dropped without a word.
CheckedList checkList(const QStringList &entries);
// "以下号码不正确，已经自动过滤！" and one refused entry per line.
bool writeRefusedReport(const QString &path, const QStringList &refused, QString *error = nullptr);
// Numbers per request for a list of this many: 1 below 100, 2 below 200,
// 10 below 1000, 30 below 10000, 50 up to 99999, 80 above.
int batchSizeFor(qsizetype count);

// Characters of the text (a Chinese character counts one).
int textLength(const QString &text);
// Messages the text is charged as: one per 70 characters begun.
int messageCount(const QString &text);
// " 信息长度：" n "字 按" m "条短信计费（70字计一条）"
QString lengthLine(const QString &text);
// The text as the message field holds it: without line breaks, at most
// kMaxTextLength characters.
QString limitText(const QString &text);

// The words of FFKey1.txt (UTF-8 or GBK), one per line, blank lines left out;
// empty when the file is missing or unreadable.
QStringList readForbiddenWords(const QString &path);
// Every word that occurs in the text, each followed by ";".
QString findForbiddenWords(const QStringList &words, const QString &text);
// The question asked before a text with such words goes out.
QString forbiddenWarning(const QString &found);

// Status texts.
QString readyText();                     // "就绪..."
QString pendingText(qsizetype count);    // "待发送目标号码：" n " 条"
QString progressText(int progress, int total, int batchSize);
QString finishedText();                  // "发送完毕"
QString balanceText(qint64 balance);     // "帐户余额：" n " 条"
QString noAnswerText();                  // no page body
QString notNumberText();                 // the answer is not a number
QString emptyTextMessage();              // "请输入发送内容！"
QString agreementMessage();              // the agreement box is not ticked
// The warning when a run ends with batches that got no answer: it names
// their numbers (the first hundred of them).
QString unconfirmedText(const QStringList &numbers);
// The question before numbers that this text already reached are left out.
QString alreadySentQuestion(qsizetype count);
// The message for a negative gateway code; empty for a code not listed.
QString codeMessage(qint64 code);
// The ten lines of the usage agreement.
QStringList agreementLines();

// The gateway's answer to a request.
struct Answer
{
    enum class Kind {
        NoBody,    // nothing came back
        NotNumber, // something came back that is no integer
        Code,      // code holds the integer
    };
    Kind kind = Kind::NoBody;
    qint64 code = 0;
    QString text; // what was read, cut short for the sent log
};
// The page's body text up to its first "<", then up to its first ":", must
// be an integer. An empty body is no answer.
Answer parseAnswer(const QByteArray &body);

// The gateway's addresses; every value is percent-encoded as UTF-8.
QUrl sendUrl(const Account &account, const QStringList &numbers, const QString &text);
QUrl balanceUrl(const Account &account);
QUrl accountPageUrl(const Account &account);

} // namespace SmsSend

namespace SmsSend {
class GatewayRequest;
}

// One window's sending: the target list, a timer that sends a batch on each
// tick while no request is in flight, balance queries queued between the
// batches, the gateway's answers and the batches it refused put back at the
// top of the list. The list model is shared with the window's list view.
// Each request is tried exactly once: a gateway that drops the connection
// may have sent the batch, so it is never asked again behind the operator's
// back.
class SmsRun : public QObject
{
    Q_OBJECT
public:
    enum class Color { Normal, Red, Green };
    Q_ENUM(Color)
    enum class BatchResult {
        Accepted,    // the gateway took the batch
        Refused,     // the gateway refused it (or answered nonsense): put back
        Unconfirmed, // no answer came: it may have gone out, so not put back
    };
    Q_ENUM(BatchResult)

    explicit SmsRun(QObject *parent = nullptr);
    ~SmsRun() override;

    void setAccount(const SmsSend::Account &account) { m_account = account; }
    const SmsSend::Account &account() const { return m_account; }

    QStringListModel *list() const { return m_list; }
    QStringList numbers() const;
    // Replaces the list; it is expected to be checked already.
    void setNumbers(const QStringList &numbers);
    // Removes the rows given (any order, duplicates allowed).
    void removeRows(QList<int> rows);

    int batchSize() const { return m_batchSize; }
    void setBatchSize(int size) { m_batchSize = qMax(1, size); }
    void setInterval(int ms);
    void setTransferTimeout(int ms) { m_transferTimeout = ms; }

    bool isRunning() const;
    // A request is in flight.
    bool isBusy() const { return m_request != nullptr; }
    bool balanceQueued() const { return m_balanceQueued; }
    int total() const { return m_total; }
    int progress() const { return m_progress; }
    QStringList lastBatch() const { return m_lastBatch; }
    qint64 balance() const { return m_balance; } // -1 until one was read
    QString text() const { return m_text; }

    // "发送": sends the text to the list, batch by batch.
    void start(const QString &text);
    // "中断发送": no further batch goes out. A request in flight is still
    // answered and handled (a refused batch comes back to the list).
    void stop();
    // "余额刷新": only with a complete account. During a run it waits for the
    // next tick (at most one waits); otherwise it goes out at once unless a
    // request is in flight.
    void requestBalance();
    // Gives up the request in flight as unanswered (the window is closing).
    void abandon();

signals:
    void statusChanged(const QString &text, SmsRun::Color color);
    void balanceChanged(qint64 balance);
    // After each batch's answer, with the numbers and what the gateway said.
    void batchAnswered(const QStringList &numbers, SmsRun::BatchResult result, const QString &answer);
    void runningChanged(bool running);
    // Batches of this run that got no answer, when the run ends (or when such
    // an answer comes after the end).
    void unconfirmed(const QStringList &numbers);

private:
    enum class Request { None, Balance, Batch };
    void tick();
    void send(const QUrl &url, Request kind);
    void answered(const QByteArray &body, const QString &netError);
    void handle(const SmsSend::Answer &answer, Request kind, const QStringList &numbers, const QString &netError);
    void putBack(const QStringList &numbers);
    void endRun();
    void status(const QString &text, Color color = Color::Normal);

    SmsSend::Account m_account;
    QStringListModel *m_list;
    QTimer *m_timer;
    SmsSend::GatewayRequest *m_request = nullptr;
    Request m_inFlight = Request::None;
    QStringList m_inFlightNumbers;
    QStringList m_lastBatch;
    QStringList m_unconfirmed;
    QString m_text;
    int m_batchSize = 1;
    int m_total = 0;
    int m_progress = 0;
    int m_transferTimeout = SmsSend::kDefaultTransferTimeoutMs;
    qint64 m_balance = -1;
    bool m_balanceQueued = false;
};
