/*
 * Runs a bulk-mail window: it keeps the SMTP settings in its fields, fills the address list from
 * the database or a text file, and hands one job per distinct address to a MailRun. startSending
 * builds the jobs, leaves out addresses the send log says already got this same subject and body,
 * then starts the run. The run reports through sending, addressDone and finished. Each result is
 * queued in m_pendingLog and written to the send log in batches by flushLog. m_run is non-null
 * only while a run exists, and closing or destroying the window first stops that run and logs what
 * it reported.
 */
#include "exchange/ui/TfrmEMail.h"

#include "app/AppPaths.h"
#include "app/TDM.h"
#include "app/TextUtil.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "catalogue/ui/TfrmPubSelect.h"
#include "exchange/ContactLists.h"
#include "exchange/SendLog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

using MailSend::MailSettings;
using MailSend::Tls;

namespace {
const QString kReady = QStringLiteral("就绪...");
// Failures listed in the closing message; a longer list goes to tmp.txt.
constexpr int kListedFailures = 20;

// Summary used both in the status line and in the closing message, so the two always show the same
// counts.
QString countsText(int sent, int failed)
{
    return QStringLiteral("成功 %1 封，失败 %2 封").arg(sent).arg(failed);
}
} // namespace

TfrmEMail::TfrmEMail(TDM &dm, QWidget *parent) : QWidget(parent, Qt::Window), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmEMail"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("邮件群发管理"));

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_smtp = edit("edSmtp");
    m_port = edit("edPort");
    m_port->setMaximumWidth(80);
    m_user = edit("edUser");
    m_pass = edit("edPass");
    m_pass->setEchoMode(QLineEdit::Password);
    // The password field shows the character code 35 in place of each typed character.
    m_pass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 35; }")); // "#"
    m_email = edit("edEmail");
    m_auth = new QCheckBox(QStringLiteral("是否服务器验证"), this);
    m_auth->setObjectName(QStringLiteral("chkAuth"));
    m_tls = new QComboBox(this);
    m_tls->setObjectName(QStringLiteral("cbTls"));
    m_tls->addItems({QStringLiteral("不加密(端口25)"), QStringLiteral("STARTTLS加密(端口587)"),
                     QStringLiteral("SSL/TLS加密(端口465)")});
    m_caFile = edit("edCaFile");
    m_caFile->setPlaceholderText(QStringLiteral("使用系统证书"));
    // namedButton sets an object name, as the edit lambda does, so tests can find each child.
    QPushButton *chooseCa = namedButton(QStringLiteral("..."), "btnCaFile", this);
    chooseCa->setFixedWidth(40);

    auto *server = new QGroupBox(QStringLiteral("邮件服务器"), this);
    auto *grid = new QGridLayout(server);
    grid->addWidget(new QLabel(QStringLiteral("SMTP："), server), 0, 0);
    grid->addWidget(m_smtp, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("端口："), server), 0, 2);
    grid->addWidget(m_port, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("SMTP用户名："), server), 1, 0);
    grid->addWidget(m_user, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("SMTP密码："), server), 1, 2);
    grid->addWidget(m_pass, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("发送者(回复地址)："), server), 2, 0);
    grid->addWidget(m_email, 2, 1);
    grid->addWidget(m_auth, 2, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("加密方式："), server), 3, 0);
    grid->addWidget(m_tls, 3, 1);
    auto *caRow = new QHBoxLayout;
    caRow->addWidget(new QLabel(QStringLiteral("CA证书文件："), server));
    caRow->addWidget(m_caFile, 1);
    caRow->addWidget(chooseCa);
    grid->addLayout(caRow, 3, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *targets = new QGroupBox(QStringLiteral("发送目标联系人"), this);
    m_list = new QListWidget(targets);
    m_list->setObjectName(QStringLiteral("lstAddress"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_listMenu = new QMenu(this);
    QAction *importAction = m_listMenu->addAction(QStringLiteral("导入邮件地址"));
    QAction *clearAction = m_listMenu->addAction(QStringLiteral("清除邮件地址列表"));
    (new QVBoxLayout(targets))->addWidget(m_list);

    auto *message = new QGroupBox(QStringLiteral("邮件"), this);
    m_subject = edit("edSubject");
    m_body = new QPlainTextEdit(message);
    m_body->setObjectName(QStringLiteral("edBody"));
    auto *messageLayout = new QVBoxLayout(message);
    auto *subjectRow = new QHBoxLayout;
    subjectRow->addWidget(new QLabel(QStringLiteral("标题："), message));
    subjectRow->addWidget(m_subject, 1);
    messageLayout->addLayout(subjectRow);
    messageLayout->addWidget(new QLabel(QStringLiteral("内容："), message));
    messageLayout->addWidget(m_body, 1);

    QPushButton *btnPub = namedButton(QStringLiteral("公告已报名竞买人"), "btnPub", this);
    QPushButton *btnBidders = namedButton(QStringLiteral("全部竞买人"), "btnBidders", this);
    QPushButton *btnProviders = namedButton(QStringLiteral("全部提供方"), "btnProviders", this);
    QPushButton *btnStaff = namedButton(QStringLiteral("全部职员"), "btnStaff", this);
    m_send = namedButton(QStringLiteral("发送"), "btnSend", this);
    QPushButton *btnStop = namedButton(QStringLiteral("中断发送"), "btnStop", this);
    QPushButton *btnExit = namedButton(QStringLiteral("退出"), "btnExit", this);
    // Only these four buttons plus Send are disabled during a run, so Stop and Exit stay usable.
    m_sourceButtons = {btnPub, btnBidders, btnProviders, btnStaff};

    m_status = new QLabel(kReady, this);
    // Plain text so that an address or server reply containing angle brackets is shown literally
    // rather than parsed as rich text.
    m_status->setTextFormat(Qt::PlainText); // addresses and the server's answers
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *middle = new QHBoxLayout;
    middle->addWidget(targets, 2);
    middle->addWidget(message, 3);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : std::as_const(m_sourceButtons))
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(server);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    resize(820, 560);

    // Single-shot, 300 ms: a burst of addressDone results within that time goes to the log in one
    // flushLog call instead of one database write per address.
    m_logTimer = new QTimer(this);
    m_logTimer->setSingleShot(true);
    m_logTimer->setInterval(300);
    connect(m_logTimer, &QTimer::timeout, this, &TfrmEMail::flushLog);

    connect(m_tls, &QComboBox::currentIndexChanged, this, &TfrmEMail::tlsChanged);
    connect(chooseCa, &QPushButton::clicked, this, &TfrmEMail::chooseCaFile);
    connect(m_list, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_listMenu->popup(m_list->viewport()->mapToGlobal(pos)); });
    connect(importAction, &QAction::triggered, this, &TfrmEMail::importList);
    // Clearing is wired straight to the list; setRunning disables this action during a run, so the
    // rows the jobs refer to cannot vanish mid-run.
    connect(clearAction, &QAction::triggered, m_list, &QListWidget::clear);
    connect(btnPub, &QPushButton::clicked, this, &TfrmEMail::fillFromPub);
    connect(btnBidders, &QPushButton::clicked, this, [this] { setList(ContactLists::bidderEmails(m_dm)); });
    connect(btnProviders, &QPushButton::clicked, this, [this] { setList(ContactLists::providerEmails(m_dm)); });
    connect(btnStaff, &QPushButton::clicked, this, [this] { setList(ContactLists::employeeEmails(m_dm)); });
    connect(m_send, &QPushButton::clicked, this, &TfrmEMail::startSending);
    connect(btnStop, &QPushButton::clicked, this, &TfrmEMail::stopSending);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);

    loadSettings();
}

