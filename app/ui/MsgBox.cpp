/*
 * Sends every message box, question, text input and file dialog through one switch. In script mode
 * nothing is shown: each call is appended to a shared record and takes its answer from a queue.
 * Otherwise a real Qt dialog is built with Chinese button texts. The static State holds the mode,
 * the queued yes/no and text answers, the last prefilled text and the record. FileDialog keeps its
 * own queue but reads the same mode.
 */
#include "app/ui/MsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QQueue>

#include <optional>

namespace MsgBox {
namespace {
struct State
{
    bool scripted = false;
    // Answers to questions, taken in order; when the queue is empty the answer is Yes.
    QQueue<bool> answers;
    QQueue<std::optional<QString>> texts; // nullopt: Cancel
    QString lastInitial;
    // Every box and input shown in script mode, in call order; only clearShown() empties it.
    QList<Shown> shown;
};
State &state()
{
    static State s;
    return s;
}

QString title()
{
    const QString t = QApplication::applicationDisplayName();
    // An empty display name would leave the box without a caption, so the generic caption is used
    // instead.
    return t.isEmpty() ? QStringLiteral("提示") : t;
}

QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def,
                                 const QString &caption = QString())
{
    State &s = state();
    if (s.scripted) {
        s.shown.append({icon, text, caption});
        // Only Yes/No boxes take a queued answer. A plain box returns Ok and leaves the queue
        // alone, so warnings shown in between do not use up answers meant for questions.
        if (buttons & QMessageBox::Yes) {
            const bool yes = s.answers.isEmpty() ? true : s.answers.dequeue();
            return yes ? QMessageBox::Yes : QMessageBox::No;
        }
        return QMessageBox::Ok;
    }
    QMessageBox box(icon, caption.isEmpty() ? title() : caption, text, buttons, parent);
    // Texts carry names and codes typed by users: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    // question() passes No as the default, so pressing Enter declines.
    box.setDefaultButton(def);
    if (buttons & QMessageBox::Yes) {
        // Yes boxes come only from question(), which always adds No as well, so both buttons exist
        // here.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    } else {
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
    // For a box with standard buttons, exec() returns the pressed button's value, hence the cast.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
} // namespace

void information(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void warning(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

void warning(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok, caption);
}

void error(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

void error(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok, caption);
}

bool question(QWidget *parent, const QString &text)
{
    return question(parent, text, QMessageBox::Warning);
}

bool question(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    return show(parent, icon, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString getText(QWidget *parent, const QString &title, const QString &label, const QString &initial, bool *ok)
{
    State &s = state();
    if (s.scripted) {
        // The label is recorded with the Question icon and an empty caption, so shownTexts() lists
        // it among the message texts.
        s.shown.append({QMessageBox::Question, label, QString()});
        s.lastInitial = initial;
        // An empty queue and a queued nullopt both mean Cancel: *ok becomes false and the result
        // is empty.
        const std::optional<QString> answer = s.texts.isEmpty() ? std::nullopt : s.texts.dequeue();
        if (ok)
            *ok = answer.has_value();
        return answer.value_or(QString());
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title.isEmpty() ? MsgBox::title() : title);
    dialog.setLabelText(label);
    // The label is a QLabel child of the dialog. Setting it to plain text keeps markup in the
    // label from being rendered, as in the message boxes.
    for (QLabel *l : dialog.findChildren<QLabel *>())
        l->setTextFormat(Qt::PlainText);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog.textValue() : QString();
}

void setScripted(bool on)
{
    state().scripted = on;
}

bool isScripted()
{
    return state().scripted;
}

void queueAnswer(bool yes)
{
    state().answers.enqueue(yes);
}

void queueText(const QString &text)
{
    state().texts.enqueue(text);
}

void queueTextCancel()
{
    state().texts.enqueue(std::nullopt);
}

QString lastTextInitial()
{
    return state().lastInitial;
}

QList<Shown> shown()
{
    return state().shown;
}

QStringList shownTexts()
{
    QStringList out;
    for (const Shown &s : state().shown)
        out << s.text;
    return out;
}

// Clears the queues as well, so answers left from one test do not carry into the next.
void clearShown()
{
    state().shown.clear();
    state().answers.clear();
    state().texts.clear();
    state().lastInitial.clear();
}

} // namespace MsgBox

namespace FileDialog {
namespace {
QQueue<QString> &queued()
{
    static QQueue<QString> q;
    return q;
}
QString scriptedAnswer()
{
    // When the queue is empty the name is empty, which callers treat as cancelled.
    return queued().isEmpty() ? QString() : queued().dequeue();
}
} // namespace

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &dir)
{
    if (MsgBox::isScripted())
        return scriptedAnswer();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &filter, const QString &dir)
{
    if (MsgBox::isScripted())
        return scriptedAnswer();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (MsgBox::isScripted())
        return scriptedAnswer();
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

void queueFileName(const QString &name)
{
    queued().enqueue(name);
}

} // namespace FileDialog
