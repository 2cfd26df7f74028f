/*
 * Edits one registration in a non-modal dialog that stays on top. The constructor loads the
 * record, or starts a new one from RegisterStore, fills the widgets, and marks itself ready only
 * at the end, so ShowEditRegister can discard an editor whose load failed. The bidder,
 * announcement, paddle, lot and joint-bidder pickers write straight into m_reg and redraw the
 * matching field or grid. collect() then copies the remaining widget values in before SaveData
 * runs RegisterStore's checks and save. A 100 ms timer polls for a paddle the bidder chose, and
 * only the editor recorded in s_selfChoiceOwner consumes it.
 */
#include "registration/ui/TfrmRegisterEdit.h"

#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "documents/ui/TfrmRegZGEnsureEdit.h"
#include "app/ui/NumberEdit.h"
#include "catalogue/ui/TfrmPubSelect.h"
#include "registration/ui/TfrmCLientList.h"
#include "registration/ui/TfrmPubResSelect.h"

#include "exchange/ExchangeFiles.h"
#include "registration/ui/TfrmAutoSelectHP.h"
#include "registration/ui/IdCardPicture.h"
#include "registration/ui/TfrmHP.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by every editor instance: any save sets it, and takeSavedFlag reads and clears it in one
// call, so several saves between two polls are reported as one.
bool s_savedFlag = false;
// The editor that started the bidders' own choice: only it takes the
// chosen paddle, so with several editors open the number reaches the
// registration it was chosen for.
QPointer<TfrmRegisterEdit> s_selfChoiceOwner;

// Field names of the records handed to the lot grid; the order matches the values showLots builds
// from each RegisterLot.
const QStringList kLotFields = {QStringLiteral("ID"), QStringLiteral("ResID"), QStringLiteral("PMSort"),
                                QStringLiteral("ResCode"), QStringLiteral("ResName"), QStringLiteral("EarnestMoney")};
