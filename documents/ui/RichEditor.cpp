/*
 * A rich text editor widget: two toolbars and a context menu above a QTextEdit subclass, with
 * tables, pictures, placeholders and file import and export each switched on by a Features flag.
 * RichEditor::Private owns the widgets and actions. build creates them, and through makeAction
 * each action calls a Private member that edits through the text area's cursor or
 * mergeCurrentCharFormat. The toolbar follows the caret through currentCharFormatChanged and
 * cursorPositionChanged, with the updating flag keeping those refreshes from being written back
 * into the text. Documents come in and go out as stored text through RichDocument. The text area
 * paints the document's background picture, re-reading it after any change to the content.
 */
#include "documents/ui/RichEditor.h"

#include "app/AppPaths.h"
#include "app/ui/MsgBox.h"
#include "documents/RichDocument.h"
#include "documents/TableOps.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These are in the units of QTextBlockFormat::leftMargin. Each step adds or removes 20, and the
// margin is capped at 200, so ten increases from 0 reach the cap.
const int kIndentStep = 20;
const int kIndentMax = 200;
// Used when neither the format nor the resolved font gives a positive point size, and when a typed
// size is not a positive number.
const double kDefaultPointSize = 10;

// Gives the selection the document's plain character style. Pictures keep
// their own format: an image is a character format too, and resetting it
// would drop the picture.
void resetCharFormat(QTextDocument *doc, int from, int to)
{
    // An empty or reversed range changes nothing.
    if (to <= from)
        return;
    // The ranges first: changing a format merges and splits fragments under
    // a running iterator.
    QList<QPair<int, int>> ranges;
    QList<QTextBlock> emptyBlocks;
    // Blocks are walked from the one holding `from` until one starts at or after `to`. Each
    // fragment is clipped to [from, to): a fragment covering 5..15 with the range 8..20 gives
    // 8..15.
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid() || f.charFormat().isImageFormat())
                continue;
            const int start = std::max(from, f.position());
            const int end = std::min(to, f.position() + f.length());
            if (end > start)
                ranges.append({start, end});
        }
        // An empty block keeps the style for what is typed into it.
        if (b.length() <= 1 && b.position() >= from)
            emptyBlocks.append(b);
    }
    QTextCursor c(doc);
    // One edit block makes the whole reset a single undo step.
    c.beginEditBlock();
    for (const auto &r : std::as_const(ranges)) {
        c.setPosition(r.first);
        c.setPosition(r.second, QTextCursor::KeepAnchor);
        c.setCharFormat(QTextCharFormat());
    }
    for (const QTextBlock &b : std::as_const(emptyBlocks)) {
        QTextCursor bc(b);
        bc.setBlockCharFormat(QTextCharFormat());
    }
    c.endEditBlock();
}

// The text area: pastes in the plain style when asked to, and shows the
// document's background picture once at the top left behind the text.
class RichTextArea : public QTextEdit
{
public:
    explicit RichTextArea(QWidget *parent) : QTextEdit(parent)
    {
        // Any content change may have replaced the background, so the cached picture is marked
        // stale and is read again on the next paint.
        connect(document(), &QTextDocument::contentsChanged, this, [this] { m_backgroundKnown = false; });
    }

    // Set by RichEditor from the PastePlain feature flag.
    bool pastePlain = false;

    void backgroundChanged()
    {
        // The viewport is repainted so the next paintEvent re-reads the picture.
        m_backgroundKnown = false;
        viewport()->update();
    }

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        if (!pastePlain) {
            QTextEdit::insertFromMimeData(source);
            return;
        }
        QTextCursor c = textCursor();
        // The pasted range is found from the tail that does not change: the characters after the
        // selection are counted before the insert. For example, a document of 50 characters with
        // the selection 10..20 has a tail of 30. Pasting 12 characters over the selection leaves
        // 52 characters, so the pasted text is 10..22.
        const int start = c.selectionStart();
        const int tail = document()->characterCount() - c.selectionEnd();
        // The edit block spans the insert and the restyling, so one undo removes the paste
        // together with its reset format.
        c.beginEditBlock();
        QTextEdit::insertFromMimeData(source);
        const int end = document()->characterCount() - tail;
        resetCharFormat(document(), start, end);
        c.endEditBlock();
        // The caret's format is reset too, so typing right after the paste continues in the plain
        // style and not in the pasted text's style.
        setCurrentCharFormat(QTextCharFormat());
    }

    // Enter starts a new paragraph without copying a page break to it, so
    // only the paragraph that starts a page carries the break.
    void keyPressEvent(QKeyEvent *e) override
    {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // Only a bare Enter on an editable area is taken over; the keypad's Enter counts as bare.
        // Shift+Enter and other combinations go to QTextEdit unchanged.
        if (enter && !isReadOnly() && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            QTextCursor c = textCursor();
            RichDocument::insertParagraph(c);
            setTextCursor(c);
            ensureCursorVisible();
            e->accept();
            return;
        }
        QTextEdit::keyPressEvent(e);
    }

    bool canInsertFromMimeData(const QMimeData *source) const override
    {
        return QTextEdit::canInsertFromMimeData(source);
    }

    void paintEvent(QPaintEvent *e) override
    {
        // RichDocument::background runs only on the first paint after the cache was marked stale,
        // not on every repaint.
        if (!m_backgroundKnown) {
            m_background = RichDocument::background(*document());
            m_backgroundKnown = true;
        }
        if (!m_background.isNull()) {
            QPainter p(viewport());
            // The picture is drawn before the text, at its natural size, at the document origin
            // shifted by both scroll offsets, so it scrolls together with the text.
            p.drawImage(QPoint(-horizontalScrollBar()->value(), -verticalScrollBar()->value()), m_background);
        }
        QTextEdit::paintEvent(e);
    }

