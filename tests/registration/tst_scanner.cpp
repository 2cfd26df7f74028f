// Identity-card scans through libsane, against SANE's own "test" backend.

#include "documents/Attachments.h"
#include "registration/Scanner.h"

#include "SaneTestBackend.h"

#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

Q_DECLARE_METATYPE(QList<ScanOption>)

namespace {
const QSize kFrame(157, 196);  // the test scanner's page at its defaults

// Makes each read of the test scanner slow, so a scan lasts long enough to
// be watched and cancelled (about 50 reads of 20 ms in colour).
QList<ScanOption> slowReads()
{
    return {{"read-limit", QStringLiteral("yes")},
            {"read-limit-size", QStringLiteral("2048")},
            {"read-delay", QStringLiteral("yes")},
            {"read-delay-duration", QStringLiteral("20000")}};
}
} // namespace

class TestScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsTheScannersSaneFinds();
    void noScannerListsNone();
    void scanGivesCompleteJpegOfTheFrame_data();
    void scanGivesCompleteJpegOfTheFrame();
    void failedScanLeavesNoPicture_data();
    void failedScanLeavesNoPicture();
    void jobReportsProgressOffTheCallingThread();
    void cancelStopsTheScanAndFreesTheScanner();
    void deletingARunningJobCancelsIt();
    void stoppingAtAnyMomentNeverHangs();

private:
    QStringList filesInFolder() const { return QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<SaneTestBackend> m_sane;
    std::unique_ptr<QTemporaryDir> m_out;
};

void TestScanner::initTestCase()
{
    qRegisterMetaType<QList<ScanOption>>();
    m_sane = std::make_unique<SaneTestBackend>();
}

void TestScanner::init()
{
    // Options set on the test scanner stay until SANE starts afresh, which
    // every listing does.
    m_sane->configure(2);
    QString error;
    QCOMPARE(Scanner::listDevices(&error).size(), 2);
}

void TestScanner::cleanup()
{
    m_out.reset();
}

