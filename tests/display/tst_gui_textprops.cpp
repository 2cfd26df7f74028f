// The text item properties dialog of the template designer, offscreen.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "catalogue/ExdParaStore.h"
#include "catalogue/ui/TfrmExdPara.h"
#include "display/CalcFields.h"
#include "display/TemplateRenderer.h"
#include "display/ui/TfrmCalcPara.h"
#include "display/ui/TfrmTextProps.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {
template <typename T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

TDisplayText sampleItem()
{
    // The designer item is 173 × 44, which puts the right edge at 273 and the bottom at 94.
    TDisplayText t = TDisplayText::newDesignerItem(100, 50); // 173 × 44
    t.Text = QStringLiteral("成交价：[<成交价>]");
    t.FontName = QStringLiteral("宋体");
    t.FontSize = 28;
    // The colour keeps red in the low byte, so the dialog shows it as QColor(255, 0, 0).
    t.FontColor = 0x0000FF; // red
    t.UseShadow = true;
    t.ShadowColor = 0x808080;
    t.HAlign = true;
    // WorWarp is left unset, so the wrap box is unchecked while the count field still shows 12.
    t.WorWarpWZCount = 12;
    t.Selected = true;
    return t;
}

// Replaces a field's text as the operator does: select all, type.
void retype(QLineEdit *field, const QString &text)
{
    // Ctrl+A and Delete empty the field before typing, so an empty text is also seen by the
    // field's change handling; the "reads as 0" check relies on this.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Opens "插入常用指标" through its button and picks an entry, in "函数" when asked.
bool chooseCommon(QDialog *d, const QString &entry, bool inFunctions = false)
{
    // Returns false if the button is missing, if the menu fails to open within 2000 ms or if the
    // entry is not found. The menu is closed afterwards, so the next call starts with it closed.
    if (!press(d, "insertCommon"))
        return false;
    auto *menu = child<QMenu>(d, "commonMenu");
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) {
        qWarning("the menu did not open");
        return false;
    }
    // Function entries live in the submenu, so the entry is searched there instead.
    const QMenu *target = inFunctions ? child<QMenu>(d, "functionMenu") : menu;
    const bool ok = chooseMenuEntry(target, entry);
    menu->close();
    return ok;
}

QStringList menuTexts(const QMenu *menu)
{
    // Separators come out as "-" so the grouping of entries can be compared as one list.
    QStringList out;
    const auto actions = menu->actions();
    for (const QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
} // namespace

class TestGuiTextProps : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Both dialog hooks are reset to empty, so no stub from an earlier test answers for this
        // one.
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
        TfrmTextProps::setColorDialogHook({});
        TfrmTextProps::setFontDialogHook({});
    }
    void cleanup()
    {
        // fontAndColourDialogs installs hooks that capture locals by reference; clearing them here
        // keeps them from outliving that test.
        TfrmTextProps::setColorDialogHook({});
        TfrmTextProps::setFontDialogHook({});
        m_db.tearDown();
    }

    void fieldsShowTheItem();
    void movingKeepsTheSize();
    void reversedEdgesAreSwapped_data();
    void reversedEdgesAreSwapped();
    void centringFlagsExcludeEachOther();
    void commonMenuInsertsAtCaretAndFunctionsAtStart();
    void extendedAndCalculatedPickers();
    void unstorableTextIsRefused_data();
    void unstorableTextIsRefused();
    void cancelLeavesTheItem();
    void fontAndColourDialogs();
    void wrapShadowAndCountRoundTrip();
    void textIsLimitedTo200();

private:
    // The dialog shown as the designer shows it, but not modal, so the test
    // can drive it directly.
    void open(TfrmTextProps &d)
    {
        // Waiting for exposure lets focus and key events reach the fields.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
    }

    TDM m_dm;
    TestDb m_db;
};

