#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class PictureFrame;
class QProgressDialog;
class QPushButton;
class QTemporaryDir;
class ScanJob;
struct ScanOutcome;
struct ScannerDevice;

// One identity-card picture of a registration (front or back): the picture
// shrunk to fit, "选择文件" for a JPEG file, "获取图象" for a scan and
// "查看原图" for the picture at full size. A picture chosen or scanned here
// waits as a complete JPEG in a temporary folder of the widget's own until
// the registration editor copies it in its save.
class IdCardPicture : public QWidget
{
    Q_OBJECT
public:
    explicit IdCardPicture(QWidget *parent = nullptr);
    ~IdCardPicture() override;

    // Shows the registration's stored picture (a missing or unreadable file
    // shows none); a new picture not yet saved stays in front of it.
    void setStoredFile(const QString &absolutePath);
    bool hasNewPicture() const;
    // The new picture's file: a complete JPEG, absolute path.
    QString newPictureFile() const;
    // Drops the new picture (its temporary file is deleted) and shows the
    // stored one again.
    void clearNewPicture();

private:
    void chooseFile();
    void acquire();
    void viewOriginal();
    void onDevicesListed(const QList<ScannerDevice> &devices, const QString &error);
    void onProgress(int percent);
    void onScanFinished(const ScanOutcome &outcome);
    void startScan(const QString &device);
    void setNewPicture(const QString &file, const QImage &image);
    void showStored();
    void setBusy(bool busy);
    void updateButtons();
    // A fresh file name in the widget's temporary folder; empty (after a
    // message) when the folder cannot be made.
    QString nextTempFile();

    PictureFrame *m_frame;
    QPushButton *m_choose;
    QPushButton *m_acquire;
    QPushButton *m_view;
    ScanJob *m_job;
    QPointer<QProgressDialog> m_progress;
    QPointer<QWidget> m_viewer;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    int m_tempCount = 0;
    QString m_storedFile;
    QString m_newFile;
    QString m_scanTarget;
    bool m_busy = false;
};