private:
    QImage m_background;
    bool m_backgroundKnown = false;
};

} // namespace

struct RichEditor::Private
{
    // Back pointer to the owning editor, set in the RichEditor constructor; the actions use it as
    // their parent and as the dialogs' parent.
    RichEditor *q = nullptr;
    Features features;
    QToolBar *toolBar = nullptr;
    QToolBar *toolBar2 = nullptr;
    RichTextArea *edit = nullptr;
    // Called from the "扩展参数" menu item; while it is empty the item does nothing.
    std::function<QString(QWidget *)> parameterPicker;

    QFontComboBox *fontBox = nullptr;
    QComboBox *sizeBox = nullptr;
    // Set when the operator types in the size box. It is cleared when a size is applied or the
    // toolbar is refreshed, so editingFinished applies a typed size once and ignores focus changes
    // that follow no typing.
    bool sizeEdited = false;
    // True while the toolbar is being set from the text, so the combo boxes' change signals do not
    // apply the shown font back to the text.
    bool updating = false;

    QAction *bold = nullptr, *italic = nullptr, *underline = nullptr, *fontDialog = nullptr;
    QAction *alignLeft = nullptr, *alignCenter = nullptr, *alignRight = nullptr, *alignJustify = nullptr;
    QAction *indentMore = nullptr, *indentLess = nullptr, *colour = nullptr, *pageBreak = nullptr;
    QAction *undo = nullptr, *redo = nullptr, *cut = nullptr, *copy = nullptr, *paste = nullptr, *remove = nullptr;
    QAction *spacing1 = nullptr, *spacing15 = nullptr, *spacing2 = nullptr, *selectAll = nullptr,
            *resetFormat = nullptr;
    QAction *saveAs = nullptr, *importFile = nullptr, *insertPicture = nullptr, *setBackground = nullptr;
    QMenu *tableMenu = nullptr;
    QMenu *placeholderMenu = nullptr;

    // The action is parented to the editor and calls the given Private member when triggered.
    // checkable is used for the style toggles and the alignment actions.
    QAction *makeAction(const QString &text, const char *name, void (Private::*slot)(), bool checkable = false)
    {
        auto *a = new QAction(text, q);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(checkable);
        QObject::connect(a, &QAction::triggered, q, [this, slot] { (this->*slot)(); });
        return a;
    }

    void mergeFormat(const QTextCharFormat &f)
    {
        // Merging changes only the properties set in f; everything else in the selection or the
        // caret format stays as it was.
        edit->mergeCurrentCharFormat(f);
    }

    // By the time triggered fires, the action's checked state has already flipped, so the new
    // state is what gets applied.
    void toggleBold() { QTextCharFormat f; f.setFontWeight(bold->isChecked() ? QFont::Bold : QFont::Normal); mergeFormat(f); }
    void toggleItalic() { QTextCharFormat f; f.setFontItalic(italic->isChecked()); mergeFormat(f); }
    void toggleUnderline() { QTextCharFormat f; f.setFontUnderline(underline->isChecked()); mergeFormat(f); }