void TestGuiTextProps::fieldsShowTheItem()
{
    const TDisplayText item = sampleItem();
    TfrmTextProps d(nullptr, m_dm, item);
    open(d);
    QCOMPARE(d.windowTitle(), QStringLiteral("修改文字（数据）属性"));
    auto *text = child<QLineEdit>(&d, "text");
    QCOMPARE(text->text(), item.Text);
    // The text field uses the renderer's font for this item at scale 1.
    QCOMPARE(text->font().family(), TemplateRenderer::itemFont(item, 1).family());
    QCOMPARE(text->font().pixelSize(), TemplateRenderer::itemFont(item, 1).pixelSize());
    QCOMPARE(text->palette().color(QPalette::Text), QColor(255, 0, 0));
    QCOMPARE(child<QLineEdit>(&d, "left")->text(), QStringLiteral("100"));
    QCOMPARE(child<QLineEdit>(&d, "top")->text(), QStringLiteral("50"));
    QCOMPARE(child<QLineEdit>(&d, "right")->text(), QStringLiteral("273"));
    QCOMPARE(child<QLineEdit>(&d, "bottom")->text(), QStringLiteral("94"));
    // Right and bottom are read-only; the dialog works them out from left and top and the size
    // that is kept.
    QVERIFY(child<QLineEdit>(&d, "right")->isReadOnly());
    QVERIFY(child<QLineEdit>(&d, "bottom")->isReadOnly());
    QVERIFY(child<QCheckBox>(&d, "shadow")->isChecked());
    QCOMPARE(child<QFrame>(&d, "shadowColorBox")->palette().color(QPalette::Window), QColor(128, 128, 128));
    QVERIFY(!child<QCheckBox>(&d, "screenCenter")->isChecked());
    QVERIFY(child<QCheckBox>(&d, "areaCenter")->isChecked());
    QVERIFY(!child<QCheckBox>(&d, "wrap")->isChecked());
    QCOMPARE(child<QLineEdit>(&d, "wrapCount")->text(), QStringLiteral("12"));

    // The common menu holds exactly these entries, groups apart.
    const QStringList expected{
        QStringLiteral("公告编号"), QStringLiteral("公告标题"), QStringLiteral("拍卖会名称"), QStringLiteral("拍卖日期"),
        QStringLiteral("拍卖地点"), QStringLiteral("拍品总数"), QStringLiteral("拍卖进度表"), QStringLiteral("倒计时"),
        QStringLiteral("当前时间"), QStringLiteral("-"), QStringLiteral("交易序号"), QStringLiteral("拍品编码"),
        QStringLiteral("拍品名称"), QStringLiteral("拍品类型"), QStringLiteral("数量"), QStringLiteral("单位"),
        QStringLiteral("竟价单位"), QStringLiteral("起始价"), QStringLiteral("增价幅度"), QStringLiteral("-"),
        QStringLiteral("号牌"), QStringLiteral("单价"), QStringLiteral("成交价"), QStringLiteral("佣金"),
        QStringLiteral("服务费"), QStringLiteral("总价"), QStringLiteral("美圆总价"), QStringLiteral("港币总价"),
        QStringLiteral("欧圆总价"), QStringLiteral("-"), QStringLiteral("当前日期"), QStringLiteral("主办单位名称"),
        QStringLiteral("主办单位地址"), QStringLiteral("所属地市"), QStringLiteral("地市简称"), QStringLiteral("-"),
        QStringLiteral("函数")};
    // The entries are checked in order, with "-" where a separator stands between groups.
    QCOMPARE(menuTexts(child<QMenu>(&d, "commonMenu")), expected);
    QCOMPARE(menuTexts(child<QMenu>(&d, "functionMenu")),
             (QStringList{QStringLiteral("金额小写转大写"), QStringLiteral("日期小写转大写")}));

    // Confirming untouched gives the item back as it came.
    QVERIFY(press(&d, "btnOk"));
    // Pressing OK without any edit gives back an item equal to the one passed in, and no message
    // appears.
    QCOMPARE(d.result(), item);
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestGuiTextProps::movingKeepsTheSize()
{
    TfrmTextProps d(nullptr, m_dm, sampleItem());
    open(d);
    // Only four digits are accepted, so 12345 becomes 1234 and the right edge is 1234 + 173 =
    // 1407.
    retype(child<QLineEdit>(&d, "left"), QStringLiteral("12345")); // four digits at most
    QCOMPARE(child<QLineEdit>(&d, "left")->text(), QStringLiteral("1234"));
    QCOMPARE(child<QLineEdit>(&d, "right")->text(), QStringLiteral("1407"));
    retype(child<QLineEdit>(&d, "left"), QStringLiteral("300"));
    // 300 + 173 = 473.
    QCOMPARE(child<QLineEdit>(&d, "right")->text(), QStringLiteral("473"));
    // An emptied field reads as 0.
    retype(child<QLineEdit>(&d, "top"), QString());
    // An empty top counts as 0, so bottom = 0 + 44.
    QCOMPARE(child<QLineEdit>(&d, "bottom")->text(), QStringLiteral("44"));
    QTest::keyClicks(child<QLineEdit>(&d, "top"), QStringLiteral("7a"));
    // The letter is rejected, which leaves 7 and a bottom of 7 + 44 = 51.
    QCOMPARE(child<QLineEdit>(&d, "top")->text(), QStringLiteral("7"));
    QCOMPARE(child<QLineEdit>(&d, "bottom")->text(), QStringLiteral("51"));
    QVERIFY(press(&d, "btnOk"));
    const TDisplayText r = d.result();
    QCOMPARE((QList<int>{r.Left, r.Top, r.Right, r.Bottom}), (QList<int>{300, 7, 473, 51}));
}

void TestGuiTextProps::reversedEdgesAreSwapped_data()
{
    // Each row gives the left, top, right and bottom edges put in, and the edges expected back
    // after OK.
    QTest::addColumn<QList<int>>("edges"); // left, top, right, bottom in
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("in order") << QList<int>{10, 20, 110, 60} << QList<int>{10, 20, 110, 60};
    QTest::newRow("right left of left") << QList<int>{200, 20, 110, 60} << QList<int>{110, 20, 200, 60};
    QTest::newRow("bottom above top") << QList<int>{10, 90, 110, 60} << QList<int>{10, 60, 110, 90};
    QTest::newRow("both reversed") << QList<int>{200, 90, 110, 60} << QList<int>{110, 60, 200, 90};
    // Equal edges are left as they are, so a zero-size box survives.
    QTest::newRow("equal edges") << QList<int>{50, 40, 50, 40} << QList<int>{50, 40, 50, 40};
}

void TestGuiTextProps::reversedEdgesAreSwapped()
{
    QFETCH(QList<int>, edges);
    QFETCH(QList<int>, expected);
    TDisplayText item = sampleItem();
    // The edges are set on the item directly, since the dialog's fields would not let them be
    // typed reversed.
    item.Left = edges[0];
    item.Top = edges[1];
    item.Right = edges[2];
    item.Bottom = edges[3];
    TfrmTextProps d(nullptr, m_dm, item);
    open(d);
    QVERIFY(press(&d, "btnOk"));
    const TDisplayText r = d.result();
    // Each pair is swapped on its own: a reversed horizontal pair does not touch the vertical one.
    QCOMPARE((QList<int>{r.Left, r.Top, r.Right, r.Bottom}), expected);
}

void TestGuiTextProps::centringFlagsExcludeEachOther()
{
    TfrmTextProps d(nullptr, m_dm, sampleItem());
    open(d);
    auto *screen = child<QCheckBox>(&d, "screenCenter");
    auto *area = child<QCheckBox>(&d, "areaCenter");
    // Checking one centring box unchecks the other.
    QVERIFY(press(screen));
    QVERIFY(screen->isChecked());
    QVERIFY(!area->isChecked());
    QVERIFY(press(area));
    QVERIFY(area->isChecked());
    QVERIFY(!screen->isChecked());
    // Unchecking one leaves the other alone.
    QVERIFY(press(area));
    // Both boxes can be unchecked at once.
    QVERIFY(!area->isChecked() && !screen->isChecked());
    QVERIFY(press(screen));
    QVERIFY(press(&d, "btnOk"));
    // The screen box maps to HShowCenter and the area box to HAlign.
    QVERIFY(d.result().HShowCenter);
    QVERIFY(!d.result().HAlign);
}

void TestGuiTextProps::commonMenuInsertsAtCaretAndFunctionsAtStart()
{
    TDisplayText item = sampleItem();
    item.Text = QStringLiteral("价：元");
    TfrmTextProps d(nullptr, m_dm, item);
    open(d);
    auto *text = child<QLineEdit>(&d, "text");
    text->setFocus();
    // The caret is set after "价：" and before "元".
    text->setCursorPosition(2);
    QVERIFY(chooseCommon(&d, QStringLiteral("成交价")));
    QCOMPARE(text->text(), QStringLiteral("价：[<成交价>]元"));
    // The caret follows the insertion; the next one goes after it.
    QVERIFY(chooseCommon(&d, QStringLiteral("地市简称")));
    // The caret moved past the first insertion, so the second one lands straight after it.
    QCOMPARE(text->text(), QStringLiteral("价：[<成交价>][<地市简称>]元"));
    text->end(false);
    // Even with the caret at the end, a function entry is inserted at the start of the text.
    QVERIFY(chooseCommon(&d, QStringLiteral("金额小写转大写"), true));
    QCOMPARE(text->text(), QStringLiteral("[<金额小写转大写>]价：[<成交价>][<地市简称>]元"));
    QVERIFY(press(&d, "btnOk"));
    QCOMPARE(d.result().Text, QStringLiteral("[<金额小写转大写>]价：[<成交价>][<地市简称>]元"));
}

void TestGuiTextProps::extendedAndCalculatedPickers()
{
    // One extended-parameter template with the property 面积 and one calculated field 亩单价 are
    // stored, so each picker lists exactly one row to choose.
    ExdParaStore store(m_dm);
    ExdParaTemplate tpl;
    tpl.title = QStringLiteral("土地");
    QVERIFY(store.saveTemplate(tpl).ok);
    ExdParaProperty area;
    area.mainId = tpl.id;
    area.propertyName = QStringLiteral("面积");
    QVERIFY(store.saveProperty(area).ok);
    CalcField field;
    field.propertyName = QStringLiteral("亩单价");
    field.calcStr = QStringLiteral("1");
    QVERIFY(CalcFields::save(m_dm, field).ok);

    TDisplayText item = sampleItem();
    item.Text = QStringLiteral("：");
    TfrmTextProps d(nullptr, m_dm, item);
    open(d);
    auto *text = child<QLineEdit>(&d, "text");
    text->setFocus();
    text->setCursorPosition(0);
    {
        // Each picker's watcher lives in its own block and is gone before the next one is created.
        ModalDialog<TfrmExdPara> picker([](TfrmExdPara *p) {
            p->propertyGrid()->setCurrentRow(0);
            QVERIFY(press(p, "chooseProperty"));
        });
        QVERIFY(press(&d, "insertExd"));
        QVERIFY(picker.verify());
    }
    // The chosen property is inserted at the caret, position 0, as [<名称>].
    QCOMPARE(text->text(), QStringLiteral("[<面积>]："));
    text->end(false);
    {
        ModalDialog<TfrmCalcPara> picker([](TfrmCalcPara *p) {
            child<ListGrid>(p, "gridFields")->setCurrentRow(0);
            QVERIFY(press(p, "btnSelect"));
        });
        QVERIFY(press(&d, "insertCalc"));
        QVERIFY(picker.verify());
    }
    QCOMPARE(text->text(), QStringLiteral("[<面积>]：[<亩单价>]"));
    // A picker left without a choice inserts nothing.
    {
        // Rejecting the picker returns no choice, and the text stays as it was.
        ModalDialog<TfrmCalcPara> picker([](TfrmCalcPara *p) { p->reject(); });
        QVERIFY(press(&d, "insertCalc"));
        QVERIFY(picker.verify());
    }
    QCOMPARE(text->text(), QStringLiteral("[<面积>]：[<亩单价>]"));
}

void TestGuiTextProps::unstorableTextIsRefused_data()
{
    QTest::addColumn<QString>("pasted");
    // Each of these texts makes TemplateItem::isStorableText fail.
    QTest::newRow("tab") << QStringLiteral("甲\t乙");
    QTest::newRow("a key after Text") << QStringLiteral("字号FontSize=3");
    QTest::newRow("the last key") << QStringLiteral("HAlign=1");
}

void TestGuiTextProps::unstorableTextIsRefused()
{
    QFETCH(QString, pasted);
    const TDisplayText item = sampleItem();
    TfrmTextProps d(nullptr, m_dm, item);
    open(d);
    auto *text = child<QLineEdit>(&d, "text");
    text->setFocus();
    text->end(false);
    QApplication::clipboard()->setText(pasted);
    // Pasting skips the typing path, so the field takes the text in full.
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text->text(), item.Text + pasted);

    // OK refuses the text: exactly one box appears, and it carries the reason isStorableText
    // gives. The dialog stays open and result() still equals the original item.
    QVERIFY(press(&d, "btnOk"));
    QString why;
    QVERIFY(!TemplateItem::isStorableText(text->text(), &why));
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY2(MsgBox::shownTexts().at(0).contains(why), qPrintable(MsgBox::shownTexts().at(0)));
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), item);

    // Mended, the text is taken.
    text->setText(QStringLiteral("甲乙"));
    // Once the text is storable, OK closes the dialog and the new text is returned.
    QVERIFY(press(&d, "btnOk"));
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result().Text, QStringLiteral("甲乙"));
}

