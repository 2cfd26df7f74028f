// The SMS window as the operator meets it, against the gateway stand-in on
// 127.0.0.1: opened with the list and text left last time, sent with the
// agreement ticked, a refused batch back in the list, the sent log leaving
// out numbers already reached, the files written when it closes.
#include "ModalDialog.h"
#include "SmsGateway.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/SecretStore.h"
#include "app/TextUtil.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "exchange/SmsSend.h"
#include "exchange/ui/TfrmSMS.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringConverter>
#include <QStringListModel>
#include <QTabWidget>
#include <QtTest>

#include <unistd.h>

using namespace SmsSend;

namespace {
// Ticks a check box with the mouse on its box.
bool tick(QCheckBox *box)
{
    // Null or disabled boxes count as not ticked, so callers can wrap the call in QVERIFY.
    if (!box || !box->isEnabled())
        return false;
    // The click lands 6 px from the left, on the box itself rather than on its label text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    return box->isChecked();
}
} // namespace

class TestSmsWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithSavedListAndText();
    void sendsAndPutsBackARefusedBatch();
    void checksBeforeSending();
    void accountDialog();
    void listSources();
    void closingSavesTheFiles();
    void accountPageGetsTheLoginFields();

private:
    TfrmSMS *open();
    // The numbers the send run holds, in the order they will be sent.
    QStringList listed(TfrmSMS *w) const { return w->run()->numbers(); }
    QString value(const QString &sql) { return m_dm.GetDataBySQL(sql); }

    TDM m_dm;
    TestDb m_db;
    // A new gateway is created for each test, so queued replies and recorded requests never carry
    // over.
    std::unique_ptr<SmsGateway> m_gateway;
    QStringList m_opened;
    // QPointer becomes null once a window deletes itself on close, and cleanup() waits for that.
    QPointer<TfrmSMS> m_window;
};

void TestSmsWindow::initTestCase()
{
    MsgBox::setScripted(true);
    // With the embedded browser off, the account page is opened through the shell hook and can be
    // checked in m_opened.
    TfrmSMS::setEmbeddedBrowser(false);
}

void TestSmsWindow::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::clearShown();
    m_opened.clear();
    setShellHook([this](const QString &target) {
        m_opened << target;
        return true;
    });
    m_gateway = std::make_unique<SmsGateway>();
    // The gateway listens on a free port; the port is then written into the settings as both the
    // gateway port and the web port.
    QVERIFY(m_gateway->listen());

    const QString port = QString::number(m_gateway->port());
    // The password is stored scrambled, and the window must unscramble it before sending it to the
    // gateway.
    QVERIFY(writeTextFile(settingsFile(), QStringLiteral("[comm]\nEntID=E1001\nUsername=拍卖行\nuserPass=")
                                              + SecretStore::scramble(QStringLiteral("secret+1"))
                                              + QStringLiteral("\nGateway=127.0.0.1\nGatewayPort=") + port
                                              + QStringLiteral("\nWebPort=") + port + QLatin1Char('\n')));
    // The list mixes padded, spaced, CRLF-ended, blank and unacceptable entries, so the checking
    // on open can be verified.
    QVERIFY(writeTextFile(listFile(), QStringLiteral(" 13800000001 \n1380000 0002\n13800000003\r\n19912345678\n"
                                                     "\n13800000004\n13800000005\n")));
    QVERIFY(writeTextFile(textFile(), QStringLiteral("尊敬的顾客：本周六上午十点拍卖会开始。")));
}

void TestSmsWindow::cleanup()
{
    // Windows delete themselves on close, so the test waits until the pointer is null before the
    // gateway and database go away.
    if (m_window)
        m_window->close();
    QTRY_VERIFY(!m_window);
    m_gateway.reset();
    setShellHook({});
    m_db.tearDown();
}