    void chooseFont()
    {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, edit->currentFont(), q, QStringLiteral("字体"));
        if (!ok)
            return;
        QTextCharFormat f;
        f.setFont(font);
        mergeFormat(f);
    }

    void setAlignment(Qt::Alignment a) { edit->setAlignment(a); showAlignment(); }
    // Left and right are made absolute so they do not swap sides in right-to-left text; centre and
    // justify need no such flag.
    void alignToLeft() { setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); }
    void alignToCenter() { setAlignment(Qt::AlignHCenter); }
    void alignToRight() { setAlignment(Qt::AlignRight | Qt::AlignAbsolute); }
    void alignToJustify() { setAlignment(Qt::AlignJustify); }

    void applyFamily(const QFont &font)
    {
        // A font change caused by showCharFormat is only the toolbar following the caret, and is
        // not applied.
        if (updating)
            return;
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        mergeFormat(f);
        // Focus goes back to the text, so typing continues at the caret after a font is picked in
        // the box.
        edit->setFocus();
    }

    // A typed size: anything that is not a positive number means 10.
    void applySize(const QString &text)
    {
        bool ok = false;
        // "12" gives 12, while "abc", "0" or "-3" give 10, and "5000" is cut down to 1638.
        double size = text.trimmed().toDouble(&ok);
        if (!ok || size <= 0)
            size = kDefaultPointSize;
        size = std::min(size, 1638.0);
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeFormat(f);
        // The box is made to show the size actually applied, for example "10" after "abc" was
        // typed. updating is set so the box's signals are ignored meanwhile.
        updating = true;
        sizeBox->setEditText(QString::number(size));
        updating = false;
    }

    void sizeEditingFinished()
    {
        // Only a typed size is applied; leaving the box without typing changes nothing.
        if (!sizeEdited)
            return;
        sizeEdited = false;
        applySize(sizeBox->currentText());
    }

    void changeIndent(int by)
    {
        QTextCursor c = edit->textCursor();
        QTextDocument *doc = edit->document();
        const int from = c.selectionStart();
        const int to = c.selectionEnd();
        c.beginEditBlock();
        // Every block the selection touches is changed, including the one holding the selection's
        // end. The margin is clamped to 0..200, so from 190 an increase gives 200, and from 10 a
        // decrease gives 0.
        for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
            QTextBlockFormat f = b.blockFormat();
            // A fractional margin is truncated before the step is added, so 25.7 followed by an
            // increase gives 45.
            const int now = static_cast<int>(f.leftMargin());
            f.setLeftMargin(std::clamp(now + by, 0, kIndentMax));
            QTextCursor bc(b);
            bc.setBlockFormat(f);
        }
        c.endEditBlock();
    }
    void increaseIndent() { changeIndent(kIndentStep); }
    void decreaseIndent() { changeIndent(-kIndentStep); }

    void chooseColour()
    {
        const QColor c = QColorDialog::getColor(edit->textColor(), q, QStringLiteral("文字颜色"));
        // An invalid colour means the dialog was cancelled.
        if (!c.isValid())
            return;
        QTextCharFormat f;
        f.setForeground(c);
        mergeFormat(f);
    }

    void insertPageBreak()
    {
        QTextCursor c = edit->textCursor();
        RichDocument::insertPageBreak(c);
        // The cursor is given back so the caret stands after the inserted break.
        edit->setTextCursor(c);
    }

    void doUndo() { edit->undo(); }
    void doRedo() { edit->redo(); }
    void doCut() { edit->cut(); }
    void doCopy() { edit->copy(); }
    void doPaste() { edit->paste(); }
    void doDelete()
    {
        QTextCursor c = edit->textCursor();
        // Without a selection, the character after the caret is removed, as with the Delete key.
        if (c.hasSelection())
            c.removeSelectedText();
        else
            c.deleteChar();
        edit->setTextCursor(c);
    }

    void setSpacing(int percent)
    {
        QTextBlockFormat f;
        // The height is a percentage of the normal line height and is merged into each block the
        // caret or selection touches; 100, 150 and 200 are the menu's three choices.
        f.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
        edit->textCursor().mergeBlockFormat(f);
    }
    void spacingSingle() { setSpacing(100); }
    void spacingOneHalf() { setSpacing(150); }
    void spacingDouble() { setSpacing(200); }
    void doSelectAll() { edit->selectAll(); }

    void doResetFormat()
    {
        // With a selection setCurrentCharFormat would restyle the pictures
        // in it too.
        const QTextCursor c = edit->textCursor();
        if (c.hasSelection())
            resetCharFormat(edit->document(), c.selectionStart(), c.selectionEnd());
        else
            edit->setCurrentCharFormat(QTextCharFormat());
    }

    // Table steps act on the caret's cell or the selected cells.
    template<typename Op>
    void tableStep(Op op)
    {
        QTextCursor c = edit->textCursor();
        // Each TableOps step reports whether it did anything. Only then is its moved cursor handed
        // back to the text area, so a step that fails leaves the caret where it was.
        if (op(c))
            edit->setTextCursor(c);
    }
    void tableInsert() { tableStep([](QTextCursor &c) { return TableOps::insertTable(c, 10, 6) != nullptr; }); }
    void rowAbove() { tableStep([](QTextCursor &c) { return TableOps::insertRow(c, false); }); }
    void rowBelow() { tableStep([](QTextCursor &c) { return TableOps::insertRow(c, true); }); }
    void columnLeft() { tableStep([](QTextCursor &c) { return TableOps::insertColumn(c, false); }); }
    void columnRight() { tableStep([](QTextCursor &c) { return TableOps::insertColumn(c, true); }); }
    void deleteRows() { tableStep([](QTextCursor &c) { return TableOps::deleteRows(c); }); }
    void deleteColumns() { tableStep([](QTextCursor &c) { return TableOps::deleteColumns(c); }); }
    void mergeCells() { tableStep([](QTextCursor &c) { return TableOps::mergeCells(c); }); }
    int askCount(const QString &label)
    {
        bool ok = false;
        const QString text = MsgBox::getText(q, QStringLiteral("撤分单元格"), label, QStringLiteral("2"), &ok);
        if (!ok)
            return 0;
        // Only a whole number above 1 is accepted. Cancel, "1", "0" or "x" all give 0, and the
        // split is skipped.
        const int n = text.trimmed().toInt(&ok);
        return ok && n > 1 ? n : 0;
    }
    void splitVertical()
    {
        const int n = askCount(QStringLiteral("列数（左右选择的单元格）:"));
        if (n > 0)
            tableStep([n](QTextCursor &c) { return TableOps::splitCells(c, 1, n); });
    }
    void splitHorizontal()
    {
        const int n = askCount(QStringLiteral("行数（左右选择的单元格）:"));
        if (n > 0)
            tableStep([n](QTextCursor &c) { return TableOps::splitCells(c, n, 1); });
    }
    void unmergeRows() { tableStep([](QTextCursor &c) { return TableOps::unmergeCells(c, TableOps::Unmerge::Rows); }); }
    void unmergeColumns()
    {
        tableStep([](QTextCursor &c) { return TableOps::unmergeCells(c, TableOps::Unmerge::Columns); });
    }
    void unmergeBoth() { tableStep([](QTextCursor &c) { return TableOps::unmergeCells(c, TableOps::Unmerge::Both); }); }
    void tableProperties() { tableStep([](QTextCursor &c) { return TableOps::applyTableProperties(c); }); }

    void doSaveAs() { q->exportWithDialog(QStringLiteral("另存为")); }

    void doImport()
    {
        const QString path = FileDialog::getOpenFileName(
            q, QStringLiteral("从文件导入"),
            QStringLiteral("文档文件(*.html *.htm *.txt *.docx *.odt *.rtf *.doc);;所有文件(*.*)"));
        if (path.isEmpty())
            return;
        QString error;
        const std::optional<QString> stored = RichDocument::importFile(path, &error);
        if (!stored) {
            MsgBox::warning(q, error);
            return;
        }
        // clearDocument also drops the background picture before the imported text is loaded.
        q->clearDocument();
        q->setStoredText(*stored);
    }

    void doInsertPicture()
    {
        const QString path = FileDialog::getOpenFileName(
            q, QStringLiteral("插入图片"),
            QStringLiteral("图片文件(*.bmp *.jpg *.jpeg *.png *.gif *.ico);;All(*.*)"));
        if (path.isEmpty())
            return;
        QTextCursor c = edit->textCursor();
        QString error;
        if (!RichDocument::insertPicture(c, path, &error)) {
            // When insertPicture gives no text of its own, the message names the file that could
            // not be read.
            if (error.isEmpty())
                error = QStringLiteral("不能读取图片文件：") + QFileInfo(path).fileName();
            MsgBox::error(q, error, QStringLiteral("错误"));
            return;
        }
        edit->setTextCursor(c);
    }

    void doSetBackground()
    {
        const QString path = FileDialog::getOpenFileName(
            q, QStringLiteral("选择背景文件"),
            QStringLiteral("图片文件(*.bmp *.jpg *.jpeg *.png *.gif *.ico);;All(*.*)"),
            AppPaths::ExePath() + QStringLiteral("BasicBackImg"));
        if (path.isEmpty())
            return;
        QImageReader reader(path);
        // The image format is taken from the file's content, so a picture whose suffix does not
        // match its data still loads.
        reader.setDecideFormatFromContent(true);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            MsgBox::error(q, QStringLiteral("不能读取图片文件：") + path, QStringLiteral("错误"));
            return;
        }
        RichDocument::setBackground(*edit->document(), picture);
        edit->backgroundChanged();
        // Besides the repaint, the change is announced to the editor's listeners through
        // documentChanged.
        emit q->documentChanged();
    }

    void pickParameter()
    {
        if (!parameterPicker)
            return;
        const QString name = parameterPicker(q);
        // An empty name from the picker means nothing was chosen, and nothing is inserted.
        if (!name.isEmpty())
            q->insertPlaceholder(name);
    }

    // The toolbar follows the text at the caret.
    void showCharFormat(const QTextCharFormat &f)
    {
        updating = true;
        // What the format leaves open comes from the document's own font.
        const QFont font = f.font().resolve(edit->document()->defaultFont());
        bold->setChecked(font.bold());
        italic->setChecked(font.italic());
        underline->setChecked(font.underline());
        fontBox->setCurrentFont(font);
        // The size comes from the format's point size, else the resolved font's, else 10. A font
        // sized in pixels has no positive point size and shows as 10.
        const double size = f.fontPointSize() > 0 ? f.fontPointSize()
                            : font.pointSizeF() > 0 ? font.pointSizeF()
                                                    : kDefaultPointSize;
        sizeBox->setEditText(QString::number(size));
        // A refresh discards any half-typed size, so a later editingFinished does not apply it.
        sizeEdited = false;
        updating = false;
    }

    void showAlignment()
    {
        const Qt::Alignment a = edit->alignment();
        // The flags are tested in this order, so an alignment with none of these horizontal flags
        // shows as left. Checking one action in the exclusive group unchecks the other three.
        if (a & Qt::AlignHCenter)
            alignCenter->setChecked(true);
        else if (a & Qt::AlignRight)
            alignRight->setChecked(true);
        else if (a & Qt::AlignJustify)
            alignJustify->setChecked(true);
        else
            alignLeft->setChecked(true);
    }

    void build();
    void buildTableMenu();
    void buildPlaceholderMenu();
};

