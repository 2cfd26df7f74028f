// The rich-text editor widget of the document windows on the offscreen platform.
#include "UserInput.h"

#include "app/ui/MsgBox.h"
#include "documents/RichDocument.h"
#include "documents/ui/RichEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

QAction *action(RichEditor &ed, const char *name)
{
    // Looks up an editor action by its object name; returns null when the editor was built without
    // the feature that creates it.
    return ed.findChild<QAction *>(QLatin1String(name));
}

// Returns the drop-down menu of a named tool button, or null when the button is absent, e.g. the
// placeholder button on an editor without Placeholders.
QMenu *buttonMenu(RichEditor &ed, const char *name)
{
    auto *b = ed.findChild<QToolButton *>(QLatin1String(name));
    return b ? b->menu() : nullptr;
}

// Finds a direct submenu by its visible text; plain actions with the same text are skipped because
// a->menu() is null for them.
QMenu *subMenu(const QMenu *menu, const QString &title)
{
    for (QAction *a : menu->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// The format of the character at position pos.
QTextCharFormat formatAt(QTextDocument *doc, int pos)
{
    // Fragment positions are document positions, so the block containing pos is scanned for the
    // fragment covering it. A position with no character after it, such as the end of a block,
    // gets an empty format.
    const QTextBlock b = doc->findBlock(pos);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (pos >= f.position() && pos < f.position() + f.length())
            return f.charFormat();
    }
    return {};
}

QTextTable *firstTable(QTextDocument *doc)
{
    // Only top-level frames are searched, so a table nested inside another frame is not found.
    for (QTextFrame *f : doc->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            return t;
    return nullptr;
}

} // namespace

class TestRichEditor : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void toolbarFollowsTheCaret();
    void typedFontSize_data();
    void typedFontSize();
    void indentStaysWithinBounds();
    void placeholderMenuInsertsInTheCurrentStyle();
    void extendedParameterUsesThePicker();
    void pastePlainDropsTheFormat();
    void resetFormatKeepsPictures();
    void tableMenuChangesTheTable();
    void pictureThatCannotBeReadIsReported();
    void storedTextRoundTripAndEmptiness();
    void saveAsAndImportThroughTheContextMenu();
    void saveAsWithoutExtensionWritesOpenDocumentText();
    void backgroundAndPicturesFromFiles();
    void enterAfterAPageBreakStartsNoNewPage();
};

void TestRichEditor::init()
{
    // Each test starts with scripted message boxes and an empty record of shown messages, so every
    // shown() check sees only its own test.
    MsgBox::setScripted(true);
    MsgBox::clearShown();
}

void TestRichEditor::toolbarFollowsTheCaret()
{
    RichEditor ed(RichEditor::Tables);
    ed.show();
    QTextEdit *edit = ed.textEdit();
    // Text layout: "plain " covers positions 0–5 at 12 pt, "strong" 6–11 bold italic 20 pt, the
    // block break is at 12, and the centred "centred" covers 13–19.
    QTextCursor c(edit->document());
    QTextCharFormat plain;
    plain.setFontPointSize(12);
    c.insertText(QStringLiteral("plain "), plain);
    QTextCharFormat strong;
    strong.setFontWeight(QFont::Bold);
    strong.setFontItalic(true);
    strong.setFontPointSize(20);
    c.insertText(QStringLiteral("strong"), strong);
    c.insertBlock();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("centred"), plain);

    auto *size = ed.findChild<QComboBox *>(QStringLiteral("cmbFontSize"));
    QVERIFY(size);

    QTextCursor at(edit->document());
    // Position 9 lies in "strong", but formatAt-style lookups by the toolbar read the character
    // before the caret, which at 9 is still bold.
    at.setPosition(9); // inside "strong"
    edit->setTextCursor(at);
    QVERIFY(action(ed, "actBold")->isChecked());
    QVERIFY(action(ed, "actItalic")->isChecked());
    QVERIFY(!action(ed, "actUnderline")->isChecked());
    QCOMPARE(size->currentText(), QStringLiteral("20"));
    // The first block keeps its default alignment, which the toolbar shows as left.
    QVERIFY(action(ed, "actAlignLeft")->isChecked());

    at.setPosition(3); // inside "plain"
    edit->setTextCursor(at);
    QVERIFY(!action(ed, "actBold")->isChecked());
    QCOMPARE(size->currentText(), QStringLiteral("12"));

    // End lands in the centred second block, so the alignment buttons switch over exclusively.
    at.movePosition(QTextCursor::End);
    edit->setTextCursor(at);
    QVERIFY(action(ed, "actAlignCenter")->isChecked());
    QVERIFY(!action(ed, "actAlignLeft")->isChecked());

    // The tools act on the caret's paragraph and selection.
    action(ed, "actAlignJustify")->trigger();
    QCOMPARE(edit->document()->lastBlock().blockFormat().alignment(), Qt::AlignJustify);
    at.setPosition(0);
    // Selects "plain" (0–5) so underline applies to that range only; position 2 is inside it.
    at.setPosition(5, QTextCursor::KeepAnchor);
    edit->setTextCursor(at);
    action(ed, "actUnderline")->trigger();
    QVERIFY(formatAt(edit->document(), 2).fontUnderline());
    QVERIFY(action(ed, "actUnderline")->isChecked());

    // Ctrl+B works as usual in the text.
    ed.activateWindow();
    // The window must be active for the key click to reach the text edit as a shortcut.
    QVERIFY(QTest::qWaitForWindowActive(&ed));
    edit->setFocus();
    at.setPosition(0);
    at.setPosition(5, QTextCursor::KeepAnchor);
    edit->setTextCursor(at);
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(formatAt(edit->document(), 2).fontWeight(), int(QFont::Bold));
}

