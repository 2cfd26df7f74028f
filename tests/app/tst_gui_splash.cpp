/*
 * Tests the splash dialog TfrmInitSys against a Spash.BMP file placed in the image folder under a
 * temporary program path. The dialog shows that picture, is one pixel smaller in each direction
 * than the picture, and turns white pixels transparent. When the file is missing, empty or not a
 * readable bitmap, it falls back to the built-in picture. Left open, it closes on its own as
 * accepted. init gives each test a fresh directory and image folder before any dialog is built,
 * since the dialog's picture is checked right after construction.
 */
#include "app/AppPaths.h"
#include "app/ui/TfrmInitSys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestSplash : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void pictureFromFile();
    void unusableFileFallsBack_data();
    void unusableFileFallsBack();
    void closesByItself();

private:
    // Depends on the program path set in init, so it is only meaningful after init has run.
    QString splashFile() const { return AppPaths::imgDir() + QStringLiteral("Spash.BMP"); }
    // Held in a unique_ptr so that init can replace it for each test; reassigning deletes the
    // previous directory.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSplash::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    AppPaths::setExePath(m_dir->path());
    QVERIFY(QDir().mkpath(AppPaths::imgDir()));
}

void TestSplash::pictureFromFile()
{
    // A 300 by 200 picture in a single colour, so that the dialog's size and any pixel can be
    // checked after loading.
    QImage own(300, 200, QImage::Format_RGB32);
    own.fill(QColor(12, 34, 56));
    QVERIFY(own.save(splashFile(), "BMP"));

    TfrmInitSys dlg;
    QCOMPARE(dlg.picture().size(), QSize(300, 200));
    QCOMPARE(dlg.picture().pixelColor(150, 100), QColor(12, 34, 56));
    // The dialog is one pixel smaller each way than its picture: 300 by 200 gives 299 by 199, and
    // the fallback test checks the same rule.
    QCOMPARE(dlg.size(), QSize(299, 199));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("企业形象展示终端"));
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dlg.tmrShowBitmap()->interval(), 15);
    QCOMPARE(dlg.Timer1()->interval(), 2000);

    // White is the window's transparent colour; other colours stay opaque.
    own.setPixelColor(0, 0, Qt::white);
    // Only the pure white pixel at (0, 0) gets alpha 0; its neighbour at (1, 0) keeps the fill
    // colour.
    const QImage keyed = TfrmInitSys::whiteAsTransparent(own);
    QCOMPARE(qAlpha(keyed.pixel(0, 0)), 0);
    QCOMPARE(keyed.pixelColor(1, 0), QColor(12, 34, 56));
}

void TestSplash::unusableFileFallsBack_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    // Rows with present false write no file at all; the others write content to splashFile before
    // the dialog is built.
    QTest::newRow("no file") << false << QByteArray();
    QTest::newRow("empty file") << true << QByteArray();
    QTest::newRow("not a picture") << true << QByteArray("BM this is not really a bitmap");
    QTest::newRow("truncated bitmap") << true << QByteArray("BM\x36\x00\x0c\x00\x00\x00\x00\x00\x36\x00", 12);
}

void TestSplash::unusableFileFallsBack()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    if (present) {
        QFile f(splashFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A reference copy obtained separately from the dialog, to compare against what the dialog
    // loaded.
    const QImage builtIn = TfrmInitSys::builtInPicture();
    QVERIFY(!builtIn.isNull());
    TfrmInitSys dlg;
    QCOMPARE(dlg.picture().size(), builtIn.size());
    // Both are converted to ARGB32, so a difference in storage format alone cannot fail a check of
    // identical pixels.
    QCOMPARE(dlg.picture().convertToFormat(QImage::Format_ARGB32), builtIn.convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(dlg.size(), builtIn.size() - QSize(1, 1));
}

void TestSplash::closesByItself()
{
    TfrmInitSys dlg;
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    QVERIFY(dlg.isVisible());
    // Polls for up to 5000 ms; pictureFromFile shows that Timer1 runs at 2000 ms.
    QVERIFY(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 5000));
    QCOMPARE(finished.count(), 1);
    // finished carries the dialog's result code as its only argument.
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    // The picture was fading in meanwhile.
    QVERIFY(dlg.tick() > 0);
}

QTEST_MAIN(TestSplash)
#include "tst_gui_splash.moc"
