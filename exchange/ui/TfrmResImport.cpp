/*
 * Builds the lot import dialog around one workbook at a time. chooseWorkbook loads the workbook,
 * lists its sheets, opens the first one and adds the pictures in the workbook's folder to the
 * list. openSheet puts a sheet into the grid, and rebuildMaps refills both mapping grids from
 * LotImport for the chosen lot type, auto-mapping them to the sheet's columns. runImport collects
 * these choices and the three template ids into LotImport::Options and hands the sheet to
 * LotImport::importLots, showing progress and reporting the result. m_sheetOpen is the shared
 * flag: mapping pop-ups, auto-mapping and the pre-import check all depend on it.
 */
#include "exchange/ui/TfrmResImport.h"

#include "app/AppPaths.h"
#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "catalogue/LotCodes.h"
#include "catalogue/LotStore.h"
#include "display/TemplateKinds.h"
#include "display/ui/TfrmFaceModelList.h"
#include "exchange/PartyImport.h"
#include "exchange/ui/ColumnMapGrid.h"
#include "exchange/ui/SheetGrid.h"
#include "exchange/ui/WorkbookChooser.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QSet>
#include <QVBoxLayout>

namespace {
constexpr int kDefaultType = 5; // 古玩字画
// Uses the same index as m_models and m_modelIds (0 bidding, 1 deal, 2 no-sale), so each "..."
// picker only offers templates of its own kind.
const int kTemplateKinds[3] = {TemplateKinds::Bidding, TemplateKinds::Deal, TemplateKinds::NoSale};
} // namespace

