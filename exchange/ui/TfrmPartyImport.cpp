/*
 * Imports consignors, bidders or registrations from a fixed sheet of an Excel workbook; the What
 * value picks the title, sheet name and required headings. chooseWorkbook reads that sheet into
 * the grid, and runImport checks its headings, validates registrations in full before writing any,
 * imports and shows the report lines in tmp.txt. A successful registration import sets a file-wide
 * flag that takeRegistrationsImportedFlag reads and resets.
 */
#include "exchange/ui/TfrmPartyImport.h"

#include "app/AppPaths.h"
#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "exchange/PartyImport.h"
#include "exchange/ui/SheetGrid.h"
#include "exchange/ui/WorkbookChooser.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Set by any dialog instance and cleared only by takeRegistrationsImportedFlag, so it survives the
// dialog that set it.
bool g_registrationsImported = false;

// Writes the report to tmp.txt and opens it; nothing when there is nothing to say.
void showReport(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const QString file = PartyImport::writeReportFile(lines);
    // writeReportFile returns an empty name when it could not write, and then nothing is opened.
    if (!file.isEmpty())
        OpenWithShell(file);
}
} // namespace

bool takeRegistrationsImportedFlag()
{
    const bool was = g_registrationsImported;
    g_registrationsImported = false;
    return was;
}

TfrmPartyImport::TfrmPartyImport(TDM &dm, What what, QWidget *parent) : QDialog(parent), m_dm(dm), m_what(what)
{
    setObjectName(QStringLiteral("TfrmPartyImport"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QString chooseText;
    switch (what) {
    case What::Consignors:
        setWindowTitle(QStringLiteral("提供方/委托人信息导入"));
        chooseText = QStringLiteral("选择委托人数据表");
        break;
    case What::Bidders:
        setWindowTitle(QStringLiteral("竞买人信息导入"));
        chooseText = QStringLiteral("选择竞买人数据表");
        break;
    case What::Registrations:
        setWindowTitle(QStringLiteral("报名信息导入"));
        chooseText = QStringLiteral("选择报名数据表");
        break;
    }
    m_btnChoose = namedButton(chooseText, "btnChoose", this);
    m_btnImport = namedButton(QStringLiteral("导入(&L)"), "btnImport", this);
    QPushButton *exit = namedButton(QStringLiteral("退出(&X)"), "btnExit", this);
    m_btnImport->setEnabled(false);
    m_file = new QLabel(this);
    m_file->setTextFormat(Qt::PlainText); // a file name, never markup
    m_file->setObjectName(QStringLiteral("lblFile"));
    m_grid = new SheetGrid(this);
    m_grid->setObjectName(QStringLiteral("gridSheet"));

    connect(m_btnChoose, &QPushButton::clicked, this, &TfrmPartyImport::chooseWorkbook);
    connect(m_btnImport, &QPushButton::clicked, this, &TfrmPartyImport::runImport);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(m_btnChoose);
    top->addWidget(m_file, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(rightButtonRow({m_btnImport, exit}));
    resize(820, 520);
}

PartyImport::Kind TfrmPartyImport::partyKind() const
{
    // Registrations also map to Bidders here, but sheetName and runImport take separate
    // registration paths and use this only for the other two kinds.
    return m_what == What::Consignors ? PartyImport::Kind::Consignors : PartyImport::Kind::Bidders;
}

QString TfrmPartyImport::sheetName() const
{
    return m_what == What::Registrations ? PartyImport::registrationSheetName() : PartyImport::sheetName(partyKind());
}

void TfrmPartyImport::chooseWorkbook()
{
    QString path;
    std::unique_ptr<Workbook> book =
        chooseAndOpenWorkbook(this, AppPaths::ExePath() + QStringLiteral("BasicExcel/"), &path);
    if (!book)
        return;
    QString error;
    SheetTable table;
    const QString sheet = sheetName();
    if (!book->readSheet(sheet, &table, &error)) {
        // The message gets the sheet name without its last character.
        MsgBox::error(this, PartyImport::sheetFailedText(sheet.chopped(1), error));
        return;
    }
    m_grid->setTable(std::move(table));
    m_file->setText(QFileInfo(path).fileName());
    m_loaded = true;
    m_btnImport->setEnabled(true);
}

void TfrmPartyImport::runImport()
{
    // m_loaded guards the case where the button was reached before any sheet was shown.
    if (!m_loaded)
        return;
    const SheetTable &sheet = m_grid->table();
    const QStringList required = m_what == What::Registrations ? PartyImport::registrationHeadings()
                                                               : PartyImport::requiredHeadings(partyKind());
    if (const QString missing = PartyImport::missingHeading(sheet, required); !missing.isEmpty()) {
        MsgBox::warning(this, missing);
        return;
    }
    if (m_what == What::Registrations) {
        // Any refused row stops the whole import: the reasons go to the report file and nothing is
        // written.
        const QStringList refused = PartyImport::validateRegistrations(m_dm, sheet);
        if (!refused.isEmpty()) {
            showReport(refused);
            return;
        }
    }

    // The rows go through the program's own connection, which belongs to
    // this thread.
    PartyImport::Report report;
    if (m_what == What::Registrations) {
        report = PartyImport::importRegistrations(m_dm, sheet);
        // ORed in, so a later import that writes nothing does not clear a flag still waiting to be
        // taken.
        g_registrationsImported = g_registrationsImported || report.imported > 0;
    } else {
        report = PartyImport::importParties(m_dm, sheet, partyKind());
    }
    m_imported += report.imported;
    // Report lines are shown even when the import stopped on an error, before the error box.
    showReport(report.lines);
    if (!report.error.isEmpty()) {
        MsgBox::error(this, PartyImport::stoppedText(report));
        return;
    }
    MsgBox::information(this, PartyImport::doneText());
    // Only registrations close the dialog on success; the other kinds leave it open for another
    // workbook.
    if (m_what == What::Registrations)
        accept();
}

bool ShowPartyImport(QWidget *parent, TDM &dm, TfrmPartyImport::What what)
{
    TfrmPartyImport dlg(dm, what, parent);
    dlg.exec();
    return dlg.imported() > 0;
}
