/*
 * Shows one identity-card picture and lets the operator replace it with a chosen JPEG file or a
 * scan. Each new picture is a numbered file of its own in a temporary folder made on first need;
 * setNewPicture deletes the file it replaces, and clearNewPicture deletes it and falls back to the
 * stored file. A scan takes two rounds on the ScanJob: acquire lists the devices, onDevicesListed
 * picks one (asking when there are several), startScan starts it under a window-modal progress
 * dialog, and onScanFinished closes the dialog and either takes the JPEG or deletes the target.
 * m_busy keeps the choose and scan buttons disabled from the listing until the scan ends.
 */
#include "registration/ui/IdCardPicture.h"

#include "app/FileUtil.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"
#include "documents/Attachments.h"
#include "documents/ui/PictureFrame.h"
#include "registration/Scanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

IdCardPicture::IdCardPicture(QWidget *parent)
    : QWidget(parent), m_frame(new PictureFrame(this)), m_choose(new QPushButton(QStringLiteral("选择文件"), this)),
      m_acquire(new QPushButton(QStringLiteral("获取图象"), this)),
      m_view(new QPushButton(QStringLiteral("查看原图"), this)), m_job(new ScanJob(this))
{
    m_frame->setObjectName(QStringLiteral("imgPicture"));
    m_choose->setObjectName(QStringLiteral("btnChooseFile"));
    m_acquire->setObjectName(QStringLiteral("btnAcquire"));
    m_view->setObjectName(QStringLiteral("btnViewOriginal"));
    // Not auto-default, so in a dialog holding this widget a focused button does not become the
    // default that Enter presses.
    for (QPushButton *b : {m_choose, m_acquire, m_view})
        b->setAutoDefault(false);
    m_frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addLayout(rightButtonRow({m_choose, m_acquire, m_view}));

    connect(m_choose, &QPushButton::clicked, this, &IdCardPicture::chooseFile);
    connect(m_acquire, &QPushButton::clicked, this, &IdCardPicture::acquire);
    connect(m_view, &QPushButton::clicked, this, &IdCardPicture::viewOriginal);
    connect(m_job, &ScanJob::devicesListed, this, &IdCardPicture::onDevicesListed);
    connect(m_job, &ScanJob::progress, this, &IdCardPicture::onProgress);
    connect(m_job, &ScanJob::finished, this, &IdCardPicture::onScanFinished);
    updateButtons();
}

// Without this delete, m_tempDir, a member, would be destroyed (and its folder removed) before
// QWidget's destructor deletes the job as a child.
IdCardPicture::~IdCardPicture()
{
    // A scan still running stops here, before its folder goes away.
    delete m_job;
}

void IdCardPicture::setStoredFile(const QString &absolutePath)
{
    m_storedFile = absolutePath;
    // While a new picture waits, only the path is recorded; it shows once clearNewPicture drops
    // the new picture.
    if (!hasNewPicture())
        showStored();
}

bool IdCardPicture::hasNewPicture() const
{
    return !m_newFile.isEmpty();
}

QString IdCardPicture::newPictureFile() const
{
    return m_newFile;
}

void IdCardPicture::clearNewPicture()
{
    if (!m_newFile.isEmpty())
        QFile::remove(m_newFile);
    m_newFile.clear();
    showStored();
}

void IdCardPicture::showStored()
{
    // A stored picture that cannot be read simply shows nothing; the
    // operator scans or chooses it again.
    QImage image;
    // The format is taken from the data, not the extension; a failed read gives a null image,
    // which empties the frame and disables 查看原图.
    if (!m_storedFile.isEmpty() && QFileInfo::exists(m_storedFile)) {
        QImageReader reader(m_storedFile);
        reader.setDecideFormatFromContent(true);
        image = reader.read();
    }
    m_frame->setImage(image);
    updateButtons();
}

void IdCardPicture::setNewPicture(const QString &file, const QImage &image)
{
    // Only the file being replaced is deleted; passing the same path again keeps it.
    if (!m_newFile.isEmpty() && m_newFile != file)
        QFile::remove(m_newFile);
    m_newFile = file;
    m_frame->setImage(image);
    updateButtons();
}