void TestGuiTextProps::cancelLeavesTheItem()
{
    const TDisplayText item = sampleItem();
    // The colour hook answers blue, so pressing the colour button really changes something before
    // the cancel.
    TfrmTextProps::setColorDialogHook([](QWidget *, const QColor &, const QString &) {
        return std::optional<QColor>(QColor(Qt::blue));
    });
    {
        ModalDialog<TfrmTextProps> dialog([](TfrmTextProps *d) {
            typeText(child<QLineEdit>(d, "text"), QStringLiteral("改过"));
            retype(child<QLineEdit>(d, "left"), QStringLiteral("9"));
            QVERIFY(press(d, "btnTextColor"));
            QVERIFY(press(child<QCheckBox>(d, "wrap")));
            QVERIFY(press(d, "btnCancel"));
        });
        // After text, position, colour and wrap have all been changed, cancel makes EditTextProps
        // return an empty optional.
        QVERIFY(!EditTextProps(nullptr, m_dm, item));
        QVERIFY(dialog.verify());
    }
    {
        ModalDialog<TfrmTextProps> dialog([](TfrmTextProps *d) {
            auto *text = child<QLineEdit>(d, "text");
            text->setFocus();
            text->end(false);
            typeText(text, QStringLiteral("改过"));
            QVERIFY(press(d, "btnOk"));
        });
        // Typing at the end and pressing OK returns the item with the text appended.
        const std::optional<TDisplayText> r = EditTextProps(nullptr, m_dm, item);
        QVERIFY(dialog.verify());
        QVERIFY(r);
        QCOMPARE(r->Text, item.Text + QStringLiteral("改过"));
    }
}

