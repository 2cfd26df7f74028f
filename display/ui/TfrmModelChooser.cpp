/*
 * Shows, on top of the desk, the announcement's templates and the current lot's attachments, and
 * puts the chosen one on the display. The constructor takes one reading of the desk query and
 * fills both grids. A 300 ms timer then asks the desk again: a different announcement closes the
 * dialog, and a different lot reloads only the attachments. A template is published with the sale
 * order and lot count read at opening but with the current lot. Failures from the display's work
 * files come back as message text and are shown as warnings.
 */
#include "display/ui/TfrmModelChooser.h"

#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "display/DisplayEvents.h"
#include "display/DisplayWorkFiles.h"
#include "display/TemplateKinds.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// The desk query is moved into the dialog and is called again on every poll, so it must stay
// callable for the dialog's whole life.
TfrmModelChooser::TfrmModelChooser(TDM &dm, DeskQuery desk, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_dm(dm), m_desk(std::move(desk)),
      m_templates(new ListGrid(this)), m_attachments(new ListGrid(this)),
      m_btnTemplate(new QPushButton(QStringLiteral("显示(&S)[可鼠标双击]"), this)),
      m_btnAttachment(new QPushButton(QStringLiteral("显示(&S)[可鼠标双击]"), this)),
      m_btnClose(new QPushButton(QStringLiteral("关闭(&X)"), this)), m_follow(new QTimer(this))
{
    setObjectName(QStringLiteral("frmModelChooser"));
    setWindowTitle(QStringLiteral("显示模板实时显示选择"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // The announcement ID read here never changes afterwards and serves as the close trigger. Only
    // the lot ID is updated later by followDesk; the sale order and lot count stay as they were at
    // opening.
    const DeskView now = m_desk();
    m_pubId = now.pubId;
    m_lotId = now.lotId;
    m_pmSortAtOpen = now.pmSort;
    m_lotCount = now.lotCount;

    m_templates->setObjectName(QStringLiteral("gridTemplates"));
    m_templates->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                             GridColumn::coded(QStringLiteral("UseStep"), QStringLiteral("应用步骤"), TemplateKinds::captions()),
                             GridColumn::text(QStringLiteral("ModelName"), QStringLiteral("模板名称"), 160)});
    m_attachments->setObjectName(QStringLiteral("gridAttachments"));
    m_attachments->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                               GridColumn::text(QStringLiteral("FJName"), QStringLiteral("附件名称"), 180)});
    m_btnTemplate->setObjectName(QStringLiteral("btnShowTemplate"));
    m_btnAttachment->setObjectName(QStringLiteral("btnShowAttachment"));
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    // Without auto-default, Return does not press whichever of these buttons has focus.
    for (QPushButton *b : {m_btnTemplate, m_btnAttachment, m_btnClose})
        b->setAutoDefault(false);

    auto *left = new QGroupBox(QStringLiteral("基本模板"), this);
    auto *lv = new QVBoxLayout(left);
    lv->addWidget(m_templates, 1);
    lv->addWidget(m_btnTemplate);
    auto *right = new QGroupBox(QStringLiteral("图片附件"), this);
    auto *rv = new QVBoxLayout(right);
    rv->addWidget(m_attachments, 1);
    rv->addWidget(m_btnAttachment);
    auto *lists = new QHBoxLayout;
    lists->addWidget(left, 1);
    lists->addWidget(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(rightButtonRow({m_btnClose}));

    // The button and the grid's activation (the double-click named on the button) lead to the same
    // slot, so both paths check for an empty grid in one place.
    connect(m_btnTemplate, &QPushButton::clicked, this, &TfrmModelChooser::showTemplate);
    connect(m_templates, &ListGrid::activated, this, &TfrmModelChooser::showTemplate);
    connect(m_btnAttachment, &QPushButton::clicked, this, &TfrmModelChooser::showAttachment);
    connect(m_attachments, &ListGrid::activated, this, &TfrmModelChooser::showAttachment);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::close);

    // Kinds 5 to 7 follow the bidding itself; the chooser offers the others.
    m_templates->load(m_dm,
                      QStringLiteral("select TPubModel.* from TPubModel where MainID=? and (UseStep<5 or UseStep>=8) order by ID"),
                      {m_pubId});
    loadAttachments();
    // The timer is a child of the dialog, so it stops with the dialog once the dialog deletes
    // itself on close.
    m_follow->setInterval(300);
    connect(m_follow, &QTimer::timeout, this, &TfrmModelChooser::followDesk);
    m_follow->start();
    resize(560, 420);
}

void TfrmModelChooser::loadAttachments()
{
    // Keyed on m_lotId, so a reload after a lot change picks up the new lot's attachments.
    m_attachments->load(m_dm, QStringLiteral("select * from TResFJ where MainID=? order by ID"), {m_lotId});
}

void TfrmModelChooser::followDesk()
{
    // The query is taken fresh each time; announcement and lot are compared with the values held
    // since opening or since the last lot change.
    const DeskView now = m_desk();
    if (now.pubId != m_pubId) {
        // The early return keeps the next step from loading the other announcement's attachments
        // into a dialog that is already closing.
        close();
        return;
    }
    // For example, a move from lot 12 to lot 13 reloads the attachments once; while the lot stays
    // the same, no query is run every 300 ms.
    if (now.lotId != m_lotId) {
        m_lotId = now.lotId;
        loadAttachments();
    }
}

void TfrmModelChooser::showTemplate()
{
    // With no rows there is no current value to read, so nothing is published.
    if (m_templates->isEmpty())
        return;
    const int modelId = m_templates->currentValue(QStringLiteral("ModelID")).toInt();
    // An empty return means the file was written. Any other text is the reason it was not, and it
    // is shown to the operator.
    const QString msg = DisplayWorkFiles::publish(
        DisplayEvent::ChosenTemplate,
        DisplayEvents::chooserSnapshot(m_dm, m_pubId, m_lotId, modelId, m_pmSortAtOpen, m_lotCount));
    if (!msg.isEmpty())
        MsgBox::warning(this, msg);
}

void TfrmModelChooser::showAttachment()
{
    if (m_attachments->isEmpty())
        return;
    // File name and attachment type both come from the grid's current row.
    const QString msg = DisplayWorkFiles::writeAttachment(m_attachments->currentValue(QStringLiteral("FileName")).toString(),
                                                          m_attachments->currentValue(QStringLiteral("FJType")).toInt());
    if (!msg.isEmpty())
        MsgBox::warning(this, msg);
}

void ShowModelChooser(QWidget *parent, TDM &dm, const TfrmModelChooser::DeskQuery &desk)
{
    // The desk reports -1 when no announcement is chosen (the DeskView default), so the chooser is
    // never built for a missing announcement.
    if (desk().pubId < 0) {
        MsgBox::warning(parent, QStringLiteral("请首先选择用于交易的公告/批次！"));
        return;
    }
    auto *chooser = new TfrmModelChooser(dm, desk, parent);
    // The constructor has already resized the dialog, so height() is known before it is shown. For
    // example, with an available height of 1040 at top 0 and a dialog 420 high, the dialog lands
    // at y = 310, on the left edge.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    chooser->move(screen.left(), screen.top() + (screen.height() - chooser->height()) / 2);
    // show() rather than exec(): the call returns at once and the desk stays usable while the
    // chooser follows it.
    chooser->show();
}
