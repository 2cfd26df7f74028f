/*
 * Runs the settlement window for one side: buyers by paddle number or sellers by consignor, within
 * one announcement. Picking an announcement fills the party list; a change of party re-reads that
 * party's deals into m_allDeals, and repaginate and showPage show all of them or one page of them.
 * The statement is built from the deal rows on screen (the current page when paging is on), filled
 * into a report template and previewed, printed on a preprinted form or saved as PDF. Fee edits
 * write through SettleStore and then re-read the deals; a feed of changes from other desks
 * refreshes the lists while keeping the page.
 */
#include "results/ui/TfrmSettle.h"

#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/TDM.h"
#include "app/TextUtil.h"
#include "app/ui/FeedRefresh.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "app/ui/TfrmInputAFloat.h"
#include "catalogue/ui/TfrmPubSelect.h"
#include "documents/ReportTemplate.h"
#include "documents/ui/ReportPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace SettleStore;

namespace {
// A read-only announcement field that opens the picker on a double click.
class PubField : public QLineEdit
{
public:
    // Both announcement fields use this class, so a double click on either opens the announcement
    // picker through the given callback.
    PubField(std::function<void()> onDoubleClick, QWidget *parent)
        : QLineEdit(parent), m_onDoubleClick(std::move(onDoubleClick))
    {
        setReadOnly(true);
    }

protected:
    // Replaces the default double-click handling, which would select text, with the callback.
    void mouseDoubleClickEvent(QMouseEvent *) override { m_onDoubleClick(); }

private:
    std::function<void()> m_onDoubleClick;
};
} // namespace

