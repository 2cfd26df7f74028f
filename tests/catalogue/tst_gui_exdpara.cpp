// Template manager, template picker and the lot editor's parameter grid on the
// offscreen platform.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/ExdParaStore.h"
#include "catalogue/ui/LotParamGrid.h"
#include "catalogue/ui/TfrmExdPara.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <functional>

class TestGuiExdPara : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts on a fresh database. Message boxes are scripted, with their texts readable
    // through MsgBox::shownTexts.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
    }
    void cleanup() { m_db.tearDown(); }

    void managerAddsTemplateWithFormulaParameter();
    void formatAndUnitKeepWhatWasTyped_data();
    void formatAndUnitKeepWhatWasTyped();
    void pickerChoosesTheOnlyTemplateByItself();
    void gridRecomputesFormulaOnChange();
    void gridEnterStoresAndMovesToTheNextRow();

private:
    // Opens a manager on a fresh template and returns it shown.
    void openManager(TfrmExdPara &f);
    // The editor dialog ("新增/修改扩展参数指标" or the template editor)
    // that the button `opener` of the manager opens, filled by `fill` and saved.
    void editThroughDialog(TfrmExdPara &f, const char *opener, const QString &title,
                           std::function<void(QDialog *)> fill);
    // The value editor the grid placed over the current row.
    static QWidget *cellEditor(LotParamGrid &grid);

    TDM m_dm;
    TestDb m_db;
};

// The ModalDialog is armed before the button is pressed, because the editor runs modally inside
// that press. Its script records the title, runs fill and presses "save"; afterwards the test
// checks that the script ran and that the title matched.
void TestGuiExdPara::editThroughDialog(TfrmExdPara &f, const char *opener, const QString &title,
                                       std::function<void(QDialog *)> fill)
{
    QString shownTitle;
    ModalDialog<QDialog> editor([&shownTitle, fill](QDialog *d) {
        shownTitle = d->windowTitle();
        fill(d);
        press(d, "save");
    });
    QVERIFY(press(&f, opener));
    QVERIFY(editor.verify());
    QCOMPARE(shownTitle, title);
}

// ReadyData must succeed before the form is shown. Waiting for exposure makes the later presses
// and focus changes act on a real window.
void TestGuiExdPara::openManager(TfrmExdPara &f)
{
    QVERIFY(f.ReadyData());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
}

// Only visible, direct children of the viewport are considered, and the first line edit, combo box
// or date edit wins. It returns nullptr when no editor is open.
QWidget *TestGuiExdPara::cellEditor(LotParamGrid &grid)
{
    // The editor sits in the viewport; a combo box brings its own line edit.
    const auto widgets = grid.viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : widgets) {
        if (w->isVisible() && (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                               || qobject_cast<QDateEdit *>(w)))
            return w;
    }
    return nullptr;
}

