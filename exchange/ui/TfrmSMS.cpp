/*
 * Runs the bulk SMS window and its two small dialogs. TfrmSMSAccount edits the gateway account,
 * and TfrmSMSListEdit edits the number list through a text file. TfrmSMS owns an SmsRun, which
 * holds the list model, sends the batches and reports status, balance, running state and each
 * batch's answer back through signals. Numbers from the database, an announcement or a file all
 * pass through fillList, which checks them. send checks the text, agreement, forbidden words and
 * the send log before starting the run, and batchAnswered records each batch under the message
 * key. The account, number list and text are loaded at construction and saved on close, and the
 * window sits at the right edge of the screen in a big or small form.
 */
#include "exchange/ui/TfrmSMS.h"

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
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

#ifdef QUILLON_HAVE_WEBENGINE
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QWebEngineView>
#endif

using namespace SmsSend;

namespace {
// Read through embeddedBrowser(), which also requires the engine to be built in and
// QUILLON_NO_WEBENGINE to be unset or 0.
bool g_embeddedBrowser = true;

const QSize kBigSize(900, 620);
const QSize kSmallSize(100, 60);
constexpr int kOpeningTop = 100;
constexpr int kBigTop = 0;
constexpr int kSmallTop = 30;

// One number a line.
QString listText(const QStringList &numbers)
{
    // Gives a trailing line break to every number, e.g. {"a","b"} becomes "a\nb\n"; an empty list
    // gives an empty file rather than a lone line break.
    return numbers.isEmpty() ? QString() : numbers.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QLineEdit *readOnlyField(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

QLineEdit *inputField(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The message field: one line of text at most kMaxTextLength characters
// long. Enter is refused, pasted line breaks are dropped, and input beyond
// the limit is cut off where it is typed or pasted.
class SmsTextEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            return;
        }
        const QString typed = e->text();
        // Refuses a printable key only when there is no room and nothing is selected. Typing over
        // a selection replaces it, and room() already counts the selection as free.
        if (!typed.isEmpty() && typed.at(0).isPrint() && room() <= 0 && !textCursor().hasSelection()) {
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        if (!source->hasText())
            return;
        // Non-text data is dropped. Text is passed through fitting, so a paste is cut to the room
        // that is left rather than refused.
        insertPlainText(fitting(source->text()));
    }

    void inputMethodEvent(QInputMethodEvent *e) override
    {
        if (!e->commitString().isEmpty()) {
            const QString fit = fitting(e->commitString());
            // Only a commit that had to be cut is rebuilt; it keeps the original pre-edit string,
            // attributes and replacement range.
            if (fit != e->commitString()) {
                QInputMethodEvent cut(e->preeditString(), e->attributes());
                cut.setCommitString(fit, e->replacementStart(), e->replacementLength());
                QPlainTextEdit::inputMethodEvent(&cut);
                return;
            }
        }
        QPlainTextEdit::inputMethodEvent(e);
    }

private:
    int room() const
    {
        // The selected text is added back because whatever is typed or pasted replaces it. For
        // example, with 10 units of room and 4 selected, 14 can go in.
        return kMaxTextLength - textLength(toPlainText()) + textLength(textCursor().selectedText());
    }

    QString fitting(const QString &text) const
    {
        QString clean = limitText(text);
        const int free = room();
        if (textLength(clean) <= free)
            return clean;
        qsizetype end = 0;
        // Each step takes one character, taking both halves of a surrogate pair together, so a
        // pair is never split. With free 2 and "a", a pair, then "b", end goes to 1, then 3, and
        // the result is "a" plus the pair.
        for (int n = 0; n < free && end < clean.size(); ++n) {
            if (clean.at(end).isHighSurrogate() && end + 1 < clean.size())
                ++end;
            ++end;
        }
        return clean.left(end);
    }
};

#ifdef QUILLON_HAVE_WEBENGINE
// Right mouse button messages of the page go nowhere.
class RightButtonEater : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Swallows right-button presses, releases and double-clicks; other buttons pass
            // through.
            if (static_cast<QMouseEvent *>(e)->button() == Qt::RightButton)
                return true;
            break;
        case QEvent::ContextMenu:
            return true;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }
};