TfrmSettle::TfrmSettle(TDM &dm, Side side, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_side(side), m_parties(new ListGrid(this)), m_deals(new ListGrid(this)),
      m_btnPrint(namedButton(QStringLiteral("结算打印"), "btnPrint", this)),
      m_btnForm(namedButton(QStringLiteral("套打"), "btnForm", this)),
      m_btnPdf(namedButton(QStringLiteral("保存PDF"), "btnPdf", this)),
      m_btnClose(namedButton(QStringLiteral("退出(&X)"), "btnClose", this)),
      m_pagingOn(new QCheckBox(QStringLiteral("启用自动分页"), this)), m_perPage(new QSpinBox(this)),
      m_pageCount(new QLabel(this)), m_page(new QComboBox(this)),
      m_btnPrev(namedButton(QStringLiteral("前一页"), "btnPrev", this)),
      m_btnNext(namedButton(QStringLiteral("下一页"), "btnNext", this))
{
    // The side decides the party columns, the paddle entry, the refresh button, the fee buttons
    // and the selection mode built below.
    const bool buyer = side == Buyer;
    setObjectName(buyer ? QStringLiteral("frmBuyerSettle") : QStringLiteral("frmSellerSettle"));
    setWindowTitle(buyer ? QStringLiteral("买方结算管理") : QStringLiteral("卖方结算查询"));
    resize(1280, 720);

    // The announcement.
    m_pubCode = new PubField([this] { choosePub(); }, this);
    m_pubCode->setObjectName(QStringLiteral("edtPubCode"));
    m_pubTitleEdit = new PubField([this] { choosePub(); }, this);
    m_pubTitleEdit->setObjectName(QStringLiteral("edtPubTitle"));
    m_btnPub = namedButton(QStringLiteral("..."), "btnPub", this);
    m_btnPub->setToolTip(QStringLiteral("选择公告(拍卖会)"));
    auto *pubGroup = new QGroupBox(QStringLiteral("公告选择"), this);
    auto *pubRow = new QHBoxLayout(pubGroup);
    pubRow->addWidget(new QLabel(QStringLiteral("公告编号"), pubGroup));
    pubRow->addWidget(m_pubCode, 1);
    pubRow->addWidget(new QLabel(QStringLiteral("公告标题"), pubGroup));
    pubRow->addWidget(m_pubTitleEdit, 3);
    pubRow->addWidget(m_btnPub);
    connect(m_btnPub, &QPushButton::clicked, this, &TfrmSettle::choosePub);

    // The parties.
    m_parties->setObjectName(QStringLiteral("gridParties"));
    m_parties->setColumns(partyColumns(side));
    m_parties->setSortable(false);
    auto *partyGroup = new QGroupBox(buyer ? QStringLiteral("公告对应成交号牌与顾客") : QStringLiteral("公告对应拍品委托人"), this);
    auto *partyLayout = new QVBoxLayout(partyGroup);
    if (buyer) {
        m_paddle = new QLineEdit(partyGroup);
        m_paddle->setObjectName(QStringLiteral("edtPaddle"));
        m_paddle->setPlaceholderText(QStringLiteral("号牌+回车"));
        // Only whole paddle numbers from 0 to 999999 can be typed.
        m_paddle->setValidator(new QIntValidator(0, 999999, m_paddle));
        auto *paddleRow = new QHBoxLayout;
        paddleRow->addWidget(new QLabel(QStringLiteral("结算号牌"), partyGroup));
        paddleRow->addWidget(m_paddle, 1);
        partyLayout->addLayout(paddleRow);
        // On Enter the typed paddle is found and its statement opened at once; an empty field does
        // nothing, and the field is cleared only when the paddle was found, so a wrong number
        // stays to be corrected.
        onEnter(m_paddle, [this] {
            bool ok = false;
            const int paddle = m_paddle->text().trimmed().toInt(&ok);
            if (!ok)
                return;
            if (goToPaddle(paddle)) {
                m_paddle->clear();
                printStatement();
            }
            // Focus returns to the paddle field after the preview, ready for the next buyer.
            m_paddle->setFocus();
        });
    }
    partyLayout->addWidget(m_parties, 1);
    if (buyer) {
        m_btnRefresh = namedButton(QStringLiteral("刷新号牌"), "btnRefresh", partyGroup);
        m_btnRefresh->setToolTip(QStringLiteral("交易现场，本号牌可能随时更新"));
        partyLayout->addWidget(m_btnRefresh);
        connect(m_btnRefresh, &QPushButton::clicked, this, &TfrmSettle::refreshParties);
    }
    partyGroup->setFixedWidth(220);

    // The deals.
    m_deals->setObjectName(QStringLiteral("gridDeals"));
    m_deals->setColumns(dealColumns(side));
    m_deals->setExportTitle(windowTitle());
    if (!buyer)
        m_deals->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *dealGroup = new QGroupBox(buyer ? QStringLiteral("选定公告中，选定号牌成功竞拍以下拍品")
                                          : QStringLiteral("选定公告中，选定委托人成功拍出以下拍品"),
                                    this);
    auto *dealLayout = new QVBoxLayout(dealGroup);
    dealLayout->addWidget(m_deals, 1);

    // Paging.
    m_pagingOn->setObjectName(QStringLiteral("chkPaging"));
    m_perPage->setObjectName(QStringLiteral("spnPerPage"));
    // At least 10 and at most 9999 rows per page; the start value depends on the side.
    m_perPage->setRange(10, 9999);
    m_perPage->setValue(defaultPageSize(side));
    m_page->setObjectName(QStringLiteral("cmbPage"));
    m_page->setEditable(false);
    m_page->setMinimumWidth(60);
    m_pageCount->setObjectName(QStringLiteral("lblPages"));
    auto *pagingRow = new QHBoxLayout;
    pagingRow->addWidget(m_pagingOn);
    pagingRow->addWidget(new QLabel(QStringLiteral("每页记录数"), this));
    pagingRow->addWidget(m_perPage);
    pagingRow->addWidget(m_pageCount);
    pagingRow->addWidget(new QLabel(QStringLiteral("第"), this));
    pagingRow->addWidget(m_page);
    pagingRow->addWidget(new QLabel(QStringLiteral("页"), this));
    pagingRow->addWidget(m_btnPrev);
    pagingRow->addWidget(m_btnNext);
    pagingRow->addStretch();
    dealLayout->addLayout(pagingRow);
    // clicked rather than toggled, so only the operator's click repaginates.
    connect(m_pagingOn, &QCheckBox::clicked, this, &TfrmSettle::repaginate);
    // Arrow clicks page at once; a typed number when the field is left.
    m_perPage->setKeyboardTracking(false);
    connect(m_perPage, &QSpinBox::valueChanged, this, &TfrmSettle::repaginate);
    connect(m_page, &QComboBox::activated, this, &TfrmSettle::showPage);
    connect(m_btnNext, &QPushButton::clicked, this, &TfrmSettle::nextPage);
    connect(m_btnPrev, &QPushButton::clicked, this, &TfrmSettle::previousPage);

    // Buttons.
    auto *buttons = new QHBoxLayout;
    if (buyer) {
        m_btnCommission = namedButton(QStringLiteral("调整佣金"), "btnCommission", this);
        buttons->addWidget(m_btnCommission);
        connect(m_btnCommission, &QPushButton::clicked, this, &TfrmSettle::adjustCommission);
    } else {
        m_btnCatalogue = namedButton(QStringLiteral("批量调整图录费"), "btnCatalogue", this);
        m_btnCatalogue->setToolTip(QStringLiteral("拖动选择一批记录，设置图录费为一指定数值"));
        m_btnFees = namedButton(QStringLiteral("调整费用"), "btnFees", this);
        buttons->addWidget(m_btnCatalogue);
        buttons->addWidget(m_btnFees);
        connect(m_btnCatalogue, &QPushButton::clicked, this, &TfrmSettle::adjustCatalogueFee);
        connect(m_btnFees, &QPushButton::clicked, this, &TfrmSettle::adjustConsignorFees);
    }
    buttons->addStretch();
    m_btnPrint->setToolTip(QStringLiteral("结算单预览与打印 (F9)"));
    m_btnPdf->setToolTip(QStringLiteral("结算单存为 PDF 文件 (F10)"));
    for (QPushButton *b : {m_btnPrint, m_btnForm, m_btnPdf, m_btnClose})
        buttons->addWidget(b);
    connect(m_btnPrint, &QPushButton::clicked, this, &TfrmSettle::printStatement);
    connect(m_btnForm, &QPushButton::clicked, this, &TfrmSettle::printOnForm);
    connect(m_btnPdf, &QPushButton::clicked, this, &TfrmSettle::saveStatementPdf);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Deals, give-ups and registrations of other desks show without a
    // refresh; the page of the deal list stays.
    new FeedRefresh(this,
                    {QStringLiteral("TSaleSuccess"), QStringLiteral("TRegisterMain"), QStringLiteral("TBuy"),
                     QStringLiteral("TRes")},
                    [this] {
                        // Nothing is refreshed before an announcement is chosen; otherwise
                        // refreshParties would warn on every change from another desk.
                        if (m_pubId < 0)
                            return;
                        // refreshParties repaginates and falls back to page 1, so the page in view
                        // is restored afterwards if it still exists; page 1 needs no restore.
                        const int page = m_page->currentIndex();
                        refreshParties();
                        if (page > 0 && page < m_page->count()) {
                            m_page->setCurrentIndex(page);
                            showPage();
                        }
                    });
    // F9 prints, F10 saves the PDF and F3 opens the announcement picker from anywhere in the
    // window.
    new QShortcut(QKeySequence(Qt::Key_F9), this, this, &TfrmSettle::printStatement);
    new QShortcut(QKeySequence(Qt::Key_F10), this, this, &TfrmSettle::saveStatementPdf);
    new QShortcut(QKeySequence(Qt::Key_F3), this, this, &TfrmSettle::choosePub);

    // Moving to another party re-reads that party's deals.
    connect(m_parties, &ListGrid::currentRowChanged, this, &TfrmSettle::reloadDeals);

    auto *middle = new QHBoxLayout;
    middle->addWidget(partyGroup);
    middle->addWidget(dealGroup, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pubGroup);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // Builds an empty page list and clears the deal grid, since no deals are loaded yet.
    repaginate();
}

void TfrmSettle::choosePub()
{
    // Cancelling the picker leaves the current announcement and lists as they were.
    if (const std::optional<PubChoice> c = SelectPub(this, m_dm))
        setAnnouncement(c->id, c->pubCode, c->pubTitle);
}

void TfrmSettle::setAnnouncement(int id, const QString &code, const QString &title)
{
    m_pubId = id;
    m_pubTitle = title;
    m_pubCode->setText(code);
    m_pubTitleEdit->setText(title);
    refreshParties();
    // Back from the picker the window takes the keys again: the next paddle
    // is typed at once.
    activateWindow();
    // m_paddle exists only on the buyer side, so the seller side skips the focus.
    if (m_paddle)
        m_paddle->setFocus();
}

void TfrmSettle::refreshParties()
{
    // Called from the refresh button too, so a missing announcement is reported here.
    if (m_pubId < 0) {
        MsgBox::warning(this, QStringLiteral("请首先选择公告！"));
        return;
    }
    const Query q = partiesQuery(m_side, m_pubId);
    // A party list that cannot be read stays empty; the deal list says why.
    if (!m_parties->load(m_dm, q.sql, q.params))
        m_parties->clear();
    reloadDeals();
}

int TfrmSettle::currentParty() const
{
    if (m_parties->isEmpty())
        return -1;
    // A buyer party is its paddle number (HPCode); a seller party is its consignor ID; -1 when the
    // list is empty.
    return m_parties->currentValue(m_side == Buyer ? QStringLiteral("HPCode") : QStringLiteral("ID")).toInt();
}

QString TfrmSettle::currentPartyName() const
{
    // Only sellers have a name for the statement; a buyer's name is empty.
    return m_side == Buyer ? QString() : m_parties->currentValue(QStringLiteral("Name")).toString();
}

bool TfrmSettle::goToPaddle(int paddle)
{
    if (m_pubId < 0) {
        MsgBox::warning(this, QStringLiteral("请首先选择公告！"));
        return false;
    }
    // The paddle is searched in the list already loaded first; only when it is absent is the list
    // read again and searched once more.
    const int row = m_parties->model()->findRow(QStringLiteral("HPCode"), paddle);
    if (row < 0) {
        // The desk may have sold to it since the list was read.
        refreshParties();
        const int again = m_parties->model()->findRow(QStringLiteral("HPCode"), paddle);
        if (again < 0) {
            MsgBox::warning(this, QStringLiteral("%1号牌在本公告中没有成交记录！").arg(paddle));
            return false;
        }
        m_parties->setCurrentRow(again);
    } else {
        m_parties->setCurrentRow(row);
    }
    // Deals are re-read even if the current row did not change, so a buyer who just bought more is
    // settled on fresh rows.
    reloadDeals();
    return true;
}

void TfrmSettle::reloadDeals()
{
    const int party = currentParty();
    // With no announcement or no party the deal list, the loaded flag and the pages are cleared,
    // so printing is refused by dealsOpen.
    if (m_pubId < 0 || m_parties->isEmpty()) {
        m_allDeals.clear();
        m_dealsLoaded = false;
        m_deals->clear();
        repaginate();
        return;
    }
    QString error;
    const std::optional<QList<QSqlRecord>> rows = readDeals(m_dm, m_side, m_pubId, party, &error);
    // On a read error the message is shown and the rows and pages already on screen stay.
    if (!rows) {
        MsgBox::error(this, QStringLiteral("读取数据库发生错误！"));
        return;
    }
    m_allDeals = *rows;
    m_dealsLoaded = true;
    // New rows always restart at page 1; showPage then tries to keep the deal that was current.
    repaginate();
}

void TfrmSettle::repaginate()
{
    // paging() splits m_allDeals by the rows-per-page value; the combo lists pages 1 to that
    // count, and the current index is the zero-based page.
    m_paging = paging(m_allDeals, m_perPage->value());
    m_page->clear();
    for (int i = 1; i <= m_paging.pages; ++i)
        m_page->addItem(QString::number(i));
    m_page->setCurrentIndex(0);
    m_pageCount->setText(QStringLiteral("共 %1 页").arg(m_paging.pages));
    showPage();
}

void TfrmSettle::showPage()
{
    // The current deal's ID is read before the rows are replaced, so after an edit or refresh the
    // same deal stays selected when it is still shown; otherwise the first row is.
    const int keep = m_deals->currentId();
    if (!m_dealsLoaded) {
        m_deals->clear();
        return;
    }
    // With paging off every deal is shown and the page combo is ignored.
    if (m_pagingOn->isChecked())
        m_deals->model()->setRecords(pageRows(m_allDeals, m_paging, m_page->currentIndex()));
    else
        m_deals->model()->setRecords(m_allDeals);
    if (keep < 0 || !m_deals->selectId(keep))
        m_deals->setCurrentRow(0);
}

void TfrmSettle::nextPage()
{
    // Stops at the last page, and does nothing while paging is off.
    if (!m_pagingOn->isChecked() || m_page->currentIndex() + 1 >= m_page->count())
        return;
    m_page->setCurrentIndex(m_page->currentIndex() + 1);
    showPage();
}

void TfrmSettle::previousPage()
{
    if (!m_pagingOn->isChecked() || m_page->currentIndex() <= 0)
        return;
    m_page->setCurrentIndex(m_page->currentIndex() - 1);
    showPage();
}

void TfrmSettle::adjustCommission()
{
    if (m_deals->isEmpty()) {
        MsgBox::warning(this, QStringLiteral("没有选定的记录！"));
        return;
    }
    const std::optional<double> v = InputAFloat(this, QStringLiteral("请输入新的佣金："), QStringLiteral("9999999.99"),
                                                m_deals->currentValue(QStringLiteral("DVPCustTotal")).toDouble());
    if (!v)
        return;
    const Result r = setBuyerCommission(m_dm, m_deals->currentId(), *v);
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    // Re-reading keeps the edited deal selected through showPage.
    reloadDeals();
}

void TfrmSettle::adjustCatalogueFee()
{
    if (m_deals->isEmpty()) {
        MsgBox::warning(this, QStringLiteral("没有选定的记录！"));
        return;
    }
    const std::optional<double> v = InputAFloat(this, QStringLiteral("请输入新的图录费："), QStringLiteral("9999999.99"),
                                                m_deals->currentValue(QStringLiteral("TLCust")).toDouble());
    if (!v)
        return;
    QList<int> ids;
    // Every selected row's ID is collected; with one selected row or none only the current deal
    // changes, so three selected rows set the same fee on three deals.
    const QModelIndexList selected = m_deals->view()->selectionModel()->selectedRows();
    for (const QModelIndex &i : selected)
        ids << m_deals->model()->value(i.row(), QStringLiteral("ID")).toInt();
    if (ids.size() <= 1)
        ids = {m_deals->currentId()};
    const Result r = setCatalogueFee(m_dm, ids, *v);
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    reloadDeals();
}

void TfrmSettle::adjustConsignorFees()
{
    if (m_deals->isEmpty()) {
        MsgBox::warning(this, QStringLiteral("没有选定的记录！"));
        return;
    }
    const int id = m_deals->currentId();
    QString error;
    // The current deal's four consignor fees are read, edited in TfrmPrvCustEdit and written back
    // only if that dialog is accepted.
    const std::optional<ConsignorFees> fees = readConsignorFees(m_dm, id, &error);
    if (!fees) {
        MsgBox::error(this, QStringLiteral("读取数据库发生错误！"));
        return;
    }
    TfrmPrvCustEdit dlg(*fees, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const Result r = setConsignorFees(m_dm, id, dlg.fees());
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    reloadDeals();
}

bool TfrmSettle::dealsOpen()
{
    // Statements need a loaded, non-empty deal list; otherwise a side-specific warning is shown.
    if (m_dealsLoaded && !m_deals->isEmpty())
        return true;
    MsgBox::warning(this, m_side == Buyer ? QStringLiteral("请首先选择公告与号牌！") : QStringLiteral("请首先选择公告与委托人！"));
    return false;
}

bool TfrmSettle::statement(bool preprinted, Statement *out)
{
    if (!dealsOpen())
        return false;
    // The report form depends on the side and on whether the preprinted form is used; its line
    // count sets the padding below.
    out->form = reportForm(m_side, preprinted);
    QList<QSqlRecord> shown;
    // Only rows in the grid are settled, so with paging on the statement covers the current page.
    for (int i = 0; i < m_deals->rowCount(); ++i)
        shown << m_deals->model()->record(i);
    out->shown = shown;
    // The rows are padded to the form's number of lines.
    out->rows = padToForm(shown, out->form.lines);
    StatementFacts facts;
    facts.pubTitle = m_pubTitle;
    facts.partyName = currentPartyName();
    // The paddle is printed only for buyers; sellers get -1.
    facts.paddle = m_side == Buyer ? currentParty() : -1;
    facts.today = Clock::today();
    // Footer texts are taken per column of the grid, so the statement totals match what the grid
    // shows.
    for (int c = 0; c < m_deals->model()->columnCount(); ++c)
        facts.footers << m_deals->footerText(c);
    out->texts = statementTexts(m_side, facts, shown);
    return true;
}

namespace {
std::optional<ReportTemplate> loadStatementReport(QWidget *parent, const TfrmSettle::Statement &s)
{
    QString error;
    // The template file is looked up relative to the program's directory.
    std::optional<ReportTemplate> t = ReportTemplate::load(AppPaths::ExePath() + s.form.file, &error);
    if (!t) {
        MsgBox::error(parent, error);
        return std::nullopt;
    }
    for (auto it = s.texts.cbegin(); it != s.texts.cend(); ++it)
        t->setText(it.key(), it.value()); // an item the template lacks is skipped
    return t;
}

// The rows padded to the lines of the form as the template has it (an
// operator may have changed them), else to the form's usual length.
QList<QSqlRecord> formRows(const ReportTemplate &t, const TfrmSettle::Statement &s)
{
    // For example, a template band of 20 lines pads to 20 even if the form's usual length differs;
    // a band with no lines uses the form's length.
    return padToForm(s.shown, t.band.lines > 0 ? t.band.lines : s.form.lines);
}
} // namespace

void TfrmSettle::print(bool preprinted)
{
    Statement s;
    if (!statement(preprinted, &s))
        return;
    // A template that fails to load has already shown its error, and nothing is previewed.
    if (const std::optional<ReportTemplate> t = loadStatementReport(this, s))
        PreviewReport(this, *t, formRows(*t, s));
    // The deal list is read again after the preview closes.
    reloadDeals();
    activateWindow(); // the keys come back here for the next buyer
}

void TfrmSettle::printStatement()
{
    print(false);
}

void TfrmSettle::printOnForm()
{
    print(true);
}

void TfrmSettle::saveStatementPdf()
{
    Statement s;
    if (!statement(false, &s))
        return;
    const std::optional<ReportTemplate> t = loadStatementReport(this, s);
    if (!t)
        return;
    // The file name names the announcement and the paddle or the consignor.
    QString name = m_side == Buyer ? QStringLiteral("结算单-%1-%2号牌").arg(m_pubCode->text()).arg(currentParty())
                                   : QStringLiteral("结算单-%1-%2").arg(m_pubCode->text(), currentPartyName());
    // A slash would split the name into folders: an announcement code "A/7" becomes "A-7".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // The dialog offers the program's directory with that name as its starting choice.
    QString path = FileDialog::getSaveFileName(this, QStringLiteral("保存结算单"), QStringLiteral("PDF 文件 (*.pdf)"),
                                           AppPaths::ExePath() + name + QStringLiteral(".pdf"));
    if (path.isEmpty())
        return;
    // A name without a .pdf ending gets one; the check ignores case, so "X.PDF" is left as it is.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    if (!printReportToPdf(*t, formRows(*t, s), path, &error))
        MsgBox::error(this, QStringLiteral("结算单未能保存：%1").arg(error));
}

// ---------------------------------------------------------------------------

TfrmPrvCustEdit::TfrmPrvCustEdit(const ConsignorFees &fees, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrvCustEdit"));
    setWindowTitle(QStringLiteral("委托方费用调整"));
    // Each field is nine digits with two decimals and shows the stored fee with two decimals.
    auto field = [this](const char *name, double value) {
        auto *e = new NumberEdit(9, 2, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setValue(value, QStringLiteral("0.00"));
        return e;
    };
    m_commission = field("edtCommission", fees.commission);
    m_insurance = field("edtInsurance", fees.insurance);
    m_catalogue = field("edtCatalogue", fees.catalogue);
    m_other = field("edtOther", fees.other);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("委托方佣金"), m_commission);
    form->addRow(QStringLiteral("保险费"), m_insurance);
    form->addRow(QStringLiteral("图录费"), m_catalogue);
    form->addRow(QStringLiteral("其他费"), m_other);
    QPushButton *ok = namedButton(QStringLiteral("确认"), "btnOk", this);
    QPushButton *cancel = namedButton(QStringLiteral("取消"), "btnCancel", this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(rightButtonRow({ok, cancel}));
    // Enter moves to the next field, so the four fees can be typed in turn.
    installEnterMovesFocus(this);
}

// The fees as the fields hold them now; read by adjustConsignorFees only after the dialog is
// accepted.
ConsignorFees TfrmPrvCustEdit::fees() const
{
    ConsignorFees f;
    f.commission = m_commission->value();
    f.insurance = m_insurance->value();
    f.catalogue = m_catalogue->value();
    f.other = m_other->value();
    return f;
}

void ShowBuyerSettle(QWidget *parent, TDM &dm)
{
    // Each window is modal and is closed before the function returns.
    TfrmSettle w(dm, Buyer, parent);
    w.exec();
}

void ShowSellerSettle(QWidget *parent, TDM &dm)
{
    TfrmSettle w(dm, Seller, parent);
    w.exec();
}
