/*
 * Imports paddle numbers from an Excel workbook chosen by the user. Choosing a workbook lists its
 * sheets and loads the first; each sheet opened goes into the grid and the single mapping row
 * "广告牌编码" is matched again against its headings. runImport passes the mapped column's index to
 * importPaddles and adds what was written to m_imported, which ShowHPImport turns into its result.
 */
#include "exchange/ui/TfrmHPImport.h"

#include "app/AppPaths.h"
#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"
#include "exchange/PartyImport.h"
#include "exchange/ui/ColumnMapGrid.h"
#include "exchange/ui/SheetGrid.h"
#include "exchange/ui/WorkbookChooser.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TfrmHPImport::TfrmHPImport(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmHPImport"));
    setWindowTitle(QStringLiteral("Excel数据导入工具"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QPushButton *choose = namedButton(QStringLiteral("选择来源Excel数据"), "btnChoose", this);
    m_btnImport = namedButton(QStringLiteral("导入数据"), "btnImport", this);
    QPushButton *exit = namedButton(QStringLiteral("退出(&X)"), "btnExit", this);
    m_btnImport->setEnabled(false);
    m_sheets = new QListWidget(this);
    m_sheets->setObjectName(QStringLiteral("lstSheets"));
    m_sheets->setMaximumHeight(90);
    m_sheets->setEnabled(false);
    m_grid = new SheetGrid(this);
    m_grid->setObjectName(QStringLiteral("gridSheet"));
    m_map = new ColumnMapGrid(this);
    m_map->setObjectName(QStringLiteral("gridMap"));
    m_map->setItems({{QStringLiteral("广告牌编码"), QStringLiteral("HPCode"), QStringLiteral("CHAR"),
                      QStringLiteral("Y"), QStringLiteral("Y")}});
    m_btnMap = namedButton(QStringLiteral("对应设定"), "btnMap", this);
    // The tooltip tells the user to open a workbook first; openSheet removes it once a sheet is
    // shown.
    m_btnMap->setToolTip(ColumnMapGrid::chooseWorkbookFirstText());

    connect(choose, &QPushButton::clicked, this, &TfrmHPImport::chooseWorkbook);
    connect(m_sheets, &QListWidget::currentTextChanged, this, [this](const QString &name) {
        if (!name.isEmpty())
            openSheet(name);
    });
    connect(m_btnMap, &QPushButton::clicked, this,
            [this] { m_map->popupChoices(m_btnMap, m_book ? m_grid->table().columns : QStringList()); });
    connect(m_btnImport, &QPushButton::clicked, this, &TfrmHPImport::runImport);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *sheetBox = new QVBoxLayout;
    sheetBox->addWidget(new QLabel(QStringLiteral("Excel文件所包含表名称"), this));
    sheetBox->addWidget(m_sheets);
    auto *mapGroup = new QGroupBox(QStringLiteral("字段对应设置"), this);
    auto *mapLayout = new QVBoxLayout(mapGroup);
    mapLayout->addWidget(m_map);
    mapLayout->addWidget(m_btnMap, 0, Qt::AlignRight);
    mapGroup->setMaximumWidth(320);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(mapGroup);
    auto *top = new QHBoxLayout;
    top->addWidget(choose, 0, Qt::AlignTop);
    top->addLayout(sheetBox, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(rightButtonRow({m_btnImport, exit}));
    resize(900, 560);
}

TfrmHPImport::~TfrmHPImport() = default;

void TfrmHPImport::chooseWorkbook()
{
    // The paddle lists are kept anywhere: the dialog starts in the installation folder.
    std::unique_ptr<Workbook> book = chooseAndOpenWorkbook(this, AppPaths::ExePath());
    if (!book)
        return;
    m_book = std::move(book);
    m_grid->clear();
    // Signals are blocked while the list is refilled so that clearing and adding names does not
    // open sheets one by one; setCurrentRow(0) afterwards opens the first sheet exactly once.
    m_sheets->blockSignals(true);
    m_sheets->clear();
    m_sheets->addItems(m_book->sheetNames());
    m_sheets->blockSignals(false);
    m_sheets->setEnabled(true);
    m_btnImport->setEnabled(true);
    if (m_sheets->count() > 0)
        m_sheets->setCurrentRow(0);
}

void TfrmHPImport::openSheet(const QString &name)
{
    if (!m_book)
        return;
    SheetTable table;
    QString error;
    if (!m_book->readSheet(name, &table, &error)) {
        MsgBox::error(this, QStringLiteral("读取数据表发生错误！") + QLatin1Char('\n') + error);
        return;
    }
    const QStringList columns = table.columns;
    m_grid->setTable(std::move(table));
    // The previous mapping is cleared before autoMap so a column name from the old sheet cannot
    // stay mapped when the new sheet has no match.
    m_map->setMapped(0, QString());
    m_map->autoMap(columns);
    m_btnMap->setToolTip(QString());
}

void TfrmHPImport::runImport()
{
    const QString column = m_map->mapped(0).trimmed();
    if (column.isEmpty()) {
        MsgBox::warning(this, QStringLiteral("请指定数据对应列！"));
        return;
    }
    const SheetTable &sheet = m_grid->table();
    // The column is passed as its position among the loaded sheet's headings.
    const PartyImport::Report report = PartyImport::importPaddles(m_dm, sheet, sheet.columns.indexOf(column));
    // Rows written before an error still count, so ShowHPImport reports true even when the import
    // stopped part way.
    m_imported += report.imported;
    if (!report.error.isEmpty()) {
        MsgBox::error(this, PartyImport::stoppedText(report));
        return;
    }
    MsgBox::information(this, QStringLiteral("导入数据结束，请在基本信息\\号牌管理中查看！"));
    // Disabled after success so the same rows are not imported twice; opening another workbook
    // enables it again.
    m_btnImport->setEnabled(false);
}

bool ShowHPImport(QWidget *parent, TDM &dm)
{
    TfrmHPImport dlg(dm, parent);
    dlg.exec();
    return dlg.imported() > 0;
}