// The gateway's account pages: no context menu, no new windows.
class SmsWebView : public QWebEngineView
{
public:
    explicit SmsWebView(QWidget *parent)
        : QWebEngineView(parent)
        , m_eater(new RightButtonEater(this))
    {
        setContextMenuPolicy(Qt::NoContextMenu);
        installEventFilter(m_eater);
        // Covers the children that exist when the view is built; later children are caught in
        // event() below.
        const auto children = findChildren<QWidget *>();
        for (QWidget *child : children)
            child->installEventFilter(m_eater);
    }

protected:
    // Returning no view means links that ask for a new window or tab open nothing.
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType) override { return nullptr; }
    void contextMenuEvent(QContextMenuEvent *e) override { e->accept(); }
    bool event(QEvent *e) override
    {
        // The page is drawn by a child widget made by the engine; its mouse
        // messages pass the same filter.
        if (e->type() == QEvent::ChildAdded) {
            if (QObject *child = static_cast<QChildEvent *>(e)->child(); child && child->isWidgetType())
                child->installEventFilter(m_eater);
        }
        return QWebEngineView::event(e);
    }

private:
    RightButtonEater *m_eater;
};
#endif
} // namespace

// ---------------------------------------------------------------------------

TfrmSMSAccount::TfrmSMSAccount(const Account &current, QWidget *parent) : QDialog(parent), m_account(current)
{
    setObjectName(QStringLiteral("TfrmSMSAccount"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("配置我的短信帐户信息"));
    m_entId = inputField("edtEntID", this);
    m_user = inputField("edtUser", this);
    m_pass = inputField("edtPass", this);
    m_pass->setEchoMode(QLineEdit::Password);
    m_entId->setText(current.entId);
    m_user->setText(current.user);
    m_pass->setText(current.password);
    QPushButton *save = namedButton(QStringLiteral("保存(&S)"), "btnSave", this);
    QPushButton *cancel = namedButton(QStringLiteral("取消(&X)"), "btnCancel", this);
    connect(save, &QPushButton::clicked, this, &TfrmSMSAccount::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("企业ID"), m_entId);
    form->addRow(QStringLiteral("用户名称"), m_user);
    form->addRow(QStringLiteral("登陆密码"), m_pass);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(rightButtonRow({save, cancel}));
    resize(360, 160);
}

// Starting from a copy of the passed-in account keeps any fields that this dialog does not edit.
// The password is taken untrimmed, since spaces may belong to it.
Account TfrmSMSAccount::account() const
{
    Account a = m_account;
    a.entId = m_entId->text().trimmed();
    a.user = m_user->text().trimmed();
    a.password = m_pass->text();
    return a;
}

void TfrmSMSAccount::save()
{
    const struct
    {
        QLineEdit *field;
        const char16_t *message;
    } demanded[] = {
        {m_entId, u"请输入企业ID！"},
        {m_user, u"请输用户名！"},
        {m_pass, u"请输入登陆密码！"},
    };
    for (const auto &d : demanded) {
        // The password is tested as typed and the other fields trimmed, matching account(). The
        // first empty field gets the focus and the warning.
        const QString value = d.field == m_pass ? d.field->text() : d.field->text().trimmed();
        if (value.isEmpty()) {
            MsgBox::warning(this, QString::fromUtf16(d.message));
            d.field->setFocus();
            return;
        }
    }
    accept();
}

std::optional<Account> EditSmsAccount(QWidget *parent, const Account &current)
{
    TfrmSMSAccount dlg(current, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.account();
}

// ---------------------------------------------------------------------------

TfrmSMSListEdit::TfrmSMSListEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSMSListEdit"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("编辑目标发送短信序列"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("memoList"));
    // Opens with whatever editorFile() holds; editList writes the current numbers there just
    // before opening this dialog.
    const QString file = editorFile();
    if (QFileInfo::exists(file))
        m_text->setPlainText(readTextFile(file));
    QPushButton *save = namedButton(QStringLiteral("保存(&S)"), "btnSave", this);
    QPushButton *cancel = namedButton(QStringLiteral("取消(&X)"), "btnCancel", this);
    connect(save, &QPushButton::clicked, this, &TfrmSMSListEdit::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(rightButtonRow({save, cancel}));
    resize(320, 480);
}

void TfrmSMSListEdit::save()
{
    QString error;
    // On a failed write the dialog stays open, so the edited text is not lost.
    if (!writeTextFile(editorFile(), m_text->toPlainText(), &error)) {
        MsgBox::error(this, QStringLiteral("号码列表保存失败：") + error);
        return;
    }
    accept();
}

bool EditSmsList(QWidget *parent)
{
    TfrmSMSListEdit dlg(parent);
    return dlg.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------

void TfrmSMS::setEmbeddedBrowser(bool on)
{
    g_embeddedBrowser = on;
}

bool TfrmSMS::browserBuiltIn()
{
#ifdef QUILLON_HAVE_WEBENGINE
    return true;
#else
    return false;
#endif
}

bool TfrmSMS::embeddedBrowser()
{
    // qEnvironmentVariableIntValue returns 0 when the variable is unset or not a number, so only a
    // non-zero value turns the embedded page off.
    return browserBuiltIn() && g_embeddedBrowser && qEnvironmentVariableIntValue("QUILLON_NO_WEBENGINE") == 0;
}

TfrmSMS::TfrmSMS(TDM &dm, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_dm(dm)
    , m_run(new SmsRun(this))
{
    setObjectName(QStringLiteral("TfrmSMS"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("短信群发"));
    buildUi();

    connect(m_run, &SmsRun::statusChanged, this, &TfrmSMS::setStatus);
    connect(m_run, &SmsRun::balanceChanged, this, [this](qint64 balance) {
        m_lblBalance->setText(QStringLiteral("您的帐户余额：%1条").arg(balance));
    });
    connect(m_run, &SmsRun::runningChanged, this, &TfrmSMS::runningChanged);
    connect(m_run, &SmsRun::batchAnswered, this, &TfrmSMS::batchAnswered);
    connect(m_run, &SmsRun::unconfirmed, this,
            [this](const QStringList &numbers) { MsgBox::warning(this, unconfirmedText(numbers)); });

    m_account = loadAccount(settingsFile());
    m_run->setAccount(m_account);
    showAccount();

    bool ok = false;
    // A list or text file that cannot be read gives an empty list and the default greeting.
    const QStringList saved = ContactLists::readListFile(listFile(), &ok);
    fillList(ok ? saved : QStringList());
    const QString text = readTextFile(textFile(), &ok);
    m_text->setPlainText(ok ? text : QStringLiteral("尊敬的顾客："));
    // Called by hand so the length line is filled even if setPlainText left the text unchanged.
    textChanged();

    // This first placement can only use an unknown frame; showEvent places the window again once
    // it is up.
    place(false, kOpeningTop);
}

void TfrmSMS::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The frame is known once the window is up (and the platform has
    // settled its first geometry): placed again with it.
    if (!m_shown) {
        m_shown = true;
        // Re-places with the stored m_small and m_top, so the mode is kept. The zero-delay timer
        // waits until the event loop has handled the show.
        QTimer::singleShot(0, this, [this] { place(m_small, m_top); });
    }
}

TfrmSMS::~TfrmSMS() = default;

void TfrmSMS::buildUi()
{
    auto *group = new QGroupBox(QStringLiteral("帐户信息"), this);
    m_accountGroup = group;
    m_edtEntId = readOnlyField("edtEntID", group);
    m_edtUser = readOnlyField("edtUser", group);
    m_edtPass = readOnlyField("edtPass", group);
    m_edtPass->setEchoMode(QLineEdit::Password);
    m_lblBalance = new QLabel(QStringLiteral("您的帐户余额：--条"), group);
    m_lblBalance->setObjectName(QStringLiteral("lblBalance"));
    QPushButton *config = namedButton(QStringLiteral("配置我的帐户信息"), "btnConfig", group);
    QPushButton *balance = namedButton(QStringLiteral("余额刷新"), "btnBalance", group);
    connect(config, &QPushButton::clicked, this, &TfrmSMS::configure);
    connect(balance, &QPushButton::clicked, this, &TfrmSMS::refreshBalance);

    auto *fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("企业ID"), group));
    fields->addWidget(m_edtEntId);
    fields->addWidget(new QLabel(QStringLiteral("用户名称"), group));
    fields->addWidget(m_edtUser);
    fields->addWidget(new QLabel(QStringLiteral("登陆密码"), group));
    fields->addWidget(m_edtPass);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(m_lblBalance);
    row2->addStretch();
    row2->addWidget(config);
    row2->addWidget(balance);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(fields);
    groupLayout->addLayout(row2);

    m_btnSize = namedButton(QStringLiteral("切换为小窗口"), "btnSize", this);
    m_btnClose = namedButton(QStringLiteral("关闭窗口"), "btnClose", this);
    // Going from small to big puts the window at kBigTop, and going from big to small puts it at
    // kSmallTop.
    connect(m_btnSize, &QPushButton::clicked, this, [this] { place(!m_small, m_small ? kBigTop : kSmallTop); });
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(buildSendPage(), QStringLiteral("发送短信..."));
    m_tabs->addTab(buildAccountPage(), QStringLiteral("我的帐户使用详情(发送记录/冲值记录/修改密码)"));

    m_status = new QLabel(readyText(), this);
    // Plain text format keeps these from being read as rich text.
    m_status->setTextFormat(Qt::PlainText); // names, numbers and the gateway's answers
    m_status->setObjectName(QStringLiteral("lblStatus"));

    auto *side = new QVBoxLayout;
    side->addWidget(m_btnSize);
    side->addWidget(m_btnClose);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_accountGroup, 1);
    top->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_status);
}

QWidget *TfrmSMS::buildSendPage()
{
    auto *page = new QWidget(this);
    auto *agreement = new QGroupBox(QStringLiteral("网上短信使用协议"), page);
    auto *terms = new QPlainTextEdit(agreement);
    terms->setObjectName(QStringLiteral("memoAgreement"));
    terms->setReadOnly(true);
    terms->setPlainText(agreementLines().join(QLatin1Char('\n')));
    terms->setMaximumHeight(130);
    m_chkAgree = new QCheckBox(QStringLiteral("我同意网上短信使用协议条款"), agreement);
    m_chkAgree->setObjectName(QStringLiteral("chkAgree"));
    auto *agreementLayout = new QVBoxLayout(agreement);
    agreementLayout->addWidget(terms);
    agreementLayout->addWidget(m_chkAgree);

    m_list = new QListView(page);
    m_list->setObjectName(QStringLiteral("lstMobiles"));
    // The view shows SmsRun's own model, so setNumbers and removeRows in SmsRun update it
    // directly.
    m_list->setModel(m_run->list());
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("menuList"));
    connect(m_listMenu->addAction(QStringLiteral("删除选定号码")), &QAction::triggered, this,
            &TfrmSMS::deleteSelected);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_listMenu->popup(m_list->viewport()->mapToGlobal(at)); });

    QPushButton *bidders = namedButton(QStringLiteral("全部竞买人"), "btnBidders", page);
    QPushButton *providers = namedButton(QStringLiteral("全部提供方"), "btnProviders", page);
    QPushButton *file = namedButton(QStringLiteral("从文件导入"), "btnFile", page);
    QPushButton *clear = namedButton(QStringLiteral("全部清除"), "btnClear", page);
    QPushButton *edit = namedButton(QStringLiteral("人工编辑"), "btnEdit", page);
    QPushButton *pub = namedButton(QStringLiteral("公告已报名"), "btnPub", page);
    // These four buttons are disabled while a run is going; edit and pub are not in this list.
    m_listButtons = {bidders, providers, file, clear};
    connect(bidders, &QPushButton::clicked, this, &TfrmSMS::fillBidders);
    connect(providers, &QPushButton::clicked, this, &TfrmSMS::fillProviders);
    connect(file, &QPushButton::clicked, this, &TfrmSMS::fillFromFile);
    connect(clear, &QPushButton::clicked, this, &TfrmSMS::clearList);
    connect(edit, &QPushButton::clicked, this, &TfrmSMS::editList);
    connect(pub, &QPushButton::clicked, this, &TfrmSMS::fillFromPub);

    m_text = new SmsTextEdit(page);
    m_text->setObjectName(QStringLiteral("memoText"));
    connect(m_text, &QPlainTextEdit::textChanged, this, &TfrmSMS::textChanged);
    m_lblLength = new QLabel(page);
    m_lblLength->setObjectName(QStringLiteral("lblLength"));
    QPushButton *sendButton = namedButton(QStringLiteral("发送"), "btnSend", page);
    QPushButton *stop = namedButton(QStringLiteral("中断发送"), "btnStop", page);
    connect(sendButton, &QPushButton::clicked, this, &TfrmSMS::send);
    connect(stop, &QPushButton::clicked, m_run, &SmsRun::stop);

    auto *listButtons = new QGridLayout;
    const QList<QPushButton *> order{bidders, providers, pub, file, edit, clear};
    for (int i = 0; i < order.size(); ++i)
        listButtons->addWidget(order.at(i), i / 3, i % 3);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("发送目标手机号码:"), page));
    left->addWidget(m_list, 1);
    left->addLayout(listButtons);

    auto *sendRow = new QHBoxLayout;
    sendRow->addWidget(m_lblLength, 1);
    sendRow->addWidget(sendButton);
    sendRow->addWidget(stop);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("发送内容"), page));
    right->addWidget(m_text, 1);
    right->addLayout(sendRow);

    auto *lower = new QHBoxLayout;
    lower->addLayout(left, 2);
    lower->addLayout(right, 3);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(agreement);
    layout->addLayout(lower, 1);
    return page;
}

