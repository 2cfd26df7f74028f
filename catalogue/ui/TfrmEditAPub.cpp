/*
 * Edits one announcement in a dialog. The constructor builds the form, then reads the record, its
 * template choices and the venue list through PubStore::ReadyData. It marks the dialog ready only
 * when that read succeeds. fillFields copies m_pub into the widgets, and readFields copies them
 * back before SaveData stores the record together with m_models. The notice attachment goes
 * through m_files: chooseNoticeFile asks it to replace the current file, save() calls its saved(),
 * and reject() calls its discard(). ShowEditPub wraps construction, the ready check and exec() for
 * callers.
 */
#include "catalogue/ui/TfrmEditAPub.h"

#include "display/TemplateKinds.h"

#include "app/Clock.h"
#include "app/RecordTableModel.h"
#include "app/TDM.h"
#include "app/ui/EditableCombo.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "catalogue/ui/TfrmPubSelect.h"
#include "display/ui/TfrmPubModelSelect.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {
// A button made here never becomes the default button when it gets focus, so Enter typed on it is
// not taken as the dialog default. The save button is created without this helper.
QPushButton *makeButton(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

TfrmEditAPub::TfrmEditAPub(TDM &dm, int id, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("新增/修改公告（批次）信息"));
    // Drops the title bar's context-help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_pubCode = new QLineEdit(this);
    m_pubCode->setObjectName(QStringLiteral("edtPubCode"));
    m_pubCode->setPlaceholderText(QStringLiteral("比如：2010-01"));
    m_pubTitle = new QLineEdit(this);
    m_pubTitle->setObjectName(QStringLiteral("edtPubTitle"));
    m_pubContent = new QPlainTextEdit(this);
    m_pubContent->setObjectName(QStringLiteral("memPubContent"));
    // Tab leaves the text box instead of inserting a tab character.
    m_pubContent->setTabChangesFocus(true);
    m_saleDate = new QDateTimeEdit(this);
    m_saleDate->setObjectName(QStringLiteral("dtpSaleDate"));
    m_saleDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm"));
    m_saleDate->setCalendarPopup(true);
    m_saleAddress = new QComboBox(this);
    m_saleAddress->setObjectName(QStringLiteral("cbbSaleAddress"));
    keepTypedText(m_saleAddress);
    m_pmhName = new QLineEdit(this);
    m_pmhName->setObjectName(QStringLiteral("edtPMHName"));
    m_fjFileName = new QLineEdit(this);
    m_fjFileName->setObjectName(QStringLiteral("edtFJFileName"));
    // The file name changes only through chooseNoticeFile. The event filter turns a double click
    // on this box into a call to it.
    m_fjFileName->setReadOnly(true);
    m_fjFileName->installEventFilter(this);

    auto *btnChooseFile = makeButton(QStringLiteral("重新选择"), "btnChooseFile", this);
    auto *btnViewFile = makeButton(QStringLiteral("查看"), "btnViewFile", this);
    connect(btnChooseFile, &QPushButton::clicked, this, &TfrmEditAPub::chooseNoticeFile);
    connect(btnViewFile, &QPushButton::clicked, this, &TfrmEditAPub::viewNoticeFile);

    auto *info = new QGroupBox(QStringLiteral("公告（批次）信息"), this);
    auto *g = new QGridLayout(info);
    g->addWidget(new QLabel(QStringLiteral("公告编号"), info), 0, 0);
    g->addWidget(m_pubCode, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("拍卖日期"), info), 0, 2);
    g->addWidget(m_saleDate, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("公告标题"), info), 1, 0);
    g->addWidget(m_pubTitle, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("拍卖地点"), info), 2, 0);
    g->addWidget(m_saleAddress, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("拍卖会名称"), info), 2, 2);
    g->addWidget(m_pmhName, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("公告说明"), info), 3, 0, Qt::AlignTop);
    g->addWidget(m_pubContent, 3, 1, 1, 3);
    auto *note = new QLabel(QStringLiteral("提示：公告说明仅作为备注信息"), info);
    note->setObjectName(QStringLiteral("lblContentNote"));
    g->addWidget(note, 4, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("公告附件"), info), 5, 0);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fjFileName, 1);
    fileRow->addWidget(btnChooseFile);
    fileRow->addWidget(btnViewFile);
    g->addLayout(fileRow, 5, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    m_modelGrid = new ListGrid(this);
    m_modelGrid->setObjectName(QStringLiteral("gridModels"));
    // UseStep values are shown through TemplateKinds captions. The ID, UseStep and ModelName names
    // must match the fields showModels builds.
    m_modelGrid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                             GridColumn::coded(QStringLiteral("UseStep"), QStringLiteral("应用步骤"),
                                               TemplateKinds::captions(), 120),
                             GridColumn::text(QStringLiteral("ModelName"), QStringLiteral("模板名称"), 260)});
    m_btnChooseTemplates = makeButton(QStringLiteral("重选数据模板"), "btnChooseTemplates", this);
    connect(m_btnChooseTemplates, &QPushButton::clicked, this, &TfrmEditAPub::chooseTemplates);
    auto *btnImport = makeButton(QStringLiteral("从历史批次导入"), "btnImportModels", this);
    connect(btnImport, &QPushButton::clicked, this, &TfrmEditAPub::importModels);

    auto *models = new QGroupBox(QStringLiteral("启用数据模板"), this);
    auto *m = new QVBoxLayout(models);
    m_modelGrid->setMinimumHeight(150);
    m->addWidget(m_modelGrid, 1);
    auto *modelButtons = new QHBoxLayout;
    modelButtons->addWidget(m_btnChooseTemplates);
    modelButtons->addWidget(btnImport);
    modelButtons->addStretch();
    m->addLayout(modelButtons);

    auto *btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    auto *btnClose = makeButton(QStringLiteral("关闭(&X)"), "btnClose", this);
    connect(btnSave, &QPushButton::clicked, this, &TfrmEditAPub::save);
    connect(btnClose, &QPushButton::clicked, this, &TfrmEditAPub::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(models, 1);
    layout->addLayout(buttons);
    resize(640, 600);

    installEnterMovesFocus(this);

    QString why;
    const auto data = PubStore::ReadyData(m_dm, id, &why);
    if (!data) {
        // The error is shown over the parent because the dialog is not visible yet. m_ready stays
        // false, so ShowEditPub returns without exec().
        MsgBox::error(parent, QStringLiteral("读取数据库发生错误！"));
        return;
    }
    m_pub = data->pub;
    m_models.load(data->models);
    // Venues from the database fill the combo's list, and fillFields then puts the stored venue
    // into its edit text.
    m_saleAddress->addItems(data->venues);
    fillFields();
    showModels();
    // Set last, so any early return above leaves the dialog not ready.
    m_ready = true;
}

