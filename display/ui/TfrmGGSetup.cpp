/*
 * Sets up the picture slideshow in a dialog that is not modal. It picks a folder, lists that
 * folder's pictures through AdLoop, and starts a TfrmGGShow either on the second screen or on this
 * one. setPath always updates m_path and m_files together, and startShow hands both to the show
 * with the chosen interval. The folder is remembered through AdLoop and restored when the dialog
 * opens. The last show started is kept in m_show, which runningShow returns.
 */
#include "display/ui/TfrmGGSetup.h"

#include "display/AdLoop.h"

#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"
#include "app/ui/SecondScreen.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QStringListModel>
#include <QVBoxLayout>

TfrmGGSetup::TfrmGGSetup(QWidget *parent)
    : QDialog(parent), m_pathEdit(new QLineEdit), m_list(new QListView), m_model(new QStringListModel(this)),
      m_interval(new QSpinBox), m_choose(namedButton(QStringLiteral("选择路径"), "chooseButton", this)),
      m_bigScreen(namedButton(QStringLiteral("大屏播放(&P)"), "bigScreenButton", this)),
      m_thisScreen(namedButton(QStringLiteral("本屏播放(&P)"), "thisScreenButton", this)),
      m_close(namedButton(QStringLiteral("关闭(&X)"), "closeButton", this))
{
    setWindowTitle(QStringLiteral("广告轮播设置"));
    resize(520, 460);

    m_pathEdit->setObjectName(QStringLiteral("pathEdit"));
    m_pathEdit->setReadOnly(true);
    // The filter lets a double click on the read-only path open the folder chooser.
    m_pathEdit->installEventFilter(this);
    auto *pathBox = new QGroupBox(QStringLiteral("指定广告图片存放目录"));
    auto *pathRow = new QHBoxLayout(pathBox);
    pathRow->addWidget(m_pathEdit, 1);
    pathRow->addWidget(m_choose);

    // A folder may hold thousands of pictures: a plain list of names with
    // rows of one height lays them out at once.
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *listBox = new QGroupBox(QStringLiteral("指定目录下的图片文件"));
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(m_list);

    m_interval->setObjectName(QStringLiteral("intervalSpin"));
    m_interval->setRange(AdLoop::kMinInterval, AdLoop::kMaxInterval);
    m_interval->setValue(AdLoop::kDefaultInterval);
    auto *intervalLabel = new QLabel(QStringLiteral("播放循环间隔(秒)"));
    intervalLabel->setBuddy(m_interval);
    auto *intervalRow = new QHBoxLayout;
    intervalRow->addWidget(intervalLabel);
    intervalRow->addWidget(m_interval);
    intervalRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pathBox);
    layout->addWidget(listBox, 1);
    layout->addLayout(intervalRow);
    layout->addLayout(rightButtonRow({m_bigScreen, m_thisScreen, m_close}));

    connect(m_choose, &QPushButton::clicked, this, &TfrmGGSetup::choosePath);
    connect(m_bigScreen, &QPushButton::clicked, this, [this] { startShow(true); });
    connect(m_thisScreen, &QPushButton::clicked, this, [this] { startShow(false); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    const QString remembered = AdLoop::readLastPath();
    if (!remembered.isEmpty())
        setPath(remembered);
}

TfrmGGShow *TfrmGGSetup::runningShow() const
{
    return m_show.data();
}

bool TfrmGGSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pathEdit && event->type() == QEvent::MouseButtonDblClick) {
        choosePath();
        // Returning true consumes the double click, so the line edit does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmGGSetup::setPath(const QString &folder)
{
    // A trailing slash is added. For example, "D:/ads" becomes "D:/ads/", the form that is shown,
    // listed and remembered.
    m_path = AdLoop::withTrailingSlash(folder);
    m_pathEdit->setText(m_path);
    m_files = AdLoop::pictureFiles(m_path);
    m_model->setStringList(m_files);
}

void TfrmGGSetup::choosePath()
{
    // The chooser starts in the current folder. An empty result means the operator cancelled, and
    // the path and list stay as they are.
    const QString folder =
        FileDialog::getExistingDirectory(this, QStringLiteral("选择图片文件所在路径"), m_path);
    if (folder.isEmpty())
        return;
    setPath(folder);
    // A folder without pictures is still shown and listed as empty, but it is not remembered.
    if (m_files.isEmpty()) {
        MsgBox::warning(this, QStringLiteral("没有可以播放的图片文件文件！"));
        return;
    }
    // Not being able to remember the folder does not stop the show.
    AdLoop::writeLastPath(m_path);
}

void TfrmGGSetup::startShow(bool secondScreen)
{
    if (m_path.isEmpty()) {
        MsgBox::warning(this, QStringLiteral("请指定播放目录！"));
        return;
    }
    if (m_files.isEmpty()) {
        MsgBox::warning(this, QStringLiteral("没有可播放的文件！"));
        return;
    }
    // If UseScreen2 returns false, the show is not started.
    if (secondScreen && !UseScreen2(this))
        return;
    // The show belongs to the main window, not to this dialog, so it runs on
    // after the dialog is closed.
    auto *show = new TfrmGGShow(m_path, m_files, m_interval->value(), parentWidget());
    if (secondScreen) {
        if (!show->placeOnSecondScreen()) {
            // The second screen went away between the check and now.
            delete show;
            UseScreen2(this);
            return;
        }
    } else {
        show->placeOnThisScreen();
    }
    show->start();
    // Each start creates a new show; m_show refers only to the latest one.
    m_show = show;
}

TfrmGGSetup *ShowGGSetup(QWidget *parent)
{
    auto *dialog = new TfrmGGSetup(parent);
    // The dialog returns at once and deletes itself when closed, so the returned pointer is
    // invalid after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}
