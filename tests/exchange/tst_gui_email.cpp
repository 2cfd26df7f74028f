// "邮件群发管理" as the operator meets it: lists filled from the database and
// a file, mail sent to a real SMTP server on 127.0.0.1 with the status line
// counting along, a second run that leaves out whom the first one reached,
// the checks before sending, breaking off a run, and the settings saved on
// close. The keyring is switched off (QUILLON_NO_KEYRING).
#include "ModalDialog.h"
#include "SmtpSink.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/TextUtil.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "catalogue/ui/TfrmPubSelect.h"
#include "exchange/ui/TfrmEMail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTcpServer>
#include <QtTest>

namespace {
// Used as the sender and checked again as both the From and the Reply-To of every mail received.
const QString kSender = QStringLiteral("paimai@auction.test");

TfrmEMail *openWindow(TDM &dm)
{
    // The form is looked up among the top-level widgets below rather than returned by ShowEMail.
    ShowEMail(nullptr, dm);
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        auto *mail = qobject_cast<TfrmEMail *>(w);
        // The "seen" property marks a window already handed out, so a second call returns the
        // newly opened window and not one still open from before. When none is found, the result
        // is nullptr.
        if (mail && mail->isVisible() && !mail->property("seen").toBool()) {
            mail->setProperty("seen", true);
            return mail;
        }
    }
    return nullptr;
}

template <typename T> T *child(QWidget *w, const char *name)
{
    // Looks a widget up by its object name; a wrong name gives nullptr.
    return w->findChild<T *>(QLatin1String(name));
}

QStringList listTexts(TfrmEMail *w)
{
    QStringList out;
    // The texts come back in list order, which is what the comparisons rely on.
    for (int i = 0; i < w->addressList()->count(); ++i)
        out << w->addressList()->item(i)->text();
    return out;
}
} // namespace

// One SMTP sink serves every test and is started once; the database is opened again and torn down
// around each test.
class TestEMailWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_sink.stop(); }
    void init();
    void cleanup();

    void sendToStaffThenResume();
    void registeredBiddersOfAnAnnouncement();
    void checksBeforeSending();
    void stopAndCloseWhileTheServerHangs();
    void settingsSavedOnClose();

private:
    // Fills the server fields for the local sink and a message.
    void prepare(TfrmEMail *w, int port);
    // Returns the single value that the query yields, as text, for counts in the send log.
    QString value(const QString &sql, const QVariantList &params = {}) { return m_dm.GetDataBySQL(sql, params); }

    TDM m_dm;
    TestDb m_db;
    SmtpTest::Sink m_sink;
    // Targets that the program asked the shell to open are collected here instead of being
    // launched.
    QStringList m_opened;
};

void TestEMailWindow::initTestCase()
{
    // Set before any window is opened, so the settings code sees it.
    qputenv("QUILLON_NO_KEYRING", "1");
    // Message boxes are scripted: their texts are recorded and queued answers are used instead of
    // waiting for a click.
    MsgBox::setScripted(true);
    QString error;
    QVERIFY2(m_sink.start({}, &error), qPrintable(error));
}

void TestEMailWindow::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::clearShown();
    m_sink.clear();
    m_opened.clear();
    // The hook records the target and reports success, so nothing outside the test is started.
    setShellHook([this](const QString &target) {
        m_opened << target;
        return true;
    });
}

void TestEMailWindow::cleanup()
{
    // QPointer turns a window that is already gone into null, and deleting null does nothing.
    QList<QPointer<TfrmEMail>> windows;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (auto *mail = qobject_cast<TfrmEMail *>(w))
            windows << mail;
    }
    qDeleteAll(windows);
    setShellHook({});
    m_db.tearDown();
}