void TestScanner::listsTheScannersSaneFinds()
{
    m_sane->configure(2);
    QString error = QStringLiteral("stale");
    const QList<ScannerDevice> devices = Scanner::listDevices(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList names;
    for (const ScannerDevice &d : devices) {
        names << d.name;
        QVERIFY(d.label().contains(d.name));
    }
    QCOMPARE(names, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
}

void TestScanner::noScannerListsNone()
{
    m_sane->configure(0);
    QString error;
    QVERIFY(Scanner::listDevices(&error).isEmpty());
    QVERIFY(error.isEmpty());
    // Listing starts SANE afresh: the scanner set up again is found again.
    m_sane->configure(1);
    QCOMPARE(Scanner::listDevices(&error).size(), 1);
}

void TestScanner::scanGivesCompleteJpegOfTheFrame_data()
{
    QTest::addColumn<QList<ScanOption>>("options");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<int>("gray");  // the grey level of a pixel in the page's middle

    const ScanOption white{"test-picture", QStringLiteral("Solid white")};
    QTest::newRow("colour is chosen by itself") << QList<ScanOption>{} << kFrame << true << 0;
    QTest::newRow("grey page") << QList<ScanOption>{{"mode", QStringLiteral("Gray")}, white} << kFrame << false << 255;
    QTest::newRow("16-bit colour keeps the high byte")
        << QList<ScanOption>{{"depth", QStringLiteral("16")}, white} << kFrame << true << 255;
    QTest::newRow("line-art: a set bit is black")
        << QList<ScanOption>{{"mode", QStringLiteral("Gray")}, {"depth", QStringLiteral("1")}} << kFrame << false << 0;
    QTest::newRow("three passes make one colour page")
        << QList<ScanOption>{{"three-pass", QStringLiteral("yes")}, white} << kFrame << true << 255;
    // A hand-held scanner does not know the page length in advance; its
    // width is fixed at 11 cm (216 pixels at 50 dpi).
    QTest::newRow("hand scanner of unknown length")
        << QList<ScanOption>{{"hand-scanner", QStringLiteral("yes")}} << QSize(216, 334) << true << 0;
    QTest::newRow("lines padded beyond the pixels")
        << QList<ScanOption>{{"ppl-loss", QStringLiteral("7")}, white} << QSize(150, 196) << true << 255;
    // Backends that offer no descriptor to wait on are read blocking, even
    // where they would allow non-blocking reads (the test scanner takes an
    // empty one for the end of the page).
    QTest::newRow("non-blocking without a descriptor")
        << QList<ScanOption>{{"select-fd", QStringLiteral("no")}} << kFrame << true << 0;
    QTest::newRow("blocking reads") << QList<ScanOption>{{"select-fd", QStringLiteral("no")},
                                                         {"non-blocking", QStringLiteral("no")}}
                                    << kFrame << true << 0;
}

void TestScanner::scanGivesCompleteJpegOfTheFrame()
{
    QFETCH(QList<ScanOption>, options);
    QFETCH(QSize, size);
    QFETCH(bool, colour);
    QFETCH(int, gray);
    m_out = std::make_unique<QTemporaryDir>();
    const QString jpeg = m_out->filePath(QStringLiteral("card.JPG"));
    std::atomic_bool cancel = false;
    QList<int> seen;
    const ScanOutcome out =
        Scanner::scanToJpeg(QStringLiteral("test:0"), jpeg, options, cancel, [&seen](int p) { seen << p; });
    QVERIFY2(out.status == ScanOutcome::Ok, qPrintable(out.message));
    QCOMPARE(out.jpegFile, jpeg);
    QCOMPARE(out.image.size(), size);
    QCOMPARE(out.image.format(), colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    QCOMPARE(qGray(out.image.pixel(size.width() / 2, size.height() / 2)), gray);
    const QImage decoded = readCompletePicture(jpeg);
    QVERIFY(!decoded.isNull());
    QCOMPARE(decoded.size(), size);
    QVERIFY(qAbs(qGray(decoded.pixel(size.width() / 2, size.height() / 2)) - gray) <= 8);
    QVERIFY(!seen.isEmpty() && seen.first() <= 0);  // -1: a page of unknown length
    QCOMPARE(seen.last(), 100);
    // Only the JPEG is left: the bitmap on the way is gone.
    QCOMPARE(filesInFolder(), QStringList{QStringLiteral("card.JPG")});
}

void TestScanner::failedScanLeavesNoPicture_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QList<ScanOption>>("options");
    QTest::addColumn<QString>("message");

    const QString test0 = QStringLiteral("test:0");
    // The test scanner reports a read error as a device pulled out mid-scan does.
    QTest::newRow("device gone mid-scan")
        << test0 << QList<ScanOption>{{"read-return-value", QStringLiteral("SANE_STATUS_IO_ERROR")}}
        << QStringLiteral("图像传输失败：扫描仪读写错误，可能已经断开连接。");
    QTest::newRow("paper jam") << test0
                               << QList<ScanOption>{{"read-return-value", QStringLiteral("SANE_STATUS_JAMMED")}}
                               << QStringLiteral("图像传输失败：扫描仪卡纸。");
    QTest::newRow("no data before the end")
        << test0 << QList<ScanOption>{{"read-return-value", QStringLiteral("SANE_STATUS_EOF")}}
        << QStringLiteral("图像传输失败：扫描仪没有送来图像数据。");
    QTest::newRow("unsupported frame: one-bit colour")
        << test0 << QList<ScanOption>{{"depth", QStringLiteral("1")}}
        << QStringLiteral("扫描仪送来的图像格式不受支持（格式1，每个样本1位，每行157像素）。");
    QTest::newRow("scanner not there") << QStringLiteral("test:7") << QList<ScanOption>{}
                                       << QStringLiteral("扫描仪[test:7]不存在或已经断开连接。");
    QTest::newRow("option the scanner lacks")
        << test0 << QList<ScanOption>{{"no-such-option", QStringLiteral("1")}}
        << QStringLiteral("不能设置扫描仪选项[no-such-option]：参数无效。");
}

void TestScanner::failedScanLeavesNoPicture()
{
    QFETCH(QString, device);
    QFETCH(QList<ScanOption>, options);
    QFETCH(QString, message);
    m_out = std::make_unique<QTemporaryDir>();
    std::atomic_bool cancel = false;
    // The test scanner answers the first read at once, while its reader
    // thread may still be setting up its page.
    const ScanOutcome out =
        Scanner::scanToJpeg(device, m_out->filePath(QStringLiteral("card.JPG")), options, cancel, {});
    QCOMPARE(int(out.status), int(ScanOutcome::Failed));
    QCOMPARE(out.message, message);
    QVERIFY(out.image.isNull());
    QVERIFY(filesInFolder().isEmpty());
    // The device was released: the next scan from it works (SANE not
    // restarted, the failure's option put back).
    const QList<ScanOption> normal{{"read-return-value", QStringLiteral("Default")},
                                   {"depth", QStringLiteral("8")}};
    const ScanOutcome again = Scanner::scanToJpeg(QStringLiteral("test:0"),
                                                  m_out->filePath(QStringLiteral("again.JPG")), normal, cancel, {});
    QVERIFY2(again.status == ScanOutcome::Ok, qPrintable(again.message));
}

void TestScanner::jobReportsProgressOffTheCallingThread()
{
    m_out = std::make_unique<QTemporaryDir>();
    ScanJob job;
    QSignalSpy listed(&job, &ScanJob::devicesListed);
    QVERIFY(job.listDevices());
    QVERIFY(job.isRunning());
    QVERIFY(!job.scan(QStringLiteral("test:0"), m_out->filePath(QStringLiteral("busy.JPG"))));
    QVERIFY(listed.wait(5000));
    QVERIFY(!job.isRunning());
    QVERIFY(!listed.at(0).at(0).value<QList<ScannerDevice>>().isEmpty());

    QList<int> progress;
    connect(&job, &ScanJob::progress, this, [&progress](int p) { progress << p; });
    QSignalSpy finished(&job, &ScanJob::finished);
    const QString jpeg = m_out->filePath(QStringLiteral("card.JPG"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(job.scan(QStringLiteral("test:0"), jpeg, slowReads()));
    // The caller's thread is free while the scanner reads.
    QVERIFY(clock.elapsed() < 200);
    QVERIFY(finished.wait(10000));
    const auto out = finished.at(0).at(0).value<ScanOutcome>();
    QVERIFY2(out.status == ScanOutcome::Ok, qPrintable(out.message));
    QCOMPARE(readCompletePicture(jpeg).size(), kFrame);
    QVERIFY(progress.size() > 5);
    QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
    QCOMPARE(progress.last(), 100);
}

void TestScanner::cancelStopsTheScanAndFreesTheScanner()
{
    m_out = std::make_unique<QTemporaryDir>();
    ScanJob job;
    QSignalSpy finished(&job, &ScanJob::finished);
    bool cancelled = false;
    connect(&job, &ScanJob::progress, this, [&](int p) {
        if (p > 10 && !cancelled) {
            cancelled = true;
            job.cancel();
        }
    });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(job.scan(QStringLiteral("test:0"), m_out->filePath(QStringLiteral("card.JPG")), slowReads()));
    QVERIFY(finished.wait(10000));
    QVERIFY(cancelled);
    const auto out = finished.at(0).at(0).value<ScanOutcome>();
    QCOMPARE(int(out.status), int(ScanOutcome::Cancelled));
    QCOMPARE(out.message, QStringLiteral("传输被中止。"));
    QVERIFY(filesInFolder().isEmpty());
    // Well before the whole page (about a second) would have come in.
    QVERIFY2(clock.elapsed() < 900, qPrintable(QString::number(clock.elapsed())));

    QVERIFY(job.scan(QStringLiteral("test:0"), m_out->filePath(QStringLiteral("next.JPG"))));
    QVERIFY(finished.wait(5000));
    QCOMPARE(int(finished.at(1).at(0).value<ScanOutcome>().status), int(ScanOutcome::Ok));
}

void TestScanner::deletingARunningJobCancelsIt()
{
    m_out = std::make_unique<QTemporaryDir>();
    auto job = std::make_unique<ScanJob>();
    QSignalSpy progress(job.get(), &ScanJob::progress);
    QVERIFY(job->scan(QStringLiteral("test:0"), m_out->filePath(QStringLiteral("card.JPG")), slowReads()));
    QVERIFY(progress.wait(5000));
    job.reset();  // waits for the worker, which stops at the cancel
    QVERIFY(filesInFolder().isEmpty());
    std::atomic_bool cancel = false;
    const ScanOutcome next =
        Scanner::scanToJpeg(QStringLiteral("test:0"), m_out->filePath(QStringLiteral("next.JPG")), {}, cancel, {});
    QVERIFY2(next.status == ScanOutcome::Ok, qPrintable(next.message));
}

void TestScanner::stoppingAtAnyMomentNeverHangs()
{
    // A page stopped while the test scanner's reader is still setting it up
    // (cancelled at once, failing at its first read, a frame refused) left
    // the process hanging in the backend's cancel. Every stop here must end.
    m_out = std::make_unique<QTemporaryDir>();
    ScanJob job;
    QSignalSpy finished(&job, &ScanJob::finished);
    const QList<QList<ScanOption>> failing{{{"read-return-value", QStringLiteral("SANE_STATUS_IO_ERROR")}},
                                           {{"depth", QStringLiteral("1")}}};
    // Options stay on the test scanner: the others' are put back.
    const QList<ScanOption> normal{{"read-return-value", QStringLiteral("Default")}, {"depth", QStringLiteral("8")}};
    for (int round = 0; round < 60; ++round) {
        const QString jpeg = m_out->filePath(QStringLiteral("r%1.JPG").arg(round));
        if (round % 3 == 2) {
            std::atomic_bool cancel = false;
            const ScanOutcome out = Scanner::scanToJpeg(QStringLiteral("test:0"), jpeg,
                                                        failing.at(round / 3 % 2), cancel, {});
            QCOMPARE(int(out.status), int(ScanOutcome::Failed));
            continue;
        }
        QVERIFY(job.scan(QStringLiteral("test:0"), jpeg, normal));
        if (round % 3 == 0)
            job.cancel();
        else
            QTimer::singleShot(round % 7, &job, &ScanJob::cancel);
        QVERIFY2(finished.wait(10000), qPrintable(QStringLiteral("round %1").arg(round)));
        const auto out = finished.takeFirst().at(0).value<ScanOutcome>();
        // A page may be complete before the cancel lands.
        QVERIFY2(out.status == ScanOutcome::Cancelled || out.status == ScanOutcome::Ok,
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(out.message)));
    }
    std::atomic_bool cancel = false;
    const ScanOutcome next =
        Scanner::scanToJpeg(QStringLiteral("test:0"), m_out->filePath(QStringLiteral("next.JPG")), normal, cancel, {});
    QVERIFY2(next.status == ScanOutcome::Ok, qPrintable(next.message));
}

QTEST_GUILESS_MAIN(TestScanner)
#include "tst_scanner.moc"