QWidget *TfrmSMS::buildAccountPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    // With the embedded page, only an empty host is made here; loadAccountPage creates the web
    // view the first time it runs.
    if (embeddedBrowser()) {
        QPushButton *relogin = namedButton(QStringLiteral("刷新重新登陆"), "btnRelogin", page);
        connect(relogin, &QPushButton::clicked, this, &TfrmSMS::loadAccountPage);
        layout->addLayout(rightButtonRow({relogin}));
        m_webHost = new QWidget(page);
        auto *hostLayout = new QVBoxLayout(m_webHost);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_webHost, 1);
        return page;
    }
    auto *note = new QLabel(page);
    note->setObjectName(QStringLiteral("lblBrowserNote"));
    note->setWordWrap(true);
    note->setText(browserBuiltIn()
                      ? QStringLiteral("窗口内的网页显示已关闭。帐户使用详情（发送记录、充值记录、修改密码）"
                                       "请在系统浏览器中打开，登录时填写上面的企业ID和用户名称。")
                      : QStringLiteral("本程序没有带网页浏览组件（QtWebEngine），不能在窗口内显示帐户页面。"
                                       "帐户使用详情（发送记录、充值记录、修改密码）请在系统浏览器中打开，"
                                       "登录时填写上面的企业ID和用户名称。"));
    QPushButton *open = namedButton(QStringLiteral("在系统浏览器中打开"), "btnOpenBrowser", page);
    connect(open, &QPushButton::clicked, this, &TfrmSMS::openAccountPageOutside);
    layout->addWidget(note);
    layout->addLayout(rightButtonRow({open}));
    layout->addStretch();
    return page;
}