void TfrmEditAPub::fillFields()
{
    m_pubCode->setText(m_pub.pubCode);
    m_pubTitle->setText(m_pub.pubTitle);
    m_pubContent->setPlainText(m_pub.pubContent);
    // A record without a valid sale date, such as a new one, starts at Clock::now().
    m_saleDate->setDateTime(m_pub.saleDate.isValid() ? m_pub.saleDate : Clock::now());
    m_saleAddress->setEditText(m_pub.saleAddress);
    m_pmhName->setText(m_pub.pmhName);
    m_fjFileName->setText(m_pub.fjFileName);
}

void TfrmEditAPub::readFields()
{
    m_pub.pubCode = m_pubCode->text();
    m_pub.pubTitle = m_pubTitle->text();
    m_pub.pubContent = m_pubContent->toPlainText();
    m_pub.saleDate = m_saleDate->dateTime();
    // currentText of the editable combo is either a listed venue or free text typed in.
    m_pub.saleAddress = m_saleAddress->currentText();
    m_pub.pmhName = m_pmhName->text();
    m_pub.fjFileName = m_fjFileName->text();
}

// Rebuilds every grid record from m_models on each call, so the grid always shows the choices held
// until the save. Each value list follows the order of fields.
void TfrmEditAPub::showModels()
{
    const QStringList fields{QStringLiteral("ID"), QStringLiteral("UseStep"), QStringLiteral("ModelID"),
                             QStringLiteral("ModelName")};
    QList<QSqlRecord> records;
    for (const PubModelRow &row : m_models.rows())
        records.append(RecordTableModel::makeRecord(fields, {row.id, row.useStep, row.modelId, row.modelName}));
    m_modelGrid->model()->setRecords(records);
    // With no templates no current row is set.
    if (!records.isEmpty())
        m_modelGrid->setCurrentRow(0);
}