// Field names for the joint-bidder grid, in the order showUnions supplies the values.
const QStringList kUnionFields = {QStringLiteral("ID"), QStringLiteral("DvpID"), QStringLiteral("DvpName")};

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The bidder, announcement and paddle fields use this, so they change only through their pickers
// (button or double click), which also set m_reg.
QLineEdit *readOnlyField(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

void TfrmRegisterEdit::raiseSavedFlag()
{
    s_savedFlag = true;
}

// Reads and clears in one step, so each save is handed to one caller once.
bool TfrmRegisterEdit::takeSavedFlag()
{
    const bool was = s_savedFlag;
    s_savedFlag = false;
    return was;
}

TfrmRegisterEdit::TfrmRegisterEdit(TDM &dm, int id, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();

    QString error;
    // A negative id skips the read and leaves error empty, so the dialog goes on as a new
    // registration.
    std::optional<Registration> loaded = id < 0 ? std::nullopt : RegisterStore::load(dm, id, &error);
    // On a read error m_ready stays false; ShowEditRegister then deletes the dialog without
    // showing it, so the message is parented to the caller.
    if (!error.isEmpty()) {
        MsgBox::error(parent, QStringLiteral("读取数据发生错误！"));
        return;
    }
    // A registration another desk deleted since the list was read does not
    // open as a blank new one.
    if (id >= 0 && !loaded) {
        MsgBox::warning(parent, QStringLiteral("该报名记录已经不存在（可能已被删除）！"));
        return;
    }
    // Because the branch above returns for a positive id with no row, the editor is new exactly
    // when id was negative.
    m_isNew = !loaded;
    m_reg = loaded ? *loaded : RegisterStore::newRegistration(dm);
    setWindowTitle(m_isNew ? QStringLiteral("新增报名信息") : QStringLiteral("查看/修改报名信息"));
    showRegistration();

    // A choice left over from an earlier registration must not land here.
    ExchangeFiles::removeSelectedPaddle();
    // Set last: any early return above leaves the editor not ready, and closeEvent then closes it
    // without asking.
    m_ready = true;
}

TfrmRegisterEdit::~TfrmRegisterEdit() = default;

void TfrmRegisterEdit::buildUi()
{
    m_billId = readOnlyField("edtBillID", this);
    m_bidder = readOnlyField("edtDvpName", this);
    m_pub = readOnlyField("edtPubNo", this);
    m_regTime = readOnlyField("edtRegTime", this);
    m_deposit = new NumberEdit(6, 4, this);
    m_deposit->setObjectName(QStringLiteral("edtEarnestMoney"));
    m_paddle = readOnlyField("edtHPCode", this);
    m_allPP = new QCheckBox(QStringLiteral("参与所有拍品竞价"), this);
    m_allPP->setObjectName(QStringLiteral("chkAllPP"));
    m_btnBidder = button(QStringLiteral("..."), "btnBidder", this);
    m_btnPub = button(QStringLiteral("..."), "btnPub", this);
    m_btnPaddle = button(QStringLiteral("指定牌号"), "btnPaddle", this);
    m_btnSelfChoice = button(QStringLiteral("竞买人自主选号"), "btnSelfChoice", this);
    m_btnSave = button(QStringLiteral("保存(&S)"), "btnSave", this);
    m_btnCancel = button(QStringLiteral("取消(&X)"), "btnCancel", this);
    m_hint = new QLabel(this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    // These filters route double clicks on the read-only fields, and clicks on the deposit, to
    // eventFilter.
    for (QLineEdit *e : {m_bidder, m_pub, m_paddle})
        e->installEventFilter(this);
    m_deposit->installEventFilter(this);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("报名单号"), this), 0, 0);
    fields->addWidget(m_billId, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("报名时间"), this), 0, 2);
    fields->addWidget(m_regTime, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("报名人"), this), 1, 0);
    auto *bidderRow = new QHBoxLayout;
    bidderRow->addWidget(m_bidder, 1);
    bidderRow->addWidget(m_btnBidder);
    fields->addLayout(bidderRow, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("公告号"), this), 1, 2);
    auto *pubRow = new QHBoxLayout;
    pubRow->addWidget(m_pub, 1);
    pubRow->addWidget(m_btnPub);
    fields->addLayout(pubRow, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("保证金(万元)"), this), 2, 0);
    fields->addWidget(m_deposit, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("竞价牌号"), this), 2, 2);
    auto *paddleRow = new QHBoxLayout;
    paddleRow->addWidget(m_paddle, 1);
    paddleRow->addWidget(m_btnPaddle);
    paddleRow->addWidget(m_btnSelfChoice);
    fields->addLayout(paddleRow, 2, 3);
    fields->addWidget(m_allPP, 3, 0, 1, 4);

    m_lotGroup = new QGroupBox(QStringLiteral("参与竞价资源列举"), this);
    m_lotGrid = new ListGrid(m_lotGroup);
    m_lotGrid->setObjectName(QStringLiteral("gridLots"));
    m_lotGrid->setColumns(RegisterStore::lotColumns());
    m_lotGrid->setFooterVisible(false);
    m_lotGrid->setEnterActivates(false);
    m_btnLots = button(QStringLiteral("选择"), "btnLots", m_lotGroup);
    auto *lotLayout = new QVBoxLayout(m_lotGroup);
    lotLayout->addWidget(m_lotGrid, 1);
    lotLayout->addWidget(m_btnLots, 0, Qt::AlignRight);

    auto *unionGroup = new QGroupBox(QStringLiteral("联合竞价参与方"), this);
    m_unionGrid = new ListGrid(unionGroup);
    m_unionGrid->setObjectName(QStringLiteral("gridUnions"));
    m_unionGrid->setColumns(RegisterStore::unionColumns());
    m_unionGrid->setFooterVisible(false);
    m_unionGrid->setEnterActivates(false);
    m_btnAddUnion = button(QStringLiteral("增加"), "btnAddUnion", unionGroup);
    m_btnDelUnion = button(QStringLiteral("删除"), "btnDelUnion", unionGroup);
    auto *unionButtons = new QHBoxLayout;
    unionButtons->addStretch();
    unionButtons->addWidget(m_btnAddUnion);
    unionButtons->addWidget(m_btnDelUnion);
    auto *unionLayout = new QVBoxLayout(unionGroup);
    unionLayout->addWidget(m_unionGrid, 1);
    unionLayout->addLayout(unionButtons);

    m_pictures = new QTabWidget(this);
    m_pictures->setObjectName(QStringLiteral("tabPictures"));
    // makePicturePage also stores each picture widget in m_front or m_back (side 0 is the front),
    // which showRegistration, collect and closeEvent read.
    m_pictures->addTab(makePicturePage(0), QStringLiteral("附件1(正面/照片面)      "));
    m_pictures->addTab(makePicturePage(1), QStringLiteral("附件2(反面/国徽面)"));

    auto *lists = new QHBoxLayout;
    lists->addWidget(m_lotGroup, 3);
    lists->addWidget(unionGroup, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_hint, 1);
    bottom->addWidget(m_btnSave);
    bottom->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(lists, 1);
    layout->addWidget(m_pictures, 1);
    layout->addLayout(bottom);
    resize(760, 680);

    connect(m_btnBidder, &QPushButton::clicked, this, &TfrmRegisterEdit::chooseBidder);
    connect(m_btnPub, &QPushButton::clicked, this, &TfrmRegisterEdit::choosePub);
    connect(m_btnPaddle, &QPushButton::clicked, this, &TfrmRegisterEdit::choosePaddle);
    connect(m_btnSelfChoice, &QPushButton::clicked, this, &TfrmRegisterEdit::startSelfChoice);
    connect(m_btnLots, &QPushButton::clicked, this, &TfrmRegisterEdit::chooseLots);
    connect(m_btnAddUnion, &QPushButton::clicked, this, &TfrmRegisterEdit::addUnion);
    connect(m_btnDelUnion, &QPushButton::clicked, this, &TfrmRegisterEdit::removeUnion);
    connect(m_btnSave, &QPushButton::clicked, this, &TfrmRegisterEdit::SaveData);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmRegisterEdit::close);
    // Ticking "all lots" disables the lot list. showRegistration sets the same state itself,
    // because setChecked emits toggled only when the state changes.
    connect(m_allPP, &QCheckBox::toggled, this, [this](bool on) { m_lotGroup->setEnabled(!on); });

    // The timer runs for the editor's whole life; pollSelectedPaddle returns at once unless this
    // editor started the bidders' own choice.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(100);
    connect(m_pollTimer, &QTimer::timeout, this, &TfrmRegisterEdit::pollSelectedPaddle);
    m_pollTimer->start();
    installEnterMovesFocus(this);
}

