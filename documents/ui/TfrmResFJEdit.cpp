/*
 * Edits the name, picture and main-picture flag of one picture attachment of a lot. On opening,
 * the staged picture or the stored one is shown, while a new attachment only gets a proposed JPG
 * file name. Choosing a file, by the button or by double-clicking the name, reads the complete
 * picture and takes its name from the file. Confirming passes the dialog's state to
 * confirmPictureAttachment, which decides what to copy or stage. The checkbox is added to the
 * result only after that succeeds.
 */
#include "documents/ui/TfrmResFJEdit.h"

#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"
#include "catalogue/LotStore.h"
#include "documents/ui/PictureFrame.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmResFJEdit::TfrmResFJEdit(int fjId, const PictureAttachment &current, const QString &folder, QWidget *parent)
    : QDialog(parent), m_name(new QLineEdit(this)), m_choose(new QPushButton(QStringLiteral("..."), this)),
      m_picture(new PictureFrame(this)),
      m_asMainMap(new QCheckBox(QStringLiteral("作为竞价显示主图(显示于竞价模板中的图片框位置)"), this)),
      m_ok(new QPushButton(QStringLiteral("确认(&E)"), this)), m_cancel(new QPushButton(QStringLiteral("取消(&X)"), this)),
      m_folder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
{
    setWindowTitle(QStringLiteral("新增/修改拍品附件"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_name->setObjectName(QStringLiteral("edtFJName"));
    m_choose->setObjectName(QStringLiteral("btnChoose"));
    m_choose->setToolTip(QStringLiteral("选择附件图片"));
    m_choose->setAutoDefault(false);
    m_choose->setFixedWidth(36);
    m_picture->setObjectName(QStringLiteral("imgFJ"));
    m_picture->setMinimumSize(400, 300);
    m_asMainMap->setObjectName(QStringLiteral("chkAsMainMap"));
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    // The filter lets a double-click on the name field open the picture chooser.
    m_name->installEventFilter(this);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_choose);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("附件名称"), this), 0, 0);
    grid->addLayout(nameRow, 0, 1);
    auto *pictureLabel = new QLabel(QStringLiteral("附件图片"), this);
    pictureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(pictureLabel, 1, 0);
    grid->addWidget(m_picture, 1, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);

    auto *hint = new QLabel(QStringLiteral("请尽量将图片文件加工为1024*768大小，以免显示时发生失真。"), this);
    hint->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(m_asMainMap);
    layout->addWidget(hint);
    layout->addLayout(rightButtonRow({m_ok, m_cancel}));

    connect(m_choose, &QPushButton::clicked, this, &TfrmResFJEdit::choosePicture);
    connect(m_ok, &QPushButton::clicked, this, &TfrmResFJEdit::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    installEnterMovesFocus(this);

    m_name->setText(current.name);
    m_asMainMap->setChecked(current.asMainMap);
    // The file name is owned only when one was given, following the same rule as the document
    // attachment dialog.
    if (fjId >= 0 || !current.fileName.isEmpty()) {
        m_fileName = current.fileName;
        m_ownsFileName = !m_fileName.isEmpty();
    }
    if (m_ownsFileName)
        m_stagedFileName = current.stagedFileName;
    // A new attachment starts with a proposed name and no picture shown, so m_picturePath stays
    // empty.
    if (m_fileName.isEmpty())
        m_fileName = newAttachmentFileName(m_folder, QStringLiteral("JPG"));
    else if (!m_stagedFileName.isEmpty())
        showFile(m_folder + m_stagedFileName);  // chosen earlier, not yet saved
    else
        showFile(m_folder + m_fileName);
}

void TfrmResFJEdit::showFile(const QString &path)
{
    // The attachment's own file is shown as it is: a damaged one simply shows
    // nothing and the operator chooses the picture again.
    if (!QFileInfo::exists(path))
        return;
    // The format is decided by the file's content, not its extension, so a wrongly named file
    // still reads.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage img = reader.read();
    // A picture that cannot be read leaves the frame and m_picturePath as they were.
    if (img.isNull())
        return;
    m_picture->setImage(img);
    // m_picturePath tracks the picture on show, and confirm hands it on as the source.
    m_picturePath = path;
}

bool TfrmResFJEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::MouseButtonDblClick) {
        choosePicture();
        // Returning true consumes the double-click, so the line edit does not act on it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmResFJEdit::choosePicture()
{
    const QString file = FileDialog::getOpenFileName(
        this, QStringLiteral("选择资源附件图片"),
        QStringLiteral("All (*.jpg *.jpeg);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)"));
    // A cancelled file dialog changes nothing.
    if (file.isEmpty())
        return;
    // A file that does not read as a complete picture is refused, and the picture shown before
    // stays.
    const QImage img = readCompletePicture(file);
    if (img.isNull()) {
        MsgBox::warning(this, QStringLiteral("选定的文件可能不是完整的图片文件，不能打开查看！"));
        return;
    }
    m_picture->setImage(img);
    m_picturePath = file;
    // The name is replaced by one derived from the chosen file, overwriting any name typed before.
    m_name->setText(attachmentNameFromFile(file));
}

void TfrmResFJEdit::confirm()
{
    PictureConfirmInput in;
    in.folder = m_folder;
    in.fileName = m_fileName;
    in.ownsFileName = m_ownsFileName;
    in.picturePath = m_picturePath;
    in.name = m_name->text();
    in.stagedFileName = m_stagedFileName;
    // The helper checks the name and picture and writes the file; the dialog only reports its
    // message and takes over its names.
    const PictureConfirmResult r = confirmPictureAttachment(in);
    if (!r.ok) {
        // A failed copy is an error; other refusals are warnings, and focus goes to the name only
        // when a picture has been chosen.
        if (r.copyFailed) {
            MsgBox::error(this, r.message);
        } else {
            MsgBox::warning(this, r.message);
            if (!in.picturePath.isEmpty())
                m_name->setFocus();
        }
        return;
    }
    // After confirming, fileName() reports the name the helper settled on, which can differ from
    // the one proposed on opening.
    m_fileName = r.fileName;
    m_result.name = r.name;
    m_result.fileName = r.fileName;
    m_result.stagedFileName = r.stagedFileName;
    // The main-picture flag is read from the checkbox here, since the helper never sees it.
    m_result.asMainMap = m_asMainMap->isChecked();
    accept();
}

std::optional<PictureAttachment> EditPictureAttachment(QWidget *parent, int fjId, const PictureAttachment &current,
                                                       const QString &folder)
{
    TfrmResFJEdit dlg(fjId, current, folder, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.attachment();
}

std::optional<PictureAttachment> EditPictureAttachment(QWidget *parent, int fjId, const PictureAttachment &current)
{
    return EditPictureAttachment(parent, fjId, current, LotStore::attachmentFolder());
}
