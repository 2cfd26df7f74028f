// The room screen's switch, address and port in the parameters dialog: the
// address to type on a tablet with its QR code, saved as this desk's own
// (another installation keeps its port), and a host that is not an IP
// address refused.
#include "TestDb.h"
#include "UserInput.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/SysParams.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "app/ui/TfrmMainPM.h"
#include "app/ui/Tfrmpara.h"
#include "display/web/WebSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

class TestGuiWebPara : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test: it opens a fresh test database, empties the MsgBox record, and resets
    // Para() to defaults before reading the parameters, so no test sees another's settings.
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
    void eachDeskKeepsItsOwnPort();
    void unwritableSettingsAreSaidAndKeepTheDialogOpen();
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
    // findChild returns null for a missing name, so all five are checked before any of them is
    // used.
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
    // forThisDesk combines the shared row with this desk's own file: the ini holds 18091, while
    // the row keeps 8090 and webServe false.
    const WebSettings saved = WebSettings::forThisDesk(row);
    QVERIFY(saved.serve);
    QCOMPARE(saved.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(saved.port, 18091);
    // Kept beside this desk's program, not in the row the desks share.
    IniFile ini;
    QVERIFY(ini.load(AppPaths::ExePath() + QStringLiteral("Quillon.ini")));
    QCOMPARE(ini.value(QStringLiteral("RoomScreen"), QStringLiteral("Port")), QStringLiteral("18091"));
    QCOMPARE(row.webPort, 8090);
    QVERIFY(!row.webServe);
}

