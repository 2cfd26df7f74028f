/*
 * Reads and writes the SMTP settings of the "comm" section of an ini file, checks addresses,
 * subjects and settings, and sends one plain-text message to each address of a list through
 * libcurl. MailSettings::load and save move the password between the file (scrambled) and the
 * desktop keyring. A Session turns the settings into one curl handle in setUp and reuses that
 * handle for every send. Each send builds the message with buildMessage and sorts curl failures
 * into ones for this address only and fatal ones for the whole server. sendAll drives one Session
 * over the jobs in order and stops on cancel or on a fatal outcome; MailRun runs sendAll on a
 * std::thread of its own and emits its signals from that thread.
 */
#include "exchange/MailSend.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/SecretStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace MailSend {
namespace {
const QString kSection = QStringLiteral("comm");
// Value of "passStore" saying that the password is kept in the keyring and not in the file.
const QString kKeyringMarker = QStringLiteral("keyring");
// Port used for Tls::None and for port text that is not a valid port.
constexpr int kDefaultPort = 25;

// The keyring entry of the password belongs to one settings file, so two
// installations on one desktop keep their own.
QString keyringKey(const QString &path)
{
    // The absolute path makes "comm.ini" and the same file named by its full path share one
    // keyring entry.
    return QStringLiteral("comm.ini smtp ") + QFileInfo(path).absoluteFilePath();
}

// std::call_once makes curl_global_init run a single time, even when a MailRun constructor and a
// Session on a worker thread reach it together.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// DEL (0x7f) and everything above it count as non-ASCII; control characters below 0x20 pass here
// and are rejected earlier by addressProblem.
bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Base64 in lines of at most 76 characters, each ended by CRLF.
QByteArray base64Lines(const QByteArray &data)
{
    // Example: 100 bytes give 136 base64 characters, sent as lines of 76 and 60, each ended by
    // CRLF. The reserve is then 136 + 2 + 2 = 140, exactly the output size. Empty data gives empty
    // output.
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

// RFC 2047 encoded words of at most 39 bytes of UTF-8 each (so every header
// line stays under 78 characters), never splitting a character, joined by
// folding whitespace.
QByteArray encodedWords(const QString &text)
{
    // An empty subject gives an empty header value, not an empty encoded word.
    if (text.isEmpty())
        return QByteArray();
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        // A surrogate pair is taken whole, so a 4-byte UTF-8 character is never split across two
        // words.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            len = 2;
        const QByteArray ch = text.mid(i, len).toUtf8();
        i += len - 1;
        // The non-empty test keeps a single wide character from producing an empty word. Example:
        // Chinese characters take 3 bytes each, so 13 of them fill a 39-byte word. 39 bytes become
        // 52 base64 characters; the "=?UTF-8?B?" and "?=" wrapping brings the word to 64
        // characters.
        if (!chunk.isEmpty() && chunk.size() + ch.size() > 39) {
            words << chunk;
            chunk.clear();
        }
        chunk += ch;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray &w : words) {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QString domainOf(const QString &address)
{
    // The last '@' is used, so "a@b@c" gives "c"; an address without '@' gives an empty domain.
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? QString() : address.mid(at + 1);
}

// A host name or address literal that can stand in a URL as it is.
bool plainHost(const QString &host)
{
    // ':' is allowed for IPv6 literals, which setUp wraps in brackets. Characters such as '/', '@'
    // or spaces are refused because they would change how the URL is parsed.
    if (host.isEmpty())
        return false;
    for (QChar c : host) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '-' || u == ':' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

QString curlText(CURLcode rc, const char *errbuf)
{
    // The error-buffer text is more specific, so it is preferred. send clears the buffer before
    // each transfer, so an empty buffer falls back to the generic text for the code.
    const QString detail = QString::fromUtf8(errbuf).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : detail;
}

// Failures after which nothing else could be sent on this server.
bool serverFailure(CURLcode rc)
{
    // A code listed here makes send mark the outcome fatal, and sendAll then stops the run. Any
    // other code counts as a failure of the one address only.
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_LOGIN_DENIED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_AUTH_ERROR:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
        return true;
    default:
        return false;
    }
}

// The operator's words for a failure of the server as a whole.
QString serverFailureText(CURLcode rc, const QString &detail)
{
    QString what;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        what = QStringLiteral("找不到SMTP服务器，请检查服务器地址和网络连接");
        break;
    case CURLE_COULDNT_CONNECT:
        what = QStringLiteral("无法连接到SMTP服务器，请检查服务器地址、端口和网络连接");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        what = QStringLiteral("SMTP服务器长时间没有响应");
        break;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        what = QStringLiteral("SMTP服务器拒绝登录，请检查SMTP用户名和密码");
        break;
    case CURLE_USE_SSL_FAILED:
        what = QStringLiteral("SMTP服务器不支持加密连接(STARTTLS)");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
        what = QStringLiteral("SMTP服务器的证书未通过验证");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        what = QStringLiteral("与SMTP服务器建立加密连接失败");
        break;
    default:
        what = QStringLiteral("与SMTP服务器通讯失败");
        break;
    }
    // curl's own detail follows in full-width brackets, so the operator sees both the summary and
    // the cause.
    return what + QStringLiteral("（") + detail + QStringLiteral("）");
}
} // namespace

// ---------------------------------------------------------------------------
// Settings

int standardPort(Tls tls)
{
    // The switch has no default, so Tls::None, or any value outside the enum, falls through to
    // port 25.
    switch (tls) {
    case Tls::StartTls:
        return 587;
    case Tls::Implicit:
        return 465;
    case Tls::None:
        break;
    }
    return kDefaultPort;
}

int portNumber(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // Example: " 587 " gives 587; "0", "70000", "abc" and "" each give 25.
    return ok && port > 0 && port <= 65535 ? port : kDefaultPort;
}

QString MailSettings::defaultHost()
{
    return QStringLiteral("smtp.163.com");
}

QString MailSettings::defaultPath()
{
    return AppPaths::ExePath() + QStringLiteral("comm.ini");
}

bool MailSettings::load(const QString &path, QString *error)
{
    *this = MailSettings();
    IniFile ini;
    // A missing file is not an error: the defaults set just above stand. A file that exists but
    // cannot be read is an error.
    if (!ini.load(path)) {
        if (!QFileInfo::exists(path))
            return true;
        if (error)
            *error = QStringLiteral("无法读取文件 ") + path;
        return false;
    }
    // smtp and port fall back to the current defaults; user and email fall back to empty.
    smtp = ini.value(kSection, QStringLiteral("smtp"), smtp);
    port = ini.value(kSection, QStringLiteral("port"), port);
    user = ini.value(kSection, QStringLiteral("user"));
    email = ini.value(kSection, QStringLiteral("email"));
    // Written as "1" or "0"; anything that is not a number counts as unset.
    needLogin = ini.value(kSection, QStringLiteral("pass1")).trimmed().toInt() != 0;
    const int tlsValue = ini.value(kSection, QStringLiteral("tls")).trimmed().toInt();
    // 1 gives StartTls and 2 gives Implicit; unset, non-numeric or any other number gives None.
    tls = tlsValue == 1 ? Tls::StartTls : tlsValue == 2 ? Tls::Implicit : Tls::None;
    caFile = ini.value(kSection, QStringLiteral("cacert"));

    password.clear();
    if (ini.value(kSection, QStringLiteral("passStore")) == kKeyringMarker) {
        // With the marker set but no keyring running, the password stays empty; the file holds no
        // copy to fall back on.
        if (SecretStore::keyringAvailable())
            password = SecretStore::readKeyring(keyringKey(path)).value_or(QString());
    } else if (ini.contains(kSection, QStringLiteral("passEnc"))) {
        password = SecretStore::unscramble(ini.value(kSection, QStringLiteral("passEnc")));
    } else {
        // Files of older versions hold it as typed; the next save replaces it.
        password = ini.value(kSection, QStringLiteral("pass"));
    }
    return true;
}

bool MailSettings::save(const QString &path, QString *error) const
{
    IniFile ini;
    // The result is ignored: a missing file simply starts from empty and is created by the save
    // below.
    ini.load(path); // other keys and sections stay as they are
    ini.setValue(kSection, QStringLiteral("smtp"), smtp);
    ini.setValue(kSection, QStringLiteral("port"), port);
    ini.setValue(kSection, QStringLiteral("user"), user);
    ini.setValue(kSection, QStringLiteral("email"), email);
    ini.setValue(kSection, QStringLiteral("pass1"), needLogin ? QStringLiteral("1") : QStringLiteral("0"));
    // Written as the enum's number, which is the 0/1/2 mapping that load reads back.
    ini.setValue(kSection, QStringLiteral("tls"), QString::number(int(tls)));
    ini.setValue(kSection, QStringLiteral("cacert"), caFile);
    ini.remove(kSection, QStringLiteral("pass"));

    // Read before passStore is changed below, because the empty-password branch needs the state on
    // file.
    const bool wasInKeyring = ini.value(kSection, QStringLiteral("passStore")) == kKeyringMarker;
    const bool keyring = SecretStore::keyringAvailable();
    if (password.isEmpty()) {
        ini.remove(kSection, QStringLiteral("passEnc"));
        if (keyring) {
            SecretStore::removeKeyring(keyringKey(path));
            ini.remove(kSection, QStringLiteral("passStore"));
        }
        // Without the keyring an entry kept there could not be read either:
        // the marker stays so that it is found again once the keyring runs.
        else if (!wasInKeyring) {
            ini.remove(kSection, QStringLiteral("passStore"));
        }
    } else if (keyring && SecretStore::writeKeyring(keyringKey(path), password)) {
        ini.setValue(kSection, QStringLiteral("passStore"), kKeyringMarker);
        ini.remove(kSection, QStringLiteral("passEnc"));
    } else {
        ini.setValue(kSection, QStringLiteral("passEnc"), SecretStore::scramble(password));
        ini.remove(kSection, QStringLiteral("passStore"));
    }
    // The file is saved so that only its owner can read it, because it may hold the scrambled
    // password.
    return ini.save(path, /*ownerOnly*/ true, error);
}

QString settingsProblem(const MailSettings &settings)
{
    // Checks run in order and the first problem found is returned. The port is not checked,
    // because portNumber falls back to 25.
    const QString host = settings.smtp.trimmed();
    if (host.isEmpty())
        return QStringLiteral("请输入SMTP服务器地址！");
    if (!plainHost(host))
        return QStringLiteral("SMTP服务器地址不正确：") + host;
    if (settings.needLogin && settings.user.isEmpty())
        return QStringLiteral("服务器验证需要SMTP用户名，请输入SMTP用户名！");
    if (cleanAddress(settings.email).isEmpty())
        return QStringLiteral("请输入发送者(回复地址)！");
    if (const QString why = addressProblem(settings.email); !why.isEmpty())
        return QStringLiteral("发送者(回复地址)不正确：") + why;
    return QString();
}

// ---------------------------------------------------------------------------
// Addresses and the message

QString cleanAddress(const QString &address)
{
    return address.trimmed();
}

QString addressProblem(const QString &address)
{
    const QString a = cleanAddress(address);
    if (a.isEmpty())
        return QStringLiteral("邮件地址为空");
    // Control characters are checked before spaces, so a line break is reported as a line break
    // even though isSpace would also match it.
    for (QChar c : a) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f)
            return QStringLiteral("邮件地址含有换行或控制字符");
    }
    // Spaces can only sit inside the address here, because cleanAddress has already trimmed the
    // ends.
    for (QChar c : a) {
        if (c.isSpace())
            return QStringLiteral("邮件地址中间含有空格");
    }
    for (QChar c : a) {
        // These characters could end the address early or add a second recipient once it is put
        // between angle brackets in the SMTP commands.
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char(',') || c == QLatin1Char(';'))
            return QStringLiteral("邮件地址含有不允许的字符“") + c + QStringLiteral("”");
    }
    // A full-width space was already caught by isSpace; this rejects any other non-ASCII
    // character. buildMessage and send depend on this when they convert the address with toLatin1.
    if (!isAscii(a))
        return QStringLiteral("邮件地址含有全角或非英文字符");
    if (a.count(QLatin1Char('@')) != 1)
        return QStringLiteral("邮件地址必须含有一个且只有一个“@”");
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    // Example: "@x.com" and "user@" are both refused here.
    if (at == 0 || at == a.size() - 1)
        return QStringLiteral("邮件地址“@”的前后都不能为空");
    if (a.size() > 254)
        return QStringLiteral("邮件地址太长");
    return QString();
}