void TfrmSMS::showAccount()
{
    m_edtEntId->setText(m_account.entId);
    m_edtUser->setText(m_account.user);
    m_edtPass->setText(m_account.password);
}

QString TfrmSMS::statusText() const
{
    return m_status->text();
}

void TfrmSMS::place(bool small, int top)
{
    m_small = small;
    m_top = top;
    for (QWidget *w : {m_accountGroup, static_cast<QWidget *>(m_btnClose), static_cast<QWidget *>(m_tabs),
                       static_cast<QWidget *>(m_status)})
        w->setVisible(!small);
    m_btnSize->setText(small ? QStringLiteral("切换为大窗口") : QStringLiteral("切换为小窗口"));
    const int margin = small ? 2 : 9;
    layout()->setContentsMargins(margin, margin, margin, margin);
    // Activates the layout so the visibility changes take effect before the resize.
    layout()->activate();
    const QSize size = small ? kSmallSize : kBigSize;
    resize(size);
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const int frameWidth = frame.left() + frame.right();
    // Aligns the outer frame with the right edge of the available area. For example, an area at x
    // 0 and 1920 wide, with the small 100-wide size and 8+8 frame margins, gives x = 1920 − 100 −
    // 16 = 1804 and y = area top + 30.
    move(area.x() + area.width() - size.width() - frameWidth, area.y() + top);
}