TfrmEMail::~TfrmEMail()
{
    // Set first so that onFinished, run by the posted events below, only flushes the log and
    // leaves the run, the widgets and the message boxes alone.
    m_destroying = true;
    if (m_run) {
        // The results the run has posted are still logged, so a later run
        // leaves out whom this one reached.
        MailSend::MailRun *run = m_run;
        // Cancel, then wait for the run to end, then deliver the queued slot calls it left for
        // this object (its last addressDone and finished), so those results reach m_pendingLog
        // before the last flushLog.
        run->cancel();
        run->wait();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        m_run = nullptr;
        delete run;
    }
    flushLog();
}

QString TfrmEMail::statusText() const
{
    return m_status->text();
}

// Every status change also goes out through statusChanged, which lets tests follow a run without
// polling the label.
void TfrmEMail::setStatus(const QString &text)
{
    m_status->setText(text);
    emit statusChanged(text);
}

// ---------------------------------------------------------------------------
// Settings

void TfrmEMail::loadSettings()
{
    MailSettings s;
    QString error;
    // A failed load only reports on the status line; the fields are still filled from whatever s
    // holds.
    if (!s.load(MailSettings::defaultPath(), &error))
        setStatus(error);
    m_smtp->setText(s.smtp);
    m_port->setText(s.port);
    m_user->setText(s.user);
    m_pass->setText(s.password);
    m_email->setText(s.email);
    m_auth->setChecked(s.needLogin);
    // m_lastTls is set before the combo box index so that, if setCurrentIndex fires tlsChanged,
    // old and new kind are equal and the loaded port is left as it was.
    m_lastTls = int(s.tls);
    m_tls->setCurrentIndex(int(s.tls));
    m_caFile->setText(s.caFile);
}