QWidget *TfrmRegisterEdit::makePicturePage(int side)
{
    auto *picture = new IdCardPicture(this);
    picture->setObjectName(side == 0 ? QStringLiteral("picFront") : QStringLiteral("picBack"));
    (side == 0 ? m_front : m_back) = picture;
    return picture;
}

void TfrmRegisterEdit::showRegistration()
{
    m_billId->setText(m_reg.billId);
    m_bidder->setText(m_reg.dvpName);
    m_pub->setText(m_reg.pubNo);
    m_regTime->setText(m_reg.regTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    m_deposit->setValue(m_reg.earnestMoney, QStringLiteral("0.0000"));
    // An hpCode of 0 or below means no paddle yet and shows an empty field.
    m_paddle->setText(m_reg.hpCode > 0 ? QString::number(m_reg.hpCode) : QString());
    m_allPP->setChecked(m_reg.allPP);
    m_lotGroup->setEnabled(!m_reg.allPP);
    showLots();
    showUnions();
    // Only saved registrations have stored pictures; if a file is missing, that page stays as
    // buildUi left it.
    if (!m_isNew) {
        const QString front = RegisterStore::frontPictureFile(m_reg.id);
        const QString back = RegisterStore::backPictureFile(m_reg.id);
        if (QFileInfo::exists(front))
            m_front->setStoredFile(front);
        if (QFileInfo::exists(back))
            m_back->setStoredFile(back);
    }
}

// Rebuilds the whole grid from m_reg.lots after any change to the list, so the grid holds no row
// that m_reg lacks.
void TfrmRegisterEdit::showLots()
{
    QList<QSqlRecord> records;
    for (const RegisterLot &l : std::as_const(m_reg.lots))
        records << RecordTableModel::makeRecord(kLotFields, {l.id, l.resId, l.pmSort, l.resCode, l.resName, l.earnestMoney});
    m_lotGrid->model()->setRecords(records);
}

void TfrmRegisterEdit::showUnions()
{
    QList<QSqlRecord> records;
    for (const RegisterUnion &u : std::as_const(m_reg.unions))
        records << RecordTableModel::makeRecord(kUnionFields, {u.id, u.dvpId, u.dvpName});
    m_unionGrid->model()->setRecords(records);
}

// Nothing is consumed here: every event still goes on to QDialog's handler, so the fields keep
// their normal click behaviour.
bool TfrmRegisterEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click into a deposit still 0 selects it, so typing replaces it.
    if (watched == m_deposit && event->type() == QEvent::MouseButtonRelease && m_deposit->value() == 0.0)
        QTimer::singleShot(0, m_deposit, [d = QPointer<NumberEdit>(m_deposit)] {
            if (d)
                d->selectAll();
        });
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_bidder)
            chooseBidder();
        else if (watched == m_pub)
            choosePub();
        else if (watched == m_paddle)
            choosePaddle();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmRegisterEdit::chooseBidder()
{
    const std::optional<BidderChoice> c = SelectBidder(this, m_dm, false);
    // A cancelled picker (nullopt) leaves the bidder as it was.
    if (!c)
        return;
    m_reg.dvpId = c->id;
    m_reg.dvpName = c->name;
    m_bidder->setText(c->name);
}

