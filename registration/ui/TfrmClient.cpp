/*
 * Edits one bidder and its contact list in a dialog. The record is loaded once into m_bidder.
 * Contacts are edited in that in-memory list and redrawn into the grid by showLinkers. The plain
 * fields are read from the edits only in save, which passes the whole record to BidderStore and
 * accepts on success. Typing a name regenerates the code, leaving the name field adds a first
 * contact named after the bidder when there is none, and the city can be picked from a list only
 * for area class 1.
 */
#include "registration/ui/TfrmClient.h"

#include "app/Pinyin.h"
#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "registration/ui/TfrmCustAreaSelect.h"
#include "registration/ui/TfrmEditALinker.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QPushButton *makeButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
} // namespace

TfrmClient::TfrmClient(TDM &dm, int id, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    QString error;
    // On a failed load the default-constructed record stays. The dialog is still fully built, then
    // shows the error and leaves m_ready false.
    const auto loaded = BidderStore::load(dm, id, &error);
    if (loaded)
        m_bidder = *loaded;
    // A negative id in the record means a new bidder, which also picks the caption.
    setWindowTitle(m_bidder.id < 0 ? QStringLiteral("新增竟买人信息") : QStringLiteral("查看/修改竟买人信息"));

    auto *form = new QGridLayout;
    auto edit = [&](const QString &name, const QString &value) {
        auto *e = new QLineEdit(value, this);
        e->setObjectName(name);
        return e;
    };
    m_name = edit(QStringLiteral("edtName"), m_bidder.name);
    m_name->setMaxLength(150);
    m_code = edit(QStringLiteral("edtCode"), m_bidder.code);
    m_city = edit(QStringLiteral("edtCity"), m_bidder.city);
    m_address = edit(QStringLiteral("edtAddress"), m_bidder.address);
    m_address->setMaxLength(100);
    m_postCode = edit(QStringLiteral("edtPostCode"), m_bidder.postCode);
    m_homePage = edit(QStringLiteral("edtHomePage"), m_bidder.homePage);
    m_areaClass = new QComboBox(this);
    m_areaClass->setObjectName(QStringLiteral("cbAreaClass"));
    m_areaClass->addItems(BidderStore::editorAreaCaptions());
    // A stored area index outside the combo's range falls back to the first entry.
    m_areaClass->setCurrentIndex(m_bidder.areaClass >= 0 && m_bidder.areaClass < m_areaClass->count()
                                     ? m_bidder.areaClass
                                     : 0);
    m_btnArea = makeButton(QStringLiteral("..."), QStringLiteral("btnArea"), this);
    // Without focus, Enter-moves-focus skips the button; it is reached by clicking.
    m_btnArea->setFocusPolicy(Qt::NoFocus);

    auto label = [this](const QString &t) { return new QLabel(t, this); };
    auto *required = label(QStringLiteral("*"));
    required->setStyleSheet(QStringLiteral("color: red"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name);
    nameRow->addWidget(required);
    auto *cityRow = new QHBoxLayout;
    cityRow->addWidget(m_city);
    cityRow->addWidget(m_btnArea);
    form->addWidget(label(QStringLiteral("竟买人名称")), 0, 0);
    form->addLayout(nameRow, 0, 1, 1, 3);
    form->addWidget(label(QStringLiteral("竟买人简码")), 1, 0);
    form->addWidget(m_code, 1, 1);
    form->addWidget(label(QStringLiteral("区域类别")), 1, 2);
    form->addWidget(m_areaClass, 1, 3);
    form->addWidget(label(QStringLiteral("总部所在地")), 2, 0);
    form->addLayout(cityRow, 2, 1, 1, 3);
    form->addWidget(label(QStringLiteral("联系地址")), 3, 0);
    form->addWidget(m_address, 3, 1, 1, 3);
    form->addWidget(label(QStringLiteral("邮政编码")), 4, 0);
    form->addWidget(m_postCode, 4, 1);
    form->addWidget(label(QStringLiteral("网址")), 4, 2);
    form->addWidget(m_homePage, 4, 3);

    auto *group = new QGroupBox(QStringLiteral("联系人资料(至少有一条联系人记录)"), this);
    m_linkerGrid = new ListGrid(group);
    m_linkerGrid->setObjectName(QStringLiteral("gridLinkers"));
    // Row numbers of the grid are positions in the in-memory list.
    m_linkerGrid->setSortable(false);
    m_linkerGrid->setColumns({GridColumn::text(QStringLiteral("Name"), QStringLiteral("姓名"), 90),
                              GridColumn::text(QStringLiteral("Duty"), QStringLiteral("职务"), 90),
                              GridColumn::text(QStringLiteral("Email"), QStringLiteral("电子邮件"), 140),
                              GridColumn::text(QStringLiteral("WorkTel"), QStringLiteral("办公电话"), 100),
                              GridColumn::text(QStringLiteral("Mobile"), QStringLiteral("移动电话"), 100),
                              GridColumn::text(QStringLiteral("Fax"), QStringLiteral("传真"), 100)});
    auto *btnAdd = makeButton(QStringLiteral("增加"), QStringLiteral("btnAddLinker"), group);
    auto *btnEdit = makeButton(QStringLiteral("修改"), QStringLiteral("btnEditLinker"), group);
    auto *btnDel = makeButton(QStringLiteral("删除"), QStringLiteral("btnDeleteLinker"), group);
    auto *linkerButtons = new QVBoxLayout;
    linkerButtons->addWidget(btnAdd);
    linkerButtons->addWidget(btnEdit);
    linkerButtons->addWidget(btnDel);
    linkerButtons->addStretch();
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(m_linkerGrid, 1);
    groupLayout->addLayout(linkerButtons);

    auto *btnOk = makeButton(QStringLiteral("确认"), QStringLiteral("btnOk"), this);
    auto *btnCancel = makeButton(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    resize(680, 460);

    connect(m_name, &QLineEdit::textEdited, this, &TfrmClient::nameEdited);
    connect(m_areaClass, &QComboBox::currentIndexChanged, this, &TfrmClient::updateAreaButton);
    connect(m_btnArea, &QPushButton::clicked, this, &TfrmClient::chooseArea);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmClient::addLinker);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmClient::editLinker);
    connect(btnDel, &QPushButton::clicked, this, &TfrmClient::deleteLinker);
    connect(m_linkerGrid->view(), &QTableView::doubleClicked, this, &TfrmClient::editLinker);
    connect(btnOk, &QPushButton::clicked, this, &TfrmClient::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The filter watches focus leaving the name and double-clicks on the city.
    m_name->installEventFilter(this);
    m_city->installEventFilter(this);

    // The first contact, if any, becomes current.
    showLinkers(0);
    updateAreaButton();
    installEnterMovesFocus(this);

    // The check comes after construction, so the dialog is complete even when it will not be
    // shown.
    if (!loaded) {
        MsgBox::error(this, BidderStore::msgReadFailed());
        return;
    }
    m_ready = true;
}

void TfrmClient::nameEdited(const QString &name)
{
    // The code follows every change of the name; a code typed by hand lasts
    // until the name is changed again.
    m_code->setText(PinyinInitialsUpper(name));
}

void TfrmClient::nameLeft()
{
    // The usual bidder is a person who is also its own contact.
    const QString name = m_name->text();
    // Does nothing when contacts already exist or the name is blank. Each new contact is created
    // with a single space as its sfCode.
    if (!m_bidder.linkers.isEmpty() || name.trimmed().isEmpty())
        return;
    BidderLinker l;
    l.name = name;
    l.sfCode = QStringLiteral(" ");
    m_bidder.linkers.append(l);
    showLinkers(0);
}

void TfrmClient::updateAreaButton()
{
    // Only area class 1 allows picking a city from the list.
    m_btnArea->setEnabled(m_areaClass->currentIndex() == 1);
}

void TfrmClient::chooseArea()
{
    if (m_areaClass->currentIndex() != 1)
        return;
    // An empty result means the pick was cancelled, and the city stays as typed.
    const QString area = SelectArea(this);
    if (!area.isEmpty())
        m_city->setText(area);
}

void TfrmClient::showLinkers(int current)
{
    // Rebuilds every grid row from m_bidder.linkers as string records in the same field order as
    // the grid's columns. The current row is clamped into range: after deleting the last of three
    // contacts, current 2 becomes 1.
    QList<QSqlRecord> records;
    for (const BidderLinker &l : std::as_const(m_bidder.linkers)) {
        QSqlRecord r;
        auto add = [&r](const QString &field, const QString &value) {
            QSqlField f(field, QMetaType(QMetaType::QString));
            f.setValue(value);
            r.append(f);
        };
        add(QStringLiteral("Name"), l.name);
        add(QStringLiteral("Duty"), l.duty);
        add(QStringLiteral("Email"), l.email);
        add(QStringLiteral("WorkTel"), l.workTel);
        add(QStringLiteral("Mobile"), l.mobile);
        add(QStringLiteral("Fax"), l.fax);
        records.append(r);
    }
    m_linkerGrid->model()->setRecords(records);
    if (!records.isEmpty())
        m_linkerGrid->setCurrentRow(qBound(0, current, int(records.size()) - 1));
}

void TfrmClient::addLinker()
{
    // After a successful add the last contact becomes current.
    if (EditLinker(this, m_bidder.linkers, 0))
        showLinkers(int(m_bidder.linkers.size()) - 1);
}

void TfrmClient::editLinker()
{
    // Passes -1 when no row is current.
    const int row = m_linkerGrid->currentRow();
    if (EditLinker(this, m_bidder.linkers, 1, row))
        showLinkers(row);
}

void TfrmClient::deleteLinker()
{
    const int row = m_linkerGrid->currentRow();
    // Ignores a missing or out-of-range current row.
    if (row < 0 || row >= m_bidder.linkers.size())
        return;
    m_bidder.linkers.removeAt(row);
    // Keeps the same position current, which now shows the next contact or, through clamping, the
    // new last one.
    showLinkers(row);
}

void TfrmClient::save()
{
    // Works on a copy, so a failed save leaves m_bidder as it was. Only Problem::None copies the
    // record back and accepts; every other problem shows its message, and two of them move focus
    // to the field to fix.
    Bidder b = m_bidder;
    b.name = m_name->text();
    b.code = m_code->text();
    b.city = m_city->text();
    b.areaClass = m_areaClass->currentIndex();
    b.address = m_address->text();
    b.postCode = m_postCode->text();
    b.homePage = m_homePage->text();
    const BidderStore::SaveResult res = BidderStore::save(m_dm, b);
    switch (res.problem) {
    case BidderStore::SaveResult::Problem::None:
        m_bidder = b;
        accept();
        return;
    case BidderStore::SaveResult::Problem::NameEmpty:
        MsgBox::warning(this, res.message);
        m_name->setFocus();
        return;
    case BidderStore::SaveResult::Problem::NoLinkers:
        MsgBox::warning(this, res.message);
        m_linkerGrid->view()->setFocus();
        return;
    case BidderStore::SaveResult::Problem::Database:
        MsgBox::error(this, res.message);
        return;
    }
}

bool TfrmClient::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::FocusOut) {
        // Only a move to another field counts, not a message box or another
        // window taking the focus away.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Moving to another field adds the default contact; window activation and popups do not.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            nameLeft();
    } else if (watched == m_city && event->type() == QEvent::MouseButtonDblClick) {
        chooseArea();
        // The double-click is consumed only when area picking applies; otherwise the line edit
        // handles it as usual.
        return m_areaClass->currentIndex() == 1;
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowEditBidder(QWidget *parent, TDM &dm, int id)
{
    TfrmClient dlg(dm, id, parent);
    // A failed load has already shown its error, so false is returned without exec.
    if (!dlg.isReady())
        return false;
    return dlg.exec() == QDialog::Accepted;
}