bool TfrmSMS::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        // Each activation reloads the account page, which refills its login fields, and asks for
        // the balance again.
        loadAccountPage();
        m_run->requestBalance();
    }
    return QWidget::event(e);
}

void TfrmSMS::closeEvent(QCloseEvent *e)
{
    // A batch still on its way may have gone out: it is logged as unconfirmed.
    m_run->abandon();
    m_run->stop();
    // Saved on every close, so the number list and text come back next time.
    saveFiles();
    e->accept();
}

void TfrmSMS::saveFiles()
{
    QString error;
    if (!saveAccount(settingsFile(), m_account, &error))
        MsgBox::warning(this, QStringLiteral("短信帐户设置保存失败：") + error);
    // The two lists are a convenience: failing to keep them is not worth a word.
    const QStringList numbers = m_run->numbers();
    // Write errors are ignored here, unlike the account file above.
    writeTextFile(listFile(), listText(numbers));
    writeTextFile(textFile(), m_text->toPlainText());
}

void TfrmSMS::configure()
{
    const std::optional<Account> account = EditSmsAccount(this, m_account);
    if (!account)
        return;
    m_account = *account;
    m_run->setAccount(m_account);
    showAccount();
    QString error;
    if (!saveAccount(settingsFile(), m_account, &error))
        MsgBox::warning(this, QStringLiteral("短信帐户设置保存失败：") + error);
    // Asks with the new account straight away, so the balance label reflects it.
    m_run->requestBalance();
}

