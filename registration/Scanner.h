#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QThread;

#include <atomic>
#include <functional>
#include <memory>

// Identity cards come in through SANE (libsane): the scanners it finds, one
// page from the one chosen, as a JPEG file. Every SANE call runs on a worker
// thread, one at a time for the whole program, so a slow or hanging device
// never blocks a window.

struct ScannerDevice
{
    QString name;    // SANE device name ("test:0", "epson2:libusb:001:004")
    QString vendor;
    QString model;
    QString type;
    // What the operator chooses from: vendor and model with the device name.
    QString label() const;
};

// A backend option to set before scanning ("mode" = "Color"), by its SANE name.
using ScanOption = QPair<QByteArray, QString>;

struct ScanOutcome
{
    enum Status { Ok, Cancelled, Failed };
    Status status = Failed;
    QString message;   // why it is not Ok, for the operator (Chinese)
    QImage image;      // the page as scanned (Ok only)
    QString jpegFile;  // the JPEG written (Ok only)
};

namespace Scanner {

// Messages the operator sees; fixed texts so windows and tests agree.
QString noScannerMessage();
QString cancelledMessage();
QString stalledMessage();

// The scanners SANE finds, SANE started afresh (its configuration read
// again); empty with *error set when SANE cannot start. Blocking: SANE may
// probe the network. Call it from a worker (ScanJob does).
QList<ScannerDevice> listDevices(QString *error);

// Scans one page from the device, preferring colour, then writes it as a
// bitmap beside jpegFile and turns that into jpegFile with BmpFileToJpeg.
// Where the backend offers a descriptor to wait on, reads wait on it in short
// slices: `cancel` is seen within a moment, and a device that sends nothing
// for a minute fails the scan; otherwise `cancel` is polled between reads.
// `progress(percent)` is called on this thread (percent -1 while the page
// length is unknown). Blocking.
ScanOutcome scanToJpeg(const QString &device, const QString &jpegFile, const QList<ScanOption> &options,
                       const std::atomic_bool &cancel, const std::function<void(int)> &progress);

// Sets the flag; the scan polling it stops the device from its own thread
// within a moment and ends with Cancelled. Nothing of SANE runs on the
// caller's thread: a backend's cancel may wait for its reader, and races a
// read still running on the worker.
void cancelScan(std::atomic_bool &cancel);

} // namespace Scanner

// One listing or scan at a time on a worker thread; results arrive as
// signals on the thread that owns the job. Deleting a running job cancels
// the scan and waits for the worker a few seconds; a worker stuck in its
// driver longer is let go rather than holding the window.
class ScanJob : public QObject
{
    Q_OBJECT
public:
    explicit ScanJob(QObject *parent = nullptr);
    ~ScanJob() override;

    bool isRunning() const;
    // Ends with devicesListed(). False when the job is already running.
    bool listDevices();
    // Ends with finished(). False when the job is already running.
    bool scan(const QString &device, const QString &jpegFile, const QList<ScanOption> &options = {});
    // Stops a running scan; finished() then reports Cancelled, at the latest
    // a few seconds later even when the driver does not come back.
    void cancel();

signals:
    void devicesListed(const QList<ScannerDevice> &devices, const QString &error);
    void progress(int percent);
    void finished(const ScanOutcome &outcome);

private:
    struct Link;
    void start(std::function<void(const std::shared_ptr<Link> &)> work);
    // Cuts the running worker loose: it ends on its own, and nothing it
    // still reports reaches the job.
    void letGo();

    QThread *m_thread = nullptr;
    bool m_busy = false;
    bool m_scanning = false;
    std::shared_ptr<Link> m_link;
};