QString subjectProblem(const QString &subject)
{
    for (QChar c : subject) {
        const ushort u = c.unicode();
        // U+2028, U+2029 and NEL count as line breaks as well. A tab is the only control character
        // allowed.
        if (u == '\r' || u == '\n' || u == 0x2028 || u == 0x2029 || u == 0x85)
            return QStringLiteral("邮件标题中不能含有换行，请改为一行后再发送！");
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return QStringLiteral("邮件标题中含有控制字符，请删除后再发送！");
    }
    return QString();
}

QByteArray newMessageId(const QString &from)
{
    QString domain = domainOf(cleanAddress(from));
    // The domain is tested by running "x@" plus the domain through addressProblem. An unusable or
    // missing domain becomes "localhost".
    if (domain.isEmpty() || !addressProblem(QStringLiteral("x@") + domain).isEmpty())
        domain = QStringLiteral("localhost");
    quint64 random[2];
    QRandomGenerator::system()->fillRange(random);
    // Format: the millisecond time in base 36, a dot, 32 hex digits from 16 random bytes, '@' and
    // the domain.
    return QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36) + '.' +
           QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex() + '@' + domain.toLatin1();
}

QByteArray buildMessage(const Mail &mail, const QString &to, const QDateTime &date, const QByteArray &messageId)
{
    // From and Reply-To are both the sender. toLatin1 is lossless only because settingsProblem has
    // refused non-ASCII sender addresses.
    const QByteArray from = cleanAddress(mail.from).toLatin1();
    QByteArray out;
    out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "From: " + from + "\r\n";
    out += "Reply-To: " + from + "\r\n";
    out += "To: " + cleanAddress(to).toLatin1() + "\r\n";
    out += "Subject: " + encodedWords(mail.subject) + "\r\n";
    out += "Message-ID: <" + messageId + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "\r\n";
    // Text in its canonical form: every line ends with CRLF.
    QString body = mail.body;
    // The order matters. CRLF first becomes LF, then a lone CR becomes LF, then every LF becomes
    // CRLF; "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n". Without the first step, CRLF would turn into
    // CR CR LF.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    out += base64Lines(body.toUtf8());
    return out;
}