void TestEMailWindow::prepare(TfrmEMail *w, int port)
{
    child<QLineEdit>(w, "edSmtp")->setText(QStringLiteral("127.0.0.1"));
    child<QLineEdit>(w, "edPort")->setText(QString::number(port));
    child<QLineEdit>(w, "edEmail")->setText(kSender);
    QLineEdit *subject = child<QLineEdit>(w, "edSubject");
    // The text is typed into the focused widget, so focus has to be set first.
    subject->setFocus();
    typeText(subject, QStringLiteral("十二月拍卖会通知"));
    QPlainTextEdit *body = child<QPlainTextEdit>(w, "edBody");
    body->setFocus();
    typeText(body, QStringLiteral("尊敬的客户：\n拍卖会定于十二月十四日举行。"));
}

void TestEMailWindow::sendToStaffThenResume()
{
    const QStringList staff{QStringLiteral("a@staff.test"), QStringLiteral("b@staff.test"),
                            QStringLiteral("c@staff.test")};
    for (const QString &mail : staff)
        QVERIFY(m_dm.insert(QStringLiteral("TEmployee"), {{QStringLiteral("name"), QStringLiteral("职员")},
                                                          {QStringLiteral("EMail"), mail}}) > 0);
    // This employee has no address and must not appear in the list.
    QVERIFY(m_dm.insert(QStringLiteral("TEmployee"), {{QStringLiteral("name"), QStringLiteral("无邮箱")},
                                                      {QStringLiteral("EMail"), QString()}}) > 0);

    TfrmEMail *w = openWindow(m_dm);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("邮件群发管理"));
    QCOMPARE(w->statusText(), QStringLiteral("就绪..."));
    prepare(w, m_sink.port());
    QVERIFY(press(w, "btnStaff"));
    QCOMPARE(listTexts(w), staff);

    QStringList statuses;
    connect(w, &TfrmEMail::statusChanged, this, [&](const QString &t) { statuses << t; });
    bool done = false;
    connect(w, &TfrmEMail::runFinished, this, [&] { done = true; });
    QVERIFY(press(w, "btnSend"));
    // The run works on its own thread; the list sources wait for it.
    QVERIFY(!child<QPushButton>(w, "btnProviders")->isEnabled());
    QVERIFY(!child<QPushButton>(w, "btnSend")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    // The first number is the index of the current address and the second is the last index: three
    // addresses give 0/2, 1/2 and 2/2.
    QCOMPARE(statuses, (QStringList{QStringLiteral("正在发送... (0/2) a@staff.test"),
                                    QStringLiteral("正在发送... (1/2) b@staff.test"),
                                    QStringLiteral("正在发送... (2/2) c@staff.test"),
                                    QStringLiteral("发送完成... 成功 3 封，失败 0 封")}));
    QVERIFY(child<QPushButton>(w, "btnProviders")->isEnabled());
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QCOMPARE(m_sink.recipients(), staff);
    const QList<SmtpTest::ReceivedMail> got = m_sink.mails();
    for (const SmtpTest::ReceivedMail &m : got) {
        QCOMPARE(m.subject, QStringLiteral("十二月拍卖会通知"));
        QCOMPARE(QString(m.body).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                 QStringLiteral("尊敬的客户：\n拍卖会定于十二月十四日举行。"));
        QCOMPARE(m.from, kSender);
        QCOMPARE(m.replyTo, kSender);
        QCOMPARE(m.to, m.rcpt);
    }
    // Each successful mail is logged with OK = 1, which is what lets a later run skip those
    // addresses.
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TSendLog WHERE OK = 1")), QStringLiteral("3"));

    // The same message again: everyone has it, nothing goes out twice.
    done = false;
    // The yes answers the question about skipping. With every address skipped, a second box
    // reports there is nothing to send, and no run starts.
    MsgBox::queueAnswer(true);
    QVERIFY(press(w, "btnSend"));
    QCOMPARE(MsgBox::shownTexts().value(0),
             QStringLiteral("发送列表中有 3 个地址已经收到过这封邮件（标题和内容相同）。\n是否跳过这些地址，只发送其余的地址？"));
    QCOMPARE(MsgBox::shownTexts().value(1),
             QStringLiteral("列表中的地址都已经收到过这封邮件，没有需要发送的地址。"));
    QVERIFY(!w->isRunning());

    // A file: blank lines dropped, junk failing for itself, a recipient the
    // server refuses, one address already reached and a new one.
    const QString file = AppPaths::ExePath() + QStringLiteral("地址.txt");
    // The import drops the blank and whitespace-only lines and keeps the rest, including the
    // repeated new@: b, new, junk, refuse, new makes 5 entries.
    QVERIFY(writeTextFile(file, QStringLiteral("b@staff.test\n\n   \nnew@staff.test\r\njunk address\n"
                                               "refuse@staff.test\nnew@staff.test\n")));
    FileDialog::queueFileName(file);
    QVERIFY(chooseMenuEntry(w->listMenu(), QStringLiteral("导入邮件地址")));
    QCOMPARE(w->addressList()->count(), 5);
    MsgBox::clearShown();
    statuses.clear();
    MsgBox::queueAnswer(true);
    QVERIFY(press(w, "btnSend"));
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    // b@ is known from the send log and is skipped.
    QVERIFY(MsgBox::shownTexts().value(0).startsWith(QStringLiteral("发送列表中有 1 个地址已经收到过")));
    // b@ left out, the repeated new@ once: three to go.
    QCOMPARE(statuses.first(), QStringLiteral("正在发送... (0/2) new@staff.test"));
    // One success (new@), two failures (the junk address and refuse@, which the server refuses
    // with 550), and the repeated new@ counted as one skipped duplicate.
    QCOMPARE(statuses.last(), QStringLiteral("发送完成... 成功 1 封，失败 2 封，跳过重复地址 1 个"));
    const QString report = MsgBox::shownTexts().value(1);
    QVERIFY2(report.startsWith(QStringLiteral("以下 2 个地址发送失败：\njunk address：邮件地址中间含有空格\n"
                                              "refuse@staff.test：服务器拒绝了这个收件人（550）")),
             qPrintable(report));
    // The three earlier mails plus the one to new@ make 4.
    QCOMPARE(m_sink.mails().size(), 4);
    // Both failures are logged with OK = 0.
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TSendLog WHERE OK = 0")), QStringLiteral("2"));

    // Emptied through the context menu.
    QVERIFY(chooseMenuEntry(w->listMenu(), QStringLiteral("清除邮件地址列表")));
    QCOMPARE(w->addressList()->count(), 0);
}

