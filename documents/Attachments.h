#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Files of a lot's attachments: pictures (".JPG") and documents (".RVF") kept
// side by side in one folder, each under a name made from the time it was
// added.

// A picture attachment as the lot editor holds it.
struct PictureAttachment
{
    QString name;      // the attachment's name ("附件名称")
    QString fileName;  // bare file name in the attachments' folder
    bool asMainMap = false;  // shown in the picture area of the bidding display
    // A new picture chosen for a stored file, waiting beside it (bare name)
    // until the lot is saved; empty when the stored picture stands.
    QString stagedFileName;
};

// A bare file name "yyyyMMddhhmmss.<ext>" from the program's clock that no
// file in the folder has yet, in any letter case; when the second is taken a
// suffix "_1", "_2", ... keeps one attachment from overwriting another.
QString newAttachmentFileName(const QString &folder, const QString &ext);

// The name an attachment gets from a chosen file: the file's name up to its
// first "." ("a.b.c.jpg" gives "a").
QString attachmentNameFromFile(const QString &path);

// True when a file of that bare name, in any letter case, is in the folder.
bool attachmentFileExists(const QString &folder, const QString &fileName);

// True when the file is a complete JPEG picture that can be shown: it decodes
// without error or warning, so a cut-off download, another format under a
// ".jpg" name or a text file is refused.
bool isReadablePicture(const QString &path);
// The picture of such a file, or a null image when it is refused.
QImage readCompletePicture(const QString &path);

// What the picture dialog has when the operator confirms it.
struct PictureConfirmInput
{
    QString folder;      // the attachments' folder, ending with "/"
    QString fileName;    // the attachment's bare file name
    bool ownsFileName = false;  // the name was the attachment's before the dialog opened
    QString picturePath; // the picture shown, empty when none
    QString name;        // the attachment's name as typed
    QString stagedFileName;  // the picture already staged for the owned file, if any
};

struct PictureConfirmResult
{
    bool ok = false;
    QString message;   // the text to show when not ok
    QString name;      // the name without surrounding spaces
    QString fileName;  // the bare file name the picture now has in the folder
    // For an owned file: the bare name of the staged picture that replaces it
    // once the lot is saved; empty when the stored picture stays.
    QString stagedFileName;
    bool copied = false;  // a file was written into the folder
    bool copyFailed = false;  // the message is about the copy, not the input
};

// Checks the dialog's input and puts the picture into the attachments'
// folder, byte for byte. A new attachment's picture goes under its file name
// (a name freshly proposed by the dialog that another file has taken
// meanwhile gives way to a new unique name). A file the attachment already
// owns is never touched here: the new picture is staged beside it, and the
// lot editor puts it in place only when the lot is saved.
PictureConfirmResult confirmPictureAttachment(const PictureConfirmInput &in);

// Where a picture of that size goes in the frame: shrunk to fit when larger
// (never enlarged), keeping its proportions, centred. Empty for an empty
// picture or frame.
QRect shrinkToFit(const QSize &picture, const QRect &frame);
