#pragma once

#include <QFlags>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMenu;
class QTextDocument;
class QTextEdit;
class QToolBar;

// The rich-text editor of the document windows: a text area with its
// formatting toolbar and context menu. The toolbar shows the font, size,
// bold, italic, underline and alignment at the caret. Which of the optional
// parts it offers is chosen by the window.
class RichEditor : public QWidget
{
    Q_OBJECT
public:
    enum Feature {
        NoFeature = 0,
        Tables = 0x1,          // the table menu
        Placeholders = 0x2,    // the "P" insertion menu
        FileImportExport = 0x4, // "另存为.." and "从文件..导入"
        Pictures = 0x8,        // "插入图片" and "设置背景图"
        PastePlain = 0x10,     // pasting takes the document's plain style
    };
    Q_DECLARE_FLAGS(Features, Feature)

    explicit RichEditor(Features features, QWidget *parent = nullptr);
    ~RichEditor() override;

    QTextEdit *textEdit() const;
    QTextDocument *document() const;
    QToolBar *toolBar() const;

    // The document from and to stored text (RichDocument).
    void setStoredText(const QString &stored);
    QString storedText() const;
    void clearDocument();
    // True when the document holds no text, table or picture.
    bool isEmpty() const;

    // The "P" menu's groups, in order, each with its entries.
    static QList<QPair<QString, QStringList>> placeholderGroups();
    // Inserts "[<" + caption + ">]" at the caret in the current text style.
    void insertPlaceholder(const QString &caption);
    // What "扩展参数" asks: the chosen parameter's name, empty for none.
    void setExtendedParameterPicker(std::function<QString(QWidget *parent)> picker);

    // A new context menu as the editor shows it (the caller owns it).
    QMenu *createContextMenu();

    // Asks where to write the document (OpenDocument text, the default, or
    // HTML) under the dialog's title and writes it; a failure says so.
    // False when nothing was written.
    bool exportWithDialog(const QString &title);

signals:
    void documentChanged();

private:
    struct Private;
    Private *d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RichEditor::Features)