void TestRichEditor::typedFontSize_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<double>("size");
    // Text that does not parse as a number is expected to give 10 pt. A number is expected to
    // apply both on Enter and on focus leaving the field.
    QTest::newRow("not a number means 10") << QStringLiteral("abc") << true << 10.0;
    QTest::newRow("number on Enter") << QStringLiteral("15") << true << 15.0;
    QTest::newRow("number on leaving the field") << QStringLiteral("15") << false << 15.0;
}

void TestRichEditor::typedFontSize()
{
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(double, size);

    RichEditor ed(RichEditor::NoFeature);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    QTextEdit *edit = ed.textEdit();
    QTextCursor c(edit->document());
    QTextCharFormat f;
    f.setFontPointSize(24);
    c.insertText(QStringLiteral("abcdef"), f);
    c.setPosition(1);
    // Selects positions 1–4 of the 24 pt text, so position 2 is inside the selection and position
    // 0 is outside it.
    c.setPosition(4, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);

    auto *size_ = ed.findChild<QComboBox *>(QStringLiteral("cmbFontSize"));
    QLineEdit *field = size_->lineEdit();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, typed);
    // While keys are typed into the size field, the selection keeps 24 pt; only Enter or focus
    // loss is expected to apply the size.
    QCOMPARE(formatAt(edit->document(), 2).fontPointSize(), 24.0); // not taken while typing
    if (byEnter)
        QTest::keyClick(field, Qt::Key_Return);
    else
        edit->setFocus();
    QCOMPARE(formatAt(edit->document(), 2).fontPointSize(), size);
    QCOMPARE(formatAt(edit->document(), 0).fontPointSize(), 24.0); // outside the selection
    QCOMPARE(size_->currentText().toDouble(), size);
}

void TestRichEditor::indentStaysWithinBounds()
{
    RichEditor ed(RichEditor::NoFeature);
    QTextEdit *edit = ed.textEdit();
    edit->setPlainText(QStringLiteral("one\ntwo"));
    edit->selectAll();
    // Reads the left margin of a block by number, so both selected paragraphs can be checked.
    auto margin = [&](int block) { return edit->document()->findBlockByNumber(block).blockFormat().leftMargin(); };

    action(ed, "actIndentLess")->trigger();
    // Outdenting at margin 0 stays at 0 rather than going negative.
    QCOMPARE(margin(0), 0.0);
    action(ed, "actIndentMore")->trigger();
    // Each indent step adds 20 to every selected block.
    QCOMPARE(margin(0), 20.0);
    QCOMPARE(margin(1), 20.0);
    for (int i = 0; i < 15; ++i)
        action(ed, "actIndentMore")->trigger();
    // Sixteen indent steps would reach 320, but the margin stops at 200; one outdent then gives
    // 180.
    QCOMPARE(margin(0), 200.0);
    QCOMPARE(margin(1), 200.0);
    action(ed, "actIndentLess")->trigger();
    QCOMPARE(margin(1), 180.0);
}

