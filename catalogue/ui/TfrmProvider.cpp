/*
 * Edits one consignor record. ReadyData loads the row through ProviderStore and fills the line
 * edits. SaveData then copies the edits back into a copy of the loaded record and asks the store
 * to save it. Because SaveData starts from m_rec, ReadyData must run before exec, or the id and
 * any fields the form does not show would be lost. The code field follows the name as it is typed
 * and is refreshed from the record after a save. ShowEditProvider runs the calls in that order and
 * reports whether the save succeeded.
 */
#include "catalogue/ui/TfrmProvider.h"

#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmProvider::TfrmProvider(TDM &dm, int id, QWidget *parent)
    : QDialog(parent), m_name(new QLineEdit(this)), m_code(new QLineEdit(this)), m_linkName(new QLineEdit(this)),
      m_tel(new QLineEdit(this)), m_mobile(new QLineEdit(this)), m_address(new QLineEdit(this)),
      m_postCode(new QLineEdit(this)), m_email(new QLineEdit(this)), m_homePage(new QLineEdit(this)),
      m_bank(new QLineEdit(this)), m_bankNo(new QLineEdit(this)), m_sfCode(new QLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("确认"), this)), m_cancel(new QPushButton(QStringLiteral("取消"), this)),
      m_dm(dm), m_id(id)
{
    // This is the title for a new record. ReadyData switches it when the id names an existing row.
    setWindowTitle(QStringLiteral("新增拍品提供方信息"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // These fixed object names let the edits and buttons be found by name.
    m_name->setObjectName(QStringLiteral("edtName"));
    m_code->setObjectName(QStringLiteral("edtCode"));
    m_linkName->setObjectName(QStringLiteral("edtLinkName"));
    m_tel->setObjectName(QStringLiteral("edtTel"));
    m_mobile->setObjectName(QStringLiteral("edtMobile"));
    m_name->setMaxLength(150);
    m_address->setMaxLength(100);
    // The code always follows the name, so it is shown but never typed into.
    m_code->setReadOnly(true);
    m_code->setFocusPolicy(Qt::NoFocus);

    auto *grid = new QGridLayout;
    int row = 0;
    // Places a label and edit in columns 0–1 and, when a second edit is given, another pair in
    // columns 2–3. Row is captured by reference, so each call continues one row lower. The first
    // addWide takes row 0 and the following addPair takes row 1.
    auto addPair = [&](const QString &l1, QLineEdit *e1, const QString &l2, QLineEdit *e2) {
        grid->addWidget(new QLabel(l1, this), row, 0);
        grid->addWidget(e1, row, 1);
        if (e2) {
            grid->addWidget(new QLabel(l2, this), row, 2);
            grid->addWidget(e2, row, 3);
        }
        ++row;
    };
    auto addWide = [&](const QString &l, QLineEdit *e) {
        grid->addWidget(new QLabel(l, this), row, 0);
        // The single edit spans columns 1 to 3, so it lines up with both halves of the paired
        // rows.
        grid->addWidget(e, row, 1, 1, 3);
        ++row;
    };
    addWide(QStringLiteral("资源提供方名称*"), m_name);
    addPair(QStringLiteral("资源提供方简码"), m_code, QStringLiteral("联系人*"), m_linkName);
    addPair(QStringLiteral("办公电话"), m_tel, QStringLiteral("移动电话"), m_mobile);
    addPair(QStringLiteral("身份证号"), m_sfCode, QStringLiteral("邮政编码"), m_postCode);
    addWide(QStringLiteral("联系地址"), m_address);
    addPair(QStringLiteral("电子邮件"), m_email, QStringLiteral("网址"), m_homePage);
    addPair(QStringLiteral("开户银行"), m_bank, QStringLiteral("银行帐号"), m_bankNo);

    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // With autoDefault off, Enter does not fall through to OK or Cancel. installEnterMovesFocus
    // decides what Enter does instead.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    // The chain leaves out m_code, which takes no focus. It follows the grid's visual order, so
    // the ID number comes after the mobile phone.
    setTabOrder(m_name, m_linkName);
    setTabOrder(m_linkName, m_tel);
    setTabOrder(m_tel, m_mobile);
    setTabOrder(m_mobile, m_sfCode);
    setTabOrder(m_sfCode, m_postCode);
    setTabOrder(m_postCode, m_address);
    setTabOrder(m_address, m_email);
    setTabOrder(m_email, m_homePage);
    setTabOrder(m_homePage, m_bank);
    setTabOrder(m_bank, m_bankNo);
    setTabOrder(m_bankNo, m_ok);
    setTabOrder(m_ok, m_cancel);

    // Every name change recomputes the code from the trimmed name. This also fires when ReadyData
    // fills the name.
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_code->setText(ProviderStore::codeFor(text.trimmed())); });
    connect(m_ok, &QPushButton::clicked, this, &TfrmProvider::SaveData);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    installEnterMovesFocus(this);
}