TfrmSMS *TestSmsWindow::open()
{
    // Collects the visible SMS windows, because ShowSMS is not used for a return value and the new
    // window is found by comparing before and after.
    const auto windows = [] {
        QSet<TfrmSMS *> out;
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget *w : tops) {
            if (auto *sms = qobject_cast<TfrmSMS *>(w); sms && sms->isVisible())
                out.insert(sms);
        }
        return out;
    };
    const QSet<TfrmSMS *> before = windows();
    ShowSMS(nullptr, m_dm);
    const QSet<TfrmSMS *> opened = windows() - before;
    // Anything but exactly one new window counts as failure, so a window left open from before
    // cannot be picked by mistake.
    if (opened.size() != 1)
        return nullptr;
    m_window = *opened.begin();
    if (m_window) {
        // Shortens the run's interval and transfer timeout so that sends and dropped connections
        // finish quickly in the test.
        m_window->run()->setInterval(1);
        m_window->run()->setTransferTimeout(2000);
    }
    return m_window;
}

void TestSmsWindow::opensWithSavedListAndText()
{
    TfrmSMS *w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("短信群发"));
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));

    // The saved list, checked: the valid numbers trimmed, the rest reported
    // in tmp.txt (from the last entry to the first), which is opened.
    QCOMPARE(listed(w), (QStringList{QStringLiteral("13800000001"), QStringLiteral("13800000003"),
                                     QStringLiteral("13800000004"), QStringLiteral("13800000005")}));
    QCOMPARE(m_opened, QStringList{refusedReportFile()});
    QCOMPARE(readTextFile(refusedReportFile()),
             QStringLiteral("以下号码不正确，已经自动过滤！\n19912345678\n1380000 0002\n"));
    QCOMPARE(w->findChild<QPlainTextEdit *>(QStringLiteral("memoText"))->toPlainText(),
             QStringLiteral("尊敬的顾客：本周六上午十点拍卖会开始。"));
    // 19 characters fit in one 70-character message.
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblLength"))->text(),
             QStringLiteral(" 信息长度：19字 按1条短信计费（70字计一条）"));
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtEntID"))->text(), QStringLiteral("E1001"));
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtPass"))->echoMode(), QLineEdit::Password);

    // Activated: the balance is asked for and shown.
    QTRY_COMPARE(w->statusText(), QStringLiteral("帐户余额：500 条"));
    QCOMPARE(w->statusColor(), SmsRun::Color::Green);
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblBalance"))->text(), QStringLiteral("您的帐户余额：500条"));
    // The gateway receives the unscrambled password taken from the settings file.
    QCOMPARE(m_gateway->requests().first().value(QStringLiteral("PASSWORD")), QStringLiteral("secret+1"));

    // At the right edge: big 100 px from the top, small at 30, big at the top.
    // (The offscreen platform shifts a framed window by up to its frame.)
    const QRect area = w->screen()->availableGeometry();
    const auto atRightEdge = [&area](const QWidget *win) {
        // The allowed drift equals the frame width, because the offscreen platform can shift a
        // framed window by up to its frame.
        const int frame = win->frameGeometry().width() - win->width();
        return qAbs(win->frameGeometry().right() - area.right()) <= frame;
    };
    QCOMPARE(w->size(), QSize(900, 620));
    QVERIFY(atRightEdge(w));
    QCOMPARE(w->frameGeometry().top(), area.top() + 100);
    QVERIFY(press(w, "btnSize"));
    QVERIFY(w->isSmall());
    QCOMPARE(w->size(), QSize(100, 60));
    QVERIFY(atRightEdge(w));
    QCOMPARE(w->frameGeometry().top(), area.top() + 30);
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("btnSize"))->text(), QStringLiteral("切换为大窗口"));
    QVERIFY(press(w, "btnSize"));
    QCOMPARE(w->size(), QSize(900, 620));
    QCOMPARE(w->frameGeometry().top(), area.top());
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("btnSize"))->text(), QStringLiteral("切换为小窗口"));

    // Without the embedded browser the account page opens outside.
    w->findChild<QTabWidget *>(QStringLiteral("tabs"))->setCurrentIndex(1);
    QVERIFY(press(w, "btnOpenBrowser"));
    // The account page URL is built from the web port in the settings.
    QCOMPARE(m_opened.last(), QStringLiteral("http://127.0.0.1:%1/sms/").arg(m_gateway->port()));

    // Several windows may be open at once.
    QPointer<TfrmSMS> first = w;
    TfrmSMS *second = open();
    QVERIFY(second && second != first);
    second->close();
    QTRY_VERIFY(!m_window);
    m_window = first;
}

