#include "registration/Scanner.h"

#include "app/ImageUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// SANE is used by one operation at a time in the whole program, and only
// from the worker doing that operation: backends are not written for
// concurrent calls (a cancel from another thread races the read it stops),
// and a device cannot scan twice at once. The wait for it is bounded, so a
// backend that never comes back fails later operations instead of hanging
// them.
std::timed_mutex g_saneMutex;
bool g_saneReady = false;
constexpr auto kSaneWait = 30s;

// How often a waiting read looks at the cancel flag.
constexpr int kSliceMs = 50;
// A device that sends nothing for this long is given up.
constexpr auto kStallLimit = 60s;
// How long a device that has just started a page is given to begin sending
// before it is stopped.
constexpr int kStartWaitMs = 2000;

QString busyMessage()
{
    return QStringLiteral("扫描仪驱动正被占用或没有响应，请稍后再试；一直如此时请重新启动程序。");
}

void exitSane()
{
    // At program exit no job is left running (a job waits for its worker);
    // should one be, SANE stays as it is rather than being pulled away.
    std::unique_lock lock(g_saneMutex, std::try_to_lock);
    if (lock.owns_lock() && g_saneReady) {
        sane_exit();
        g_saneReady = false;
    }
}

// Call with g_saneMutex held.
SANE_Status ensureSane()
{
    if (g_saneReady)
        return SANE_STATUS_GOOD;
    SANE_Int version = 0;
    const SANE_Status st = sane_init(&version, nullptr);
    if (st != SANE_STATUS_GOOD)
        return st;
    g_saneReady = true;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(exitSane);
    }
    return SANE_STATUS_GOOD;
}

QString statusText(SANE_Status st)
{
    switch (st) {
    case SANE_STATUS_UNSUPPORTED: return QStringLiteral("扫描仪不支持该操作");
    case SANE_STATUS_CANCELLED: return QStringLiteral("操作已被取消");
    case SANE_STATUS_DEVICE_BUSY: return QStringLiteral("扫描仪正忙");
    case SANE_STATUS_INVAL: return QStringLiteral("参数无效");
    case SANE_STATUS_EOF: return QStringLiteral("没有更多数据");
    case SANE_STATUS_JAMMED: return QStringLiteral("扫描仪卡纸");
    case SANE_STATUS_NO_DOCS: return QStringLiteral("进纸器中没有文档");
    case SANE_STATUS_COVER_OPEN: return QStringLiteral("扫描仪盖板没有合上");
    case SANE_STATUS_IO_ERROR: return QStringLiteral("扫描仪读写错误，可能已经断开连接");
    case SANE_STATUS_NO_MEM: return QStringLiteral("内存不足");
    case SANE_STATUS_ACCESS_DENIED: return QStringLiteral("无权使用该扫描仪");
    default: return QString::fromUtf8(sane_strstatus(st));
    }
}

QString failed(const QString &what, SANE_Status st)
{
    return what + statusText(st) + QStringLiteral("。");
}

int findOption(SANE_Handle h, const char *name, const SANE_Option_Descriptor **desc)
{
    SANE_Int count = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (d && d->name && std::strcmp(d->name, name) == 0) {
            *desc = d;
            return i;
        }
    }
    return -1;
}

bool parseBool(const QString &text, bool *ok)
{
    const QString t = text.trimmed().toLower();
    *ok = true;
    if (t == QLatin1String("yes") || t == QLatin1String("true") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("no") || t == QLatin1String("false") || t == QLatin1String("0"))
        return false;
    *ok = false;
    return false;
}