bool TfrmProvider::ReadyData()
{
    // load gives an empty optional when the row cannot be read. For a new record it gives a record
    // whose id is negative.
    ProviderStore store(m_dm);
    const auto rec = store.load(m_id);
    if (!rec) {
        MsgBox::error(this, ProviderStore::readErrorText());
        return false;
    }
    m_rec = *rec;
    if (m_rec.id < 0) {
        setWindowTitle(QStringLiteral("新增拍品提供方信息"));
    } else {
        setWindowTitle(QStringLiteral("查看/修改拍品提供方信息"));
        // Setting the name fires textChanged and recomputes the code. The next line must come
        // after it so the stored code wins over the recomputed one.
        m_name->setText(m_rec.name);
        m_code->setText(m_rec.code);
        m_linkName->setText(m_rec.linkName);
        m_tel->setText(m_rec.tel);
        m_mobile->setText(m_rec.mobile);
        m_address->setText(m_rec.address);
        m_postCode->setText(m_rec.postCode);
        m_email->setText(m_rec.email);
        m_homePage->setText(m_rec.homePage);
        m_bank->setText(m_rec.bank);
        m_bankNo->setText(m_rec.bankNo);
        m_sfCode->setText(m_rec.sfCode);
    }
    m_name->setFocus();
    return true;
}

void TfrmProvider::SaveData()
{
    // Starting from m_rec keeps the id and the code. The code edit is never read back, because it
    // is only a display.
    ProviderRecord rec = m_rec;
    rec.name = m_name->text();
    rec.linkName = m_linkName->text();
    rec.tel = m_tel->text();
    rec.mobile = m_mobile->text();
    rec.address = m_address->text();
    rec.postCode = m_postCode->text();
    rec.email = m_email->text();
    rec.homePage = m_homePage->text();
    rec.bank = m_bank->text();
    rec.bankNo = m_bankNo->text();
    rec.sfCode = m_sfCode->text();

    ProviderStore store(m_dm);
    const ProviderStore::SaveResult result = store.save(rec);
    // On failure the store's message is shown and the field it names gets focus. The dialog stays
    // open so the operator can correct the entry and press OK again.
    if (!result.ok) {
        MsgBox::warning(this, result.message);
        if (result.focus == ProviderStore::Field::Name)
            m_name->setFocus();
        else if (result.focus == ProviderStore::Field::LinkName)
            m_linkName->setFocus();
        return;
    }
    // Updating m_rec lets savedId report the id of the record as saved.
    m_rec = rec;
    m_code->setText(rec.code);
    accept();
}

// When the record cannot be read, the error has already been shown and the dialog never opens.
bool ShowEditProvider(QWidget *parent, TDM &dm, int id)
{
    TfrmProvider dlg(dm, id, parent);
    if (!dlg.ReadyData())
        return false;
    return dlg.exec() == QDialog::Accepted;
}