void TfrmRegisterEdit::choosePub()
{
    const std::optional<PubChoice> c = SelectPub(this, m_dm);
    if (!c)
        return;
    // Lots listed from another announcement do not belong to this one.
    if (c->id != m_reg.pubId) {
        m_reg.lots.clear();
        showLots();
    }
    m_reg.pubId = c->id;
    m_reg.pubNo = c->pubCode;
    m_pub->setText(c->pubCode);
}

void TfrmRegisterEdit::choosePaddle()
{
    // A pubId below 0 means no announcement has been chosen; SelectHP needs one to offer paddle
    // numbers.
    if (m_reg.pubId < 0) {
        MsgBox::warning(this, QStringLiteral("请首先选择公告号，然后再指定竞价牌号！"));
        return;
    }
    const std::optional<int> hp = SelectHP(this, m_dm, m_reg.pubId);
    if (!hp)
        return;
    m_reg.hpCode = *hp;
    m_paddle->setText(QString::number(*hp));
}

void TfrmRegisterEdit::startSelfChoice()
{
    if (m_reg.pubId < 0) {
        MsgBox::warning(this, QStringLiteral("请首先选择公告号，然后再指定竞价牌号！"));
        return;
    }
    // Ownership is taken only when the self-choice window reports that it started. An earlier
    // owner loses it, so only the last editor to start a choice takes the paddle.
    if (ShowAutoSelectHP(this, m_dm, m_reg.pubId))
        s_selfChoiceOwner = this;
}

void TfrmRegisterEdit::pollSelectedPaddle()
{
    // s_selfChoiceOwner is a QPointer: once its editor is destroyed it reads null and matches no
    // editor.
    if (s_selfChoiceOwner != this)
        return;
    const std::optional<int> hp = ExchangeFiles::takeSelectedPaddle();
    // With no choice waiting (nullopt) the tick does nothing; a choice that arrives overwrites any
    // paddle assigned by hand.
    if (!hp)
        return;
    m_reg.hpCode = *hp;
    m_paddle->setText(QString::number(*hp));
    m_hint->setText(QStringLiteral("竞买人已经成功选择号牌：") + QString::number(*hp));
}

void TfrmRegisterEdit::chooseLots()
{
    if (m_reg.pubId < 0) {
        MsgBox::warning(this, QStringLiteral("请首先选择公告，然后再定义报名拍品！"));
        return;
    }
    // SelectPubRes edits m_reg.lots in place and returns true only on confirm, so the grid is
    // redrawn only when the list may have changed.
    if (SelectPubRes(this, m_dm, m_reg.pubId, m_reg.pubNo, m_reg.lots))
        showLots();
}

void TfrmRegisterEdit::addUnion()
{
    // The main bidder must be chosen first, so a joint bidder can be compared with it below.
    if (m_reg.dvpId < 0) {
        MsgBox::warning(this, QStringLiteral("请先选择报名人作为联合竞价方的主体！"));
        return;
    }
    const std::optional<BidderChoice> c = SelectBidder(this, m_dm, false);
    if (!c)
        return;
    if (c->id == m_reg.dvpId) {
        MsgBox::warning(this, QStringLiteral("报名人[") + c->name + QStringLiteral("]已经被作为主报名人选取！"));
        return;
    }
    // Appended with id -1 and made the current row, so it can be removed at once with the delete
    // button.
    m_reg.unions << RegisterUnion{-1, c->id, c->name};
    showUnions();
    m_unionGrid->setCurrentRow(m_unionGrid->rowCount() - 1);
}

