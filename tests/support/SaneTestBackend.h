#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// SANE's own "test" backend as the only scanner, from a configuration folder
// of the test's own (the machine's /etc/sane.d is never read). SANE takes the
// folder from SANE_CONFIG_DIR the first time it starts in a process, so
// create this before anything starts SANE. Each listing of the scanners
// starts SANE afresh and so picks up what configure() wrote.
class SaneTestBackend
{
public:
    SaneTestBackend()
    {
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
        write(QStringLiteral("test.conf"),
              "number_of_devices " + QByteArray::number(std::max(devices, 1)) + '\n' + defaults + extra);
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