void RichEditor::Private::build()
{
    bold = makeAction(QStringLiteral("粗体"), "actBold", &Private::toggleBold, true);
    bold->setIconText(QStringLiteral("B"));
    bold->setShortcut(QKeySequence::Bold);
    QFont bf = bold->font();
    bf.setBold(true);
    // The action's own font is made bold, like the "I" and "U" buttons below, so the toolbar
    // button shows the style it applies.
    bold->setFont(bf);
    italic = makeAction(QStringLiteral("斜体"), "actItalic", &Private::toggleItalic, true);
    italic->setIconText(QStringLiteral("I"));
    italic->setShortcut(QKeySequence::Italic);
    QFont itf = italic->font();
    itf.setItalic(true);
    italic->setFont(itf);
    underline = makeAction(QStringLiteral("下划线"), "actUnderline", &Private::toggleUnderline, true);
    underline->setIconText(QStringLiteral("U"));
    underline->setShortcut(QKeySequence::Underline);
    QFont uf = underline->font();
    uf.setUnderline(true);
    underline->setFont(uf);
    // With WidgetWithChildrenShortcut and the actions added to the editor, their keys work while
    // focus is in the text area, a child of the editor, and not elsewhere in the window.
    for (QAction *a : {bold, italic, underline}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        q->addAction(a);
    }
    fontDialog = makeAction(QStringLiteral("字体..."), "actFont", &Private::chooseFont);

    alignLeft = makeAction(QStringLiteral("左停靠"), "actAlignLeft", &Private::alignToLeft, true);
    alignCenter = makeAction(QStringLiteral("居中"), "actAlignCenter", &Private::alignToCenter, true);
    alignRight = makeAction(QStringLiteral("右停靠"), "actAlignRight", &Private::alignToRight, true);
    alignJustify = makeAction(QStringLiteral("两端对齐"), "actAlignJustify", &Private::alignToJustify, true);
    // The group is exclusive, so only one alignment is checked at a time.
    auto *alignGroup = new QActionGroup(q);
    for (QAction *a : {alignLeft, alignCenter, alignRight, alignJustify})
        alignGroup->addAction(a);

    indentMore = makeAction(QStringLiteral("增加缩进"), "actIndentMore", &Private::increaseIndent);
    indentLess = makeAction(QStringLiteral("减少缩进"), "actIndentLess", &Private::decreaseIndent);
    colour = makeAction(QStringLiteral("文字颜色..."), "actColour", &Private::chooseColour);
    pageBreak = makeAction(QStringLiteral("插入分页符号"), "actPageBreak", &Private::insertPageBreak);
    undo = makeAction(QStringLiteral("撤消"), "actUndo", &Private::doUndo);
    redo = makeAction(QStringLiteral("恢复"), "actRedo", &Private::doRedo);
    cut = makeAction(QStringLiteral("剪切"), "actCut", &Private::doCut);
    copy = makeAction(QStringLiteral("拷贝"), "actCopy", &Private::doCopy);
    paste = makeAction(QStringLiteral("粘贴"), "actPaste", &Private::doPaste);
    remove = makeAction(QStringLiteral("删除"), "actDelete", &Private::doDelete);
    spacing1 = makeAction(QStringLiteral("单倍行距"), "actSpacing1", &Private::spacingSingle);
    spacing15 = makeAction(QStringLiteral("1.5倍行距"), "actSpacing15", &Private::spacingOneHalf);
    spacing2 = makeAction(QStringLiteral("双倍行距"), "actSpacing2", &Private::spacingDouble);
    selectAll = makeAction(QStringLiteral("全选"), "actSelectAll", &Private::doSelectAll);
    resetFormat = makeAction(QStringLiteral("格式复位"), "actResetFormat", &Private::doResetFormat);
    // Shown with their usual keys; the text area itself answers them.
    undo->setShortcut(QKeySequence::Undo);
    redo->setShortcut(QKeySequence::Redo);
    cut->setShortcut(QKeySequence::Cut);
    copy->setShortcut(QKeySequence::Copy);
    paste->setShortcut(QKeySequence::Paste);
    selectAll->setShortcut(QKeySequence::SelectAll);
    for (QAction *a : {undo, redo, cut, copy, paste, selectAll})
        a->setShortcutContext(Qt::WidgetShortcut);

    // Both boxes are parented to the first toolbar, which must already exist when build runs.
    fontBox = new QFontComboBox(toolBar);
    fontBox->setObjectName(QStringLiteral("cmbFontName"));
    fontBox->setToolTip(QStringLiteral("字体"));
    sizeBox = new QComboBox(toolBar);
    sizeBox->setObjectName(QStringLiteral("cmbFontSize"));
    sizeBox->setToolTip(QStringLiteral("字号"));
    sizeBox->setEditable(true);
    // Typed sizes are applied but never added to the list of sizes.
    sizeBox->setInsertPolicy(QComboBox::NoInsert);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        sizeBox->addItem(QString::number(s));
    sizeBox->setMinimumContentsLength(3);
    QObject::connect(fontBox, &QFontComboBox::currentFontChanged, q, [this](const QFont &f) { applyFamily(f); });
    // Picking a list entry applies it at once and clears sizeEdited, so a following
    // editingFinished does not apply it a second time.
    QObject::connect(sizeBox, &QComboBox::textActivated, q, [this](const QString &t) {
        if (updating)
            return;
        sizeEdited = false;
        applySize(t);
    });
    // textEdited fires only for typing, not for setEditText, so the refreshes from showCharFormat
    // never mark the size as edited.
    QObject::connect(sizeBox->lineEdit(), &QLineEdit::textEdited, q, [this] { sizeEdited = true; });
    QObject::connect(sizeBox->lineEdit(), &QLineEdit::editingFinished, q, [this] { sizeEditingFinished(); });

    toolBar->addWidget(fontBox);
    toolBar->addWidget(sizeBox);
    toolBar->addAction(bold);
    toolBar->addAction(italic);
    toolBar->addAction(underline);
    toolBar->addAction(fontDialog);
    toolBar->addAction(colour);
    toolBar->addSeparator();
    toolBar->addAction(alignLeft);
    toolBar->addAction(alignCenter);
    toolBar->addAction(alignRight);
    toolBar->addAction(alignJustify);
    // The second row: paragraph, editing and insertion tools, so that no
    // tool hides behind the bar's overflow in a window of usual width.
    toolBar2->addAction(indentLess);
    toolBar2->addAction(indentMore);
    toolBar2->addSeparator();
    toolBar2->addAction(undo);
    toolBar2->addAction(redo);
    toolBar2->addAction(cut);
    toolBar2->addAction(copy);
    toolBar2->addAction(paste);
    toolBar2->addSeparator();
    toolBar2->addAction(pageBreak);

    // Actions and menus for features that are off are never created and stay null;
    // createContextMenu checks those pointers to leave their entries out.
    if (features & Tables) {
        buildTableMenu();
        auto *button = new QToolButton(toolBar2);
        button->setObjectName(QStringLiteral("btnTable"));
        button->setText(QStringLiteral("表格"));
        button->setToolTip(QStringLiteral("表格"));
        button->setMenu(tableMenu);
        button->setPopupMode(QToolButton::InstantPopup);
        toolBar2->addWidget(button);
    }
    if (features & Pictures) {
        insertPicture = makeAction(QStringLiteral("插入图片"), "actInsertPicture", &Private::doInsertPicture);
        setBackground = makeAction(QStringLiteral("设置背景图"), "actSetBackground", &Private::doSetBackground);
        toolBar2->addAction(insertPicture);
        toolBar2->addAction(setBackground);
    }
    if (features & Placeholders) {
        buildPlaceholderMenu();
        auto *button = new QToolButton(toolBar2);
        button->setObjectName(QStringLiteral("btnPlaceholders"));
        button->setText(QStringLiteral("P"));
        button->setToolTip(QStringLiteral("指标插入菜单"));
        button->setMenu(placeholderMenu);
        button->setPopupMode(QToolButton::InstantPopup);
        toolBar2->addWidget(button);
    }
    if (features & FileImportExport) {
        // These two actions are placed only in the context menu; neither toolbar shows them.
        saveAs = makeAction(QStringLiteral("另存为.."), "actSaveAs", &Private::doSaveAs);
        importFile = makeAction(QStringLiteral("从文件..导入"), "actImport", &Private::doImport);
    }
}