QString IdCardPicture::nextTempFile()
{
    // The folder is made on first use and lives as long as the widget; QTemporaryDir removes it
    // with its contents when destroyed.
    if (!m_tempDir) {
        m_tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillon-idcard-XXXXXX"));
        if (!m_tempDir->isValid()) {
            const QString why = m_tempDir->errorString();
            // Dropped so the next picture tries to make the folder again.
            m_tempDir.reset();
            MsgBox::error(this, QStringLiteral("不能建立临时文件夹：") + why);
            return {};
        }
    }
    // Each picture gets a name of its own, so the one the editor may be
    // holding is never written over.
    return m_tempDir->filePath(QStringLiteral("picture-%1.JPG").arg(++m_tempCount));
}

void IdCardPicture::chooseFile()
{
    const QString file = FileDialog::getOpenFileName(
        this, QStringLiteral("选择附件图片文件"), QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)"));
    if (file.isEmpty())
        return;
    const QImage image = readCompletePicture(file);
    if (image.isNull()) {
        MsgBox::warning(this, QStringLiteral("选定的文件可能不是完整的图片文件，不能打开查看！"));
        return;
    }
    // A copy of our own: the chosen file may change or vanish before the save.
    const QString target = nextTempFile();
    // nextTempFile has already shown its message.
    if (target.isEmpty())
        return;
    QString error;
    if (!CopyFileStream(file, target, &error)) {
        MsgBox::error(this, QStringLiteral("不能复制图片文件：") + error);
        return;
    }
    setNewPicture(target, image);
}

void IdCardPicture::acquire()
{
    // A click while a listing or scan runs does nothing; the buttons are disabled then as well.
    if (m_job->isRunning())
        return;
    setBusy(true);
    m_job->listDevices();
}

void IdCardPicture::onDevicesListed(const QList<ScannerDevice> &devices, const QString &error)
{
    // An error from SANE is shown in preference; with none and no device, the fixed no-scanner
    // text. Busy ends here because no scan follows.
    if (!error.isEmpty() || devices.isEmpty()) {
        setBusy(false);
        MsgBox::warning(this, error.isEmpty() ? Scanner::noScannerMessage() : error);
        return;
    }
    // A single device is used without asking.
    QString device = devices.front().name;
    if (devices.size() > 1) {
        QStringList labels;
        for (const ScannerDevice &d : devices)
            labels << d.label();
        QInputDialog choice(this);
        choice.setWindowTitle(QStringLiteral("选择扫描仪"));
        choice.setLabelText(QStringLiteral("请选择用来扫描证件的扫描仪："));
        choice.setComboBoxItems(labels);
        choice.setComboBoxEditable(false);
        choice.setOkButtonText(QStringLiteral("确定"));
        choice.setCancelButtonText(QStringLiteral("取消"));
        if (choice.exec() != QDialog::Accepted) {
            setBusy(false);
            return;
        }
        // The chosen label is mapped back by position; labels that repeat all give the first
        // device carrying that label.
        const qsizetype index = labels.indexOf(choice.textValue());
        if (index < 0) {
            setBusy(false);
            return;
        }
        device = devices.at(index).name;
    }
    startScan(device);
}

void IdCardPicture::startScan(const QString &device)
{
    // Remembered so onScanFinished can delete it when the scan fails or is cancelled.
    m_scanTarget = nextTempFile();
    // scan() is false only while the job runs; nextTempFile has already explained an empty name.
    if (m_scanTarget.isEmpty() || !m_job->scan(device, m_scanTarget)) {
        setBusy(false);
        return;
    }
    // Window-modal: the rest of the program goes on while the page comes in.
    m_progress = new QProgressDialog(QStringLiteral("正在从扫描仪获取图象，请稍候……"), QStringLiteral("取消"), 0, 100, this);
    m_progress->setObjectName(QStringLiteral("dlgScanProgress"));
    m_progress->setWindowTitle(QStringLiteral("获取图象"));
    m_progress->setWindowModality(Qt::WindowModal);
    // Shown at once rather than after the usual delay, and neither closed nor reset by reaching
    // 100; onScanFinished alone closes it.
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    // The dialog's cancel only asks the job to stop; finished() still follows with Cancelled and
    // does the cleanup.
    connect(m_progress, &QProgressDialog::canceled, m_job, &ScanJob::cancel);
    m_progress->show();
}