// ---------------------------------------------------------------------------
// Session

struct Session::Impl
{
    MailSettings settings;
    Limits limits;
    CURL *curl = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    // payload and sentBytes are reset by send for each message and consumed by the read callback.
    QByteArray payload;
    qsizetype sentBytes = 0;
    // Set only for the length of one curl_easy_perform, so the progress callback never reads a
    // flag from an earlier send.
    const std::atomic_bool *cancel = nullptr;
    QString problem;

    static size_t read(char *buffer, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<Impl *>(user);
        // Copies as much as fits and advances sentBytes. Example: with 100 bytes left and room for
        // 64, it returns 64, then 36, then 0; returning 0 ends the upload.
        const size_t room = size * count;
        const size_t left = size_t(self->payload.size() - self->sentBytes);
        const size_t n = left < room ? left : room;
        std::memcpy(buffer, self->payload.constData() + self->sentBytes, n);
        self->sentBytes += qsizetype(n);
        return n;
    }

    static int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto *self = static_cast<Impl *>(user);
        // A non-zero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which send reports as
        // cancelled.
        return self->cancel && self->cancel->load() ? 1 : 0;
    }

    void setUp()
    {
        problem = MailSend::settingsProblem(settings);
        // With a settings problem, no handle is created; send and sendAll return the problem as
        // fatal before curl is used.
        if (!problem.isEmpty())
            return;
        const QString host = settings.smtp.trimmed();
        initCurlOnce();
        curl = curl_easy_init();
        if (!curl) {
            problem = QStringLiteral("无法初始化邮件发送组件");
            return;
        }
        const QString urlHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
        const QByteArray url = (settings.tls == Tls::Implicit ? QByteArray("smtps://") : QByteArray("smtp://")) +
                               urlHost.toLatin1() + ':' + QByteArray::number(portNumber(settings.port));
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        // Only SMTP and SMTPS are allowed, whatever the URL turns out to be.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        // No signals are used for timeouts, because the handle runs on a worker thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Impl::read);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        // Progress reporting must be switched on, or the cancel callback below is never called.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connect);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.response);
        // A transfer below 1 byte a second for lowSpeed seconds is aborted.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeed);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.total);
        if (settings.tls == Tls::StartTls)
            curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caFile.trimmed().isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(settings.caFile.trimmed()).constData());
        if (settings.needLogin) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.toUtf8().constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.toUtf8().constData());
        }
        const QByteArray from = '<' + cleanAddress(settings.email).toLatin1() + '>';
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    }
};

