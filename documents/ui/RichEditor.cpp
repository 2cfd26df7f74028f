#include "documents/ui/RichEditor.h"

#include "documents/RichDocument.h"

#include <QMenu>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

// First cut: a text area with an empty toolbar; the tools follow.
struct RichEditor::Private
{
    Features features;
    QToolBar *toolBar = nullptr;
    QTextEdit *edit = nullptr;
    std::function<QString(QWidget *)> parameterPicker;
};

RichEditor::RichEditor(Features features, QWidget *parent) : QWidget(parent), d(new Private)
{
    d->features = features;
    d->toolBar = new QToolBar(this);
    d->edit = new QTextEdit(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->toolBar);
    layout->addWidget(d->edit, 1);
    connect(d->edit, &QTextEdit::textChanged, this, &RichEditor::documentChanged);
}

RichEditor::~RichEditor()
{
    delete d;
}

QTextEdit *RichEditor::textEdit() const { return d->edit; }
QTextDocument *RichEditor::document() const { return d->edit->document(); }
QToolBar *RichEditor::toolBar() const { return d->toolBar; }

void RichEditor::setStoredText(const QString &stored)
{
    RichDocument::load(*d->edit->document(), stored);
}

QString RichEditor::storedText() const
{
    return RichDocument::save(*d->edit->document());
}

void RichEditor::clearDocument()
{
    d->edit->clear();
}

bool RichEditor::isEmpty() const
{
    return d->edit->document()->isEmpty();
}

QList<QPair<QString, QStringList>> RichEditor::placeholderGroups()
{
    return {};
}

void RichEditor::insertPlaceholder(const QString &caption)
{
    d->edit->textCursor().insertText(QStringLiteral("[<") + caption + QStringLiteral(">]"));
}

void RichEditor::setExtendedParameterPicker(std::function<QString(QWidget *)> picker)
{
    d->parameterPicker = std::move(picker);
}

QMenu *RichEditor::createContextMenu()
{
    return d->edit->createStandardContextMenu();
}