void RichEditor::Private::buildTableMenu()
{
    tableMenu = new QMenu(QStringLiteral("表格"), q);
    tableMenu->setObjectName(QStringLiteral("mnuTable"));
    // Each menu entry is owned by its menu and calls a Private member, as makeAction's actions do.
    auto add = [this](QMenu *menu, const QString &text, void (Private::*slot)()) {
        QAction *a = menu->addAction(text);
        QObject::connect(a, &QAction::triggered, q, [this, slot] { (this->*slot)(); });
    };
    add(tableMenu, QStringLiteral("插入表格"), &Private::tableInsert);
    QMenu *insert = tableMenu->addMenu(QStringLiteral("插入"));
    add(insert, QStringLiteral("上一行"), &Private::rowAbove);
    add(insert, QStringLiteral("下一行"), &Private::rowBelow);
    add(insert, QStringLiteral("左一列"), &Private::columnLeft);
    add(insert, QStringLiteral("右一列"), &Private::columnRight);
    QMenu *del = tableMenu->addMenu(QStringLiteral("删除"));
    add(del, QStringLiteral("行"), &Private::deleteRows);
    add(del, QStringLiteral("列"), &Private::deleteColumns);
    add(tableMenu, QStringLiteral("合并单元格"), &Private::mergeCells);
    QMenu *split = tableMenu->addMenu(QStringLiteral("撤分单元格"));
    add(split, QStringLiteral("垂直撤分"), &Private::splitVertical);
    add(split, QStringLiteral("水平撤分"), &Private::splitHorizontal);
    QMenu *unmerge = tableMenu->addMenu(QStringLiteral("取消合并"));
    add(unmerge, QStringLiteral("行"), &Private::unmergeRows);
    add(unmerge, QStringLiteral("列"), &Private::unmergeColumns);
    add(unmerge, QStringLiteral("行以及列"), &Private::unmergeBoth);
    add(tableMenu, QStringLiteral("表格属性"), &Private::tableProperties);
}