void TestSmsWindow::sendsAndPutsBackARefusedBatch()
{
    TfrmSMS *w = open();
    QVERIFY(w);
    // Waiting for the opening balance request keeps it out of the requests inspected after
    // clearRequests().
    QTRY_VERIFY(m_gateway->balanceCount() >= 1 && !w->run()->isBusy());
    m_gateway->clearRequests();

    // The two replies answer the first two batches, one number each: 0 accepts 13800000001, and
    // -13 refuses 13800000003 and stops the run.
    m_gateway->queueSend(SmsGateway::Reply::code(0));
    m_gateway->queueSend(SmsGateway::Reply::code(-13));
    QVERIFY(tick(w->findChild<QCheckBox *>(QStringLiteral("chkAgree"))));
    QVERIFY(press(w, "btnSend"));
    // The list buttons rest while the run goes on.
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("btnBidders"))->isEnabled());
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("btnClear"))->isEnabled());
    // Editing stays available during the run, while loading the bidders and clearing the list do
    // not.
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btnEdit"))->isEnabled());
    QTRY_VERIFY(!w->run()->isRunning() && !w->run()->isBusy());

    QCOMPARE(w->statusText(), QStringLiteral("余额不足"));
    QCOMPARE(w->statusColor(), SmsRun::Color::Red);
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btnBidders"))->isEnabled());
    QCOMPARE(m_gateway->sentNumbers(), (QStringList{QStringLiteral("13800000001"), QStringLiteral("13800000003")}));
    QCOMPARE(m_gateway->sendRequests().first().value(QStringLiteral("CONTENT")),
             QStringLiteral("尊敬的顾客：本周六上午十点拍卖会开始。"));
    // The refused number goes back to the front of the list, ahead of the two that were never
    // sent.
    QCOMPARE(listed(w), (QStringList{QStringLiteral("13800000003"), QStringLiteral("13800000004"),
                                     QStringLiteral("13800000005")}));
    // Both batches are in the sent log, only the first as delivered.
    QCOMPARE(value(QStringLiteral("SELECT Target FROM TSendLog WHERE OK = 1")), QStringLiteral("13800000001"));
    QCOMPARE(value(QStringLiteral("SELECT Target FROM TSendLog WHERE OK = 0")), QStringLiteral("13800000003"));

    // The whole list again from a file: the number already reached is left
    // out after asking. The gateway then drops the connection on the first
    // batch: it may have gone out, so it is not sent again but named at the
    // end and logged as unconfirmed.
    const QString file = AppPaths::ExePath() + QStringLiteral("numbers.TXT");
    QVERIFY(writeTextFile(file, QStringLiteral("13800000001\n13800000003\n13800000004\n13800000005\n")));
    FileDialog::queueFileName(file);
    QVERIFY(press(w, "btnFile"));
    QCOMPARE(listed(w).size(), 4);
    QCOMPARE(w->statusText(), QStringLiteral("待发送目标号码：4 条"));
    m_gateway->clearRequests();
    m_gateway->queueSend(SmsGateway::Reply::drop());
    MsgBox::clearShown();
    // Answering yes to the already-sent question leaves 13800000001 out, so the run starts at
    // 13800000003.
    MsgBox::queueAnswer(true);
    QVERIFY(press(w, "btnSend"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{alreadySentQuestion(1)});
    QTRY_VERIFY(!w->run()->isRunning() && !w->run()->isBusy());
    QCOMPARE(w->statusText(), QStringLiteral("发送完毕"));
    // The dropped batch may have reached the phone, so it is named as unconfirmed instead of being
    // sent again.
    QCOMPARE(MsgBox::shownTexts().last(), unconfirmedText({QStringLiteral("13800000003")}));
    QCOMPARE(m_gateway->sentNumbers(), (QStringList{QStringLiteral("13800000003"), QStringLiteral("13800000004"),
                                                    QStringLiteral("13800000005")}));
    QVERIFY(listed(w).isEmpty());
    // Three delivered in all: 13800000001 from the first run, plus 13800000004 and 13800000005.
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TSendLog WHERE OK = 1")), QStringLiteral("3"));
    // 13800000003 is logged as not delivered twice, once refused and once unconfirmed.
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TSendLog WHERE Target = '13800000003' AND OK = 0")),
             QStringLiteral("2"));
}