void TestEMailWindow::registeredBiddersOfAnAnnouncement()
{
    // Two UserType 2 buyers, of whom only the first is registered for the announcement, plus one
    // UserType 1 buyer who has an address of their own.
    const int pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-1")},
                                                              {QStringLiteral("PubTitle"), QStringLiteral("土地")}});
    const int registered = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 2},
                                                                 {QStringLiteral("Name"), QStringLiteral("张三")}});
    const int other = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 2},
                                                            {QStringLiteral("Name"), QStringLiteral("李四")}});
    QVERIFY(pub > 0 && registered > 0 && other > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TBuyLinker"), {{QStringLiteral("MainID"), registered},
                                                       {QStringLiteral("Email"), QStringLiteral("zs@b.test")}}) > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TBuyLinker"), {{QStringLiteral("MainID"), other},
                                                       {QStringLiteral("Email"), QStringLiteral("ls@b.test")}}) > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("DvpID"), registered},
                                                          {QStringLiteral("PubID"), pub}}) > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 1},
                                                 {QStringLiteral("Name"), QStringLiteral("委托人")},
                                                 {QStringLiteral("Email"), QStringLiteral("wt@b.test")}}) > 0);

    TfrmEMail *w = openWindow(m_dm);
    QVERIFY(w);
    {
        // The picker runs modally; the lambda presses its select button once it shows, and
        // verify() confirms that it did.
        ModalDialog<TfrmPubSelect> picker([](TfrmPubSelect *d) { QVERIFY(press(d, "btnSelect")); });
        QVERIFY(press(w, "btnPub"));
        QVERIFY(picker.verify());
    }
    // Only the contact of the buyer registered for the chosen announcement is listed.
    QCOMPARE(listTexts(w), QStringList{QStringLiteral("zs@b.test")});
    QVERIFY(press(w, "btnBidders"));
    QCOMPARE(listTexts(w), (QStringList{QStringLiteral("zs@b.test"), QStringLiteral("ls@b.test")}));
    QVERIFY(press(w, "btnProviders"));
    // The list is replaced: the bidders' addresses are gone and only the UserType 1 buyer's
    // address is left.
    QCOMPARE(listTexts(w), QStringList{QStringLiteral("wt@b.test")});
}