void RichEditor::Private::buildPlaceholderMenu()
{
    placeholderMenu = new QMenu(QStringLiteral("P"), q);
    placeholderMenu->setObjectName(QStringLiteral("mnuPlaceholders"));
    // Each group becomes a submenu, and choosing an entry inserts that caption as a placeholder.
    const auto groups = RichEditor::placeholderGroups();
    for (const auto &group : groups) {
        QMenu *sub = placeholderMenu->addMenu(group.first);
        for (const QString &caption : group.second) {
            QAction *a = sub->addAction(caption);
            QObject::connect(a, &QAction::triggered, q, [this, caption] { q->insertPlaceholder(caption); });
        }
    }
    placeholderMenu->addSeparator();
    QAction *ext = placeholderMenu->addAction(QStringLiteral("扩展参数"));
    QObject::connect(ext, &QAction::triggered, q, [this] { pickParameter(); });
}

RichEditor::RichEditor(Features features, QWidget *parent) : QWidget(parent), d(new Private)
{
    d->q = this;
    d->features = features;
    d->toolBar = new QToolBar(this);
    d->toolBar->setObjectName(QStringLiteral("richToolBar"));
    // Both toolbars must exist before build runs, because build fills them and parents the combo
    // boxes to the first one.
    d->toolBar2 = new QToolBar(this);
    d->toolBar2->setObjectName(QStringLiteral("richToolBar2"));
    d->edit = new RichTextArea(this);
    d->edit->setObjectName(QStringLiteral("richEdit"));
    // pastePlain is set before build and never changed afterwards.
    d->edit->pastePlain = features.testFlag(PastePlain);
    // A custom menu policy replaces QTextEdit's own menu with the one createContextMenu builds.
    d->edit->setContextMenuPolicy(Qt::CustomContextMenu);
    d->build();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->toolBar);
    layout->addWidget(d->toolBar2);
    layout->addWidget(d->edit, 1);
    setFocusProxy(d->edit);

    connect(d->edit, &QTextEdit::textChanged, this, &RichEditor::documentChanged);
    connect(d->edit, &QTextEdit::currentCharFormatChanged, this,
            [this](const QTextCharFormat &f) { d->showCharFormat(f); });
    connect(d->edit, &QTextEdit::cursorPositionChanged, this, [this] { d->showAlignment(); });
    connect(d->edit, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = createContextMenu();
        // Each right click builds a new menu, which is deleted when it closes. The shared actions
        // belong to the editor and survive it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(d->edit->viewport()->mapToGlobal(pos));
    });
    // The toolbar is set once for the empty document, before any caret movement has signalled.
    d->showCharFormat(d->edit->currentCharFormat());
    d->showAlignment();
}