void TfrmSMS::refreshBalance()
{
    m_run->requestBalance();
}

void TfrmSMS::loadAccountPage()
{
#ifdef QUILLON_HAVE_WEBENGINE
    if (!m_webHost)
        return;
    auto *view = static_cast<SmsWebView *>(m_web);
    // Creates the view only once; later calls reload the same view.
    if (!view) {
        view = new SmsWebView(m_webHost);
        view->setObjectName(QStringLiteral("webAccount"));
        m_webHost->layout()->addWidget(view);
        m_web = view;
        // loadFinished fires for every page the operator visits, so m_fillPending limits filling
        // to the load requested below.
        connect(view, &QWebEngineView::loadFinished, this, [this, view](bool ok) {
            // The login fields are filled once for each load asked for, not
            // again when the operator goes on to other pages.
            if (!m_fillPending)
                return;
            m_fillPending = false;
            if (!ok)
                return;
            // The values go in as a JSON array literal, so the JSON writer escapes any quotes in
            // them. The script returns each field's value read back after setting it.
            const QJsonArray values{m_account.entId, m_account.user};
            const QString script =
                QStringLiteral("(function(v){"
                               "function fill(n,x){var a=document.getElementsByName(n),r=[];"
                               "for(var i=0;i<a.length;i++){a[i].value=x;r.push(a[i].value);}return r;}"
                               "return [fill('Ecode',v[0]),fill('user',v[1])];})(%1)")
                    .arg(QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)));
            // The window can be closed and deleted before the script's answer arrives; the
            // QPointer goes null then, and the answer is dropped.
            QPointer<TfrmSMS> self(this);
            view->page()->runJavaScript(script, [self](const QVariant &result) {
                if (!self)
                    return;
                const QVariantList lists = result.toList();
                emit self->accountPageFilled(lists.value(0).toStringList(), lists.value(1).toStringList());
            });
        });
    }
    // Set before load, so the matching loadFinished fills the login fields.
    m_fillPending = true;
    view->load(accountPageUrl(m_account));
