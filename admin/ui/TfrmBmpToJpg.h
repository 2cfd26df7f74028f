#pragma once

#include "admin/PictureTools.h"

#include <QDialog>
#include <QList>

#include <atomic>

class QCloseEvent;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QThread;

// "BMP位图文件批量转换为JPG文件": bitmaps of chosen folders are listed and
// converted into JPEG files beside them, on a worker thread so that the
// window stays responsive and the run can be stopped between files. The list
// starts with an empty entry that is never converted and is only added to;
// an entry found in a subfolder shows its path below the chosen folder.
// Children carry object names for the tests: "folderEdit", "bitmapList",
// "progressBar", "chooseButton", "startButton", "stopButton", "exitButton".
class TfrmBmpToJpg : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBmpToJpg(QWidget *parent = nullptr);
    // Stops a run still going and waits for its current file.
    ~TfrmBmpToJpg() override;

    bool isConverting() const { return m_worker != nullptr; }

public slots:
    // While converting the window cannot be closed; "停止" ends the run first.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // "选择目录": the folder picker, then the folder's bitmaps are appended.
    void chooseFolder();
    // "开始转换(&S)": every entry after the empty first one, in order.
    void startConversion();
    void stopConversion();
    void entryStarted(int index);
    void conversionFinished();
    void setRunning(bool running);

    QLineEdit *m_folderEdit;
    QListWidget *m_list;
    QProgressBar *m_progress;
    QPushButton *m_choose;
    QPushButton *m_start;
    QPushButton *m_stop;
    QPushButton *m_exit;
    // One per list row after the empty first one.
    QList<PictureTools::BmpEntry> m_entries;
    QThread *m_worker = nullptr;
    std::atomic_bool m_cancel{false};
    PictureTools::ConvertResult m_result;
};

// Opens "BMP位图文件批量转换为JPG文件" modally.
void ShowBmpToJpg(QWidget *parent);