RichEditor::~RichEditor()
{
    // d is a raw pointer owned here. The child widgets are deleted afterwards by QWidget's own
    // destructor.
    delete d;
}

QTextEdit *RichEditor::textEdit() const { return d->edit; }
QTextDocument *RichEditor::document() const { return d->edit->document(); }
QToolBar *RichEditor::toolBar() const { return d->toolBar; }

void RichEditor::setStoredText(const QString &stored)
{
    RichDocument::load(*d->edit->document(), stored);
    // A document opens at its beginning.
    d->edit->moveCursor(QTextCursor::Start);
    // The new document may have a different background picture, so the cached one is marked stale.
    d->edit->backgroundChanged();
    // The toolbar is refreshed for the caret's new place at the start of the document.
    d->showCharFormat(d->edit->currentCharFormat());
    d->showAlignment();
}

QString RichEditor::storedText() const
{
    return RichDocument::save(*d->edit->document());
}

void RichEditor::clearDocument()
{
    d->edit->clear();
    RichDocument::setBackground(*d->edit->document(), QImage());
    d->edit->backgroundChanged();
}

bool RichEditor::isEmpty() const
{
    // A table or a picture is a character of its own, so only a document
    // without any is empty.
    return d->edit->document()->isEmpty();
}

QList<QPair<QString, QStringList>> RichEditor::placeholderGroups()
{
    // Turns the UTF-16 literals into a QStringList.
    auto list = [](std::initializer_list<const char16_t *> items) {
        QStringList out;
        for (const char16_t *s : items)
            out << QString::fromUtf16(s);
        return out;
    };
    // Groups and captions appear in the placeholder menu in this order. The same caption, such as
    // "拍卖日期" or "当前日期", can appear in more than one group.
    return {
        {QStringLiteral("最高报价确认书"),
         list({u"公告号", u"拍品类型", u"拍品编码", u"拍卖序号", u"数量", u"单位", u"拍品名称", u"拍卖日期",
               u"拍卖地点", u"监督机构", u"监督人", u"拍卖会主持人", u"拍卖主持人", u"最高应价", u"最高应价号牌",
               u"最高单价", u"最高总价", u"最高应价人"})},
        {QStringLiteral("成交确认书"),
         list({u"交易单号", u"拍卖日期", u"拍卖地点", u"提供方", u"竞得人", u"竞得人地址", u"公告号", u"拍品编码",
               u"拍品名称", u"保证金", u"数量", u"单位", u"起始单价", u"起始单价大写", u"起始总价", u"起始总价大写",
               u"成交单价", u"成交单价大写", u"成交总价", u"成交总价大写", u"合同签订日期", u"提供方", u"号牌",
               u"竞买人佣金比例", u"竞买人佣金金额", u"竞买人佣金金额大写", u"提供方佣金比例", u"提供方佣金金额",
               u"提供方佣金金额大写", u"成交总价+竞买人佣金", u"成交总价+竞买人佣金大写"})},
        {QStringLiteral("竞买资格"),
         list({u"报名人", u"公告号", u"拍品编码", u"拍品类型", u"号牌", u"拍卖时间", u"拍卖地点", u"当前日期"})},
        {QStringLiteral("服务费收缴核算单"),
         list({u"缴款单位", u"缴纳金额", u"缴纳金额大写", u"公告号", u"拍品编码", u"拍品名称", u"成交金额",
               u"成交金额大写", u"交易方式"})},
        {QStringLiteral("其他"),
         list({u"当前日期", u"主办单位名称", u"主办单位地址", u"所属地市", u"地市简称", u"开户银行", u"银行帐号"})},
    };
}