MailSettings TfrmEMail::settingsFromFields() const
{
    MailSettings s;
    s.smtp = m_smtp->text();
    s.port = m_port->text();
    s.user = m_user->text();
    s.password = m_pass->text();
    s.email = m_email->text();
    s.needLogin = m_auth->isChecked();
    // The Tls value is the combo box index, so the order of the three items must match the order
    // of Tls.
    s.tls = Tls(m_tls->currentIndex());
    s.caFile = m_caFile->text();
    return s;
}

bool TfrmEMail::saveSettings()
{
    QString error;
    // Returns false after warning; closeEvent ignores the result, so the window still closes when
    // saving fails.
    if (settingsFromFields().save(MailSettings::defaultPath(), &error))
        return true;
    MsgBox::warning(this, QStringLiteral("邮件设置保存失败！\n") + error);
    return false;
}

// Example: if the old kind's standard port is 587 and the field reads 587, switching kind writes
// the new kind's standard port; a custom value such as 2525 is kept.
void TfrmEMail::tlsChanged(int index)
{
    // A port still at the usual one of the old kind follows the new kind.
    if (m_port->text().trimmed() == QString::number(MailSend::standardPort(Tls(m_lastTls))))
        m_port->setText(QString::number(MailSend::standardPort(Tls(index))));
    m_lastTls = index;
}

void TfrmEMail::chooseCaFile()
{
    const QString file = FileDialog::getOpenFileName(this, QStringLiteral("选择CA证书文件"),
                                                     QStringLiteral("证书文件(*.pem *.crt *.cer);;所有文件(*)"));
    if (!file.isEmpty())
        m_caFile->setText(file);
}

void TfrmEMail::closeEvent(QCloseEvent *event)
{
    // While a run exists the close is refused and turned into a cancel; onFinished calls close
    // again once the run has reported, and that second call saves and accepts.
    if (m_run) {
        // The window goes (and saves) once the run has stopped and its
        // results are logged.
        m_closeWhenDone = true;
        m_run->cancel();
        setStatus(QStringLiteral("正在中断发送..."));
        event->ignore();
        return;
    }
    saveSettings();
    event->accept();
}

// ---------------------------------------------------------------------------
// The list

void TfrmEMail::setList(const QStringList &addresses)
{
    m_list->clear();
    m_list->addItems(addresses);
}

void TfrmEMail::fillFromPub()
{
    // Nothing happens when the selection is cancelled; otherwise the list is replaced, not
    // extended.
    const std::optional<PubChoice> pub = SelectPub(this, m_dm);
    if (pub)
        setList(ContactLists::pubEmails(m_dm, pub->id));
}

void TfrmEMail::importList()
{
    const QString file = FileDialog::getOpenFileName(this, QStringLiteral("选择邮件地址文本文件"),
                                                     QStringLiteral("文本文件(*.TXT *.txt)"));
    if (file.isEmpty())
        return;
    bool ok = false;
    QString error;
    // ok is checked rather than the list being empty, so an empty file still clears the list,
    // while an unreadable one leaves it untouched.
    const QStringList lines = ContactLists::readListFile(file, &ok, &error);
    if (!ok) {
        MsgBox::warning(this, QStringLiteral("无法读取文件：") + error);
        return;
    }
    setList(lines);
}

// ---------------------------------------------------------------------------
// Sending

void TfrmEMail::setRunning(bool running)
{
    // Disabling every source button, Send and the list menu keeps the list and its row numbers
    // unchanged while jobs still point at rows.
    for (QPushButton *b : std::as_const(m_sourceButtons))
        b->setEnabled(!running);
    m_send->setEnabled(!running);
    const auto actions = m_listMenu->actions();
    for (QAction *a : actions)
        a->setEnabled(!running);
}