void TestGuiWebPara::eachDeskKeepsItsOwnPort()
{
    // A second installation on the same database, with a port of its own.
    const QString mine = AppPaths::ExePath();
    // A second program path whose Quillon.ini holds port 18095; ExePath is switched back to mine
    // before this desk's dialog is opened.
    QTemporaryDir other;
    AppPaths::setExePath(other.path());
    WebSettings second;
    second.serve = true;
    second.port = 18095;
    QVERIFY(second.saveForThisDesk());
    AppPaths::setExePath(mine);

    {
        Tfrmpara dlg(m_dm);
        QVERIFY(dlg.isReady());
        auto *port = dlg.findChild<QSpinBox *>(QStringLiteral("spinWebPort"));
        // The other desk's 18095 does not show here; this desk still has the default 8090.
        QCOMPARE(port->value(), 8090);
        port->setValue(18096);
        dlg.findChild<QCheckBox *>(QStringLiteral("chkWebServe"))->setChecked(true);
        press(dlg.findChild<QPushButton *>(QStringLiteral("btnSave")));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    ParaRow row;
    QVERIFY(SysParamsStore::readRow(m_dm, row));
    QCOMPARE(WebSettings::forThisDesk(row).port, 18096);

    // The other desk's window still shows and keeps its own.
    AppPaths::setExePath(other.path());
    {
        Tfrmpara dlg(m_dm);
        QVERIFY(dlg.isReady());
        QCOMPARE(dlg.findChild<QSpinBox *>(QStringLiteral("spinWebPort"))->value(), 18095);
        QVERIFY(dlg.findChild<QCheckBox *>(QStringLiteral("chkWebServe"))->isChecked());
    }
    // Same row, different program path, gives 18095, so the port comes from the file beside the
    // current program path.
    QCOMPARE(WebSettings::forThisDesk(row).port, 18095);
    AppPaths::setExePath(mine);
}

void TestGuiWebPara::unwritableSettingsAreSaidAndKeepTheDialogOpen()
{
    // Quillon.ini taken by a folder: the desk's settings cannot be written.
    QVERIFY(QDir(AppPaths::ExePath()).mkdir(QStringLiteral("Quillon.ini")));
    Tfrmpara dlg(m_dm);
    QVERIFY(dlg.isReady());
    dlg.findChild<QSpinBox *>(QStringLiteral("spinWebPort"))->setValue(18097);
    // Cleared so that only the message raised by the save is counted.
    MsgBox::clearShown();
    press(dlg.findChild<QPushButton *>(QStringLiteral("btnSave")));
    QVERIFY(dlg.result() != int(QDialog::Accepted));
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(MsgBox::shownTexts().first().startsWith(QStringLiteral("存储数据发生错误！")));
    QVERIFY(MsgBox::shownTexts().first().contains(QStringLiteral("Quillon.ini")));
}

void TestGuiWebPara::refusesAHostThatIsNoAddress()
{
    Tfrmpara dlg(m_dm);
    QVERIFY(dlg.isReady());
    auto *host = dlg.findChild<QLineEdit *>(QStringLiteral("edtWebHost"));
    host->clear();
    // A host that is not an IP address blanks the address label at once; the save is refused with
    // a message mentioning "IP地址", and the stored host stays at 0.0.0.0.
    typeText(host, QStringLiteral("本机"));
    QVERIFY(dlg.findChild<QLabel *>(QStringLiteral("lblWebAddress"))->text().isEmpty());
    press(dlg.findChild<QPushButton *>(QStringLiteral("btnSave")));
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(MsgBox::shownTexts().first().contains(QStringLiteral("IP地址")));
    QVERIFY(dlg.result() != int(QDialog::Accepted));
    ParaRow row;
    QVERIFY(SysParamsStore::readRow(m_dm, row));
    const WebSettings saved = WebSettings::forThisDesk(row);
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
    // Waits in 10 ms steps for up to 300 rounds, about 3 s, stopping early once the closing html
    // tag has arrived or the socket is unconnected.
    for (int i = 0; i < 300 && !reply.contains("</html>") && s.state() != QAbstractSocket::UnconnectedState; ++i)
        QTest::qWait(10);
    // Only the status line is checked; a refused connection leaves reply empty, which gives false.
    return reply.startsWith("HTTP/1.1 200");
}

quint16 freePort()
{
    QTcpServer probe;
    // Port 0 lets the operating system choose a free port, and the port is released again when
    // probe is destroyed on return.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

void TestGuiWebPara::mainWindowServesAsTheParametersSay()
{
    // A hook that accepts every shell command, set before the main window is built and cleared at
    // the end.
    setShellHook([](const QString &) { return true; });
    const quint16 port = freePort();
    WebSettings web;
    web.serve = true;
    web.host = QStringLiteral("127.0.0.1");
    web.port = port;
    QVERIFY(web.saveForThisDesk());
    // Built after the settings are saved, so the window is already serving on port when the first
    // check runs.
    auto w = std::make_unique<TfrmMainPM>();
    QVERIFY(servesRoomPage(port));

    // A port someone else holds: said once, not at every reload.
    QTcpServer holder;
    // holder keeps listening throughout, so the port stays taken while ReadyPara tries to move the
    // room screen onto it.
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    web.port = holder.serverPort();
    QVERIFY(web.saveForThisDesk());
    MsgBox::clearShown();
    // Each ReadyPara call reloads the saved settings. The clash is reported once, naming the held
    // port, and a second reload on the same port adds no message. The previous port has also
    // stopped serving.
    w->ReadyPara();
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(MsgBox::shownTexts().first().contains(QString::number(holder.serverPort())));
    w->ReadyPara();
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(!servesRoomPage(port));

    // Back on a free port, then switched off.
    web.port = port;
    QVERIFY(web.saveForThisDesk());
    w->ReadyPara();
    QVERIFY(servesRoomPage(port));
    web.serve = false;
    QVERIFY(web.saveForThisDesk());
    w->ReadyPara();
    QVERIFY(!servesRoomPage(port));
    // The window is destroyed before the hook is cleared.
    w.reset();
    setShellHook({});
}

QTEST_MAIN(TestGuiWebPara)
#include "tst_gui_webpara.moc"
