/*
 * Shows a list of auction announcements beside a read-only table holding the results summary of
 * the one that is current. Each change of current row in the list calls ReadyCountData with that
 * row's id. ReadyCountData replaces m_summary, whose first row is the headings, and refills the
 * grid from its remaining rows. The Excel and print buttons both work from m_summary's title and
 * the grid as it was last filled. ShowResultsSummary loads the list once before exec, so the
 * dialog opens with a summary already shown.
 */
#include "display/ui/TfrmPMCG.h"

#include "documents/ui/TablePreview.h"

#include "app/GridColumn.h"
#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/PubUi.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmPMCG::TfrmPMCG(TDM &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_pubs(new ListGrid), m_title(new QLabel), m_grid(new QTableWidget),
      m_excel(new QPushButton(QStringLiteral("发送Excel"))), m_print(new QPushButton(QStringLiteral("打印"))),
      m_exit(new QPushButton(QStringLiteral("退出(&X)")))
{
    setWindowTitle(QStringLiteral("拍卖成果表"));
    resize(1200, 640);

    m_pubs->setObjectName(QStringLiteral("pubList"));
    m_pubs->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                        GridColumn::text(QStringLiteral("PubCode"), QStringLiteral("公告号"), 90),
                        GridColumn::text(QStringLiteral("PMHName"), QStringLiteral("公告主题"))});
    m_pubs->setSortable(false);
    m_pubs->setEnterActivates(false);
    auto *pubBox = new QGroupBox(QStringLiteral("拍卖公告列表"));
    auto *pubLayout = new QVBoxLayout(pubBox);
    pubLayout->addWidget(m_pubs);

    m_title->setObjectName(QStringLiteral("summaryTitle"));
    m_title->setTextFormat(Qt::PlainText); // the announcement's name as entered
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_grid->setObjectName(QStringLiteral("summaryGrid"));
    m_grid->setColumnCount(kSummaryColumns);
    const QStringList headings = SummaryHeadings();
    const QList<int> widths = SummaryWindowWidths();
    // Both the headings and the widths are indexed from 0 to kSummaryColumns-1, so each list must
    // hold at least kSummaryColumns entries.
    for (int c = 0; c < kSummaryColumns; ++c) {
        auto *item = new QTableWidgetItem(SummaryHeadingText(headings.at(c)));
        item->setTextAlignment(Qt::AlignCenter);
        m_grid->setHorizontalHeaderItem(c, item);
        m_grid->setColumnWidth(c, widths.at(c));
    }
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->verticalHeader()->setVisible(false);
    // The grid only mirrors m_summary. Editing is off so that what Excel and print take from the
    // grid stays the same as the summary.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setWordWrap(false);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_title);
    rightLayout->addWidget(m_grid);

    auto *splitter = new QSplitter;
    splitter->addWidget(pubBox);
    splitter->addWidget(right);
    // Only the summary pane takes extra width when the dialog grows. The starting sizes 280 + 920
    // add up to the dialog's width of 1200.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 920});

    m_excel->setObjectName(QStringLiteral("excelButton"));
    m_print->setObjectName(QStringLiteral("printButton"));
    m_exit->setObjectName(QStringLiteral("exitButton"));
    // With autoDefault off, none of the three buttons becomes the default button, so Enter pressed
    // in the list does not export, print or close.
    m_excel->setAutoDefault(false);
    m_print->setAutoDefault(false);
    m_exit->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(rightButtonRow({m_excel, m_print, m_exit}));

    // The row number is ignored; the id is read back from the list. ReadyCountData treats a
    // negative id as "no announcement".
    connect(m_pubs, &ListGrid::currentRowChanged, this, [this](int) { ReadyCountData(m_pubs->currentId()); });
    connect(m_excel, &QPushButton::clicked, this, &TfrmPMCG::sendToExcel);
    connect(m_print, &QPushButton::clicked, this, [this] { PreviewTable(this, m_summary.title, m_grid); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmPMCG::ReadyPubList()
{
    // Ordering by ID descending puts the newest announcement first.
    if (!m_pubs->load(m_dm, QStringLiteral("Select * from TPubMain Order by ID Desc"))) {
        MsgBox::error(this, QStringLiteral("读取数据库发生错误！"));
        return false;
    }
    // A row is selected only when the load left none current. An empty list keeps no current row.
    if (!m_pubs->isEmpty() && m_pubs->currentRow() < 0)
        m_pubs->setCurrentRow(0);
    // This call runs even when the row did not change, so the grid is also rebuilt for an empty
    // list or a row that was already current.
    ReadyCountData(m_pubs->currentId());
    return true;
}

void TfrmPMCG::ReadyCountData(int pubId)
{
    // With no announcement, the summary holds only the heading row, so the grid below ends up with
    // zero rows.
    if (pubId < 0) {
        m_summary = SummaryTable();
        m_summary.rows << SummaryHeadings();
    } else {
        m_summary = ::ReadyCountData(m_dm, pubId);
    }
    m_title->setText(m_summary.title);
    // Row 0 of m_summary.rows holds the headings. For example, one heading row plus 5 data rows
    // gives rows = 5. An empty list gives -1, which the next lines clamp to 0.
    const int rows = int(m_summary.rows.size()) - 1;
    m_grid->clearContents();
    m_grid->setRowCount(std::max(rows, 0));
    for (int r = 0; r < rows; ++r) {
        const QStringList &cells = m_summary.rows.at(r + 1);
        // A short row leaves its trailing cells empty, and cells past kSummaryColumns are dropped.
        for (int c = 0; c < kSummaryColumns && c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(SummaryCellAlignment(c));
            m_grid->setItem(r, c, item);
        }
    }
}

void TfrmPMCG::sendToExcel()
{
    m_grid->setEnabled(false);
    // When the summary has no title, as with no announcement, the window's caption names the
    // workbook.
    GridToExcel(m_summary.title.isEmpty() ? windowTitle() : m_summary.title, m_grid);
    m_grid->setEnabled(true);
}

void ShowResultsSummary(QWidget *parent, TDM &dm)
{
    TfrmPMCG dialog(dm, parent);
    // The dialog opens even when ReadyPubList fails, after its error message, and then shows an
    // empty list.
    dialog.ReadyPubList();
    dialog.exec();
}