#endif
}

void TfrmSMS::openAccountPageOutside()
{
    if (!OpenInBrowser(accountPageUrl(m_account).toString()))
        MsgBox::warning(this, QStringLiteral("无法打开系统浏览器，请手工访问：") + accountPageUrl(m_account).toString());
}

void TfrmSMS::fillList(const QStringList &entries)
{
    // checkList splits entries into kept and refused. Refused entries go to a report file that is
    // opened for the operator; if it cannot be written, this is only logged.
    const CheckedList checked = checkList(entries);
    if (!checked.refused.isEmpty()) {
        const QString report = refusedReportFile();
        QString error;
        if (writeRefusedReport(report, checked.refused, &error))
            OpenWithShell(report);
        else
            qWarning("tmp.txt not written: %s", qPrintable(error));
    }
    m_run->setNumbers(checked.kept);
    // The batch size follows the count of kept numbers and is reset with every new list.
    m_run->setBatchSize(batchSizeFor(checked.kept.size()));
    setStatus(pendingText(checked.kept.size()), SmsRun::Color::Normal);
}

void TfrmSMS::fillBidders()
{
    fillList(ContactLists::bidderMobiles(m_dm));
}

void TfrmSMS::fillProviders()
{
    fillList(ContactLists::providerMobiles(m_dm));
}

void TfrmSMS::fillFromPub()
{
    if (const std::optional<PubChoice> pub = SelectPub(this, m_dm))
        fillList(ContactLists::pubMobiles(m_dm, pub->id));
}

void TfrmSMS::fillFromFile()
{
    // Despite the caption, the file is read as a number list.
    const QString file = FileDialog::getOpenFileName(this, QStringLiteral("选择邮件地址文本文件"),
                                                     QStringLiteral("文本文件 (*.TXT *.txt *.Txt)"));
    if (file.isEmpty())
        return;
    bool ok = false;
    QString error;
    const QStringList entries = ContactLists::readListFile(file, &ok, &error);
    if (!ok) {
        MsgBox::warning(this, QStringLiteral("文件读取失败：") + error);
        return;
    }
    fillList(entries);
}

void TfrmSMS::editList()
{
    const QStringList numbers = m_run->numbers();
    QString error;
    if (!writeTextFile(editorFile(), listText(numbers), &error)) {
        MsgBox::error(this, QStringLiteral("号码列表保存失败：") + error);
        return;
    }
    if (!EditSmsList(this))
        return;
    bool ok = false;
    const QStringList entries = ContactLists::readListFile(editorFile(), &ok, &error);
    if (!ok) {
        MsgBox::warning(this, QStringLiteral("文件读取失败：") + error);
        return;
    }
    fillList(entries);
}

void TfrmSMS::clearList()
{
    // Empties the list in SmsRun and resets the batch size to nothing.
    m_run->setNumbers({});
    setStatus(pendingText(0), SmsRun::Color::Normal);
}

void TfrmSMS::deleteSelected()
{
    QList<int> rows;
    // The list has a single column, so each selected row gives one index here.
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    m_run->removeRows(rows);
}

