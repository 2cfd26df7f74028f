/*
 * Edits or only views one lot of an announcement. The constructor builds the form and, in
 * view-only mode, hides or disables the editing controls. ReadyData then loads the lot, its
 * attachments and its extended parameters through LotEditStore and fills the widgets; it must
 * succeed before exec(). Quantity, money and fee fields show text formatted by LotEditStore.
 * readFields reads them back as numbers before SaveData checks and stores the lot, its attachment
 * list and the parameter rows in one call. Attachment files are tracked in m_files while editing:
 * new copies, pictures staged to replace stored ones and files dropped on save. save() calls its
 * saved() and reject() its discard(). ShowEditRes and ShowViewRes open the two modes.
 */
#include "catalogue/ui/TfrmEditARes.h"

#include "app/RecordTableModel.h"
#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EditableCombo.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "catalogue/LotCodes.h"
#include "catalogue/LotStore.h"
#include "catalogue/ui/LotParamGrid.h"
#include "catalogue/ui/TfrmExdPara.h"
#include "catalogue/ui/TfrmProviderList.h"
#include "display/TemplateKinds.h"
#include "display/ui/TfrmFaceModelList.h"
#include "documents/ui/TfrmResFJDocEdit.h"
#include "documents/ui/TfrmResFJEdit.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {
// Buttons made here never become the default button on focus, so Enter, which moves between
// fields, does not press them.
QPushButton *makeButton(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit *readOnlyBox(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

NumberEdit *numberBox(int intDigits, int decimals, const char *name, QWidget *parent)
{
    auto *e = new NumberEdit(intDigits, decimals, parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// A read-only box with a "..." button that opens its chooser.
QWidget *withChooser(QLineEdit *box, QPushButton **button, const char *name, QWidget *parent)
{
    // Zero margins keep the box and its button as tall as the plain fields beside them in the
    // grid.
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    *button = makeButton(QStringLiteral("..."), name, w);
    (*button)->setFixedWidth(36);
    // Enter walks through the fields without stopping at the buttons; the
    // box itself opens its chooser on F4 or Space.
    (*button)->setFocusPolicy(Qt::ClickFocus);
    // The tooltip names the keys eventFilter reacts to.
    box->setToolTip(QStringLiteral("双击或按F4选择"));
    h->addWidget(box, 1);
    h->addWidget(*button);
    return w;
}
} // namespace

// pubId and pubCode go into m_lot now because ReadyData passes them to LotEditStore::ReadyData.
// m_requestedId is kept apart since m_lot is replaced by what is read.
TfrmEditARes::TfrmEditARes(TDM &dm, int lotId, int pubId, const QString &pubCode, bool viewOnly, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_viewOnly(viewOnly), m_requestedId(lotId)
{
    setWindowTitle(QStringLiteral("新增/修改拍品信息"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_lot.pubId = pubId;
    m_lot.pubCode = pubCode;

    m_pubCode = readOnlyBox("edtPubCode", this);
    m_pmSort = readOnlyBox("edtPMSort", this);
    m_resCode = new QLineEdit(this);
    m_resCode->setObjectName(QStringLiteral("edtResCode"));
    m_resName = new QLineEdit(this);
    m_resName->setObjectName(QStringLiteral("edtResName"));
    m_resType = new QComboBox(this);
    m_resType->setObjectName(QStringLiteral("cbbResType"));
    m_resType->addItems(LotCodes::biddingLotTypeCaptions());
    m_priceStyle = new QComboBox(this);
    m_priceStyle->setObjectName(QStringLiteral("cbbPriceStyle"));
    m_priceStyle->addItems(LotCodes::priceStyleCaptions());
    m_qty = numberBox(9, 5, "edtQty", this);
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("cbbUnit"));
    keepTypedText(m_unit);
    // The unit combo takes typed text and offers LotEditStore's stored unit choices.
    m_unit->addItems(LotEditStore::unitChoices());
    m_moneyUnit = new QComboBox(this);
    m_moneyUnit->setObjectName(QStringLiteral("cbbMoneyUnit"));
    m_moneyUnit->addItems(LotCodes::moneyUnitCaptions());
    m_moneyStart = numberBox(9, 4, "edtMoneyStart", this);
    m_moneyStep = numberBox(6, 4, "edtMoneyStep", this);
    m_ernMoney = numberBox(10, 4, "edtErnMoney", this);
    // The reserve is shown to five places in 万元; the field takes what it shows.
    m_moneyLimit = numberBox(9, 5, "edtMoneyLimit", this);
    m_serverCust = numberBox(10, 2, "edtServerCust", this);
    m_serverCust->setToolTip(
        QStringLiteral("为0或不输入，则服务费自动根据比例计算，否则按输入的数值作为本拍品的交易服务费"));
    m_provName = readOnlyBox("edtProvName", this);
    m_jjModel = readOnlyBox("edtJJModel", this);
    m_cjModel = readOnlyBox("edtCJModel", this);
    m_lpModel = readOnlyBox("edtLPModel", this);
    // The filter lets F4, Space or a double click on these read-only boxes open their choosers.
    for (QLineEdit *box : {m_provName, m_jjModel, m_cjModel, m_lpModel})
        box->installEventFilter(this);

    QPushButton *btnProv = nullptr;
    QPushButton *btnJJ = nullptr;
    QPushButton *btnCJ = nullptr;
    QPushButton *btnLP = nullptr;
    // withChooser hands back the new button through the pointer, so the connects below need these
    // calls first.
    QWidget *provRow = withChooser(m_provName, &btnProv, "btnChooseProv", this);
    QWidget *jjRow = withChooser(m_jjModel, &btnJJ, "btnChooseJJModel", this);
    QWidget *cjRow = withChooser(m_cjModel, &btnCJ, "btnChooseCJModel", this);
    QWidget *lpRow = withChooser(m_lpModel, &btnLP, "btnChooseLPModel", this);
    connect(btnProv, &QPushButton::clicked, this, &TfrmEditARes::chooseProvider);
    connect(btnJJ, &QPushButton::clicked, this, &TfrmEditARes::chooseBidModel);
    connect(btnCJ, &QPushButton::clicked, this, &TfrmEditARes::chooseDealModel);
    connect(btnLP, &QPushButton::clicked, this, &TfrmEditARes::chooseNoSaleModel);
    // activated fires only on a user's choice, so setCurrentIndex in showLot does not start the
    // template offer.
    connect(m_resType, &QComboBox::activated, this, &TfrmEditARes::typeChosen);

    auto *basic = new QGroupBox(QStringLiteral("拍品基本资料"), this);
    auto *g = new QGridLayout(basic);
    // Labels are parented to the group box so they are deleted with it.
    auto label = [basic](const QString &text) { return new QLabel(text, basic); };
    int row = 0;
    g->addWidget(label(QStringLiteral("所属公告")), row, 0);
    g->addWidget(m_pubCode, row, 1);
    g->addWidget(label(QStringLiteral("交易序号")), row, 2);
    g->addWidget(m_pmSort, row, 3);
    ++row;
    g->addWidget(label(QStringLiteral("拍品编码")), row, 0);
    g->addWidget(m_resCode, row, 1);
    g->addWidget(label(QStringLiteral("拍品类型")), row, 2);
    g->addWidget(m_resType, row, 3);
    ++row;
    g->addWidget(label(QStringLiteral("拍品名称")), row, 0);
    g->addWidget(m_resName, row, 1, 1, 3);
    ++row;
    g->addWidget(label(QStringLiteral("竞价方式")), row, 0);
    g->addWidget(m_priceStyle, row, 1);
    g->addWidget(label(QStringLiteral("竞价单位")), row, 2);
    g->addWidget(m_moneyUnit, row, 3);
    ++row;
    g->addWidget(label(QStringLiteral("数量")), row, 0);
    g->addWidget(m_qty, row, 1);
    g->addWidget(label(QStringLiteral("拍品单位")), row, 2);
    g->addWidget(m_unit, row, 3);
    ++row;
    g->addWidget(label(QStringLiteral("起始价")), row, 0);
    g->addWidget(m_moneyStart, row, 1);
    g->addWidget(label(QStringLiteral("增价幅度")), row, 2);
    g->addWidget(m_moneyStep, row, 3);
    ++row;
    g->addWidget(label(QStringLiteral("保 证 金")), row, 0);
    g->addWidget(m_ernMoney, row, 1);
    g->addWidget(label(QStringLiteral("保留价")), row, 2);
    g->addWidget(m_moneyLimit, row, 3);
    ++row;
    g->addWidget(label(QStringLiteral("服 务 费")), row, 0);
    auto *feeRow = new QHBoxLayout;
    feeRow->addWidget(m_serverCust, 1);
    feeRow->addWidget(label(QStringLiteral("元")));
    g->addLayout(feeRow, row, 1);
    g->addWidget(label(QStringLiteral("提 供 方")), row, 2);
    g->addWidget(provRow, row, 3);
    ++row;
    g->addWidget(label(QStringLiteral("竞价模板")), row, 0);
    g->addWidget(jjRow, row, 1);
    g->addWidget(label(QStringLiteral("成交模板")), row, 2);
    g->addWidget(cjRow, row, 3);
    ++row;
    g->addWidget(label(QStringLiteral("流拍模板")), row, 0);
    g->addWidget(lpRow, row, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    m_fjGrid = new ListGrid(this);
    m_fjGrid->setObjectName(QStringLiteral("gridFJ"));
    m_fjGrid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                          GridColumn::text(QStringLiteral("FJName"), QStringLiteral("附件名称"), 200),
                          GridColumn::coded(QStringLiteral("FJType"), QStringLiteral("附件类型"),
                                            {QStringLiteral("图片"), QStringLiteral("文档")}, 70),
                          GridColumn::checkBox(QStringLiteral("AsMainMap"), QStringLiteral("是否竞价主图"), 90)});
    m_btnAddPicture = makeButton(QStringLiteral("新增(&A)"), "btnAddFJ", this);
    m_btnAddDocument = makeButton(QStringLiteral("新增文档"), "btnAddFJDoc", this);
    m_btnEditAttachment = makeButton(QStringLiteral("修改(&E)"), "btnEditFJ", this);
    m_btnDeleteAttachment = makeButton(QStringLiteral("删除(&D)"), "btnDeleteFJ", this);
    connect(m_btnAddPicture, &QPushButton::clicked, this, &TfrmEditARes::addPicture);
    connect(m_btnAddDocument, &QPushButton::clicked, this, &TfrmEditARes::addDocument);
    connect(m_btnEditAttachment, &QPushButton::clicked, this, &TfrmEditARes::editAttachment);
    connect(m_btnDeleteAttachment, &QPushButton::clicked, this, &TfrmEditARes::deleteAttachment);
    connect(m_fjGrid, &ListGrid::activated, this, &TfrmEditARes::editAttachment);

    auto *fj = new QGroupBox(QStringLiteral("显示附件"), this);
    auto *fl = new QVBoxLayout(fj);
    m_fjGrid->setMinimumHeight(120);
    fl->addWidget(m_fjGrid, 1);
    auto *fjButtons = new QHBoxLayout;
    for (QPushButton *b : {m_btnAddPicture, m_btnAddDocument, m_btnEditAttachment, m_btnDeleteAttachment})
        fjButtons->addWidget(b);
    fjButtons->addStretch();
    fl->addLayout(fjButtons);

    m_params = new LotParamGrid(dm, this);
    m_params->setObjectName(QStringLiteral("gridParams"));
    // The cell editors take Enter themselves.
    keepEnterFor(m_params);
    m_btnChooseParams = makeButton(QStringLiteral("选择扩展指标模板"), "btnChooseParams", this);
    connect(m_btnChooseParams, &QPushButton::clicked, this, &TfrmEditARes::chooseParamTemplate);
    auto *params = new QGroupBox(QStringLiteral("扩展指标参数"), this);
    auto *pl = new QVBoxLayout(params);
    pl->addWidget(m_params, 1);
    auto *paramButtons = new QHBoxLayout;
    paramButtons->addWidget(m_btnChooseParams);
    paramButtons->addStretch();
    pl->addLayout(paramButtons);

    m_btnSave = makeButton(QStringLiteral("保存(&S)"), "btnSave", this);
    m_btnClose = makeButton(QStringLiteral("关闭(&X)"), "btnClose", this);
    connect(m_btnSave, &QPushButton::clicked, this, &TfrmEditARes::save);
    connect(m_btnClose, &QPushButton::clicked, this, &TfrmEditARes::reject);

    auto *left = new QVBoxLayout;
    left->addWidget(basic);
    left->addWidget(fj, 1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addWidget(params, 2);
    auto *root = new QVBoxLayout(this);
    root->addLayout(columns, 1);
    root->addLayout(rightButtonRow({m_btnSave, m_btnClose}));
    resize(1000, 700);

    // Enter follows the form as it reads: left to right, then down.
    QWidget *order[] = {m_resCode, m_resType, m_resName, m_priceStyle, m_moneyUnit, m_qty, m_unit,
                        m_moneyStart, m_moneyStep, m_ernMoney, m_moneyLimit, m_serverCust, m_provName,
                        m_jjModel, m_cjModel, m_lpModel, m_fjGrid->view(), m_params};
    // Links each widget to the next. The i + 1 bound stops at the last pair, so 18 widgets give 17
    // links.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // These two boxes only show data, so focus skips them entirely.
    m_pubCode->setFocusPolicy(Qt::NoFocus);
    m_pmSort->setFocusPolicy(Qt::NoFocus);

    if (m_viewOnly) {
        m_btnSave->hide();
        m_btnChooseParams->hide();
        // The NumberEdit fields are cast to their QLineEdit base so one list can make every text
        // box read-only.
        for (QLineEdit *e : {m_resCode, m_resName, static_cast<QLineEdit *>(m_qty),
                             static_cast<QLineEdit *>(m_moneyStart), static_cast<QLineEdit *>(m_moneyStep),
                             static_cast<QLineEdit *>(m_ernMoney), static_cast<QLineEdit *>(m_moneyLimit),
                             static_cast<QLineEdit *>(m_serverCust)})
            e->setReadOnly(true);
        for (QComboBox *c : {m_resType, m_priceStyle, m_unit, m_moneyUnit})
            c->setEnabled(false);
        for (QPushButton *b : {btnProv, btnJJ, btnCJ, btnLP, m_btnAddPicture, m_btnAddDocument,
                               m_btnEditAttachment, m_btnDeleteAttachment})
            b->setEnabled(false);
        // No action can open a cell editor in view-only mode.
        m_params->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    installEnterMovesFocus(this);
}

bool TfrmEditARes::ReadyData()
{
    QString error;
    // A new lot comes back filled from the announcement passed in.
    const auto data = LotEditStore::ReadyData(m_dm, m_requestedId, m_lot.pubId, m_lot.pubCode, &error);
    // On failure the caller gets false after the message and must not exec() the dialog.
    if (!data) {
        MsgBox::error(this, QStringLiteral("读取数据库发生错误！"));
        return false;
    }
    m_lot = data->lot;
    m_attachments.load(data->attachments);
    showLot();
    m_params->setRows(data->params);
    // Selects the first attachment when there is one.
    showAttachments(0);
    m_resCode->setFocus();
    return true;
}

void TfrmEditARes::showLot()
{
    // While this flag is up, typeChosen returns at once.
    m_filling = true;
    using LotEditStore::MoneyField;
    const int unit = m_lot.moneyUnit;
    m_pubCode->setText(m_lot.pubCode);
    m_pmSort->setText(QString::number(m_lot.pmSort));
    m_resCode->setText(m_lot.resCode);
    m_resName->setText(m_lot.resName);
    m_resType->setCurrentIndex(m_lot.resType);
    m_priceStyle->setCurrentIndex(m_lot.priceStyle);
    m_moneyUnit->setCurrentIndex(unit);
    m_unit->setCurrentText(m_lot.unit);
    // Only a stored lot (id 0 or more) has numbers to show. A new lot leaves the number fields
    // empty.
    if (m_lot.id >= 0) {
        m_qty->setText(LotEditStore::qtyText(m_lot.qty));
        // The text depends on both the money unit and which money field it is.
        m_moneyStart->setText(LotEditStore::moneyText(m_lot.moneyStart, unit, MoneyField::Start));
        m_moneyStep->setText(LotEditStore::moneyText(m_lot.moneyStep, unit, MoneyField::Step));
        m_ernMoney->setText(LotEditStore::moneyText(m_lot.ernMoney, unit, MoneyField::Deposit));
        m_moneyLimit->setText(LotEditStore::moneyText(m_lot.moneyLimit, unit, MoneyField::Reserve));
        m_serverCust->setText(LotEditStore::serverCustText(m_lot.serverCust));
    }
    m_provName->setText(m_lot.provName);
    m_jjModel->setText(m_lot.jjModelName);
    m_cjModel->setText(m_lot.cjModelName);
    m_lpModel->setText(m_lot.lpModelName);
    m_filling = false;
}

void TfrmEditARes::readFields()
{
    m_lot.resCode = m_resCode->text();
    m_lot.resName = m_resName->text();
    m_lot.resType = m_resType->currentIndex();
    // No selection (-1) is stored as the first entry. resType keeps -1, so SaveData sees that no
    // type was chosen.
    m_lot.priceStyle = qMax(0, m_priceStyle->currentIndex());
    m_lot.qty = m_qty->value();
    m_lot.unit = m_unit->currentText();
    m_lot.moneyUnit = qMax(0, m_moneyUnit->currentIndex());
    m_lot.moneyStart = m_moneyStart->value();
    m_lot.moneyStep = m_moneyStep->value();
    m_lot.ernMoney = m_ernMoney->value();
    m_lot.moneyLimit = m_moneyLimit->value();
    m_lot.serverCust = m_serverCust->value();
}

void TfrmEditARes::showAttachments(int current)
{
    const QStringList fields{QStringLiteral("ID"), QStringLiteral("FJName"), QStringLiteral("FJType"),
                             QStringLiteral("AsMainMap")};
    QList<QSqlRecord> records;
    for (const LotAttachmentRow &a : m_attachments.rows())
        records.append(RecordTableModel::makeRecord(fields, {a.id, a.fjName, a.fjType, a.asMainMap ? 1 : 0}));
    m_fjGrid->model()->setRecords(records);
    if (!records.isEmpty())
        m_fjGrid->setCurrentRow(qBound(0, current, int(records.size()) - 1));
}

void TfrmEditARes::save()
{
    // Guards the keyboard shortcut, since the button is only hidden.
    if (m_viewOnly)
        return;
    readFields();
    const LotEditStore::SaveResult res =
        LotEditStore::SaveData(m_dm, m_lot, m_attachments, m_params->rows());
    if (!res.ok) {
        MsgBox::warning(this, res.check.message);
        // check.field and check.paramRow send the cursor to whatever failed the store's checks.
        focusField(res.check.field, res.check.paramRow);
        return;
    }
    // Only now do replaced pictures take the place of the stored ones.
    if (!m_files.saved())
        MsgBox::error(this, QStringLiteral("从您选择的位置复制文件发生错误！"));
    // The lot is already stored at this point, so the dialog is accepted even when finishing the
    // files fails.
    accept();
}

void TfrmEditARes::reject()
{
    // Runs before closing, so files copied in, staged or marked during a cancelled edit are not
    // applied.
    m_files.discard();
    QDialog::reject();
}

void TfrmEditARes::focusField(LotEditStore::LotField field, int paramRow)
{
    using F = LotEditStore::LotField;
    QWidget *w = nullptr;
    switch (field) {
    case F::Params:
        // A row number outside the grid only focuses the grid. Column 2 is the value column, the
        // only editable one.
        if (paramRow >= 0 && paramRow < m_params->rowCount())
            m_params->setCurrentCell(paramRow, 2);
        w = m_params;
        break;
    case F::Code: w = m_resCode; break;
    case F::Name: w = m_resName; break;
    case F::Type: w = m_resType; break;
    case F::Qty: w = m_qty; break;
    case F::Unit: w = m_unit; break;
    case F::Start: w = m_moneyStart; break;
    case F::Step: w = m_moneyStep; break;
    case F::BidModel: w = m_jjModel; break;
    case F::DealModel: w = m_cjModel; break;
    case F::NoSaleModel: w = m_lpModel; break;
    case F::Attachments: w = m_fjGrid->view(); break;
    // None moves focus nowhere.
    case F::None: break;
    }
    if (w)
        w->setFocus();
}

void TfrmEditARes::chooseProvider()
{
    if (m_viewOnly)
        return;
    const auto choice = SelectProvider(this, m_dm);
    if (!choice)
        return;
    // Provider id and name go straight into m_lot, because readFields does not read the provider
    // box.
    m_lot.provId = choice->id;
    m_lot.provName = choice->name;
    m_provName->setText(choice->name);
}

// id and name point into m_lot, so one routine serves all three template kinds. kind picks which
// templates the chooser lists.
void TfrmEditARes::chooseModel(int kind, int *id, QString *name, QLineEdit *box)
{
    if (m_viewOnly)
        return;
    const auto choice = SelectFaceModel(this, m_dm, kind);
    if (!choice)
        return;
    *id = choice->id;
    *name = choice->name;
    box->setText(choice->name);
}

void TfrmEditARes::chooseBidModel()
{
    chooseModel(TemplateKinds::Bidding, &m_lot.jjModelId, &m_lot.jjModelName, m_jjModel);
}

void TfrmEditARes::chooseDealModel()
{
    chooseModel(TemplateKinds::Deal, &m_lot.cjModelId, &m_lot.cjModelName, m_cjModel);
}

void TfrmEditARes::chooseNoSaleModel()
{
    chooseModel(TemplateKinds::NoSale, &m_lot.lpModelId, &m_lot.lpModelName, m_lpModel);
}

void TfrmEditARes::typeChosen(int type)
{
    // Rows already present are never replaced just by changing the type. View-only and filling are
    // excluded as well.
    if (m_filling || m_viewOnly || m_params->hasRows())
        return;
    // Only when the type has templates to offer: an empty chooser popping up
    // at every arrow key through the types helps nobody.
    if (m_dm.GetFltDataBySQL(QStringLiteral("Count(*) from TExdPara where UseForType=?"), {type}) > 0)
        chooseParamTemplate();
}

void TfrmEditARes::chooseParamTemplate()
{
    if (m_viewOnly)
        return;
    const int type = m_resType->currentIndex();
    // -1 means no type is chosen, which would leave nothing for the template list to match.
    if (type < 0) {
        MsgBox::information(this, QStringLiteral("请首先选择拍品类型，以方便自动选择导入扩展指标参数！"));
        m_resType->setFocus();
        return;
    }
    const auto templateId = SelectExdPara(this, m_dm, type);
    // An empty result means the chooser was cancelled.
    if (!templateId)
        return;
    QString error;
    // The values typed so far carry over to parameters of the same name.
    const auto rows = ExdParaStore(m_dm).applyTemplate(*templateId, m_params->rows(), &error);
    // An empty result is a read failure. An empty row list leaves the grid as it is.
    if (!rows) {
        MsgBox::error(this, ExdParaStore::readErrorText());
        return;
    }
    if (rows->empty())
        return;
    m_params->setRows(*rows);
    // The cursor lands on the first row's value cell, ready for typing.
    m_params->setCurrentCell(0, 2);
}

void TfrmEditARes::addPicture()
{
    if (m_viewOnly)
        return;
    // -1 and an empty PictureAttachment ask the dialog for a new picture.
    const auto result = EditPictureAttachment(this, -1, PictureAttachment{});
    if (!result)
        return;
    LotAttachmentRow row;
    row.fjType = LotAttachmentRow::Picture;
    row.fjName = result->name;
    row.fileName = result->fileName;
    row.asMainMap = result->asMainMap;
    const int index = m_attachments.append(row);
    // The new file is recorded by its full path in the attachment folder, so m_files can keep or
    // discard it with the dialog's outcome.
    m_files.copiedIn(LotStore::attachmentFolder() + result->fileName);
    // Selects the newly added row by the index append returned.
    showAttachments(index);
}

void TfrmEditARes::addDocument()
{
    if (m_viewOnly)
        return;
    const auto result = EditDocumentAttachment(this, -1, DocumentAttachment{});
    if (!result)
        return;
    LotAttachmentRow row;
    row.fjType = LotAttachmentRow::Document;
    row.fjName = result->name;
    row.fileName = result->fileName;
    // Documents never act as the main bidding picture.
    row.asMainMap = false;
    const int index = m_attachments.append(row);
    m_files.copiedIn(LotStore::attachmentFolder() + result->fileName);
    showAttachments(index);
}

QString TfrmEditARes::stagedNameFor(const LotAttachmentRow &row) const
{
    // A row without a file has no staged replacement to report.
    if (row.fileName.isEmpty())
        return {};
    // Only the file name part is returned; the attachment dialogs take names relative to the
    // attachment folder.
    return QFileInfo(m_files.stagedFor(LotStore::attachmentFolder() + row.fileName)).fileName();
}

void TfrmEditARes::takeEditedFile(const LotAttachmentRow &row, const QString &fileName, const QString &stagedFileName,
                                  bool dropStaleStage)
{
    // A new file joins the editor's files; a new picture or document for
    // the stored file waits beside it until the lot is saved.
    const QString folder = LotStore::attachmentFolder();
    // The stored path is empty for a row that has no file yet.
    const QString stored = row.fileName.isEmpty() ? QString() : folder + row.fileName;
    // Three cases, checked in order. A changed name is a new file and is recorded as copied in.
    // The same name with a staged name stages that file to replace the stored one. The same name
    // with no staged name, when dropStaleStage is set, unstages a replacement staged earlier.
    if (fileName != row.fileName)
        m_files.copiedIn(folder + fileName);
    else if (!stagedFileName.isEmpty())
        m_files.stage(folder + stagedFileName, stored);
    else if (dropStaleStage && !stored.isEmpty())
        m_files.unstage(stored);
}

void TfrmEditARes::editDocument(int index)
{
    // Taken as a copy, so the old file name is still at hand for takeEditedFile.
    const LotAttachmentRow row = m_attachments.rows().at(index);
    DocumentAttachment current;
    current.name = row.fjName;
    current.fileName = row.fileName;
    current.stagedFileName = stagedNameFor(row);
    const auto result = EditDocumentAttachment(this, row.id, current);
    if (!result)
        return;
    // false: a document edited without a new file keeps any replacement staged for it earlier.
    takeEditedFile(row, result->fileName, result->stagedFileName, false);
    // Documents are always stored with asMainMap false.
    m_attachments.update(index, result->name, result->fileName, false);
    showAttachments(index);
}

void TfrmEditARes::editAttachment()
{
    if (m_viewOnly)
        return;
    const int index = m_fjGrid->currentRow();
    // -1, for no current row, or any index past the attachment list is ignored.
    if (index < 0 || index >= m_attachments.count())
        return;
    const LotAttachmentRow row = m_attachments.rows().at(index);
    if (row.fjType == LotAttachmentRow::Document) {
        editDocument(index);
        return;
    }
    // Rows of any type other than picture or document are not edited.
    if (row.fjType != LotAttachmentRow::Picture)
        return;
    PictureAttachment current;
    current.name = row.fjName;
    current.fileName = row.fileName;
    current.asMainMap = row.asMainMap;
    current.stagedFileName = stagedNameFor(row);
    const auto result = EditPictureAttachment(this, row.id, current);
    if (!result)
        return;
    // Keeping the stored picture drops a picture staged for it earlier.
    takeEditedFile(row, result->fileName, result->stagedFileName, true);
    m_attachments.update(index, result->name, result->fileName, result->asMainMap);
    showAttachments(index);
}

void TfrmEditARes::deleteAttachment()
{
    if (m_viewOnly)
        return;
    const int index = m_fjGrid->currentRow();
    if (index < 0 || index >= m_attachments.count())
        return;
    if (!MsgBox::question(this, QStringLiteral("您确认删除选定的附件吗？")))
        return;
    // removeAt gives back the removed row, so its file can still be named.
    const LotAttachmentRow row = m_attachments.removeAt(index);
    // The file is only marked here; it is removed once the lot is saved, and a cancel keeps it.
    if (!row.fileName.isEmpty())
        m_files.dropOnSave(LotStore::attachmentFolder() + row.fileName);
    // Reselects the same position, which showAttachments clamps to the shorter list.
    showAttachments(index);
}

bool TfrmEditARes::eventFilter(QObject *watched, QEvent *event)
{
    bool choose = event->type() == QEvent::MouseButtonDblClick;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Any other key clears choose, so only F4 and Space open a chooser.
        choose = key == Qt::Key_F4 || key == Qt::Key_Space;
    }
    if (choose && !m_viewOnly) {
        if (watched == m_provName) {
            chooseProvider();
            // Returning true consumes the event, so Space typed on the box does nothing else.
            return true;
        }
        if (watched == m_jjModel) {
            chooseBidModel();
            return true;
        }
        if (watched == m_cjModel) {
            chooseDealModel();
            return true;
        }
        if (watched == m_lpModel) {
            chooseNoSaleModel();
            return true;
        }
    }
    // In view-only mode, and for other widgets, events pass on unchanged.
    return QDialog::eventFilter(watched, event);
}

bool ShowEditRes(QWidget *parent, TDM &dm, int lotId, int pubId, const QString &pubCode, int *savedId)
{
    TfrmEditARes dlg(dm, lotId, pubId, pubCode, false, parent);
    // Nothing is shown when the lot cannot be read, and the caller gets false.
    if (!dlg.ReadyData())
        return false;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // savedId is written only after an accepted, saved dialog.
    if (savedId)
        *savedId = dlg.lotId();
    return true;
}

void ShowViewRes(QWidget *parent, TDM &dm, int lotId, int pubId, const QString &pubCode)
{
    // The same dialog in view-only mode; how it closes is ignored.
    TfrmEditARes dlg(dm, lotId, pubId, pubCode, true, parent);
    if (!dlg.ReadyData())
        return;
    dlg.exec();
}