void TestSmsWindow::checksBeforeSending()
{
    QVERIFY(QDir().mkpath(AppPaths::helpDir()));
    QFile words(forbiddenWordsFile());
    QVERIFY(words.open(QIODevice::WriteOnly));
    // The forbidden words file is read as GB18030 with CRLF lines; its blank line must not count
    // as a word.
    words.write(QStringEncoder("GB18030").encode(QStringLiteral("赌博\r\n\r\n发票\r\n")));
    words.close();

    TfrmSMS *w = open();
    QVERIFY(w);
    QTRY_VERIFY(m_gateway->balanceCount() >= 1 && !w->run()->isBusy());
    auto *text = w->findChild<QPlainTextEdit *>(QStringLiteral("memoText"));
    MsgBox::clearShown();

    // The agreement first.
    QVERIFY(press(w, "btnSend"));
    QCOMPARE(MsgBox::shownTexts().last(), agreementMessage());
    QVERIFY(tick(w->findChild<QCheckBox *>(QStringLiteral("chkAgree"))));

    // A text of blanks only.
    text->setPlainText(QStringLiteral("   "));
    QVERIFY(press(w, "btnSend"));
    QCOMPARE(MsgBox::shownTexts().last(), emptyTextMessage());

    // A forbidden word asks; No sends nothing.
    text->setPlainText(QStringLiteral("尊敬的顾客：赌博"));
    MsgBox::queueAnswer(false);
    QVERIFY(press(w, "btnSend"));
    // Only the word found in the text is listed, followed by a semicolon.
    QCOMPARE(MsgBox::shownTexts().last(), forbiddenWarning(QStringLiteral("赌博;")));
    // The short wait gives a run that was started by mistake time to show up before the check.
    QTest::qWait(50);
    QVERIFY(!w->run()->isRunning());
    QCOMPARE(m_gateway->sendRequests().size(), 0);

    // The field keeps one line of at most 560 characters.
    text->setPlainText(QString(kMaxTextLength - 1, QChar(0x62CD)));
    text->moveCursor(QTextCursor::End);
    typeText(text, QStringLiteral("会拍"));
    // With 559 characters present, only the first of the two typed characters fits, bringing the
    // text to the 560 limit.
    QCOMPARE(text->toPlainText(), QString(kMaxTextLength - 1, QChar(0x62CD)) + QStringLiteral("会"));
    QTest::keyClick(text, Qt::Key_A);
    QTest::keyClick(text, Qt::Key_Return);
    // Further keys, including Return, are ignored at the limit.
    QCOMPARE(textLength(text->toPlainText()), kMaxTextLength);
    // 560 characters at 70 per message bill as 8 messages.
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblLength"))->text(),
             QStringLiteral(" 信息长度：560字 按8条短信计费（70字计一条）"));
    text->setPlainText(QStringLiteral("第一行\n第二行"));
    // Setting text with a line break removes the break, and Return inserts none.
    QCOMPARE(text->toPlainText(), QStringLiteral("第一行第二行"));
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(text->toPlainText(), QStringLiteral("第一行第二行"));
}

void TestSmsWindow::accountDialog()
{
    TfrmSMS *w = open();
    QVERIFY(w);
    QTRY_VERIFY(m_gateway->balanceCount() >= 1 && !w->run()->isBusy());
    m_gateway->clearRequests();
    MsgBox::clearShown();

    ModalDialog<TfrmSMSAccount> dialog([](TfrmSMSAccount *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("配置我的短信帐户信息"));
        auto *id = d->findChild<QLineEdit *>(QStringLiteral("edtEntID"));
        auto *user = d->findChild<QLineEdit *>(QStringLiteral("edtUser"));
        QCOMPARE(id->text(), QStringLiteral("E1001"));
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("edtPass"))->text(), QStringLiteral("secret+1"));
        // Both fields are emptied so that each check can be seen in turn: the ID first, then the
        // user name.
        id->clear();
        user->clear();
        QVERIFY(press(d, "btnSave"));
        QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("请输入企业ID！"));
        QVERIFY(d->isVisible());
        // A failed check keeps the dialog open and puts the focus on the field that is missing.
        QCOMPARE(d->focusWidget(), id);
        typeText(id, QStringLiteral("E2002"));
        QVERIFY(press(d, "btnSave"));
        QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("请输用户名！"));
        QCOMPARE(d->focusWidget(), user);
        typeText(user, QStringLiteral("新用户"));
        QVERIFY(press(d, "btnSave"));
    });
    QVERIFY(press(w, "btnConfig"));
    QVERIFY(dialog.verify());
    // Saving copies the new account into the main window and into the settings file.
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtEntID"))->text(), QStringLiteral("E2002"));
    QCOMPARE(loadAccount(settingsFile()).user, QStringLiteral("新用户"));
    // The balance of the new account is asked for.
    QTRY_COMPARE(m_gateway->balanceCount(), 1);
    QCOMPARE(m_gateway->requests().last().value(QStringLiteral("CORPID")), QStringLiteral("E2002"));

    // Cancelled: nothing changes.
    ModalDialog<TfrmSMSAccount> cancelled([](TfrmSMSAccount *d) { QVERIFY(press(d, "btnCancel")); });
    QVERIFY(press(w, "btnConfig"));
    QVERIFY(cancelled.verify());
    QCOMPARE(loadAccount(settingsFile()).entId, QStringLiteral("E2002"));
}