void TestRichEditor::placeholderMenuInsertsInTheCurrentStyle()
{
    const auto groups = RichEditor::placeholderGroups();
    // The placeholder catalogue is checked by count and by spot entries, so a change in group
    // order or size shows up here.
    QCOMPARE(groups.size(), 5);
    QCOMPARE(groups.at(1).first, QStringLiteral("成交确认书"));
    QCOMPARE(groups.at(1).second.size(), 31);
    QCOMPARE(groups.at(4).second.last(), QStringLiteral("银行帐号"));

    RichEditor none(RichEditor::Tables);
    // Without the Placeholders feature, no placeholder button or menu is created.
    QVERIFY(!buttonMenu(none, "btnPlaceholders"));

    RichEditor ed(RichEditor::Placeholders);
    auto *button = ed.findChild<QToolButton *>(QStringLiteral("btnPlaceholders"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("P"));
    QCOMPARE(button->toolTip(), QStringLiteral("指标插入菜单"));
    QMenu *menu = button->menu();
    QStringList titles;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            titles << a->text();
    QCOMPARE(titles, (QStringList{QStringLiteral("最高报价确认书"), QStringLiteral("成交确认书"),
                                  QStringLiteral("竞买资格"), QStringLiteral("服务费收缴核算单"),
                                  QStringLiteral("其他"), QStringLiteral("扩展参数")}));

    QTextEdit *edit = ed.textEdit();
    edit->setPlainText(QStringLiteral("甲方："));
    QTextCursor c = edit->textCursor();
    c.movePosition(QTextCursor::End);
    edit->setTextCursor(c);
    // With no selection, bold only sets the typing format at the caret, so the inserted
    // placeholder takes it while the existing text stays normal.
    action(ed, "actBold")->trigger(); // typing on in bold
    QVERIFY(chooseMenuEntry(subMenu(menu, QStringLiteral("成交确认书")), QStringLiteral("竞得人")));
    // A placeholder name is inserted wrapped as "[<name>]".
    QCOMPARE(edit->toPlainText(), QStringLiteral("甲方：[<竞得人>]"));
    // The text runs 甲0 方1 ：2 [3 <4, so position 4 lies inside the inserted bold text and position
    // 1 inside the original normal text.
    QCOMPARE(formatAt(edit->document(), 4).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(edit->document(), 1).fontWeight(), int(QFont::Normal));
}

void TestRichEditor::extendedParameterUsesThePicker()
{
    RichEditor ed(RichEditor::Placeholders);
    QMenu *menu = buttonMenu(ed, "btnPlaceholders");
    // With no picker set, choosing this entry inserts nothing.
    QVERIFY(chooseMenuEntry(menu, QStringLiteral("扩展参数"))); // no picker: nothing happens
    QVERIFY(ed.isEmpty());

    int asked = 0;
    QString answer = QStringLiteral("土地面积");
    QWidget *parentSeen = nullptr;
    ed.setExtendedParameterPicker([&](QWidget *parent) -> QString {
        ++asked;
        parentSeen = parent;
        return answer;
    });
    QVERIFY(chooseMenuEntry(menu, QStringLiteral("扩展参数")));
    // An empty answer from the picker is expected to insert nothing, so after two calls only one
    // placeholder is present.
    answer.clear(); // the picker was left without a choice
    QVERIFY(chooseMenuEntry(menu, QStringLiteral("扩展参数")));
    QCOMPARE(asked, 2);
    // The picker is expected to receive a non-null parent widget for its dialog.
    QVERIFY(parentSeen);
    QCOMPARE(ed.textEdit()->toPlainText(), QStringLiteral("[<土地面积>]"));
}

void TestRichEditor::pastePlainDropsTheFormat()
{
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b style=\"font-size:30pt; color:#ff0000\">粘贴</b><i>斜</i>"));
    mime->setText(QStringLiteral("粘贴斜"));
    // The clipboard carries both HTML (30 pt red bold, then italic) and plain text, so the editor
    // can choose either form.
    QApplication::clipboard()->setMimeData(mime);

    for (bool plain : {true, false}) {
        RichEditor ed(plain ? RichEditor::PastePlain : RichEditor::NoFeature);
        QTextEdit *edit = ed.textEdit();
        edit->setPlainText(QStringLiteral("前后"));
        QTextCursor c = edit->textCursor();
        c.setPosition(1);
        edit->setTextCursor(c);
        // The context menu is owned here and freed by unique_ptr after the paste entry runs.
        QVERIFY(chooseMenuEntry(std::unique_ptr<QMenu>(ed.createContextMenu()).get(), QStringLiteral("粘贴")));
        QCOMPARE(edit->toPlainText(), QStringLiteral("前粘贴斜后"));
        // After the paste the text runs 前0 粘1 贴2 斜3 后4, so position 1 is the pasted bold text and
        // position 3 the pasted italic text.
        const QTextCharFormat f = formatAt(edit->document(), 1);
        const QTextCharFormat i = formatAt(edit->document(), 3);
        if (plain) {
            // Plain pasting leaves no weight, size or colour property at all, not just a normal
            // value.
            QVERIFY2(!f.hasProperty(QTextFormat::FontWeight), "pasted bold stays");
            QVERIFY(!f.hasProperty(QTextFormat::FontPointSize));
            QVERIFY(!f.hasProperty(QTextFormat::ForegroundBrush));
            QVERIFY(!i.fontItalic());
            // One step undoes the paste.
            edit->undo();
            QCOMPARE(edit->toPlainText(), QStringLiteral("前后"));
        } else {
            QCOMPARE(f.fontWeight(), int(QFont::Bold));
            QCOMPARE(f.fontPointSize(), 30.0);
            QVERIFY(i.fontItalic());
        }
    }
}