void IdCardPicture::onProgress(int percent)
{
    // m_progress is a QPointer, null once the dialog has been deleted.
    if (!m_progress)
        return;
    if (percent < 0) {
        m_progress->setRange(0, 0);  // a page of unknown length: busy bar
    } else {
        // The range is set again each time because an earlier −1 left a busy range: −1 then 40
        // shows a busy bar, then 40%.
        m_progress->setRange(0, 100);
        m_progress->setValue(percent);
    }
}

void IdCardPicture::onScanFinished(const ScanOutcome &outcome)
{
    if (m_progress) {
        // Cut from the job first, so nothing from the dialog reaches cancel() while it goes away.
        m_progress->disconnect(m_job);
        m_progress->hide();
        m_progress->deleteLater();
    }
    setBusy(false);
    if (outcome.status == ScanOutcome::Ok) {
        // The JPEG is read back before it becomes the new picture; one that cannot be read is
        // deleted so it is never saved.
        const QImage image = readCompletePicture(outcome.jpegFile);
        if (!image.isNull()) {
            setNewPicture(outcome.jpegFile, image);
            return;
        }
        QFile::remove(outcome.jpegFile);
        MsgBox::warning(this, QStringLiteral("扫描得到的图像不能打开，请重新扫描！"));
        return;
    }
    // On failure or cancel the partial target is deleted, unless it is already the new picture's
    // file.
    if (!m_scanTarget.isEmpty() && m_scanTarget != m_newFile)
        QFile::remove(m_scanTarget);
    // A cancel is only information; any other failure is a warning with the job's message.
    if (outcome.status == ScanOutcome::Cancelled)
        MsgBox::information(this, outcome.message);
    else
        MsgBox::warning(this, outcome.message);
}

void IdCardPicture::viewOriginal()
{
    // The frame shows the new picture if any, else the stored one; that is what opens at full
    // size.
    const QImage &image = m_frame->image();
    if (image.isNull())
        return;
    // Made once and reused; WA_DeleteOnClose deletes it on close and the QPointer then turns null,
    // so the next view makes a fresh one.
    if (!m_viewer) {
        auto *area = new QScrollArea(this);
        // A window of its own, though still a child, so it goes with this widget.
        area->setWindowFlag(Qt::Window);
        area->setAttribute(Qt::WA_DeleteOnClose);
        area->setObjectName(QStringLiteral("wndOriginal"));
        area->setWindowTitle(QStringLiteral("查看原图"));
        area->setAlignment(Qt::AlignCenter);
        auto *label = new QLabel(area);
        label->setObjectName(QStringLiteral("lblOriginal"));
        area->setWidget(label);
        m_viewer = area;
    }
    auto *area = static_cast<QScrollArea *>(m_viewer.data());
    auto *label = static_cast<QLabel *>(area->widget());
    label->setPixmap(QPixmap::fromImage(image));
    label->resize(image.size());
    // As large as the picture, within the screen; the rest scrolls.
    const QScreen *screen = QGuiApplication::screenAt(mapToGlobal(rect().center()));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // A 1920 × 1080 available area allows at most 1728 × 972; with no screen at all 1024 × 768 is
    // used.
    const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(1024, 768);
    // The scroll area's frame on both sides plus 2 pixels, added to the picture size.
    const int frame = 2 * area->frameWidth() + 2;
    area->resize(std::min(image.width() + frame, room.width()), std::min(image.height() + frame, room.height()));
    area->show();
    area->raise();
    area->activateWindow();
}

void IdCardPicture::setBusy(bool busy)
{
    m_busy = busy;
    updateButtons();
}

void IdCardPicture::updateButtons()
{
    m_choose->setEnabled(!m_busy);
    m_acquire->setEnabled(!m_busy);
    // 查看原图 follows whether a picture is shown, not m_busy, so it stays usable during a scan.
    m_view->setEnabled(!m_frame->image().isNull());
}
