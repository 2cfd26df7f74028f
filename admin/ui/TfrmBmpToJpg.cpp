/*
 * Lists the bitmaps of chosen folders and converts them on a thread made with QThread::create.
 * m_entries[i] belongs to list row i + 1, because row 0 is the blank item added in the
 * constructor. The worker converts a copy of the entries, writes m_result and polls m_cancel; for
 * each file it posts entryStarted to the window's thread with a queued call, and the thread's
 * finished signal is queued as well, so conversionFinished comes after those reports. A non-null
 * m_worker marks a run in progress and blocks closing, rejecting and a second start.
 */
#include "admin/ui/TfrmBmpToJpg.h"

#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"
#include "app/ui/PubUi.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

using PictureTools::BmpEntry;

TfrmBmpToJpg::TfrmBmpToJpg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("BMP位图文件批量转换为JPG文件"));
    setObjectName(QStringLiteral("TfrmBmpToJpg"));

    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("folderEdit"));
    m_folderEdit->setReadOnly(true);
    m_choose = namedButton(QStringLiteral("选择目录"), "chooseButton", this);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("bitmapList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The blank first row that no entry belongs to.
    m_list->addItem(QString());

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    // A 0..1 range shows an empty bar while idle (0..0 would show a busy indicator);
    // startConversion widens it.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    m_start = namedButton(QStringLiteral("开始转换(&S)"), "startButton", this);
    m_stop = namedButton(QStringLiteral("停止"), "stopButton", this);
    m_exit = namedButton(QStringLiteral("退出(&X)"), "exitButton", this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("文件所在目录"), this), 0, 0);
    grid->addWidget(m_folderEdit, 0, 1);
    grid->addWidget(m_choose, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("位图文件列举"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(m_list, 1, 1, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_progress);
    layout->addLayout(rightButtonRow({m_start, m_stop, m_exit}));
    resize(560, 420);

    connect(m_choose, &QPushButton::clicked, this, &TfrmBmpToJpg::chooseFolder);
    connect(m_start, &QPushButton::clicked, this, &TfrmBmpToJpg::startConversion);
    connect(m_stop, &QPushButton::clicked, this, &TfrmBmpToJpg::stopConversion);
    connect(m_exit, &QPushButton::clicked, this, &TfrmBmpToJpg::reject);
    setRunning(false);
}

TfrmBmpToJpg::~TfrmBmpToJpg()
{
    // The worker's lambda captures this, so the run is cancelled and waited for before the
    // dialog's members are destroyed.
    if (m_worker) {
        m_cancel = true;
        m_worker->wait();
        delete m_worker;
    }
}

void TfrmBmpToJpg::reject()
{
    // The Escape key also ends up here; it is ignored while a run is going on.
    if (isConverting())
        return;
    QDialog::reject();
}

void TfrmBmpToJpg::closeEvent(QCloseEvent *event)
{
    if (isConverting()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmBmpToJpg::chooseFolder()
{
    QString folder;
    if (!BrowseForFolder(this, QStringLiteral("选择路径"), &folder))
        return;
    m_folderEdit->setText(QDir::toNativeSeparators(folder));
    // Appended even when the folder was listed before: each listing is
    // converted again, to the same result.
    const QList<BmpEntry> found = PictureTools::ListBitmaps(folder);
    // Entries accumulate across every folder chosen; none are ever removed.
    for (const BmpEntry &e : found) {
        m_entries.append(e);
        m_list->addItem(e.relativePath);
    }
}

void TfrmBmpToJpg::startConversion()
{
    if (isConverting())
        return;
    m_cancel = false;
    // At least 1 so that an empty list does not turn the bar into a busy indicator; with 3 entries
    // the range is 0..3.
    m_progress->setRange(0, std::max<int>(1, int(m_entries.size())));
    m_progress->setValue(0);
    // The worker gets its own copy, so it never reads m_entries, which belongs to the window's
    // thread.
    const QList<BmpEntry> entries = m_entries;
    m_worker = QThread::create([this, entries] {
        // m_result is written on the worker and read only in conversionFinished, after wait().
        m_result = PictureTools::ConvertBitmaps(entries, &m_cancel, [this](int index, const BmpEntry &) {
            QMetaObject::invokeMethod(this, [this, index] { entryStarted(index); }, Qt::QueuedConnection);
        });
    });
    // Queued behind the progress reports the run posted before it ended.
    connect(m_worker, &QThread::finished, this, &TfrmBmpToJpg::conversionFinished, Qt::QueuedConnection);
    setRunning(true);
    m_worker->start();
}

void TfrmBmpToJpg::stopConversion()
{
    // The flag is only polled by the run between files; disabling the button keeps it to a single
    // press.
    m_cancel = true;
    m_stop->setEnabled(false);
}

void TfrmBmpToJpg::entryStarted(int index)
{
    // Entry 0 sits in row 1, hence the +1; the bar value is the number of files started before
    // this one.
    m_list->setCurrentRow(index + 1);
    m_progress->setValue(index);
}

void TfrmBmpToJpg::conversionFinished()
{
    // Nothing to do once the worker has already been cleaned up.
    if (!m_worker)
        return;
    // finished is emitted from the thread itself, so wait() makes sure it has fully ended before
    // it is deleted.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    // processed rather than the entry count, so a stopped run shows how far it got.
    m_progress->setValue(m_result.processed);
    setRunning(false);
    MsgBox::information(this, PictureTools::GetFinishMessage(m_result));
}

void TfrmBmpToJpg::setRunning(bool running)
{
    m_choose->setEnabled(!running);
    m_start->setEnabled(!running);
    m_exit->setEnabled(!running);
    m_stop->setEnabled(running);
}

void ShowBmpToJpg(QWidget *parent)
{
    TfrmBmpToJpg dialog(parent);
    dialog.exec();
}