// Sets one option from its text form; false when the device refuses it.
bool setOption(SANE_Handle h, const QByteArray &name, const QString &value, SANE_Status *st)
{
    const SANE_Option_Descriptor *d = nullptr;
    const int index = findOption(h, name.constData(), &d);
    *st = SANE_STATUS_INVAL;
    if (index < 0 || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    bool ok = true;
    SANE_Int info = 0;
    switch (d->type) {
    case SANE_TYPE_BOOL: {
        SANE_Bool b = parseBool(value, &ok) ? SANE_TRUE : SANE_FALSE;
        if (ok)
            *st = sane_control_option(h, index, SANE_ACTION_SET_VALUE, &b, &info);
        break;
    }
    case SANE_TYPE_INT: {
        SANE_Int n = value.trimmed().toInt(&ok);
        if (ok && d->size == SANE_Int(sizeof(SANE_Word)))
            *st = sane_control_option(h, index, SANE_ACTION_SET_VALUE, &n, &info);
        break;
    }
    case SANE_TYPE_FIXED: {
        SANE_Fixed f = SANE_FIX(value.trimmed().toDouble(&ok));
        if (ok && d->size == SANE_Int(sizeof(SANE_Word)))
            *st = sane_control_option(h, index, SANE_ACTION_SET_VALUE, &f, &info);
        break;
    }
    case SANE_TYPE_STRING: {
        const QByteArray utf8 = value.toUtf8();
        if (utf8.size() >= d->size)
            break;
        std::vector<char> buffer(size_t(d->size), '\0');
        std::memcpy(buffer.data(), utf8.constData(), size_t(utf8.size()));
        *st = sane_control_option(h, index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
        break;
    }
    default:
        break;
    }
    return *st == SANE_STATUS_GOOD;
}

bool offersValue(const SANE_Option_Descriptor *d, const char *value)
{
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return true;
    for (const SANE_String_Const *s = d->constraint.string_list; s && *s; ++s) {
        if (std::strcmp(*s, value) == 0)
            return true;
    }
    return false;
}

struct Frame
{
    SANE_Parameters params{};
    QByteArray data;
    int lines = 0;
};

bool supported(const SANE_Parameters &p)
{
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
        return false;
    switch (p.format) {
    case SANE_FRAME_GRAY:
        return (p.depth == 1 && p.bytes_per_line * 8 >= p.pixels_per_line)
               || ((p.depth == 8 || p.depth == 16) && p.bytes_per_line >= p.pixels_per_line * p.depth / 8);
    case SANE_FRAME_RGB:
        return (p.depth == 8 || p.depth == 16) && p.bytes_per_line >= p.pixels_per_line * 3 * p.depth / 8;
    case SANE_FRAME_RED:
    case SANE_FRAME_GREEN:
    case SANE_FRAME_BLUE:
        return (p.depth == 8 || p.depth == 16) && p.bytes_per_line >= p.pixels_per_line * p.depth / 8;
    default:
        return false;
    }
}

QString unsupportedMessage(const SANE_Parameters &p)
{
    return QStringLiteral("扫描仪送来的图像格式不受支持（格式%1，每个样本%2位，每行%3像素）。")
        .arg(int(p.format))
        .arg(p.depth)
        .arg(p.pixels_per_line);
}

// Sample i of a line, reduced to 8 bits (16-bit samples come in the host's
// byte order).
inline uchar sample8(const uchar *line, int i, int depth)
{
    if (depth == 8)
        return line[i];
    quint16 v;
    std::memcpy(&v, line + 2 * i, 2);
    return uchar(v >> 8);
}

QImage assemble(const std::vector<Frame> &frames, QString *error)
{
    const Frame &first = frames.front();
    const SANE_Parameters &p = first.params;
    const int width = p.pixels_per_line;
    int height = first.lines;
    if (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) {
        const bool gray = p.format == SANE_FRAME_GRAY;
        QImage img(width, height, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        if (img.isNull()) {
            *error = QStringLiteral("扫描的图像太大，内存不足。");
            return {};
        }
        for (int y = 0; y < height; ++y) {
            const auto *src = reinterpret_cast<const uchar *>(first.data.constData()) + qsizetype(y) * p.bytes_per_line;
            uchar *dst = img.scanLine(y);
            if (gray && p.depth == 1) {
                // One bit per pixel, the first pixel in the high bit; a set
                // bit is black.
                for (int x = 0; x < width; ++x)
                    dst[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
            } else {
                const int samples = gray ? width : width * 3;
                for (int i = 0; i < samples; ++i)
                    dst[i] = sample8(src, i, p.depth);
            }
        }
        return img;
    }
    // Three passes, one colour each, in any order.
    const Frame *channel[3] = {nullptr, nullptr, nullptr};
    for (const Frame &f : frames) {
        const int c = f.params.format == SANE_FRAME_RED ? 0 : f.params.format == SANE_FRAME_GREEN ? 1 : 2;
        if (f.params.pixels_per_line != width || f.params.depth != p.depth || channel[c]) {
            *error = unsupportedMessage(f.params);
            return {};
        }
        channel[c] = &f;
        height = std::min(height, f.lines);
    }
    if (!channel[0] || !channel[1] || !channel[2]) {
        *error = unsupportedMessage(p);
        return {};
    }
    QImage img(width, height, QImage::Format_RGB888);
    if (img.isNull()) {
        *error = QStringLiteral("扫描的图像太大，内存不足。");
        return {};
    }
    for (int y = 0; y < height; ++y) {
        uchar *dst = img.scanLine(y);
        for (int c = 0; c < 3; ++c) {
            const Frame &f = *channel[c];
            const auto *src = reinterpret_cast<const uchar *>(f.data.constData()) + qsizetype(y) * f.params.bytes_per_line;
            for (int x = 0; x < width; ++x)
                dst[3 * x + c] = sample8(src, x, p.depth);
        }
    }
    return img;
}

// Waits until fd has data, at most timeoutMs, looking at `cancel` between
// slices (null: not at all). True when data is there.
bool waitReadable(int fd, int timeoutMs, const std::atomic_bool *cancel)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (cancel && *cancel)
            return false;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(std::min<qint64>(left, kSliceMs)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// The open device, stopped and closed on every way out, from the worker that
// opened it.
class OpenDevice
{
public:
    explicit OpenDevice(SANE_Handle h) : m_handle(h) {}
    ~OpenDevice()
    {
        // A backend hands a page to a reader of its own, which first sets
        // up its buffers; stopping that reader before it has sent anything
        // can cut it off inside the allocator (SANE stops such readers with
        // an asynchronous thread cancel) and leave the process's allocator
        // locked. So a page that has sent nothing yet is given a moment to
        // begin first.
        if (m_pageStarted && !m_delivered && m_selectFd >= 0)
            waitReadable(m_selectFd, kStartWaitMs, nullptr);
        // Ends a scan in progress, or the last frame of a finished one (the
        // standard asks for this before the next scan).
        sane_cancel(m_handle);
        sane_close(m_handle);
    }
    OpenDevice(const OpenDevice &) = delete;
    OpenDevice &operator=(const OpenDevice &) = delete;
    SANE_Handle handle() const { return m_handle; }

    // After sane_start: where the backend has a descriptor to wait on,
    // reads wait on it and go non-blocking if the backend allows; without
    // one they block (an empty non-blocking read could only be retried
    // blindly).
    void pageStarted()
    {
        m_pageStarted = true;
        m_delivered = false;
        SANE_Int fd = -1;
        m_selectFd = sane_get_select_fd(m_handle, &fd) == SANE_STATUS_GOOD ? fd : -1;
        if (m_selectFd >= 0)
            sane_set_io_mode(m_handle, SANE_TRUE);
    }
    void delivered() { m_delivered = true; }

    enum Wait { Ready, Cancelled, Stalled };
    // Before each read: returns once the device has data (or, without a
    // descriptor to wait on, at once), the scan is cancelled or the device
    // has sent nothing for too long.
    Wait waitForData(const std::atomic_bool &cancel, std::chrono::steady_clock::time_point lastData) const
    {
        if (cancel)
            return Cancelled;
        if (m_selectFd < 0)
            return Ready;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            lastData + kStallLimit - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Stalled;
        if (waitReadable(m_selectFd, int(left.count()), &cancel))
            return Ready;
        return cancel ? Cancelled : Stalled;
    }

private:
    SANE_Handle m_handle;
    bool m_pageStarted = false;
    bool m_delivered = false;
    int m_selectFd = -1;
};

ScanOutcome failure(const QString &message)
{
    ScanOutcome out;
    out.status = ScanOutcome::Failed;
    out.message = message;
    return out;
}

ScanOutcome cancelled()
{
    ScanOutcome out;
    out.status = ScanOutcome::Cancelled;
    out.message = Scanner::cancelledMessage();
    return out;
}

} // namespace

QString ScannerDevice::label() const
{
    const QString what = QStringList{vendor, model}.join(QLatin1Char(' ')).trimmed();
    return what.isEmpty() ? name : what + QStringLiteral(" (") + name + QLatin1Char(')');
}

namespace Scanner {

QString noScannerMessage()
{
    return QStringLiteral("没有找到扫描仪！请检查扫描仪是否已经连接并打开电源，然后再试。");
}

QString cancelledMessage()
{
    return QStringLiteral("传输被中止。");
}

QString stalledMessage()
{
    return QStringLiteral("扫描仪长时间没有送来图像数据，扫描已停止。请检查扫描仪后重试。");
}

QList<ScannerDevice> listDevices(QString *error)
{
    QList<ScannerDevice> out;
    std::unique_lock lock(g_saneMutex, kSaneWait);
    if (!lock.owns_lock()) {
        if (error)
            *error = busyMessage();
        return out;
    }
    // Started afresh, so a scanner or driver set up since the last listing
    // is found without restarting the program.
    if (g_saneReady) {
        sane_exit();
        g_saneReady = false;
    }
    SANE_Status st = ensureSane();
    if (st != SANE_STATUS_GOOD) {
        if (error)
            *error = failed(QStringLiteral("不能启动扫描仪驱动(SANE)："), st);
        return out;
    }
    const SANE_Device **list = nullptr;
    st = sane_get_devices(&list, SANE_FALSE);
    if (st != SANE_STATUS_GOOD) {
        if (error)
            *error = failed(QStringLiteral("不能列出扫描仪："), st);
        return out;
    }
    for (const SANE_Device **d = list; d && *d; ++d) {
        ScannerDevice dev;
        dev.name = QString::fromUtf8((*d)->name);
        dev.vendor = QString::fromUtf8((*d)->vendor);
        dev.model = QString::fromUtf8((*d)->model);
        dev.type = QString::fromUtf8((*d)->type);
        out << dev;
    }
    if (error)
        error->clear();
    return out;
}

void cancelScan(std::atomic_bool &cancel)
{
    // Only the flag: the worker waiting for data sees it within a slice and
    // stops the device itself.
    cancel = true;
}

ScanOutcome scanToJpeg(const QString &device, const QString &jpegFile, const QList<ScanOption> &options,
                       const std::atomic_bool &cancel, const std::function<void(int)> &progress)
{
    QElapsedTimer waited;
    waited.start();
    std::unique_lock lock(g_saneMutex, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(kSliceMs))) {
        if (cancel)
            return cancelled();
        if (waited.hasExpired(std::chrono::milliseconds(kSaneWait).count()))
            return failure(busyMessage());
    }
    if (cancel)
        return cancelled();
    SANE_Status st = ensureSane();
    if (st != SANE_STATUS_GOOD)
        return failure(failed(QStringLiteral("不能启动扫描仪驱动(SANE)："), st));

    SANE_Handle h = nullptr;
    st = sane_open(device.toUtf8().constData(), &h);
    if (st == SANE_STATUS_INVAL)
        return failure(QStringLiteral("扫描仪[%1]不存在或已经断开连接。").arg(device));
    if (st != SANE_STATUS_GOOD)
        return failure(failed(QStringLiteral("不能打开扫描仪[%1]：").arg(device), st));
    OpenDevice open(h);

    // An identity card is scanned in colour where the device can.
    const SANE_Option_Descriptor *mode = nullptr;
    if (findOption(h, SANE_NAME_SCAN_MODE, &mode) >= 0 && offersValue(mode, SANE_VALUE_SCAN_MODE_COLOR))
        setOption(h, SANE_NAME_SCAN_MODE, QStringLiteral(SANE_VALUE_SCAN_MODE_COLOR), &st);
    for (const ScanOption &o : options) {
        if (!setOption(h, o.first, o.second, &st))
            return failure(failed(QStringLiteral("不能设置扫描仪选项[%1]：").arg(QString::fromUtf8(o.first)), st));
    }

    std::vector<Frame> frames;
    std::vector<char> buffer(64 * 1024);
    int lastPercent = -2;
    const auto report = [&](int percent) {
        if (percent != lastPercent && progress) {
            lastPercent = percent;
            progress(percent);
        }
    };
    for (;;) {
        if (cancel)
            return cancelled();
        st = sane_start(h);
        if (st == SANE_STATUS_GOOD)
            open.pageStarted();
        if (cancel || st == SANE_STATUS_CANCELLED)
            return cancelled();
        if (st != SANE_STATUS_GOOD)
            return failure(failed(QStringLiteral("扫描仪不能开始扫描："), st));
        Frame frame;
        st = sane_get_parameters(h, &frame.params);
        if (st != SANE_STATUS_GOOD)
            return failure(failed(QStringLiteral("图像传输失败："), st));
        const SANE_Parameters &p = frame.params;
        if (!supported(p) || frames.size() >= 3)
            return failure(unsupportedMessage(p));
        const bool threePass = p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
        const int passes = threePass ? 3 : 1;
        const qint64 expected = p.lines > 0 ? qint64(p.lines) * p.bytes_per_line : -1;
        if (frames.empty())
            report(expected > 0 ? 0 : -1);
        if (expected > 0)
            frame.data.reserve(qsizetype(expected));
        auto lastData = std::chrono::steady_clock::now();
        for (;;) {
            switch (open.waitForData(cancel, lastData)) {
            case OpenDevice::Ready: break;
            case OpenDevice::Cancelled: return cancelled();
            case OpenDevice::Stalled: return failure(stalledMessage());
            }
            SANE_Int len = 0;
            st = sane_read(h, reinterpret_cast<SANE_Byte *>(buffer.data()), SANE_Int(buffer.size()), &len);
            if (len > 0 && st == SANE_STATUS_GOOD) {
                frame.data.append(buffer.data(), len);
                open.delivered();
                lastData = std::chrono::steady_clock::now();
            }
            if (cancel || st == SANE_STATUS_CANCELLED)
                return cancelled();
            if (st == SANE_STATUS_EOF)
                break;
            if (st != SANE_STATUS_GOOD)
                return failure(failed(QStringLiteral("图像传输失败："), st));
            if (len == 0)
                continue;  // nothing yet from a non-blocking read: wait again
            if (expected > 0) {
                const qint64 done = std::min<qint64>(frame.data.size(), expected);
                report(int((qint64(frames.size()) * 100 + done * 100 / expected) / passes));
            } else {
                report(-1);
            }
        }
        // A page shorter than announced keeps its complete lines; a
        // hand-held scanner tells its length only by the end of the data.
        frame.lines = int(frame.data.size() / p.bytes_per_line);
        if (p.lines > 0)
            frame.lines = std::min(frame.lines, p.lines);
        if (frame.lines <= 0)
            return failure(QStringLiteral("图像传输失败：扫描仪没有送来图像数据。"));
        frames.push_back(std::move(frame));
        if (p.last_frame)
            break;
    }

    QString error;
    const QImage image = assemble(frames, &error);
    if (image.isNull())
        return failure(error);
    report(100);

    // The page goes to the bitmap converter the picture tools use, through a
    // hidden file beside the target that is gone again afterwards.
    const QString folder = QFileInfo(jpegFile).absolutePath();
    QTemporaryFile bmp(folder + QStringLiteral("/.scan-XXXXXX.bmp"));
    if (!bmp.open() || !image.save(&bmp, "BMP") || !bmp.flush())
        return failure(QStringLiteral("不能写入临时图像文件：") + bmp.errorString());
    bmp.close();
    if (!BmpFileToJpeg(bmp.fileName(), jpegFile, &error))
        return failure(QStringLiteral("图像转换为JPEG文件失败：") + error);

    ScanOutcome out;
    out.status = ScanOutcome::Ok;
    out.image = image;
    out.jpegFile = jpegFile;
    return out;
}

} // namespace Scanner

// What a worker shares with its job: the cancel flag, and the way back to the
// job, cut once the job has let the worker go.
struct ScanJob::Link
{
    std::mutex mutex;
    ScanJob *job = nullptr;
    std::atomic_bool cancel = false;

    // Runs fn on the job's thread, unless the job has let this worker go
    // by then (or is gone: its pending events go with it).
    static void post(const std::shared_ptr<Link> &link, std::function<void(ScanJob *)> fn)
    {
        std::lock_guard lock(link->mutex);
        ScanJob *job = link->job;
        if (!job)
            return;
        QMetaObject::invokeMethod(
            job,
            [job, link, fn = std::move(fn)] {
                if (job->m_link == link)
                    fn(job);
            },
            Qt::QueuedConnection);
    }
};

namespace {
// How long a worker gets to stop after a cancel (or when its job goes)
// before the job lets it go.
constexpr int kStopGraceMs = 5000;
} // namespace

ScanJob::ScanJob(QObject *parent) : QObject(parent) {}

ScanJob::~ScanJob()
{
    if (!m_thread)
        return;
    Scanner::cancelScan(m_link->cancel);
    if (m_thread->wait(QDeadlineTimer(kStopGraceMs))) {
        delete m_thread;
        return;
    }
    // A driver that does not come back must not hold the window that closes.
    letGo();
}

bool ScanJob::isRunning() const
{
    return m_busy;
}

void ScanJob::start(std::function<void(const std::shared_ptr<Link> &)> work)
{
    if (m_thread) {
        // The previous worker has delivered its result and is ending.
        m_thread->wait();
        delete m_thread;
    }
    m_busy = true;
    m_link = std::make_shared<Link>();
    m_link->job = this;
    m_thread = QThread::create([work = std::move(work), link = m_link] { work(link); });
    m_thread->start();
}

void ScanJob::letGo()
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->job = nullptr;
    }
    m_link.reset();
    // The thread object goes once its worker ends, whenever that is.
    QThread *thread = m_thread;
    m_thread = nullptr;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())
        thread->deleteLater();
}