void TestGuiExdPara::managerAddsTemplateWithFormulaParameter()
{
    TfrmExdPara f(nullptr, m_dm, TfrmExdPara::Mode::Manage);
    openManager(f);

    // With no category yet, adding a property is refused and only the message appears.
    QVERIFY(press(&f, "addProperty"));
    QCOMPARE(MsgBox::shownTexts().value(0), QStringLiteral("请首先增加扩展参数分类！"));

    const QString typeTitle = QStringLiteral("新增/修改扩展参数分类");
    const QString propTitle = QStringLiteral("新增/修改扩展参数指标");
    editThroughDialog(f, "addType", typeTitle, [](QDialog *d) {
        d->findChild<QComboBox *>(QStringLiteral("type"))->setCurrentIndex(3);
        auto *title = d->findChild<QLineEdit *>(QStringLiteral("title"));
        title->setFocus();
        typeText(title, QStringLiteral("房产参数"));
    });
    // Saving the category dialog adds exactly one template row.
    QCOMPARE(f.templateGrid()->rowCount(), 1);

    editThroughDialog(f, "addProperty", propTitle, [](QDialog *d) {
        // A property name with a space, referenced below in brackets by the formula of the second
        // property.
        typeText(d->findChild<QLineEdit *>(QStringLiteral("name")), QStringLiteral("建筑 面积"));
        d->findChild<QComboBox *>(QStringLiteral("type"))->setCurrentIndex(1);
        QTest::keyClicks(d->findChild<QComboBox *>(QStringLiteral("format")), QStringLiteral("999999999.99"));
    });
    editThroughDialog(f, "addProperty", propTitle, [](QDialog *d) {
        typeText(d->findChild<QLineEdit *>(QStringLiteral("name")), QStringLiteral("契税"));
        d->findChild<QComboBox *>(QStringLiteral("type"))->setCurrentIndex(1);
        QTest::keyClicks(d->findChild<QComboBox *>(QStringLiteral("format")), QStringLiteral("999999999.9999"));
        typeText(d->findChild<QLineEdit *>(QStringLiteral("calc")), QStringLiteral("[建筑 面积]*0.0015"));
    });

    QCOMPARE(f.propertyGrid()->rowCount(), 2);
    QCOMPARE(f.propertyGrid()->model()->value(0, QStringLiteral("FormatStr")).toString(),
             QStringLiteral("999999999.99"));
    // The second property received SortIdx 2, one past the first.
    f.propertyGrid()->setCurrentRow(1);
    QCOMPARE(f.propertyGrid()->currentValue(QStringLiteral("CalcStr")).toString(),
             QStringLiteral("[建筑 面积]*0.0015"));
    QCOMPARE(f.propertyGrid()->currentValue(QStringLiteral("SortIdx")).toInt(), 2);

    // The context-menu entry moves the current property up: 契税 becomes row 0 and stays current.
    QVERIFY(chooseMenuEntry(f.propertyGrid()->contextMenu(), QStringLiteral("向上移动")));
    QCOMPARE(f.propertyGrid()->currentValue(QStringLiteral("PropertyName")).toString(), QStringLiteral("契税"));
    QCOMPARE(f.propertyGrid()->currentRow(), 0);

    MsgBox::clearShown();
    // A category that still has properties is refused with a message, and its row stays.
    QVERIFY(press(&f, "deleteType"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("选定分类包含下级指标，请先删除指标，再删除分类！")});
    QCOMPARE(f.templateGrid()->rowCount(), 1);
}

void TestGuiExdPara::formatAndUnitKeepWhatWasTyped_data()
{
    // "box" is the combo's object name in the property dialog, and it selects the stored field:
    // format maps to FormatStr, unit to Unit.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    // Each typed text begins a longer entry of the box's list.
    QTest::newRow("two decimals, not four") << QStringLiteral("format") << QStringLiteral("999999999.99");
    QTest::newRow("year only") << QStringLiteral("format") << QStringLiteral("yyyy");
    QTest::newRow("month and day") << QStringLiteral("format") << QStringLiteral("MM/dd");
    QTest::newRow("unit K") << QStringLiteral("unit") << QStringLiteral("K");
}

void TestGuiExdPara::formatAndUnitKeepWhatWasTyped()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    ExdParaStore store(m_dm);
    ExdParaTemplate t{-1, 0, QStringLiteral("土地")};
    QVERIFY(store.saveTemplate(t).ok);
    TfrmExdPara f(nullptr, m_dm, TfrmExdPara::Mode::Manage);
    openManager(f);

    editThroughDialog(f, "addProperty", QStringLiteral("新增/修改扩展参数指标"), [box, typed](QDialog *d) {
        typeText(d->findChild<QLineEdit *>(QStringLiteral("name")), QStringLiteral("面积"));
        auto *combo = d->findChild<QComboBox *>(box);
        combo->setFocus();
        // Return right after typing must neither complete the text to the longer list entry nor
        // leave it alone in the box.
        QTest::keyClicks(combo, typed);
        QTest::keyClick(combo, Qt::Key_Return);
        // Enter moved on to the next field and left the text alone.
        QVERIFY(d->focusWidget() != combo);
        QCOMPARE(combo->currentText(), typed);
    });
    QCOMPARE(f.propertyGrid()->rowCount(), 1);
    // The value in the grid shows that the saved property kept the typed text, not a completed
    // one.
    QCOMPARE(f.propertyGrid()->currentValue(box == QLatin1String("format") ? QStringLiteral("FormatStr")
                                                                           : QStringLiteral("Unit"))
                 .toString(),
             typed);
}