void RichEditor::insertPlaceholder(const QString &caption)
{
    // insertText takes the caret's format, so the placeholder gets the style
    // the operator is typing in.
    QTextCursor c = d->edit->textCursor();
    // The caption is wrapped as "[<" and ">]", so 公告号 becomes "[<公告号>]". insertText replaces any
    // selection.
    c.insertText(QStringLiteral("[<") + caption + QStringLiteral(">]"), d->edit->currentCharFormat());
    d->edit->setTextCursor(c);
    // Focus goes back to the text, because this is usually reached from a menu.
    d->edit->setFocus();
}

void RichEditor::setExtendedParameterPicker(std::function<QString(QWidget *)> picker)
{
    // The picker is replaced; an empty function turns the "扩展参数" item into a no-op.
    d->parameterPicker = std::move(picker);
}

QMenu *RichEditor::createContextMenu()
{
    // A new menu is built on each call and parented to the editor; the constructor's handler
    // deletes it when it closes.
    auto *menu = new QMenu(this);
    menu->addAction(d->undo);
    menu->addAction(d->redo);
    menu->addSeparator();
    menu->addAction(d->cut);
    menu->addAction(d->copy);
    menu->addAction(d->paste);
    menu->addAction(d->remove);
    menu->addSeparator();
    menu->addAction(d->selectAll);
    menu->addAction(d->resetFormat);
    menu->addSeparator();
    menu->addAction(d->fontDialog);
    menu->addAction(d->colour);
    QMenu *para = menu->addMenu(QStringLiteral("段落"));
    para->addAction(d->alignLeft);
    para->addAction(d->alignCenter);
    para->addAction(d->alignRight);
    para->addAction(d->alignJustify);
    para->addSeparator();
    para->addAction(d->indentMore);
    para->addAction(d->indentLess);
    para->addSeparator();
    para->addAction(d->spacing1);
    para->addAction(d->spacing15);
    para->addAction(d->spacing2);
    menu->addAction(d->pageBreak);
    // These pointers are null when the feature is off, so those parts of the menu are left out.
    if (d->tableMenu) {
        menu->addSeparator();
        menu->addMenu(d->tableMenu);
    }
    if (d->insertPicture) {
        menu->addSeparator();
        menu->addAction(d->insertPicture);
        menu->addAction(d->setBackground);
    }
    if (d->saveAs) {
        menu->addSeparator();
        menu->addAction(d->saveAs);
        menu->addAction(d->importFile);
    }
    return menu;
}

bool RichEditor::exportWithDialog(const QString &title)
{
    QString path = FileDialog::getSaveFileName(this, title,
                                               QStringLiteral("OpenDocument 文本(*.odt);;HTML 文件(*.html *.htm)"));
    if (path.isEmpty())
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool html = suffix == QLatin1String("html") || suffix == QLatin1String("htm");
    // The suffix is compared without regard to case. Any other suffix gets ".odt" appended, so
    // "report" becomes "report.odt" and "report.txt" becomes "report.txt.odt".
    if (!html && suffix != QLatin1String("odt"))
        path += QStringLiteral(".odt");
    QString error;
    const bool ok = html ? RichDocument::exportHtml(*document(), path, &error)
                         : RichDocument::exportOdt(*document(), path, &error);
    if (!ok)
        MsgBox::error(this, QStringLiteral("导出文档发生错误！\n") + error);
    // false covers both a cancelled dialog and a failed export; only the failure shows a message.
    return ok;
}
