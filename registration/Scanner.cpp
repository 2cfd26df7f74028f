#include "registration/Scanner.h"

#include "app/ImageUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTemporaryFile>
#include <QThread>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// SANE is used by one operation at a time in the whole program: backends are
// not written for concurrent calls, and a device cannot scan twice at once.
std::mutex g_saneMutex;
bool g_saneReady = false;

// The handle being read, so that a cancel from another thread reaches it.
std::mutex g_handleMutex;
SANE_Handle g_handle = nullptr;
const std::atomic_bool *g_handleFlag = nullptr;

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

// The open device: registered for cancels from other threads, closed on
// every way out.
class OpenDevice
{
public:
    OpenDevice(SANE_Handle h, const std::atomic_bool &cancel) : m_handle(h)
    {
        std::lock_guard lock(g_handleMutex);
        g_handle = h;
        g_handleFlag = &cancel;
    }
    ~OpenDevice()
    {
        {
            std::lock_guard lock(g_handleMutex);
            // Ends a scan in progress, or the last frame of a finished one
            // (the standard asks for this before the next scan).
            sane_cancel(m_handle);
            g_handle = nullptr;
            g_handleFlag = nullptr;
        }
        sane_close(m_handle);
    }
    OpenDevice(const OpenDevice &) = delete;
    OpenDevice &operator=(const OpenDevice &) = delete;
    SANE_Handle handle() const { return m_handle; }

private:
    SANE_Handle m_handle;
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

QList<ScannerDevice> listDevices(QString *error)
{
    std::lock_guard lock(g_saneMutex);
    QList<ScannerDevice> out;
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
    cancel = true;
    std::lock_guard lock(g_handleMutex);
    if (g_handle && g_handleFlag == &cancel)
        sane_cancel(g_handle);
}

ScanOutcome scanToJpeg(const QString &device, const QString &jpegFile, const QList<ScanOption> &options,
                       const std::atomic_bool &cancel, const std::function<void(int)> &progress)
{
    std::lock_guard lock(g_saneMutex);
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
    OpenDevice open(h, cancel);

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
        if (cancel || st == SANE_STATUS_CANCELLED)
            return cancelled();
        if (st != SANE_STATUS_GOOD)
            return failure(failed(QStringLiteral("扫描仪不能开始扫描："), st));
        Frame frame;
        st = sane_get_parameters(h, &frame.params);
        if (st != SANE_STATUS_GOOD)
            return failure(failed(QStringLiteral("图像传输失败："), st));
        const SANE_Parameters &p = frame.params;
        if (!supported(p) || frames.size() >= 3) {
            QThread::msleep(50);  // the reader thread just started: see below
            return failure(unsupportedMessage(p));
        }
        const bool threePass = p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
        const int passes = threePass ? 3 : 1;
        const qint64 expected = p.lines > 0 ? qint64(p.lines) * p.bytes_per_line : -1;
        if (frames.empty())
            report(expected > 0 ? 0 : -1);
        if (expected > 0)
            frame.data.reserve(qsizetype(expected));
        for (;;) {
            SANE_Int len = 0;
            st = sane_read(h, reinterpret_cast<SANE_Byte *>(buffer.data()), SANE_Int(buffer.size()), &len);
            if (len > 0 && st == SANE_STATUS_GOOD)
                frame.data.append(buffer.data(), len);
            if (cancel || st == SANE_STATUS_CANCELLED)
                return cancelled();
            if (st == SANE_STATUS_EOF)
                break;
            if (st != SANE_STATUS_GOOD) {
                // Backends stop their reader thread with an asynchronous
                // cancel; one that failed at once may still be setting that
                // thread up, and must not be cut off inside the allocator.
                QThread::msleep(50);
                return failure(failed(QStringLiteral("图像传输失败："), st));
            }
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

ScanJob::ScanJob(QObject *parent) : QObject(parent) {}

ScanJob::~ScanJob()
{
    if (m_thread) {
        if (m_cancel)
            Scanner::cancelScan(*m_cancel);
        m_thread->wait();
        delete m_thread;
    }
}

bool ScanJob::isRunning() const
{
    return m_busy;
}

void ScanJob::start(std::function<void()> work)
{
    if (m_thread) {
        // The previous worker has delivered its result and is ending.
        m_thread->wait();
        delete m_thread;
    }
    m_busy = true;
    m_thread = QThread::create(std::move(work));
    m_thread->start();
}

bool ScanJob::listDevices()
{
    if (m_busy)
        return false;
    m_cancel.reset();
    start([this] {
        QString error;
        const QList<ScannerDevice> devices = Scanner::listDevices(&error);
        QMetaObject::invokeMethod(
            this,
            [this, devices, error] {
                m_busy = false;
                emit devicesListed(devices, error);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool ScanJob::scan(const QString &device, const QString &jpegFile, const QList<ScanOption> &options)
{
    if (m_busy)
        return false;
    m_cancel = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<std::atomic_bool> flag = m_cancel;
    start([this, device, jpegFile, options, flag] {
        const ScanOutcome outcome = Scanner::scanToJpeg(device, jpegFile, options, *flag, [this](int percent) {
            QMetaObject::invokeMethod(this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                m_busy = false;
                emit finished(outcome);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ScanJob::cancel()
{
    if (m_busy && m_cancel)
        Scanner::cancelScan(*m_cancel);
}