Session::Session(const MailSettings &settings, const Limits &limits) : d(std::make_unique<Impl>())
{
    d->settings = settings;
    d->limits = limits;
    // Construction never throws on bad settings; the caller reads them back through
    // settingsProblem.
    d->setUp();
}

Session::~Session()
{
    // curl is null when setUp stopped early, so cleanup is skipped in that case.
    if (d->curl)
        curl_easy_cleanup(d->curl);
    // The password copy goes with the settings; curl keeps its own and
    // clears it on cleanup.
    d->settings.password.fill(QLatin1Char('\0'));
}

QString Session::settingsProblem() const
{
    return d->problem;
}

Outcome Session::send(const Mail &mail, const QString &address, const std::atomic_bool *cancel)
{
    Outcome out;
    // A settings problem is fatal, because every address would fail the same way.
    if (!d->problem.isEmpty()) {
        out.error = d->problem;
        out.fatal = true;
        return out;
    }
    // A bad address fails only this job.
    if (const QString why = addressProblem(address); !why.isEmpty()) {
        out.error = why;
        return out;
    }
    // A bad subject is fatal, because every message carries the same subject.
    if (const QString why = subjectProblem(mail.subject); !why.isEmpty()) {
        out.error = why;
        out.fatal = true;
        return out;
    }
    const QString to = cleanAddress(address);
    Mail m = mail;
    // The header From is forced to the configured sender, so it matches the MAIL FROM set in
    // setUp.
    m.from = d->settings.email;
    d->payload = buildMessage(m, to, QDateTime::currentDateTime(), newMessageId(m.from));
    // The handle is reused between messages, so the upload position is reset for each one.
    d->sentBytes = 0;
    d->cancel = cancel;
    // Cleared so that curlText does not report text left over from a previous message.
    d->errbuf[0] = '\0';
    const QByteArray rcpt = '<' + to.toLatin1() + '>';
    curl_slist *recipients = curl_slist_append(nullptr, rcpt.constData());
    curl_easy_setopt(d->curl, CURLOPT_MAIL_RCPT, recipients);
    const CURLcode rc = curl_easy_perform(d->curl);
    // The recipient option is detached before the list is freed, so the handle never keeps a
    // pointer to freed memory.
    curl_easy_setopt(d->curl, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(recipients);
    d->cancel = nullptr;
    if (rc == CURLE_OK) {
        out.ok = true;
        return out;
    }
    const QString detail = curlText(rc, d->errbuf);
    // Cancellation is checked first, so it is never taken for a server failure.
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        out.cancelled = true;
        out.error = QStringLiteral("发送被中断");
        return out;
    }
    long code = 0;
    curl_easy_getinfo(d->curl, CURLINFO_RESPONSE_CODE, &code);
    // curl's error text tells a refused recipient, which fails this address only, from a refused
    // sender; the server's last reply code is shown with either.
    if (detail.startsWith(QLatin1String("RCPT failed"))) {
        out.error = QStringLiteral("服务器拒绝了这个收件人（") + QString::number(code) + QStringLiteral("）");
        return out;
    }
    if (detail.startsWith(QLatin1String("MAIL failed"))) {
        // The sender is refused: every other message would be too.
        out.error = QStringLiteral("SMTP服务器拒绝从发送者地址发信（") + QString::number(code) +
                    QStringLiteral("），请检查发送者地址和是否需要服务器验证");
        out.fatal = true;
        return out;
    }
    if (serverFailure(rc)) {
        out.error = serverFailureText(rc, detail);
        out.fatal = true;
        return out;
    }
    // Any other failure is counted against this address, and the run goes on.
    out.error = QStringLiteral("发送失败（") + detail + QStringLiteral("）");
    return out;
}