void TfrmRegisterEdit::removeUnion()
{
    const int row = m_unionGrid->currentRow();
    // No current row, or one past the end of the list, leaves the list as it is.
    if (row < 0 || row >= m_reg.unions.size())
        return;
    // The grid may be sorted by its title: find the row by the bidder it shows.
    const int dvpId = m_unionGrid->currentValue(QStringLiteral("DvpID")).toInt();
    // Only the first entry with that bidder is removed.
    for (qsizetype i = 0; i < m_reg.unions.size(); ++i) {
        if (m_reg.unions.at(i).dvpId == dvpId) {
            m_reg.unions.removeAt(i);
            break;
        }
    }
    showUnions();
}

// Copies into m_reg what the widgets hold and the pickers did not already write; it must run
// before any check reads m_reg. A picture file is set only when a new picture was chosen and is
// empty otherwise.
void TfrmRegisterEdit::collect()
{
    m_reg.earnestMoney = m_deposit->value();
    m_reg.allPP = m_allPP->isChecked();
    IdCardPicture *front = m_front;
    IdCardPicture *back = m_back;
    m_reg.newFrontPicture = front->hasNewPicture() ? front->newPictureFile() : QString();
    m_reg.newBackPicture = back->hasNewPicture() ? back->newPictureFile() : QString();
}

bool TfrmRegisterEdit::SaveData()
{
    // Checks run in a fixed order and stop at the first refusal: the basic fields, then a deposit
    // question the user may accept, then the paddle.
    collect();
    QString problem = RegisterStore::firstChecks(m_reg);
    if (!problem.isEmpty()) {
        MsgBox::warning(this, problem);
        return false;
    }
    const QString question = RegisterStore::depositQuestion(m_dm, m_reg);
    // Declining the deposit question returns to the deposit field with its text selected for
    // retyping.
    if (!question.isEmpty() && !MsgBox::question(this, question)) {
        m_deposit->setFocus();
        m_deposit->selectAll();
        return false;
    }
    problem = RegisterStore::paddleCheck(m_reg);
    if (!problem.isEmpty()) {
        MsgBox::warning(this, problem);
        return false;
    }
    const RegisterStore::SaveResult res = RegisterStore::save(m_dm, m_reg);
    if (!res.ok) {
        MsgBox::error(this, res.message);
        return false;
    }
    // Someone registered meanwhile: the number stored is the one shown now.
    m_billId->setText(m_reg.billId);
    m_front->clearNewPicture();
    m_back->clearNewPicture();
    // Set before close(), so closeEvent neither asks nor discards pictures.
    m_saved = true;
    if (MsgBox::question(this, QStringLiteral("是否立即打印报名资格确认通知书？")))
        ShowRegZGEnsure(this, m_dm, m_reg.id, true);
    // Raised before closing, so the page refreshes even though this dialog deletes itself on
    // close.
    raiseSavedFlag();
    close();
    return true;
}

void TfrmRegisterEdit::reject()
{
    // Esc closes like "取消(&X)", through the closing question.
    close();
}

void TfrmRegisterEdit::closeEvent(QCloseEvent *event)
{
    // Asks only for a new registration that loaded and was never saved; a failed load or an
    // existing record closes without a question.
    if (m_ready && m_isNew && !m_saved
        && !MsgBox::question(this, QStringLiteral("您确认退出吗，可能有数据还没有保存？"))) {
        event->ignore();
        return;
    }
    // Unsaved picture choices are dropped whether or not the registration was new.
    if (!m_saved) {
        m_front->clearNewPicture();
        m_back->clearNewPicture();
    }
    // The second screen goes back to its idle picture.
    ExchangeFiles::writeDisplayWork(QStringLiteral("INIT"));
    // Releases the self-choice, so a paddle chosen later is not taken by a closing editor.
    if (s_selfChoiceOwner == this)
        s_selfChoiceOwner = nullptr;
    // Not QDialog's own handler: it would reject(), which closes again.
    event->accept();
}

TfrmRegisterEdit *ShowEditRegister(QWidget *parent, TDM &dm, int id)
{
    auto *editor = new TfrmRegisterEdit(dm, id, parent);
    if (!editor->isReady()) {
        // Deleted directly because it was never shown; WA_DeleteOnClose acts only when a window
        // closes.
        delete editor;
        return nullptr;
    }
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}