void TfrmEMail::startSending()
{
    // A second click while a run exists is ignored; m_run is a QPointer, so it also reads null
    // once the run object is gone.
    if (m_run)
        return;
    if (m_list->count() == 0) {
        MsgBox::warning(this, QStringLiteral("发送列表为空，群发失败！"));
        return;
    }
    const QString body = m_body->toPlainText();
    if (body.trimmed().isEmpty()) {
        MsgBox::warning(this, QStringLiteral("输入邮件内容！"));
        return;
    }
    const QString subject = m_subject->text();
    // Checks run in this order and each stops at its first warning: empty list, blank body,
    // subject, then the server settings.
    if (const QString why = MailSend::subjectProblem(subject); !why.isEmpty()) {
        MsgBox::warning(this, why);
        return;
    }
    const MailSettings settings = settingsFromFields();
    if (const QString why = MailSend::settingsProblem(settings); !why.isEmpty()) {
        MsgBox::warning(this, why);
        return;
    }

    // One message per address: blank entries and repeats are left out.
    QList<MailSend::Job> jobs;
    QSet<QString> seen;
    m_skipped = 0;
    for (int row = 0; row < m_list->count(); ++row) {
        const QString address = MailSend::cleanAddress(m_list->item(row)->text());
        if (address.isEmpty())
            continue;
        const QString key = address.toLower();
        if (seen.contains(key)) {
            ++m_skipped;
            continue;
        }
        seen.insert(key);
        // The row is kept with each job so onSending can highlight the entry being sent.
        jobs.append({row, address});
    }

    // Addresses this same message reached before (a run that was broken off).
    m_msgKey = SendLog::messageKey(subject, body);
    QString error;
    const QSet<QString> delivered = SendLog::delivered(m_dm, SendLog::Kind::Mail, m_msgKey, &error);
    // If the log cannot be read the user decides: answering no stops, yes sends to every job
    // without filtering.
    if (!error.isEmpty()) {
        if (!MsgBox::question(this, QStringLiteral("无法读取发送记录，不能判断哪些地址已经收到过这封邮件：\n") + error +
                                        QStringLiteral("\n\n是否仍然发送？")))
            return;
    } else if (!delivered.isEmpty()) {
        QSet<QString> reached;
        for (const QString &d : delivered)
            reached.insert(d.toLower());
        int already = 0;
        for (const MailSend::Job &job : std::as_const(jobs))
            already += reached.contains(job.address.toLower()) ? 1 : 0;
        // Skipping is offered, not forced; declining sends to everyone again, including those
        // already reached.
        if (already > 0 &&
            MsgBox::question(this, QStringLiteral("发送列表中有 %1 个地址已经收到过这封邮件（标题和内容相同）。\n"
                                                  "是否跳过这些地址，只发送其余的地址？")
                                       .arg(already))) {
            jobs.removeIf([&](const MailSend::Job &job) { return reached.contains(job.address.toLower()); });
            if (jobs.isEmpty()) {
                MsgBox::information(this, QStringLiteral("列表中的地址都已经收到过这封邮件，没有需要发送的地址。"));
                return;
            }
        }
    }
    // Reached when every list entry was blank after cleaning.
    if (jobs.isEmpty()) {
        MsgBox::warning(this, QStringLiteral("发送列表为空，群发失败！"));
        return;
    }

    // m_jobCount, m_failures and m_logError are reset per run; m_skipped was reset before the job
    // loop above.
    m_jobCount = int(jobs.size());
    m_failures.clear();
    m_logError.clear();
    auto *run = new MailSend::MailRun(settings, MailSend::Mail{settings.email, subject, body}, jobs, this);
    // Limits set through setLimits apply to runs started after the call, not to one already going.
    run->setLimits(m_limits);
    connect(run, &MailSend::MailRun::sending, this, &TfrmEMail::onSending);
    connect(run, &MailSend::MailRun::addressDone, this, &TfrmEMail::onAddressDone);
    connect(run, &MailSend::MailRun::finished, this, &TfrmEMail::onFinished);
    // m_run is set before start so that isRunning and closeEvent already see the run when its
    // first signal arrives.
    m_run = run;
    setRunning(true);
    run->start();
}

void TfrmEMail::stopSending()
{
    if (m_run)
        m_run->cancel();
}

