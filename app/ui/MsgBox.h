#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Every message box of the program goes through here; texts are shown as
// plain text, so a stored name with markup in it reads as typed. Tests switch on the
// script mode: boxes are then not shown, their texts are recorded and
// questions take the queued answers (Yes when none is queued).
namespace MsgBox {

void information(QWidget *parent, const QString &text);
void warning(QWidget *parent, const QString &text);
// The same with its own caption instead of the program's title.
void warning(QWidget *parent, const QString &text, const QString &caption);
void error(QWidget *parent, const QString &text);
void error(QWidget *parent, const QString &text, const QString &caption);
// A warning box with Yes and No; true for Yes.
bool question(QWidget *parent, const QString &text);
// The same question under another icon.
bool question(QWidget *parent, const QString &text, QMessageBox::Icon icon);
// An input box with OK and Cancel: the text entered, and in *ok whether OK
// was pressed. In script mode the label is recorded like a message text, the
// prefilled text is kept for lastTextInitial() and the next queued text is
// the answer (cancelled when none is queued).
QString getText(QWidget *parent, const QString &title, const QString &label, const QString &initial = QString(),
                bool *ok = nullptr);

struct Shown
{
    QMessageBox::Icon icon;
    QString text;
    QString caption; // empty: the program's title
};

void setScripted(bool on);
bool isScripted();
void queueAnswer(bool yes);
void queueText(const QString &text);
void queueTextCancel();
QString lastTextInitial();
QList<Shown> shown();
QStringList shownTexts();
void clearShown();

} // namespace MsgBox

// File and colour dialogs with the same seam: in script mode they return the
// queued answer (empty, meaning cancelled, when none is queued).
namespace FileDialog {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter,
                        const QString &dir = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
                        const QString &dir = QString());
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = QString());
void queueFileName(const QString &name);

} // namespace FileDialog