void TestGuiTextProps::fontAndColourDialogs()
{
    const TDisplayText item = sampleItem();
    TfrmTextProps d(nullptr, m_dm, item);
    open(d);

    QStringList asked;
    QList<QColor> initials;
    QList<QColor> answers{QColor(0, 128, 255), QColor(10, 20, 30), QColor(40, 50, 60)};
    // The answers are handed out in call order; the titles and initial colours are recorded to
    // check what each call offered.
    TfrmTextProps::setColorDialogHook([&](QWidget *, const QColor &initial, const QString &title) {
        asked << title;
        initials << initial;
        return std::optional<QColor>(answers.takeFirst());
    });
    QVERIFY(press(&d, "btnTextColor"));
    QCOMPARE(child<QLineEdit>(&d, "text")->palette().color(QPalette::Text), QColor(0, 128, 255));
    QVERIFY(press(&d, "btnShadowColor"));
    auto *box = child<QFrame>(&d, "shadowColorBox");
    QCOMPARE(box->palette().color(QPalette::Window), QColor(10, 20, 30));
    // A double click on the shadow swatch opens the same shadow-colour dialog as the button does,
    // which is the third call.
    QTest::mouseDClick(box, Qt::LeftButton);
    QCOMPARE(box->palette().color(QPalette::Window), QColor(40, 50, 60));
    QCOMPARE(asked, (QStringList{QStringLiteral("文字颜色"), QStringLiteral("阴影颜色"), QStringLiteral("阴影颜色")}));
    // The initial colours come from the item: red text and a grey shadow.
    QCOMPARE(initials.at(0), QColor(255, 0, 0));
    QCOMPARE(initials.at(1), QColor(128, 128, 128));

    QFont offered;
    // The font dialog is offered the item's font (宋体, 28 points, not bold). The text field then
    // takes on the bold font that is returned.
    TfrmTextProps::setFontDialogHook([&](QWidget *, const QFont &initial) {
        offered = initial;
        QFont f(QStringLiteral("黑体"));
        f.setPointSize(20);
        f.setBold(true);
        f.setItalic(true);
        f.setUnderline(true);
        return std::optional<QFont>(f);
    });
    QVERIFY(press(&d, "btnFont"));
    QCOMPARE(offered.family(), QStringLiteral("宋体"));
    QCOMPARE(offered.pointSize(), 28);
    QVERIFY(!offered.bold());
    QVERIFY(child<QLineEdit>(&d, "text")->font().bold());

    // A cancelled dialog changes nothing.
    TfrmTextProps::setColorDialogHook([](QWidget *, const QColor &, const QString &) { return std::optional<QColor>(); });
    // Hooks that return an empty optional stand for cancelled dialogs; the colour and font chosen
    // before them remain.
    TfrmTextProps::setFontDialogHook([](QWidget *, const QFont &) { return std::optional<QFont>(); });
    QVERIFY(press(&d, "btnTextColor"));
    QVERIFY(press(&d, "btnFont"));

    QVERIFY(press(&d, "btnOk"));
    const TDisplayText r = d.result();
    // winColor puts blue in the high byte, so QColor(0, 128, 255) is stored as 0xFF8000.
    QCOMPARE(r.FontColor, TemplateItem::winColor(QColor(0, 128, 255)));
    QCOMPARE(r.FontColor, 0xFF8000);
    QCOMPARE(r.ShadowColor, TemplateItem::winColor(QColor(40, 50, 60)));
    QCOMPARE(r.FontName, QStringLiteral("黑体"));
    QCOMPARE(r.FontSize, 20);
    QVERIFY(r.FontBold && r.FontItalic && r.FontUnderline);
    // What the dialog does not edit comes back as it was.
    QCOMPARE(r.ID, item.ID);
    // ID, Selected and LabelType pass through unchanged.
    QCOMPARE(r.Selected, item.Selected);
    QCOMPARE(r.LabelType, item.LabelType);
}