TfrmResImport::TfrmResImport(TDM &dm, int pubId, QWidget *parent) : QDialog(parent), m_dm(dm), m_pubId(pubId)
{
    setObjectName(QStringLiteral("TfrmResImport"));
    setWindowTitle(QStringLiteral("拍品导入"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Top: the sheets of the workbook.
    m_sheetPanel = new QWidget(this);
    m_sheets = new QListWidget(m_sheetPanel);
    m_sheets->setObjectName(QStringLiteral("lstSheets"));
    m_sheets->setFlow(QListView::LeftToRight);
    m_sheets->setWrapping(true);
    m_sheets->setMaximumHeight(60);
    auto *sheetLayout = new QHBoxLayout(m_sheetPanel);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(new QLabel(QStringLiteral("Excel文件所包含表名称"), m_sheetPanel));
    sheetLayout->addWidget(m_sheets, 1);
    // Stays disabled until chooseWorkbook has loaded a workbook.
    m_sheetPanel->setEnabled(false);

    // Centre and right: the sheet and the two mappings.
    m_grid = new SheetGrid(this);
    m_grid->setObjectName(QStringLiteral("gridSheet"));
    m_keyGrid = new ColumnMapGrid(this);
    m_keyGrid->setObjectName(QStringLiteral("gridKeyMap"));
    m_paramGrid = new ColumnMapGrid(this);
    m_paramGrid->setObjectName(QStringLiteral("gridParamMap"));
    m_btnKeyMap = namedButton(QStringLiteral("对应设定"), "btnKeyMap", this);
    m_btnParamMap = namedButton(QStringLiteral("对应设定"), "btnParamMap", this);
    // The tooltip asks the operator to choose a workbook first, and openSheet clears it once a
    // sheet is read.
    for (QPushButton *b : {m_btnKeyMap, m_btnParamMap})
        b->setToolTip(ColumnMapGrid::chooseWorkbookFirstText());
    auto mapGroup = [this](const QString &title, ColumnMapGrid *grid, QPushButton *button) {
        auto *group = new QGroupBox(title, this);
        auto *l = new QVBoxLayout(group);
        l->addWidget(grid, 1);
        l->addWidget(button, 0, Qt::AlignRight);
        return group;
    };
    auto *maps = new QVBoxLayout;
    maps->addWidget(mapGroup(QStringLiteral("数据列对应关系设定"), m_keyGrid, m_btnKeyMap), 3);
    maps->addWidget(mapGroup(QStringLiteral("按拍品类型扩展数据列对应关系设定"), m_paramGrid, m_btnParamMap), 2);
    auto *mapsHolder = new QWidget(this);
    mapsHolder->setLayout(maps);
    mapsHolder->setFixedWidth(400);
    maps->setContentsMargins(0, 0, 0, 0);

    // Bottom: type, templates and the buttons.
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cmbType"));
    m_type->addItems(LotCodes::biddingLotTypeCaptions());
    // This index is set before currentIndexChanged is connected further down, so it does not
    // trigger rebuildMaps; the constructor calls rebuildMaps itself at the end.
    m_type->setCurrentIndex(kDefaultType);
    auto *bottom = new QHBoxLayout;
    auto *typeForm = new QFormLayout;
    typeForm->addRow(QStringLiteral("拍品类型"), m_type);
    bottom->addLayout(typeForm);
    const QString captions[3] = {QStringLiteral("竞价模板"), QStringLiteral("成交模板"), QStringLiteral("流拍模板")};
    const char *names[3] = {"edtBidModel", "edtDealModel", "edtNoSaleModel"};
    for (int i = 0; i < 3; ++i) {
        m_models[i] = new QLineEdit(this);
        m_models[i]->setObjectName(QString::fromLatin1(names[i]));
        m_models[i]->setReadOnly(true);
        m_models[i]->setMinimumWidth(110);
        // Lets a double-click on a read-only template field open the same picker as its "..."
        // button (see eventFilter).
        m_models[i]->installEventFilter(this);
        auto *pick = new QPushButton(QStringLiteral("..."), this);
        // Derives the button's name from the field's name, e.g. "edtDealModel" becomes
        // "btnDealModel".
        pick->setObjectName(QString::fromLatin1(names[i]).replace(QStringLiteral("edt"), QStringLiteral("btn")));
        pick->setFixedWidth(40);
        connect(pick, &QPushButton::clicked, this, [this, i] { chooseTemplate(i); });
        bottom->addWidget(new QLabel(captions[i], this));
        bottom->addWidget(m_models[i]);
        bottom->addWidget(pick);
    }
    bottom->addStretch();
    QPushButton *choose = namedButton(QStringLiteral("选择拍品数据表"), "btnChoose", this);
    QPushButton *import = namedButton(QStringLiteral("导入(&L)"), "btnImport", this);
    QPushButton *exit = namedButton(QStringLiteral("退出(&X)"), "btnExit", this);
    bottom->addWidget(choose);
    bottom->addWidget(import);
    bottom->addWidget(exit);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(mapsHolder);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_sheetPanel);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(choose, &QPushButton::clicked, this, &TfrmResImport::chooseWorkbook);
    connect(import, &QPushButton::clicked, this, &TfrmResImport::runImport);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Fires only when the operator picks a sheet, because chooseWorkbook blocks signals while it
    // refills the list. It passes first=false so that the mappings are rebuilt for the new sheet's
    // columns.
    connect(m_sheets, &QListWidget::currentTextChanged, this, [this](const QString &name) {
        if (!name.isEmpty())
            openSheet(name, false);
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, &TfrmResImport::rebuildMaps);
    connect(m_btnKeyMap, &QPushButton::clicked, this,
            [this] { m_keyGrid->popupChoices(m_btnKeyMap, m_sheetOpen ? m_grid->table().columns : QStringList()); });
    connect(m_btnParamMap, &QPushButton::clicked, this, [this] {
        m_paramGrid->popupChoices(m_btnParamMap, m_sheetOpen ? m_grid->table().columns : QStringList());
    });

    // Fills the key items and the default type's parameters before any workbook is chosen. Nothing
    // is auto-mapped yet because m_sheetOpen is still false.
    rebuildMaps();
    resize(1180, 680);
}

TfrmResImport::~TfrmResImport() = default;

void TfrmResImport::setTemplate(int which, int id, const QString &name)
{
    m_modelIds[which] = id;
    m_models[which]->setText(name);
}

void TfrmResImport::chooseTemplate(int which)
{
    // If the picker is cancelled, the template chosen before is kept.
    const auto choice = SelectFaceModel(this, m_dm, kTemplateKinds[which]);
    if (choice)
        setTemplate(which, choice->id, choice->name);
}

bool TfrmResImport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 3; ++i) {
            if (watched == m_models[i]) {
                chooseTemplate(i);
                // Consumes the double-click so the line edit does not also act on it.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmResImport::chooseWorkbook()
{
    QString path;
    std::unique_ptr<Workbook> book =
        chooseAndOpenWorkbook(this, AppPaths::ExePath() + QStringLiteral("BasicExcel/"), &path);
    // A cancelled or failed choice leaves the previous workbook, grid and pictures as they were.
    if (!book)
        return;
    m_book = std::move(book);
    m_sheetOpen = false;
    m_grid->clear();
    // Without blocking signals, clear, addItems and setCurrentRow would each emit
    // currentTextChanged and reopen sheets. The first sheet is instead opened once, explicitly,
    // below.
    m_sheets->blockSignals(true);
    m_sheets->clear();
    m_sheets->addItems(m_book->sheetNames());
    m_sheets->setCurrentRow(0);
    m_sheets->blockSignals(false);
    m_sheetPanel->setEnabled(true);
    // first=true selects the template-specific error text and skips rebuildMaps, which runs at the
    // end of this method anyway.
    if (m_sheets->count() > 0)
        openSheet(m_sheets->item(0)->text(), true);

    // The pictures beside the workbook; the list only grows while the window is open.
    QSet<QString> known;
    // Removes duplicate pictures by lower-cased name. For example, "A1.JPG" from a second
    // workbook's folder is skipped if "a1.jpg" was already collected, and the earlier entry is
    // kept.
    for (const LotImport::Picture &p : std::as_const(m_pictures))
        known.insert(p.name.toLower());
    for (const LotImport::Picture &p : LotImport::picturesIn(QFileInfo(path).absolutePath())) {
        if (!known.contains(p.name.toLower())) {
            known.insert(p.name.toLower());
            m_pictures.append(p);
        }
    }
    rebuildMaps();
}

void TfrmResImport::openSheet(const QString &name, bool first)
{
    if (!m_book)
        return;
    SheetTable table;
    QString error;
    // On a failed read the grid is emptied and m_sheetOpen is cleared. runImport passes that flag
    // to checkBeforeImport, and the mapping pop-ups offer no columns.
    if (!m_book->readSheet(name, &table, &error)) {
        m_sheetOpen = false;
        m_grid->clear();
        MsgBox::error(this, (first ? QStringLiteral("读取数据表 [拍品表] 发生错误，请确认选择的文件是根据我方提供的模板编辑的！")
                                   : QStringLiteral("读取数据表发生错误！"))
                                + QLatin1Char('\n') + error);
        return;
    }
    m_grid->setTable(std::move(table));
    m_sheetOpen = true;
    for (QPushButton *b : {m_btnKeyMap, m_btnParamMap})
        b->setToolTip(QString());
    if (!first)
        rebuildMaps();
}

void TfrmResImport::rebuildMaps()
{
    QList<ColumnMapGrid::Item> keys;
    for (const LotImport::KeyDatum &k : LotImport::keyData())
        keys.append({k.caption, k.field, QStringLiteral("CHAR"), QStringLiteral("Y"), QStringLiteral("Y")});
    m_keyGrid->setItems(keys);

    // A lot type whose parameter set is empty gets an empty parameter grid,
    // so that no parameter of the type chosen before is written.
    m_parameters.clear();
    // m_parameters stays index-aligned with the rows of the parameter grid; runImport pairs row i
    // of the grid with parameter i.
    LotImport::parametersOf(m_dm, LotImport::parameterSetFor(m_dm, m_type->currentIndex()), &m_parameters);
    QList<ColumnMapGrid::Item> params;
    for (const LotImport::Parameter &p : std::as_const(m_parameters))
        params.append({p.name, QString(), LotImport::parameterTypeCaption(p.type), QString(), QString()});
    m_paramGrid->setItems(params);

    // Auto-mapping needs the sheet's column names, so it only happens once a sheet is open.
    if (m_sheetOpen) {
        const QStringList columns = m_grid->table().columns;
        m_keyGrid->autoMap(columns);
        m_paramGrid->autoMap(columns);
    }
}

void TfrmResImport::runImport()
{
    LotImport::Options o;
    o.pubId = m_pubId;
    o.lotType = m_type->currentIndex();
    o.bidTemplate = m_modelIds[0];
    o.dealTemplate = m_modelIds[1];
    o.noSaleTemplate = m_modelIds[2];
    // The key columns are passed in key-grid row order, which is the order of
    // LotImport::keyData(), with unmapped rows giving empty strings.
    for (int i = 0; i < m_keyGrid->rowCount(); ++i)
        o.keyColumns << m_keyGrid->mapped(i).trimmed();
    // Stops at the shorter of the grid and m_parameters, so a row without a matching parameter is
    // never read.
    for (int i = 0; i < m_paramGrid->rowCount() && i < m_parameters.size(); ++i)
        o.parameters.append({m_parameters.at(i).name, m_paramGrid->mapped(i).trimmed()});
    o.pictures = m_pictures;
    o.pictureFolder = LotStore::attachmentFolder();
    // A non-empty refusal text means nothing is imported; the text is shown as given.
    if (const QString refusal = LotImport::checkBeforeImport(m_sheetOpen, o); !refusal.isEmpty()) {
        MsgBox::warning(this, refusal);
        return;
    }

    // The lots are written through the program's own connection, on this
    // thread; the windows are repainted between lots and "取消" stops after
    // the lot being written.
    std::unique_ptr<QProgressDialog> progress;
    // In scripted runs there is no dialog, and the callback then always returns true, so the
    // import runs to the end.
    if (!MsgBox::isScripted()) {
        progress = std::make_unique<QProgressDialog>(this);
        progress->setWindowTitle(windowTitle());
        progress->setLabelText(QStringLiteral("正在导入拍品，请稍候……"));
        progress->setCancelButtonText(QStringLiteral("取消"));
        progress->setWindowModality(Qt::WindowModal);
        // Imports finishing within 400 ms never show the dialog. Auto-close and auto-reset are off
        // so the dialog is not hidden or reset at the maximum; it is destroyed explicitly after
        // the import.
        progress->setMinimumDuration(400);
        progress->setRange(0, m_grid->table().rowCount());
        progress->setAutoClose(false);
        progress->setAutoReset(false);
    }
    const LotImport::Report report =
        LotImport::importLots(m_dm, m_grid->table(), o, [&progress](int done, int total) {
            if (!progress)
                return true;
            progress->setValue(done);
            progress->setLabelText(QStringLiteral("正在导入拍品，请稍候……（%1 / %2）").arg(done).arg(total));
            QApplication::processEvents();
            return !progress->wasCanceled();
        });
    // Destroys the progress dialog before any message box or report file is shown.
    progress.reset();
    // Adds up over every import made in this window, so ShowResImport returns true if any run
    // wrote lots.
    m_imported += report.imported;

    QStringList lines = report.lines;
    // Records the cancellation and the count in the report file.
    if (report.cancelled)
        lines << QStringLiteral("导入已取消：已导入 %1 件拍品。").arg(report.imported);
    if (!lines.isEmpty()) {
        const QString file = PartyImport::writeReportFile(lines);
        if (!file.isEmpty())
            OpenWithShell(file);
    }
    // stoppedAtRow below 1 means the error came before the first row was reached.
    if (!report.error.isEmpty() && report.stoppedAtRow < 1) {
        // Stopped before the first row: nothing was imported.
        MsgBox::error(this, QStringLiteral("读取数据库发生错误！\n") + report.error);
        return;
    }
    // For example, stoppedAtRow 12 with 10 imported gives a message that the import stopped at row
    // 12 after 10 lots.
    if (!report.error.isEmpty()) {
        MsgBox::error(this, QStringLiteral("导入第%1行时发生错误，导入已停止，此前的 %2 件拍品已经导入。\n%3")
                                .arg(report.stoppedAtRow)
                                .arg(report.imported)
                                .arg(report.error));
        return;
    }
    MsgBox::information(this, PartyImport::doneText());
}

bool ShowResImport(QWidget *parent, TDM &dm, int pubId)
{
    TfrmResImport dlg(dm, pubId, parent);
    dlg.exec();
    // The result comes from the import count, not from how the dialog was closed; the exit button
    // always rejects.
    return dlg.imported() > 0;
}