void TestGuiExdPara::pickerChoosesTheOnlyTemplateByItself()
{
    ExdParaStore store(m_dm);
    ExdParaTemplate a{-1, 3, QStringLiteral("房产")};
    ExdParaTemplate b{-1, 10, QStringLiteral("车辆")};
    QVERIFY(store.saveTemplate(a).ok);
    QVERIFY(store.saveTemplate(b).ok);

    // Type 10 restricts the list to templates of that type, so only b is offered and a is left
    // out.
    TfrmExdPara f(nullptr, m_dm, TfrmExdPara::Mode::SelectTemplate, 10);
    QVERIFY(f.ReadyData());
    QCOMPARE(f.templateGrid()->rowCount(), 1);
    f.show();
    // With a single candidate, a 500 ms timer accepts the dialog on its own. QTRY_COMPARE waits
    // for that.
    QVERIFY(f.autoChooseTimer()->isActive());
    QCOMPARE(f.autoChooseTimer()->interval(), 500);
    QTRY_COMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(f.chosenId(), b.id);

    // Two templates of the type: the operator chooses.
    ExdParaTemplate c{-1, 10, QStringLiteral("车辆2")};
    QVERIFY(store.saveTemplate(c).ok);
    TfrmExdPara g(nullptr, m_dm, TfrmExdPara::Mode::SelectTemplate, 10);
    QVERIFY(g.ReadyData());
    g.show();
    // With two candidates no timer starts, and the pick mode hides the manage buttons.
    QVERIFY(!g.autoChooseTimer()->isActive());
    QVERIFY(!g.findChild<QPushButton *>(QStringLiteral("addType"))->isVisible());
    QVERIFY(g.templateGrid()->selectId(c.id));
    // chooseType accepts with the selected template's id.
    QVERIFY(press(&g, "chooseType"));
    QCOMPARE(g.result(), int(QDialog::Accepted));
    QCOMPARE(g.chosenId(), c.id);
}

void TestGuiExdPara::gridRecomputesFormulaOnChange()
{
    // The rows are A, a number with two places; B, computed as [A]*0.0015 with four places; and a
    // text row whose choices are separated by ";".
    std::vector<ResParaRow> rows(3);
    rows[0].paraName = QStringLiteral("A");
    rows[0].paraType = QStringLiteral("数值");
    rows[0].formatStr = QStringLiteral("999999999.99");
    rows[1].paraName = QStringLiteral("B");
    rows[1].paraType = QStringLiteral("数值");
    rows[1].formatStr = QStringLiteral("999999999.9999");
    rows[1].calcStr = QStringLiteral("[A]*0.0015");
    rows[2].paraName = QStringLiteral("用途");
    rows[2].paraType = QStringLiteral("文本");
    rows[2].defaultSelect = QStringLiteral("住宅;商业");

    LotParamGrid grid(m_dm);
    grid.setRows(rows);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.horizontalHeaderItem(2)->text(), QStringLiteral("指标数值"));
    // The choices come from splitting defaultSelect at ";".
    QCOMPARE(grid.choicesFor(2), (QStringList{QStringLiteral("住宅"), QStringLiteral("商业")}));

    // Edit the value cell through its editor as the operator would.
    grid.setCurrentCell(0, 2);
    grid.editItem(grid.item(0, 2));
    auto *editor = qobject_cast<QLineEdit *>(cellEditor(grid));
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("1000"));
    // Tab commits the editor. A stores "1000" and B is recomputed as 1000 * 0.0015 = 1.5, shown as
    // "1.5000" in both the row data and the cell.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(grid.rows()[0].paraValue, QStringLiteral("1000"));
    QCOMPARE(grid.rows()[1].paraValue, QStringLiteral("1.5000"));
    QCOMPARE(grid.item(1, 2)->text(), QStringLiteral("1.5000"));

    // A lone "." does not evaluate as a number, so B's formula falls back to 0, formatted
    // "0.0000".
    grid.setValue(0, QStringLiteral("."));
    QCOMPARE(grid.rows()[1].paraValue, QStringLiteral("0.0000"));
    // The pattern is built from the format: the digits before the dot give up to 3 integer digits,
    // those after it up to 2 decimals, with an optional minus and an optional fraction.
    QCOMPARE(LotParamGrid::numberPattern(QStringLiteral("999.99")), QStringLiteral("^-?\\d{0,3}(\\.\\d{0,2})?$"));
}