// ---------------------------------------------------------------------------
// Runs

Summary sendAll(const MailSettings &settings, const Limits &limits, const Mail &mail, const QList<Job> &jobs,
                const std::atomic_bool *cancel, const std::function<void(int, const Job &)> &sending,
                const std::function<void(int, const Job &, const Outcome &)> &done)
{
    Summary summary;
    // Checked before the Session is built, so a bad subject never opens a connection.
    if (const QString why = subjectProblem(mail.subject); !why.isEmpty()) {
        summary.fatalError = why;
        return summary;
    }
    Session session(settings, limits);
    if (const QString why = session.settingsProblem(); !why.isEmpty()) {
        summary.fatalError = why;
        return summary;
    }
    for (int i = 0; i < jobs.size(); ++i) {
        if (cancel && cancel->load()) {
            summary.stopped = true;
            break;
        }
        const Job &job = jobs.at(i);
        if (sending)
            sending(i, job);
        const Outcome outcome = session.send(mail, job.address, cancel);
        // A cancelled or fatal job is counted neither as sent nor as failed, and done is not
        // called for it.
        if (outcome.cancelled) {
            summary.stopped = true;
            break;
        }
        if (outcome.fatal) {
            summary.fatalError = outcome.error;
            break;
        }
        if (outcome.ok)
            ++summary.sent;
        else
            ++summary.failed;
        if (done)
            done(i, job, outcome);
    }
    return summary;
}

