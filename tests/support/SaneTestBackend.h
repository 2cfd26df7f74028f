#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>

// SANE's own "test" backend as the only scanner, from a configuration folder
// of the test's own (the machine's /etc/sane.d is never read: the path has no
// trailing ':' that would add it, and dll.conf names only "test"). SANE takes
// the folder from SANE_CONFIG_DIR the first time it starts in a process, so
// create this before anything starts SANE. Each listing of the scanners
// starts SANE afresh and so picks up what configure() wrote.
//
// The test backend sends each page from a reader thread that it stops with
// an asynchronous thread cancel, at the page's last read or at sane_cancel.
// The reader's last act is freeing its 64 KB page buffer; a cancel landing
// inside that free leaves the allocator's lock held, the dying reader waits
// for it forever and so does the backend's join (sane_read or sane_cancel
// never returns). Buffers of that size are given mappings of their own here,
// which free() releases without any lock. (The reader's other allocation, at
// its start, is covered by the scanner code: it stops a page only once the
// page has begun to arrive.)
class SaneTestBackend
{
public:
    SaneTestBackend()
    {
        QVERIFY(mallopt(M_MMAP_THRESHOLD, 64 * 1024) == 1);
        QVERIFY(m_dir.isValid());
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_dir.path()));
        configure();
    }

    // devices: how many "test:N" scanners SANE lists (0 for none at all);
    // extra: further lines of the backend's test.conf
    // ("read-delay true", "read-delay-duration 20000", ...).
    void configure(int devices = 2, const QByteArray &extra = QByteArray())
    {
        write(QStringLiteral("dll.conf"), devices > 0 ? QByteArray("test\n") : QByteArray());
        // The backend's own defaults: it takes 0 for whatever the file leaves out.
        static const QByteArray defaults = "mode Gray\ndepth 8\nhand-scanner false\nthree-pass false\n"
                                           "three-pass-order RGB\nresolution_min 1.0\nresolution_max 1200.0\n"
                                           "resolution_quant 1.0\nresolution 50.0\ntest-picture \"Solid black\"\n"
                                           "invert-endianess false\nread-limit false\nread-limit-size 1\n"
                                           "read-delay false\nread-delay-duration 1000\n"
                                           "read-status-code \"Default\"\nfuzzy-parameters false\nppl-loss 0\n"
                                           "non-blocking false\nselect-fd false\nenable-test-options false\n"
                                           "geometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
                                           "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";
        // Reads as from a scanner that can be waited on: non-blocking, with
        // a descriptor to wait on (a scan's options may turn either off).
        static const QByteArray waitable = "non-blocking true\nselect-fd true\n";
        write(QStringLiteral("test.conf"),
              "number_of_devices " + QByteArray::number(std::max(devices, 1)) + '\n' + defaults + waitable + extra);
    }

    QString path() const { return m_dir.path(); }

private:
    void write(const QString &name, const QByteArray &content)
    {
        QFile f(QDir(m_dir.path()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }

    QTemporaryDir m_dir;
};