void TestRichEditor::resetFormatKeepsPictures()
{
    RichEditor ed(RichEditor::Pictures);
    QTextEdit *edit = ed.textEdit();
    QTextCursor c(edit->document());
    QTextCharFormat big;
    big.setFontPointSize(40);
    big.setFontUnderline(true);
    c.insertText(QStringLiteral("ab"), big);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    edit->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), img);
    QTextImageFormat pic;
    pic.setName(QStringLiteral("pic"));
    // The 4×4 image is registered as a document resource under the name the image format refers
    // to, then inserted at position 2, between "ab" (0–1) and "cd" (3–4).
    c.insertImage(pic);
    c.insertText(QStringLiteral("cd"), big);
    QVERIFY(formatAt(edit->document(), 2).isImageFormat());
    edit->selectAll();
    // Resetting the format of the whole selection clears the underline and size of the text, but
    // the image character must stay an image.
    QVERIFY(chooseMenuEntry(std::unique_ptr<QMenu>(ed.createContextMenu()).get(), QStringLiteral("格式复位")));
    QVERIFY(!formatAt(edit->document(), 0).fontUnderline());
    QVERIFY(!formatAt(edit->document(), 3).hasProperty(QTextFormat::FontPointSize));
    QVERIFY(formatAt(edit->document(), 2).isImageFormat());
    // The editor still counts as non-empty after the reset because the picture and the text
    // remain.
    QVERIFY(!ed.isEmpty());
}

void TestRichEditor::tableMenuChangesTheTable()
{
    RichEditor ed(RichEditor::Tables);
    QTextEdit *edit = ed.textEdit();
    QMenu *menu = buttonMenu(ed, "btnTable");
    QVERIFY(menu);
    // The context menu offers the same menu.
    QVERIFY(subMenu(std::unique_ptr<QMenu>(ed.createContextMenu()).get(), QStringLiteral("表格")));

    QVERIFY(chooseMenuEntry(menu, QStringLiteral("插入表格")));
    QTextTable *table = firstTable(edit->document());
    QVERIFY(table);
    // The inserted table has a default size of 10 rows by 6 columns.
    QCOMPARE(table->rows(), 10);
    QCOMPARE(table->columns(), 6);
    QVERIFY(!ed.isEmpty());

    QStringList entries;
    for (const QString &sub : {QStringLiteral("插入"), QStringLiteral("删除"), QStringLiteral("撤分单元格"),
                               QStringLiteral("取消合并")}) {
        QMenu *m = subMenu(menu, sub);
        QVERIFY2(m, qPrintable(sub));
        for (QAction *a : m->actions())
            entries << a->text();
    }
    // Eleven entries are expected in menu order: four insert, two delete, two split and three
    // unmerge.
    QCOMPARE(entries, (QStringList{QStringLiteral("上一行"), QStringLiteral("下一行"), QStringLiteral("左一列"),
                                   QStringLiteral("右一列"), QStringLiteral("行"), QStringLiteral("列"),
                                   QStringLiteral("垂直撤分"), QStringLiteral("水平撤分"), QStringLiteral("行"),
                                   QStringLiteral("列"), QStringLiteral("行以及列")}));

    edit->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    // The queued answer "2" is used by the scripted prompt; the test then checks the prompt text
    // and that its initial value is "2".
    MsgBox::queueText(QStringLiteral("2"));
    QVERIFY(chooseMenuEntry(subMenu(menu, QStringLiteral("撤分单元格")), QStringLiteral("垂直撤分")));
    QVERIFY(MsgBox::shownTexts().contains(QStringLiteral("列数（左右选择的单元格）:")));
    QCOMPARE(MsgBox::lastTextInitial(), QStringLiteral("2"));

    // Cancelling the question changes nothing.
    MsgBox::queueTextCancel();
    // The row count is taken before the cancelled horizontal split, so any change made despite the
    // cancel would show up.
    const int rows = table->rows();
    QVERIFY(chooseMenuEntry(subMenu(menu, QStringLiteral("撤分单元格")), QStringLiteral("水平撤分")));
    QVERIFY(MsgBox::shownTexts().contains(QStringLiteral("行数（左右选择的单元格）:")));
    QCOMPARE(table->rows(), rows);
}