void TestSmsWindow::listSources()
{
    // One linker has a valid mobile; the other's text is refused and should appear in the report.
    QVERIFY(m_dm.insert(QStringLiteral("TBuyLinker"), {{QStringLiteral("Name"), QStringLiteral("张三")},
                                                       {QStringLiteral("Mobile"), QStringLiteral("13912345678")}})
            > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TBuyLinker"), {{QStringLiteral("Name"), QStringLiteral("李四")},
                                                       {QStringLiteral("Mobile"), QStringLiteral("电话 0571")}})
            > 0);
    TfrmSMS *w = open();
    QVERIFY(w);
    m_opened.clear();

    QVERIFY(press(w, "btnBidders"));
    QCOMPARE(listed(w), QStringList{QStringLiteral("13912345678")});
    QCOMPARE(m_opened, QStringList{refusedReportFile()});
    QVERIFY(readTextFile(refusedReportFile()).contains(QStringLiteral("电话 0571")));

    // Edited by hand through tmp.txt.
    ModalDialog<TfrmSMSListEdit> editor([](TfrmSMSListEdit *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("编辑目标发送短信序列"));
        auto *memo = d->findChild<QPlainTextEdit *>(QStringLiteral("memoList"));
        QCOMPARE(memo->toPlainText().trimmed(), QStringLiteral("13912345678"));
        // The saved edit drops the blank line and trims the leading space.
        memo->setPlainText(QStringLiteral("13700000001\n\n 13700000002\n13700000003\n13700000004\n"));
        QVERIFY(press(d, "btnSave"));
    });
    QVERIFY(press(w, "btnEdit"));
    QVERIFY(editor.verify());
    QCOMPARE(listed(w), (QStringList{QStringLiteral("13700000001"), QStringLiteral("13700000002"),
                                     QStringLiteral("13700000003"), QStringLiteral("13700000004")}));
    QCOMPARE(w->statusText(), QStringLiteral("待发送目标号码：4 条"));

    // A cancelled edit keeps the list.
    ModalDialog<TfrmSMSListEdit> cancelled([](TfrmSMSListEdit *d) {
        d->findChild<QPlainTextEdit *>(QStringLiteral("memoList"))->clear();
        QVERIFY(press(d, "btnCancel"));
    });
    QVERIFY(press(w, "btnEdit"));
    QVERIFY(cancelled.verify());
    QCOMPARE(listed(w).size(), 4);

    // "删除选定号码" on the second and fourth.
    auto *view = w->findChild<QListView *>(QStringLiteral("lstMobiles"));
    // Rows 1 and 3 are the second and fourth numbers; deleting them leaves the first and third.
    view->selectionModel()->select(view->model()->index(1, 0), QItemSelectionModel::Select);
    view->selectionModel()->select(view->model()->index(3, 0), QItemSelectionModel::Select);
    QVERIFY(chooseMenuEntry(w->listMenu(), QStringLiteral("删除选定号码")));
    QCOMPARE(listed(w), (QStringList{QStringLiteral("13700000001"), QStringLiteral("13700000003")}));

    QVERIFY(press(w, "btnClear"));
    QVERIFY(listed(w).isEmpty());
    QCOMPARE(w->statusText(), QStringLiteral("待发送目标号码：0 条"));
}