void TfrmEditAPub::save()
{
    readFields();
    // SaveData works on a copy. Only a successful save copies it back into m_pub, and pubId(), and
    // through it ShowEditPub's savedId, reads from there.
    PubRecord pub = m_pub;
    const PubStore::SaveResult res = PubStore::SaveData(m_dm, pub, m_models);
    if (!res.ok) {
        // PubField::None marks a failure tied to no field, shown as an error. Any other field
        // gives a warning and focus on the code box for PubCode, or on the title box otherwise.
        if (res.field == PubStore::PubField::None) {
            MsgBox::error(this, res.message);
            return;
        }
        MsgBox::warning(this, res.message);
        QLineEdit *field = res.field == PubStore::PubField::PubCode ? m_pubCode : m_pubTitle;
        field->setFocus();
        return;
    }
    m_pub = pub;
    // Runs after a successful save and before accept, so the stored announcement and its notice
    // file agree.
    m_files.saved();
    accept();
}

void TfrmEditAPub::chooseNoticeFile()
{
    const QString source =
        FileDialog::getOpenFileName(this, QStringLiteral("选择公告附件文件(一般为公告的红头PDF文件或Word文件)"),
                                    QStringLiteral("Word,PDF附件文件(*.doc *.DOC *.docx *.pdf *.PDF)"));
    // An empty name means the file dialog was cancelled.
    if (source.isEmpty())
        return;
    // The current stored name is passed along with the chosen source. On success the box shows the
    // name the file was stored under.
    const PubNoticeFiles::Choice c = m_files.replace(m_fjFileName->text(), source);
    if (!c.ok) {
        // The current notice stays: nothing was replaced.
        MsgBox::error(this, c.message);
        return;
    }
    m_fjFileName->setText(c.storedName);
}

void TfrmEditAPub::viewNoticeFile()
{
    const QString name = m_fjFileName->text();
    if (name.isEmpty())
        return;
    // pathOf turns the stored name into the path the desktop shell opens.
    OpenWithShell(m_files.pathOf(name));
}

void TfrmEditAPub::importModels()
{
    // An empty result means no announcement was chosen.
    const auto chosen = SelectPub(this, m_dm);
    if (!chosen)
        return;
    // Fills m_models in place from the chosen announcement. Nothing reaches the database before
    // save().
    if (!PubStore::importModels(m_dm, chosen->id, m_models)) {
        MsgBox::error(this, QStringLiteral("读取数据库发生错误！"));
        return;
    }
    showModels();
}

void TfrmEditAPub::chooseTemplates()
{
    // The grid is rebuilt only when the chooser reports a change of m_models.
    if (SelectPubModels(this, m_dm, m_models))
        showModels();
}

void TfrmEditAPub::reject()
{
    // Runs before the dialog closes, so files copied in during a cancelled edit are not kept.
    m_files.discard();
    QDialog::reject();
}

bool TfrmEditAPub::eventFilter(QObject *watched, QEvent *event)
{
    // Only a double click on the notice box is taken. Returning true stops the box from handling
    // it too.
    if (watched == m_fjFileName && event->type() == QEvent::MouseButtonDblClick) {
        chooseNoticeFile();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowEditPub(QWidget *parent, TDM &dm, int id, int *savedId)
{
    // The dialog lives on the stack for the duration of exec().
    TfrmEditAPub dlg(dm, id, parent);
    if (!dlg.isReady())
        return false;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // savedId is written only after an accepted, and so saved, dialog.
    if (savedId)
        *savedId = dlg.pubId();
    return true;
}
