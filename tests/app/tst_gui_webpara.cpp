// The room screen's switch, address and port in the parameters dialog: the
// address to type on a tablet with its QR code, saved with the row, and a
// host that is not an IP address refused.
#include "TestDb.h"
#include "UserInput.h"

#include "app/SysParams.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "app/ui/TfrmMainPM.h"
#include "app/ui/Tfrmpara.h"
#include "display/web/WebSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

class TestGuiWebPara : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
        Para() = SysParams{};
        SysParamsStore::ReadyPara(m_dm);
    }
    void cleanup() { m_db.tearDown(); }

    void showsTheTabletAddressAndSaves();
    void refusesAHostThatIsNoAddress();
    void mainWindowServesAsTheParametersSay();

private:
    TDM m_dm;
    TestDb m_db;
};

void TestGuiWebPara::showsTheTabletAddressAndSaves()
{
    Tfrmpara dlg(m_dm);
    QVERIFY(dlg.isReady());
    auto *serve = dlg.findChild<QCheckBox *>(QStringLiteral("chkWebServe"));
    auto *host = dlg.findChild<QLineEdit *>(QStringLiteral("edtWebHost"));
    auto *port = dlg.findChild<QSpinBox *>(QStringLiteral("spinWebPort"));
    auto *address = dlg.findChild<QLabel *>(QStringLiteral("lblWebAddress"));
    auto *qr = dlg.findChild<QLabel *>(QStringLiteral("lblWebQr"));
    QVERIFY(serve && host && port && address && qr);
    // Off by default, on every address, port 8090.
    QVERIFY(!serve->isChecked());
    QCOMPARE(host->text(), QStringLiteral("0.0.0.0"));
    QCOMPARE(port->value(), 8090);
    QVERIFY(address->text().startsWith(QStringLiteral("http://")));
    QVERIFY(address->text().endsWith(QStringLiteral(":8090/")));

    serve->setChecked(true);
    host->clear();
    typeText(host, QStringLiteral("127.0.0.1"));
    port->setValue(18091);
    QCOMPARE(address->text(), QStringLiteral("http://127.0.0.1:18091/"));
    QVERIFY(!qr->pixmap().isNull());

    press(dlg.findChild<QPushButton *>(QStringLiteral("btnSave")));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    ParaRow row;
    QVERIFY(SysParamsStore::readRow(m_dm, row));
    const WebSettings saved = WebSettings::of(row);
    QVERIFY(saved.serve);
    QCOMPARE(saved.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(saved.port, 18091);
}

void TestGuiWebPara::refusesAHostThatIsNoAddress()
{
    Tfrmpara dlg(m_dm);
    QVERIFY(dlg.isReady());
    auto *host = dlg.findChild<QLineEdit *>(QStringLiteral("edtWebHost"));
    host->clear();
    typeText(host, QStringLiteral("本机"));
    QVERIFY(dlg.findChild<QLabel *>(QStringLiteral("lblWebAddress"))->text().isEmpty());
    press(dlg.findChild<QPushButton *>(QStringLiteral("btnSave")));
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(MsgBox::shownTexts().first().contains(QStringLiteral("IP地址")));
    QVERIFY(dlg.result() != int(QDialog::Accepted));
    ParaRow row;
    QVERIFY(SysParamsStore::readRow(m_dm, row));
    const WebSettings saved = WebSettings::of(row);
    QCOMPARE(saved.host, QStringLiteral("0.0.0.0"));
}

namespace {

// Whether a GET of "/" on 127.0.0.1:port is answered with a page.
bool servesRoomPage(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    QByteArray reply;
    QObject::connect(&s, &QTcpSocket::connected, [&] { s.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n"); });
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { reply += s.readAll(); });
    for (int i = 0; i < 300 && !reply.contains("</html>") && s.state() != QAbstractSocket::UnconnectedState; ++i)
        QTest::qWait(10);
    return reply.startsWith("HTTP/1.1 200");
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

void TestGuiWebPara::mainWindowServesAsTheParametersSay()
{
    setShellHook([](const QString &) { return true; });
    const quint16 port = freePort();
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET WebServe=1, WebHost=?, WebPort=?"),
                      {QStringLiteral("127.0.0.1"), int(port)}));
    auto w = std::make_unique<TfrmMainPM>();
    QVERIFY(servesRoomPage(port));

    // A port someone else holds: said once, not at every reload.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET WebPort=?"), {int(holder.serverPort())}));
    MsgBox::clearShown();
    w->ReadyPara();
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(MsgBox::shownTexts().first().contains(QString::number(holder.serverPort())));
    w->ReadyPara();
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(!servesRoomPage(port));

    // Back on a free port, then switched off.
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET WebPort=?"), {int(port)}));
    w->ReadyPara();
    QVERIFY(servesRoomPage(port));
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET WebServe=0")));
    w->ReadyPara();
    QVERIFY(!servesRoomPage(port));
    w.reset();
    setShellHook({});
}

QTEST_MAIN(TestGuiWebPara)
#include "tst_gui_webpara.moc"