void TestRichEditor::pictureThatCannotBeReadIsReported()
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("坏图.jpg"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file has an image extension but text content, so loading it as a picture fails.
    f.write("not a picture");
    f.close();

    RichEditor ed(RichEditor::Pictures);
    auto menu = std::unique_ptr<QMenu>(ed.createContextMenu());
    // The queued name stands in for the file dialog's choice, so inserting the picture reads the
    // bad file.
    FileDialog::queueFileName(bad);
    QVERIFY(chooseMenuEntry(menu.get(), QStringLiteral("插入图片")));
    const auto shown = MsgBox::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
    QCOMPARE(shown.at(0).caption, QStringLiteral("错误"));
    QVERIFY(shown.at(0).text.startsWith(QStringLiteral("不能读取图片文件：")));
    QVERIFY(shown.at(0).text.endsWith(QStringLiteral("坏图.jpg")));
    // A failed read leaves the document empty and reports exactly one critical error naming the
    // file.
    QVERIFY(ed.isEmpty());

    // A cancelled dialog does nothing.
    MsgBox::clearShown();
    QVERIFY(chooseMenuEntry(menu.get(), QStringLiteral("插入图片")));
    QVERIFY(MsgBox::shown().isEmpty());
}

void TestRichEditor::storedTextRoundTripAndEmptiness()
{
    RichEditor ed(RichEditor::Tables);
    // A freshly built editor counts as empty.
    QVERIFY(ed.isEmpty());
    QTextCursor c(ed.document());
    QTextCharFormat b;
    b.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("拍品说明"), b);
    // storedText is the serialised form that setStoredText reads back; the round trip must keep
    // both the text and the bold weight.
    const QString stored = ed.storedText();

    RichEditor other(RichEditor::Tables);
    other.setStoredText(stored);
    QCOMPARE(other.textEdit()->toPlainText(), QStringLiteral("拍品说明"));
    QCOMPARE(formatAt(other.document(), 1).fontWeight(), int(QFont::Bold));
    // clearDocument must bring the editor back to the empty state.
    other.clearDocument();
    QVERIFY(other.isEmpty());
}

void TestRichEditor::saveAsAndImportThroughTheContextMenu()
{
    QTemporaryDir dir;
    RichEditor ed(RichEditor::FileImportExport);
    QTextCursor c(ed.document());
    QTextCharFormat b;
    b.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("导出的文字"), b);
    auto menu = std::unique_ptr<QMenu>(ed.createContextMenu());

    // The .html extension chooses the format for the save and, below, for the import of the same
    // file.
    FileDialog::queueFileName(dir.filePath(QStringLiteral("说明.html")));
    QVERIFY(chooseMenuEntry(menu.get(), QStringLiteral("另存为..")));
    QVERIFY(MsgBox::shown().isEmpty());

    RichEditor other(RichEditor::FileImportExport);
    other.textEdit()->setPlainText(QStringLiteral("旧的"));
    auto otherMenu = std::unique_ptr<QMenu>(other.createContextMenu());
    FileDialog::queueFileName(dir.filePath(QStringLiteral("说明.html")));
    // Importing replaces the old text entirely rather than appending to it.
    QVERIFY(chooseMenuEntry(otherMenu.get(), QStringLiteral("从文件..导入")));
    QCOMPARE(other.textEdit()->toPlainText(), QStringLiteral("导出的文字"));
    QCOMPARE(formatAt(other.document(), 1).fontWeight(), int(QFont::Bold));

    // A file that cannot be read leaves the document as it was and says why.
    FileDialog::queueFileName(dir.filePath(QStringLiteral("没有.html")));
    QVERIFY(chooseMenuEntry(otherMenu.get(), QStringLiteral("从文件..导入")));
    QCOMPARE(MsgBox::shown().size(), 1);
    QVERIFY(!MsgBox::shown().at(0).text.isEmpty());
    QCOMPARE(other.textEdit()->toPlainText(), QStringLiteral("导出的文字"));
}