bool ScanJob::listDevices()
{
    if (m_busy)
        return false;
    m_scanning = false;
    start([](const std::shared_ptr<Link> &link) {
        QString error;
        const QList<ScannerDevice> devices = Scanner::listDevices(&error);
        Link::post(link, [devices, error](ScanJob *job) {
            job->m_busy = false;
            emit job->devicesListed(devices, error);
        });
    });
    return true;
}

bool ScanJob::scan(const QString &device, const QString &jpegFile, const QList<ScanOption> &options)
{
    if (m_busy)
        return false;
    m_scanning = true;
    start([device, jpegFile, options](const std::shared_ptr<Link> &link) {
        const ScanOutcome outcome = Scanner::scanToJpeg(device, jpegFile, options, link->cancel, [link](int percent) {
            Link::post(link, [percent](ScanJob *job) { emit job->progress(percent); });
        });
        Link::post(link, [outcome](ScanJob *job) {
            job->m_busy = false;
            emit job->finished(outcome);
        });
    });
    return true;
}

void ScanJob::cancel()
{
    if (!m_busy || !m_scanning)
        return;
    Scanner::cancelScan(m_link->cancel);
    // A worker stuck in its driver does not keep the scan open: after a
    // grace the job reports the cancel itself and is free again.
    QTimer::singleShot(kStopGraceMs, this, [this, link = m_link] {
        if (!m_busy || m_link != link)
            return;
        letGo();
        m_busy = false;
        ScanOutcome out;
        out.status = ScanOutcome::Cancelled;
        out.message = Scanner::cancelledMessage();
        emit finished(out);
    });
}
