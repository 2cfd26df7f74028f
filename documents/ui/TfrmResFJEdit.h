#pragma once

#include "documents/Attachments.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class PictureFrame;

// "新增/修改拍品附件": the name, picture and main-picture flag of one picture
// attachment of a lot. The dialog only writes picture files (a new
// attachment's file, or a staged replacement of a stored one); the lot
// editor keeps the attachment rows and settles the files on save or close.
class TfrmResFJEdit : public QDialog
{
    Q_OBJECT
public:
    // fjId is -1 for a new attachment; folder is the attachments' folder.
    TfrmResFJEdit(int fjId, const PictureAttachment &current, const QString &folder, QWidget *parent = nullptr);

    // The attachment as confirmed (valid after the dialog was accepted).
    const PictureAttachment &attachment() const { return m_result; }
    // The attachment's file name, fixed when the dialog opened.
    const QString &fileName() const { return m_fileName; }
    // The picture shown, empty when none.
    const QString &picturePath() const { return m_picturePath; }

    QLineEdit *m_name;
    QPushButton *m_choose;
    PictureFrame *m_picture;
    QCheckBox *m_asMainMap;
    QPushButton *m_ok;
    QPushButton *m_cancel;

public slots:
    void choosePicture();
    void confirm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFile(const QString &path);

    QString m_folder;
    QString m_fileName;
    bool m_ownsFileName = false;
    QString m_stagedFileName;
    QString m_picturePath;
    PictureAttachment m_result;
};

// Opens the picture attachment dialog (fjId -1 for a new attachment) on the
// folder LotStore::attachmentFolder(); the confirmed attachment, or nothing
// when cancelled.
std::optional<PictureAttachment> EditPictureAttachment(QWidget *parent, int fjId, const PictureAttachment &current);
// The same on another folder.
std::optional<PictureAttachment> EditPictureAttachment(QWidget *parent, int fjId, const PictureAttachment &current,
                                                       const QString &folder);