void TestSmsWindow::closingSavesTheFiles()
{
    // The settings are replaced with a file that has no web port, and closing should still write
    // the gateway back.
    QVERIFY(QFile::remove(settingsFile()));
    QVERIFY(writeTextFile(settingsFile(), QStringLiteral("[comm]\nEntID=E1\nUsername=u\nuserPass=")
                                              + SecretStore::scramble(QStringLiteral("pw"))
                                              + QStringLiteral("\nGateway=127.0.0.1\nGatewayPort=")
                                              + QString::number(m_gateway->port()) + QLatin1Char('\n')));
    TfrmSMS *w = open();
    QVERIFY(w);
    auto *text = w->findChild<QPlainTextEdit *>(QStringLiteral("memoText"));
    text->setPlainText(QStringLiteral("明天拍卖会"));
    QVERIFY(press(w, "btnClose"));
    QTRY_VERIFY(!m_window);

    // Closing writes the cleaned list: refused entries dropped, spaces trimmed, and LF endings.
    QCOMPARE(readTextFile(listFile()), QStringLiteral("13800000001\n13800000003\n13800000004\n13800000005\n"));
    QCOMPARE(readTextFile(textFile()), QStringLiteral("明天拍卖会"));
    IniFile ini;
    QVERIFY(ini.load(settingsFile()));
    // The password stays scrambled on disk after saving.
    QCOMPARE(ini.value(QStringLiteral("comm"), QStringLiteral("userPass")),
             SecretStore::scramble(QStringLiteral("pw")));
    QCOMPARE(ini.value(QStringLiteral("comm"), QStringLiteral("Gateway")), QStringLiteral("127.0.0.1"));
    // The saved settings are not readable by group or others.
    QCOMPARE(QFile::permissions(settingsFile()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Opened again: the same list, nothing refused this time.
    m_opened.clear();
    TfrmSMS *again = open();
    QVERIFY(again);
    QCOMPARE(listed(again).size(), 4);
    // The saved list is already clean, so opening again writes no refused report.
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(again->findChild<QPlainTextEdit *>(QStringLiteral("memoText"))->toPlainText(), QStringLiteral("明天拍卖会"));
}

void TestSmsWindow::accountPageGetsTheLoginFields()
{
    if (!TfrmSMS::browserBuiltIn())
        QSKIP("built without a web engine");
    if (qEnvironmentVariableIntValue("QUILLON_NO_WEBENGINE") != 0)
        QSKIP("the web engine is turned off (QUILLON_NO_WEBENGINE)");
    // The engine's sandbox refuses to start under root.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    TfrmSMS::setEmbeddedBrowser(true);
    // The flag is process-wide, so it is turned back off even when a check fails early.
    const auto restore = qScopeGuard([] { TfrmSMS::setEmbeddedBrowser(false); });
    QList<QStringList> filled;
    TfrmSMS *w = open();
    QVERIFY(w);
    connect(w, &TfrmSMS::accountPageFilled, this,
            [&filled](const QStringList &ecodes, const QStringList &users) { filled = {ecodes, users}; });
    QTRY_VERIFY_WITH_TIMEOUT(!filled.isEmpty(), 30000);
    QCOMPARE(filled.at(0), QStringList{QStringLiteral("E1001")});
    QCOMPARE(filled.at(1), QStringList{QStringLiteral("拍卖行")});
    bool sawPage = false;
    for (const SmsGateway::Request &r : m_gateway->requests())
        sawPage = sawPage || r.path == QLatin1String("/sms/");
    QVERIFY(sawPage);

    // "刷新重新登陆" loads the page again and fills the fields again.
    filled.clear();
    w->findChild<QTabWidget *>(QStringLiteral("tabs"))->setCurrentIndex(1);
    QVERIFY(press(w, "btnRelogin"));
    QTRY_VERIFY_WITH_TIMEOUT(!filled.isEmpty(), 30000);
    QCOMPARE(filled.at(1), QStringList{QStringLiteral("拍卖行")});
}

QTEST_MAIN(TestSmsWindow)
#include "tst_gui_sms.moc"