void TfrmSMS::send()
{
    // Checks run in this order: empty text, the agreement, then forbidden words, where the
    // operator may choose to go on.
    const QString text = m_text->toPlainText();
    if (text.trimmed().isEmpty()) {
        MsgBox::warning(this, emptyTextMessage());
        return;
    }
    if (!m_chkAgree->isChecked()) {
        MsgBox::warning(this, agreementMessage());
        return;
    }
    const QString found = findForbiddenWords(readForbiddenWords(forbiddenWordsFile()), text);
    if (!found.isEmpty() && !MsgBox::question(this, forbiddenWarning(found)))
        return;

    // Numbers this text already reached in an earlier run (cut short, say)
    // need not get it again.
    const QString key = SendLog::messageKey(QString(), text);
    QString error;
    // A read error is only logged, and the send goes on with whatever set was returned.
    const QSet<QString> delivered = SendLog::delivered(m_dm, SendLog::Kind::Sms, key, &error);
    if (!error.isEmpty())
        qWarning("sent log not read: %s", qPrintable(error));
    if (!delivered.isEmpty()) {
        QList<int> rows;
        const QStringList numbers = m_run->numbers();
        for (int i = 0; i < numbers.size(); ++i) {
            if (delivered.contains(numbers.at(i)))
                rows.append(i);
        }
        // Numbers that already got this text are removed only if the operator agrees; otherwise
        // they are sent again.
        if (!rows.isEmpty() && MsgBox::question(this, alreadySentQuestion(rows.size())))
            m_run->removeRows(rows);
    }
    // batchAnswered records every batch of this run under this key; a later send finds the numbers
    // through it.
    m_msgKey = key;
    m_run->start(text);
}

void TfrmSMS::runningChanged(bool running)
{
    // Keeps the list from being refilled or cleared while batches are going out.
    for (QPushButton *b : std::as_const(m_listButtons))
        b->setEnabled(!running);
}

void TfrmSMS::setStatus(const QString &text, SmsRun::Color color)
{
    // Stored with the text so the current color can be read back.
    m_statusColor = color;
    m_status->setText(text);
    switch (color) {
    case SmsRun::Color::Normal:
        m_status->setStyleSheet(QString());
        break;
    case SmsRun::Color::Red:
        m_status->setStyleSheet(QStringLiteral("color: red;"));
        break;
    case SmsRun::Color::Green:
        m_status->setStyleSheet(QStringLiteral("color: green;"));
        break;
    }
}

void TfrmSMS::batchAnswered(const QStringList &numbers, SmsRun::BatchResult result, const QString &answer)
{
    QString error;
    // Records whether the gateway accepted the batch, along with its raw answer. A failed write is
    // only logged and does not stop the run.
    if (!SendLog::record(m_dm, SendLog::Kind::Sms, m_msgKey, numbers, result == SmsRun::BatchResult::Accepted,
                         answer, &error))
        qWarning("sent log not written: %s", qPrintable(error));
}

void TfrmSMS::textChanged()
{
    const QString text = m_text->toPlainText();
    const QString limited = limitText(text);
    // A differing result means text that bypassed SmsTextEdit's checks, so it is replaced by the
    // limited text.
    if (limited != text) {
        // Text set from a file or by other means than typing.
        const QSignalBlocker block(m_text);
        const int position = m_text->textCursor().position();
        m_text->setPlainText(limited);
        QTextCursor cursor = m_text->textCursor();
        // Keeps the cursor where it was, limited to the new end. For example, a cursor at 80 in
        // text cut to 70 goes to 70.
        cursor.setPosition(qMin<int>(position, int(limited.size())));
        m_text->setTextCursor(cursor);
    }
    m_lblLength->setText(lengthLine(limited));
}

void ShowSMS(QWidget *parent, TDM &dm)
{
    // Non-modal: the function returns at once, and the window deletes itself when closed.
    auto *window = new TfrmSMS(dm, parent);
    window->show();
    window->raise();
    window->activateWindow();
}
