// The QR code of the room page's address, read back by a real decoder.
#include "display/web/QrImage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestWebQr : public QObject
{
    Q_OBJECT
private slots:
    void decodesBack_data();
    void decodesBack();
    void emptyText();
};

void TestWebQr::decodesBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("address") << QStringLiteral("http://192.168.1.20:8090/");
    // The second row uses the highest port number and a path after the address.
    QTest::newRow("auctioneer page") << QStringLiteral("http://10.0.0.7:65535/desk");
}

// The image must be square with white corners, and must then survive a round trip through zbarimg,
// which with --raw prints only the decoded text.
void TestWebQr::decodesBack()
{
    QFETCH(QString, text);
    const QImage qr = qrImage(text, 4);
    QVERIFY(!qr.isNull());
    QCOMPARE(qr.width(), qr.height());
    // The quiet zone is white all round.
    QCOMPARE(qr.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(qr.pixelColor(qr.width() - 1, qr.height() - 1), QColor(Qt::white));

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("qr.png"));
    QVERIFY(qr.save(png));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    // The 20-second wait fails the test, with this message, when zbarimg is not installed or
    // hangs.
    QVERIFY2(zbar.waitForFinished(20000), "zbarimg (package zbar-tools) did not run");
    QCOMPARE(zbar.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), text);
}

void TestWebQr::emptyText()
{
    // An empty text gives a null image, and so does a second argument of 0 even with text present.
    QVERIFY(qrImage(QString()).isNull());
    QVERIFY(qrImage(QStringLiteral("x"), 0).isNull());
}

QTEST_GUILESS_MAIN(TestWebQr)
#include "tst_web_qr.moc"