void TestGuiTextProps::wrapShadowAndCountRoundTrip()
{
    TfrmTextProps d(nullptr, m_dm, sampleItem());
    open(d);
    // Turning wrap on stores WorWarp as 1. Turning the shadow off clears UseShadow, and the count
    // is taken from its field.
    QVERIFY(press(child<QCheckBox>(&d, "wrap")));
    QVERIFY(press(child<QCheckBox>(&d, "shadow")));
    retype(child<QLineEdit>(&d, "wrapCount"), QStringLiteral("8"));
    QVERIFY(press(&d, "btnOk"));
    TDisplayText r = d.result();
    QCOMPARE(r.WorWarp, 1);
    QCOMPARE(r.WorWarpWZCount, 8);
    QVERIFY(!r.UseShadow);

    // And back: wrapping off is 0 whatever came in.
    r.WorWarp = 7;
    // A WorWarp of 7 shows the wrap box unchecked and is saved as 0, while the shadow box follows
    // UseShadow.
    r.UseShadow = true;
    TfrmTextProps again(nullptr, m_dm, r);
    open(again);
    QVERIFY(!child<QCheckBox>(&again, "wrap")->isChecked());
    QVERIFY(child<QCheckBox>(&again, "shadow")->isChecked());
    QCOMPARE(child<QLineEdit>(&again, "wrapCount")->text(), QStringLiteral("8"));
    QVERIFY(press(&again, "btnOk"));
    QCOMPARE(again.result().WorWarp, 0);
    QVERIFY(again.result().UseShadow);
}

void TestGuiTextProps::textIsLimitedTo200()
{
    TDisplayText item = sampleItem();
    item.Text.clear();
    TfrmTextProps d(nullptr, m_dm, item);
    open(d);
    auto *text = child<QLineEdit>(&d, "text");
    text->setFocus();
    // Typing 250 copies of one character leaves only the first 200 in the field.
    typeText(text, QString(250, QChar(0x5B57)));
    QCOMPARE(text->text().size(), 200);
    // Enter does not break the line; it leaves the field.
    QTest::keyClick(text, Qt::Key_Return);
    // Return leaves the text as it is, with no line break added.
    QCOMPARE(text->text().size(), 200);
    QVERIFY(press(&d, "btnOk"));
    QCOMPARE(d.result().Text, QString(200, QChar(0x5B57)));
}

QTEST_MAIN(TestGuiTextProps)
#include "tst_gui_textprops.moc"