// Construction happens in the creating thread, so curl's global init is done before start launches
// the worker thread.
MailRun::MailRun(const MailSettings &settings, const Mail &mail, const QList<Job> &jobs, QObject *parent)
    : QObject(parent), m_settings(settings), m_mail(mail), m_jobs(jobs)
{
    // Before any thread of ours touches curl.
    initCurlOnce();
}

MailRun::~MailRun()
{
    // The thread captures this, so it must be stopped and joined before the members are destroyed.
    cancel();
    wait();
}

void MailRun::start()
{
    // A thread that has ended but was never joined still counts as joinable, so start does nothing
    // again until wait has been called.
    if (m_thread.joinable())
        return;
    m_cancel = false;
    m_running = true;
    m_thread = std::thread([this] {
        const Summary s = sendAll(
            m_settings, m_limits, m_mail, m_jobs, &m_cancel,
            [this](int i, const Job &job) { emit sending(i, job.row, job.address); },
            [this](int i, const Job &job, const Outcome &o) {
                emit addressDone(i, job.row, job.address, o.ok, o.error);
            });
        // Cleared before finished is emitted, so a receiver handling finished sees the run as not
        // running.
        m_running = false;
        emit finished(s.sent, s.failed, s.stopped, s.fatalError);
    });
}

void MailRun::wait()
{
    // After the join the thread can no longer be joined, which lets start launch a new run.
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace MailSend
