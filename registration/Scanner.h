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

// The scanners SANE finds, SANE started afresh (its configuration read
// again); empty with *error set when SANE cannot start. Blocking: SANE may
// probe the network. Call it from a worker (ScanJob does).
QList<ScannerDevice> listDevices(QString *error);

// Scans one page from the device, preferring colour, then writes it as a
// bitmap beside jpegFile and turns that into jpegFile with BmpFileToJpeg.
// `cancel` is polled between reads; `progress(percent)` is called on this
// thread (percent -1 while the page length is unknown). Blocking.
ScanOutcome scanToJpeg(const QString &device, const QString &jpegFile, const QList<ScanOption> &options,
                       const std::atomic_bool &cancel, const std::function<void(int)> &progress);

// Sets the flag and, when the scan polling it is waiting for data, asks SANE
// to stop at once (the SANE standard allows that from any thread); the scan
// then ends with Cancelled.
void cancelScan(std::atomic_bool &cancel);

} // namespace Scanner

// One listing or scan at a time on a worker thread; results arrive as
// signals on the thread that owns the job. Deleting a running job cancels
// the scan and waits for the worker.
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
    // Stops a running scan; finished() then reports Cancelled.
    void cancel();

signals:
    void devicesListed(const QList<ScannerDevice> &devices, const QString &error);
    void progress(int percent);
    void finished(const ScanOutcome &outcome);

private:
    void start(std::function<void()> work);

    QThread *m_thread = nullptr;
    bool m_busy = false;
    std::shared_ptr<std::atomic_bool> m_cancel;
};
