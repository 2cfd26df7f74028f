#include "app/ui/MsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QQueue>

namespace MsgBox {
namespace {
struct State
{
    bool scripted = false;
    QQueue<bool> answers;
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
    return t.isEmpty() ? QStringLiteral("提示") : t;
}

QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def)
{
    State &s = state();
    if (s.scripted) {
        s.shown.append({icon, text});
        if (buttons & QMessageBox::Yes) {
            const bool yes = s.answers.isEmpty() ? true : s.answers.dequeue();
            return yes ? QMessageBox::Yes : QMessageBox::No;
        }
        return QMessageBox::Ok;
    }
    QMessageBox box(icon, title(), text, buttons, parent);
    box.setDefaultButton(def);
    if (buttons & QMessageBox::Yes) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    } else {
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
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

void error(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool question(QWidget *parent, const QString &text)
{
    return show(parent, QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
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

void clearShown()
{
    state().shown.clear();
    state().answers.clear();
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