void TestEMailWindow::checksBeforeSending()
{
    TfrmEMail *w = openWindow(m_dm);
    QVERIFY(w);
    prepare(w, m_sink.port());
    QPlainTextEdit *body = child<QPlainTextEdit>(w, "edBody");
    // Kept so the body can be restored once the blank-body check is done.
    const QString text = body->toPlainText();

    QVERIFY(press(w, "btnSend"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("发送列表为空，群发失败！"));

    w->addressList()->addItem(QStringLiteral("a@b.test"));
    // A body of nothing but spaces and line breaks counts as empty.
    body->setPlainText(QStringLiteral("  \n "));
    QVERIFY(press(w, "btnSend"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("输入邮件内容！"));

    body->setPlainText(text);
    // A line break in the subject would start a further header line, such as the Bcc shown here,
    // so the send is refused.
    child<QLineEdit>(w, "edSubject")->setText(QStringLiteral("通知\nBcc: all@b.test"));
    QVERIFY(press(w, "btnSend"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("邮件标题中不能含有换行，请改为一行后再发送！"));

    child<QLineEdit>(w, "edSubject")->setText(QStringLiteral("通知"));
    child<QLineEdit>(w, "edEmail")->clear();
    QVERIFY(press(w, "btnSend"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("请输入发送者(回复地址)！"));

    // None of the failed checks started a run, sent a mail or wrote to the log.
    QVERIFY(!w->isRunning());
    QVERIFY(m_sink.mails().isEmpty());
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TSendLog")), QStringLiteral("0"));
}

void TestEMailWindow::stopAndCloseWhileTheServerHangs()
{
    // The connection is accepted and never answered, so the run hangs on its first address.
    QTcpServer silent; // takes the connection and never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QPointer<TfrmEMail> w = openWindow(m_dm);
    QVERIFY(w);
    prepare(w, silent.serverPort());
    w->addressList()->addItems({QStringLiteral("a@b.test"), QStringLiteral("b@b.test")});
    QStringList statuses;
    connect(w, &TfrmEMail::statusChanged, this, [&](const QString &t) { statuses << t; });
    bool done = false;
    connect(w, &TfrmEMail::runFinished, this, [&] { done = true; });

    QVERIFY(press(w, "btnSend"));
    // Two addresses give the indexes 0/1.
    QTRY_COMPARE(statuses.value(0), QStringLiteral("正在发送... (0/1) a@b.test"));
    // The window answers while the server keeps it waiting.
    QTest::qWait(200);
    QVERIFY(press(w, "btnStop"));
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    // The address left hanging counts as neither a success nor a failure.
    QCOMPARE(w->statusText(), QStringLiteral("发送已中断... 成功 0 封，失败 0 封"));
    QVERIFY(MsgBox::shownTexts().isEmpty());

    // Closing during a run breaks it off and then closes.
    done = false;
    QVERIFY(press(w, "btnSend"));
    QTRY_VERIFY(w->isRunning() && statuses.last().startsWith(QStringLiteral("正在发送")));
    QVERIFY(press(w, "btnExit"));
    // After the run stops, the window goes away on its own, and the QPointer turns null.
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    // Closing writes the settings file, even for a window closed during a run.
    QVERIFY(QFile::exists(AppPaths::ExePath() + QStringLiteral("comm.ini")));

    // A window destroyed outright (the program ending) stops its run first.
    TfrmEMail *gone = openWindow(m_dm);
    QVERIFY(gone);
    prepare(gone, silent.serverPort());
    gone->addressList()->addItem(QStringLiteral("a@b.test"));
    QVERIFY(press(gone, "btnSend"));
    QVERIFY(gone->isRunning());
    QElapsedTimer timer;
    timer.start();
    // Destroying the window while it is sending must return promptly, as the timer below checks.
    delete gone;
    QVERIFY(timer.elapsed() < 5000);
}

void TestEMailWindow::settingsSavedOnClose()
{
    const QString ini = AppPaths::ExePath() + QStringLiteral("comm.ini");
    QPointer<TfrmEMail> w = openWindow(m_dm);
    QVERIFY(w);
    // With no settings file yet, the window starts from these defaults.
    QCOMPARE(child<QLineEdit>(w, "edSmtp")->text(), QStringLiteral("smtp.163.com"));
    QCOMPARE(child<QLineEdit>(w, "edPort")->text(), QStringLiteral("25"));
    QLineEdit *pass = child<QLineEdit>(w, "edPass");
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    QCOMPARE(pass->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, pass), int('#'));

    child<QLineEdit>(w, "edSmtp")->setText(QStringLiteral("smtp.auction.test"));
    child<QLineEdit>(w, "edUser")->setText(QStringLiteral("拍卖行"));
    pass->setFocus();
    typeText(pass, QStringLiteral("密码pw1"));
    child<QLineEdit>(w, "edEmail")->setText(kSender);
    QCheckBox *auth = child<QCheckBox>(w, "chkAuth");
    // The click lands near the left edge, at x = 6, so it hits the check box's indicator.
    QTest::mouseClick(auth, Qt::LeftButton, {}, QPoint(6, auth->height() / 2));
    QVERIFY(auth->isChecked());
    // A port still at the usual one follows the kind of connection.
    child<QComboBox>(w, "cbTls")->setCurrentIndex(1);
    QCOMPARE(child<QLineEdit>(w, "edPort")->text(), QStringLiteral("587"));
    QVERIFY(press(w, "btnExit")); // nothing was sent
    QTRY_VERIFY(w.isNull());

    IniFile file;
    QVERIFY(file.load(ini));
    const QString comm = QStringLiteral("comm");
    QCOMPARE(file.value(comm, QStringLiteral("smtp")), QStringLiteral("smtp.auction.test"));
    QCOMPARE(file.value(comm, QStringLiteral("port")), QStringLiteral("587"));
    QCOMPARE(file.value(comm, QStringLiteral("user")), QStringLiteral("拍卖行"));
    QCOMPARE(file.value(comm, QStringLiteral("email")), kSender);
    // Only the marker "1" is written for the password; the key "pass" is absent and the password
    // text appears nowhere in the file.
    QCOMPARE(file.value(comm, QStringLiteral("pass1")), QStringLiteral("1"));
    QCOMPARE(file.value(comm, QStringLiteral("tls")), QStringLiteral("1"));
    QVERIFY(!file.contains(comm, QStringLiteral("pass")));
    QVERIFY(!readTextFile(ini).contains(QStringLiteral("pw1")));
    // The settings file must not be readable by the group or by others.
    QCOMPARE(QFile::permissions(ini) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // The next window finds them, the password with them.
    TfrmEMail *again = openWindow(m_dm);
    QVERIFY(again);
    // The next window shows the same password again, as well as the other saved fields.
    QCOMPARE(child<QLineEdit>(again, "edPass")->text(), QStringLiteral("密码pw1"));
    QVERIFY(child<QCheckBox>(again, "chkAuth")->isChecked());
    QCOMPARE(child<QComboBox>(again, "cbTls")->currentIndex(), 1);
    QCOMPARE(child<QLineEdit>(again, "edSmtp")->text(), QStringLiteral("smtp.auction.test"));
}

QTEST_MAIN(TestEMailWindow)
#include "tst_gui_email.moc"