void TestGuiExdPara::gridEnterStoresAndMovesToTheNextRow()
{
    // One row of each editor kind; the last one is a plain text.
    std::vector<ResParaRow> rows(5);
    rows[0].paraName = QStringLiteral("面积");
    rows[0].paraType = QStringLiteral("数值");
    rows[0].formatStr = QStringLiteral("999999999.99");
    rows[1].paraName = QStringLiteral("税");
    rows[1].paraType = QStringLiteral("数值");
    rows[1].formatStr = QStringLiteral("999999999.9999");
    rows[1].calcStr = QStringLiteral("[面积]*0.0015");
    rows[2].paraName = QStringLiteral("用途");
    rows[2].paraType = QStringLiteral("文本");
    rows[2].defaultSelect = QStringLiteral("70年;50年");
    rows[3].paraName = QStringLiteral("出让日期");
    rows[3].paraType = QStringLiteral("日期");
    rows[3].formatStr = QStringLiteral("yyyy-MM-dd");
    rows[3].paraValue = QStringLiteral("2024-05-18");
    rows[4].paraName = QStringLiteral("备注");
    rows[4].paraType = QStringLiteral("文本");

    LotParamGrid grid(m_dm);
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    // Rows are set after the grid is active, so the first row's value editor can open at once.
    grid.setRows(rows); // the first row's value editor opens

    auto *number = qobject_cast<QLineEdit *>(cellEditor(grid));
    QVERIFY(number);
    QTest::keyClicks(number, QStringLiteral("1000"));
    // Return stores the value and moves to the next row in the same value column; B is recomputed
    // to "1.5000" on the way.
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(grid.rows()[0].paraValue, QStringLiteral("1000"));
    QCOMPARE(grid.rows()[1].paraValue, QStringLiteral("1.5000"));
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(grid.currentColumn(), 2);

    // The next editor is open: Enter again just moves on.
    QTRY_VERIFY(cellEditor(grid));
    // The keypad Enter acts like Return. Passing the computed row leaves its value unchanged.
    QTest::keyClick(cellEditor(grid), Qt::Key_Enter);
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.rows()[1].paraValue, QStringLiteral("1.5000"));

    // A choice list keeps what was typed, even where it begins a choice.
    auto *choices = qobject_cast<QComboBox *>(cellEditor(grid));
    QVERIFY(choices);
    QCOMPARE(choices->count(), 2);
    // "50" begins the choice "50年" but is stored exactly as typed.
    QTest::keyClicks(choices, QStringLiteral("50"));
    QTest::keyClick(choices, Qt::Key_Return);
    QCOMPARE(grid.rows()[2].paraValue, QStringLiteral("50"));
    QCOMPARE(grid.currentRow(), 3);

    auto *date = qobject_cast<QDateEdit *>(cellEditor(grid));
    QVERIFY(date);
    // The date editor starts from the stored text and writes its date back in the row's yyyy-MM-dd
    // format.
    QCOMPARE(date->date(), QDate(2024, 5, 18));
    date->setDate(QDate(2024, 6, 1));
    QTest::keyClick(date, Qt::Key_Return);
    QCOMPARE(grid.rows()[3].paraValue, QStringLiteral("2024-06-01"));
    QCOMPARE(grid.currentRow(), 4);

    // The last row: stored, and the grid stays where it is.
    auto *text = qobject_cast<QLineEdit *>(cellEditor(grid));
    QVERIFY(text);
    typeText(text, QStringLiteral("临街"));
    // On the last row Return stores the text into both the row and its cell, and the current row
    // does not move.
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(grid.rows()[4].paraValue, QStringLiteral("临街"));
    QCOMPARE(grid.currentRow(), 4);
    QCOMPARE(grid.item(4, 2)->text(), QStringLiteral("临街"));
}

QTEST_MAIN(TestGuiExdPara)
#include "tst_gui_exdpara.moc"
