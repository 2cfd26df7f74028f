#pragma once

#include "exchange/SmsSend.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TDM;

// "配置我的短信帐户信息": enterprise ID, user name and password, all three
// demanded in this order.
class TfrmSMSAccount : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSMSAccount(const SmsSend::Account &current, QWidget *parent = nullptr);
    // The current account with the three fields as entered.
    SmsSend::Account account() const;

private:
    void save();

    SmsSend::Account m_account;
    QLineEdit *m_entId;
    QLineEdit *m_user;
    QLineEdit *m_pass;
};

// Opens the account dialog; the new account on "保存(&S)", nothing on "取消(&X)".
std::optional<SmsSend::Account> EditSmsAccount(QWidget *parent, const SmsSend::Account &current);

// "编辑目标发送短信序列": the target list as text, loaded from and saved to tmp.txt.
class TfrmSMSListEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSMSListEdit(QWidget *parent = nullptr);

private:
    void save();

    QPlainTextEdit *m_text;
};

// Opens the list editor; true when the operator saved tmp.txt.
bool EditSmsList(QWidget *parent);

// "短信群发": the gateway account and balance, the target list and the
// message, sent in batches by SmsRun. Not modal, on top of the other
// windows, at the right edge of the screen; freed when closed.
class TfrmSMS : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSMS(TDM &dm, QWidget *parent = nullptr);
    ~TfrmSMS() override;

    // The gateway's account pages inside the window (when the program has a
    // web engine). Off for tests; QUILLON_NO_WEBENGINE=1 also turns it off.
    static void setEmbeddedBrowser(bool on);
    static bool embeddedBrowser();
    // The program was built with a web engine.
    static bool browserBuiltIn();

    SmsRun *run() const { return m_run; }
    QMenu *listMenu() const { return m_listMenu; }
    bool isSmall() const { return m_small; }
    QString statusText() const;
    // The colour of the status line.
    SmsRun::Color statusColor() const { return m_statusColor; }

signals:
    // The account page got its login fields: what the fields named "Ecode"
    // and "user" hold afterwards.
    void accountPageFilled(const QStringList &ecodes, const QStringList &users);

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildUi();
    QWidget *buildSendPage();
    QWidget *buildAccountPage();
    void showAccount();
    // Big or small at the right edge of the screen, top pixels from its top.
    void place(bool small, int top);
    void configure();
    void refreshBalance();
    void loadAccountPage();
    void openAccountPageOutside();
    void fillList(const QStringList &entries);
    void fillBidders();
    void fillProviders();
    void fillFromPub();
    void fillFromFile();
    void editList();
    void clearList();
    void deleteSelected();
    void send();
    void runningChanged(bool running);
    void setStatus(const QString &text, SmsRun::Color color);
    void batchAnswered(const QStringList &numbers, SmsRun::BatchResult result, const QString &answer);
    void textChanged();
    void saveFiles();

    TDM &m_dm;
    SmsRun *m_run;
    SmsSend::Account m_account;
    QString m_msgKey;
    bool m_small = false;
    bool m_shown = false;
    int m_top = 0;
    bool m_fillPending = false;
    SmsRun::Color m_statusColor = SmsRun::Color::Normal;

    QWidget *m_accountGroup;
    QLineEdit *m_edtEntId;
    QLineEdit *m_edtUser;
    QLineEdit *m_edtPass;
    QLabel *m_lblBalance;
    QPushButton *m_btnSize;
    QPushButton *m_btnClose;
    QTabWidget *m_tabs;
    QCheckBox *m_chkAgree;
    QListView *m_list;
    QMenu *m_listMenu;
    QList<QPushButton *> m_listButtons; // disabled during a run
    QPlainTextEdit *m_text;
    QLabel *m_lblLength;
    QLabel *m_status;
    QWidget *m_webHost = nullptr; // the account page's view, made at first use
    QWidget *m_web = nullptr;
};

// Opens a new SMS window (several may be open).
void ShowSMS(QWidget *parent, TDM &dm);