void TestRichEditor::saveAsWithoutExtensionWritesOpenDocumentText()
{
    QTemporaryDir dir;
    RichEditor ed(RichEditor::FileImportExport);
    ed.textEdit()->setPlainText(QStringLiteral("文字"));
    // A name without an extension is saved with .odt appended.
    FileDialog::queueFileName(dir.filePath(QStringLiteral("说明")));
    QVERIFY(chooseMenuEntry(std::unique_ptr<QMenu>(ed.createContextMenu()).get(), QStringLiteral("另存为..")));
    QVERIFY(MsgBox::shown().isEmpty());
    QFile odt(dir.filePath(QStringLiteral("说明.odt")));
    QVERIFY(odt.open(QIODevice::ReadOnly));
    // OpenDocument text files are zip containers, which begin with the bytes "PK".
    QVERIFY(odt.read(2) == "PK");
}

void TestRichEditor::backgroundAndPicturesFromFiles()
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("底图.png"));
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(Qt::green);
    // A 30×20 solid green PNG makes the background easy to measure and to spot on screen.
    QVERIFY(img.save(png, "PNG"));

    RichEditor ed(RichEditor::Pictures);
    auto menu = std::unique_ptr<QMenu>(ed.createContextMenu());
    FileDialog::queueFileName(png);
    QVERIFY(chooseMenuEntry(menu.get(), QStringLiteral("设置背景图")));
    // The background is stored in the document and read back through RichDocument::background.
    QCOMPARE(RichDocument::background(*ed.document()).size(), QSize(30, 20));
    FileDialog::queueFileName(png);
    QVERIFY(chooseMenuEntry(menu.get(), QStringLiteral("插入图片")));
    QVERIFY(MsgBox::shown().isEmpty());
    QVERIFY(!ed.isEmpty());

    // Both travel inside the stored text.
    RichEditor other(RichEditor::Pictures);
    other.setStoredText(ed.storedText());
    QCOMPARE(RichDocument::background(*other.document()).size(), QSize(30, 20));
    // A background plus a picture keeps the receiving editor non-empty.
    QVERIFY(!other.isEmpty());

    // The background shows behind the text, at the top left.
    other.resize(300, 200);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The viewport is grabbed after exposure so the background is actually painted.
    const QImage shot = other.textEdit()->viewport()->grab().toImage();
    // (25,2) lies inside the 30×20 picture drawn from the top left, while (60,190) lies well
    // beyond it, so the picture is expected to be drawn once, without being stretched or tiled.
    QCOMPARE(shot.pixelColor(25, 2), QColor(Qt::green));
    QVERIFY(shot.pixelColor(60, 190) != QColor(Qt::green));
}

void TestRichEditor::enterAfterAPageBreakStartsNoNewPage()
{
    RichEditor ed(RichEditor::NoFeature);
    ed.show();
    QTextEdit *edit = ed.textEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("one"));
    QVERIFY(chooseMenuEntry(std::unique_ptr<QMenu>(ed.createContextMenu()).get(), QStringLiteral("插入分页符号")));
    QTest::keyClicks(edit, QStringLiteral("two"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("three"));
    QTextDocument *doc = edit->document();
    int breaks = 0;
    // pageBreakPolicy returns flags, so the AlwaysBefore bit is tested with & rather than ==.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            ++breaks;
    // Only the block started by the page-break entry carries the break; the block made by Enter
    // after "two" must not inherit it.
    QCOMPARE(breaks, 1);
    QCOMPARE(doc->lastBlock().text(), QStringLiteral("three"));
}

QTEST_MAIN(TestRichEditor)
#include "tst_gui_richeditor.moc"