void TfrmEMail::onSending(int job, int row, const QString &address)
{
    // The row is range-checked because it comes from the job and is only trusted while it still
    // exists in the list.
    if (row >= 0 && row < m_list->count())
        m_list->setCurrentRow(row);
    setStatus(QStringLiteral("正在发送... (%1/%2) ").arg(job).arg(m_jobCount - 1) + address);
}

void TfrmEMail::onAddressDone(int, int, const QString &address, bool ok, const QString &error)
{
    // The log gets the cleaned address, the same form used when the jobs were built, while the
    // failure list shows the address as reported.
    m_pendingLog.append({MailSend::cleanAddress(address), ok, ok ? QStringLiteral("发送成功") : error});
    if (!ok)
        m_failures << address + QStringLiteral("：") + error;
    // The timer is started only if idle, so a steady stream of results is flushed at most every
    // 300 ms rather than postponed indefinitely.
    if (!m_logTimer->isActive())
        m_logTimer->start();
}

void TfrmEMail::flushLog()
{
    m_logTimer->stop();
    // Consecutive entries with the same result go in one step.
    qsizetype i = 0;
    // Example: results ok, ok, failed "timeout", failed "timeout", ok give three record calls: two
    // addresses, two addresses, one. Only the first write error of a run is kept in m_logError.
    while (i < m_pendingLog.size()) {
        const LogEntry &first = m_pendingLog.at(i);
        QStringList targets;
        qsizetype j = i;
        while (j < m_pendingLog.size() && m_pendingLog.at(j).ok == first.ok &&
               m_pendingLog.at(j).result == first.result)
            targets << m_pendingLog.at(j++).address;
        QString error;
        if (!SendLog::record(m_dm, SendLog::Kind::Mail, m_msgKey, targets, first.ok, first.result, &error) &&
            m_logError.isEmpty())
            m_logError = error;
        i = j;
    }
    m_pendingLog.clear();
}

void TfrmEMail::onFinished(int sent, int failed, bool stopped, const QString &fatalError)
{
    // Flushed first so that every result is in the log before anything below, and also when called
    // during destruction.
    flushLog();
    if (m_destroying)
        return;
    if (MailSend::MailRun *run = m_run) {
        m_run = nullptr;
        // deleteLater because this slot runs from the run's own finished signal; m_run is cleared
        // first so isRunning is already false.
        run->deleteLater();
    }
    setRunning(false);

    QString status = fatalError.isEmpty() ? (stopped ? QStringLiteral("发送已中断... ") : QStringLiteral("发送完成... "))
                                          : QStringLiteral("发送失败... ");
    status += countsText(sent, failed);
    if (m_skipped > 0)
        status += QStringLiteral("，跳过重复地址 %1 个").arg(m_skipped);
    setStatus(status);

    QString text;
    if (!fatalError.isEmpty())
        text = fatalError + QStringLiteral("\n\n") + countsText(sent, failed) + QStringLiteral("，其余地址没有发送。");
    if (!m_failures.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("以下 %1 个地址发送失败：\n").arg(m_failures.size());
        // At most kListedFailures addresses appear in the box; with 25 failures, 20 are listed and
        // all 25 go to tmp.txt in the program folder, which is then opened.
        text += m_failures.mid(0, kListedFailures).join(QLatin1Char('\n'));
        if (m_failures.size() > kListedFailures) {
            const QString file = AppPaths::ExePath() + QStringLiteral("tmp.txt");
            if (writeTextFile(file, m_failures.join(QLatin1Char('\n')) + QLatin1Char('\n'))) {
                text += QStringLiteral("\n……全部失败地址见 ") + file;
                OpenWithShell(file);
            } else {
                text += QStringLiteral("\n……");
            }
        }
    }
    if (!m_logError.isEmpty())
        text += QStringLiteral("\n\n发送记录写入失败：") + m_logError;
    // A fatal error gives an error box; failures or a log error alone give a warning; a clean run
    // shows only the status line.
    if (!fatalError.isEmpty())
        MsgBox::error(this, text);
    else if (!text.isEmpty())
        MsgBox::warning(this, text);
    emit runFinished(sent, failed);
    // Set by closeEvent; close now finds m_run null, so it saves the settings and the window goes.
    if (m_closeWhenDone)
        close();
}

void ShowEMail(QWidget *parent, TDM &dm)
{
    auto *w = new TfrmEMail(dm, parent);
    // Centred on the screen of the main window, whatever the desktop does.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(0, 0), w->sizeHint().expandedTo(w->size()));
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
    w->show();
    w->activateWindow();
}
