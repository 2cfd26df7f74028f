#pragma once

#include "exchange/MailSend.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TDM;

// "邮件群发管理": one mail to every address of the list, one message per
// address, sent on a thread of its own so that the window stays responsive.
// Every address sent to is written to the send log; a run that was broken
// off can be started again without mailing anyone twice. The SMTP settings
// live in comm.ini and are saved whenever the window closes.
// Children carry object names for the tests: "edSmtp", "edPort", "edUser",
// "edPass", "edEmail", "chkAuth", "cbTls", "edCaFile", "lstAddress",
// "edSubject", "edBody", "lblStatus", "btnPub", "btnBidders", "btnProviders",
// "btnStaff", "btnSend", "btnStop", "btnExit".
class TfrmEMail : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmEMail(TDM &dm, QWidget *parent = nullptr);
    // A run still going is broken off; what it sent is still logged.
    ~TfrmEMail() override;

    bool isRunning() const { return m_run != nullptr; }
    QMenu *listMenu() const { return m_listMenu; }
    QListWidget *addressList() const { return m_list; }
    QString statusText() const;
    // Bounds of the waits on the server for the next runs (tests use short ones).
    void setLimits(const MailSend::Limits &limits) { m_limits = limits; }

signals:
    // The status line shows a new text.
    void statusChanged(const QString &text);
    // A run has ended (sent and failed messages).
    void runFinished(int sent, int failed);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadSettings();
    bool saveSettings();
    MailSend::MailSettings settingsFromFields() const;
    void tlsChanged(int index);
    void chooseCaFile();

    void setList(const QStringList &addresses);
    void fillFromPub();
    void importList();

    void startSending();
    void stopSending();
    void setRunning(bool running);
    void setStatus(const QString &text);
    void onSending(int job, int row, const QString &address);
    void onAddressDone(int job, int row, const QString &address, bool ok, const QString &error);
    void onFinished(int sent, int failed, bool stopped, const QString &fatalError);
    void flushLog();
    void reportFailures();

    TDM &m_dm;
    QLineEdit *m_smtp;
    QLineEdit *m_port;
    QLineEdit *m_user;
    QLineEdit *m_pass;
    QLineEdit *m_email;
    QCheckBox *m_auth;
    QComboBox *m_tls;
    QLineEdit *m_caFile;
    QListWidget *m_list;
    QMenu *m_listMenu;
    QLineEdit *m_subject;
    QPlainTextEdit *m_body;
    QLabel *m_status;
    QList<QPushButton *> m_sourceButtons;
    QPushButton *m_send;
    QTimer *m_logTimer;
    int m_lastTls = 0;

    MailSend::Limits m_limits;
    QPointer<MailSend::MailRun> m_run;
    QString m_msgKey;
    int m_jobCount = 0;
    int m_skipped = 0;     // duplicates in the list, left out of the run
    bool m_closeWhenDone = false;
    bool m_destroying = false;

    struct LogEntry
    {
        QString address;
        bool ok;
        QString result;
    };
    QList<LogEntry> m_pendingLog;
    QString m_logError;
    QStringList m_failures; // "address：reason" of the current run
};

// Opens a new "邮件群发管理" window (not modal; it frees itself when closed).
void ShowEMail(QWidget *parent, TDM &dm);
