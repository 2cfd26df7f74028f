// The calculated field list and its editor on the offscreen platform.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/ExdParaStore.h"
#include "catalogue/ui/TfrmExdPara.h"
#include "display/CalcFields.h"
#include "display/ui/TfrmCalcPara.h"
#include "display/ui/TfrmCalcParaEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {
// Looks up a named descendant of the given type and stops the whole run with qFatal when it is
// missing, so callers can use the result without a null check; a renamed objectName in a form
// shows up here as a "no child" message.
template <typename T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Reads the PropertyName of every grid row in display order by making each row current in turn, so
// the grid is left on its last row afterwards and callers that need a particular row must set it
// again.
QStringList names(ListGrid *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        grid->setCurrentRow(r);
        out << grid->currentValue(QStringLiteral("PropertyName")).toString();
    }
    return out;
}

// Opens the "插入常用指标" menu through its button and picks an entry, in the
// "函数" submenu when asked.
bool chooseCommon(QDialog *editor, const QString &entry, bool inFunctions = false)
{
    // Gives up before touching any menu when the button cannot be pressed.
    if (!press(editor, "insertCommon"))
        return false;
    auto *menu = child<QMenu>(editor, "commonMenu");
    // The menu opens only after the button press is handled, so this waits up to 2000 ms for it to
    // become visible before looking for the entry.
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) {
        qWarning("the menu did not open");
        return false;
    }
    // Entries under "函数" live in their own submenu object, so the search switches to it, while the
    // top menu stays the one closed below.
    const QMenu *target = inFunctions ? child<QMenu>(editor, "functionMenu") : menu;
    const bool ok = chooseMenuEntry(target, entry);
    // The menu is closed whether or not the entry was found, so an open popup cannot take the next
    // key or click meant for the editor.
    menu->close();
    return ok;
}
} // namespace

class TestCalcFieldsGui : public QObject
{
    Q_OBJECT
private slots:
    // Each test gets its own database, and message boxes are scripted with their record cleared,
    // so MsgBox::shownTexts() holds only what the current test caused.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
    }
    void cleanup() { m_db.tearDown(); }

    void addFieldWithBothInsertionMenus();
    void emptyNameIsRefused();
    void deleteAsksFirst();
    void selectionModeReturnsTheName();

private:
    // Stores a field directly through CalcFields::save, bypassing the editor, and returns the id
    // that save filled in, or -1 when save reports failure; callers check for a positive id.
    int addField(const QString &name, const QString &calc)
    {
        CalcField f;
        f.propertyName = name;
        f.calcStr = calc;
        return CalcFields::save(m_dm, f).ok ? f.id : -1;
    }

    TDM m_dm;
    TestDb m_db;
};

void TestCalcFieldsGui::addFieldWithBothInsertionMenus()
{
    // One template with one property, 面积, so the property picker opened from the editor has
    // exactly one row to choose.
    ExdParaStore store(m_dm);
    ExdParaTemplate tpl;
    tpl.title = QStringLiteral("土地");
    QVERIFY(store.saveTemplate(tpl).ok);
    ExdParaProperty area;
    area.mainId = tpl.id;
    area.propertyName = QStringLiteral("面积");
    QVERIFY(store.saveProperty(area).ok);

    // Manage mode is the mode with the add, edit and delete buttons; ReadyData must load the rows
    // before the list is shown.
    TfrmCalcPara list(nullptr, m_dm, TfrmCalcPara::Mode::Manage);
    QVERIFY(list.ReadyData());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // The handler runs inside the editor's modal loop once btnAdd opens it, and editor.verify()
    // afterwards checks that it did.
    ModalDialog<TfrmCalcParaEdit> editor([](TfrmCalcParaEdit *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("新增/修改计算参数"));
        auto *name = child<QLineEdit>(d, "name");
        auto *type = child<QComboBox>(d, "type");
        auto *calc = child<QLineEdit>(d, "calc");
        QCOMPARE(type->currentText(), QStringLiteral("文本"));
        name->setFocus();
        typeText(name, QStringLiteral("亩单价"));
        // Enter moves on to the next field.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), type);
        // Index 1 is the number type, which is what makes the stored propertyType
        // CalcField::Number.
        type->setCurrentIndex(1);
        QCOMPARE(type->currentText(), QStringLiteral("数字"));
        typeText(child<QComboBox>(d, "unit")->lineEdit(), QStringLiteral("元/亩"));
        typeText(child<QComboBox>(d, "format")->lineEdit(), QStringLiteral("0.00"));

        calc->setFocus();
        QVERIFY(chooseCommon(d, QStringLiteral("总价")));
        typeText(calc, QStringLiteral("*10000/"));
        // A second modal handler, for the property picker that "insertExd" opens; row 0 is 面积,
        // which is inserted as [<面积>] at the caret.
        ModalDialog<TfrmExdPara> picker([](TfrmExdPara *p) {
            p->propertyGrid()->setCurrentRow(0);
            QVERIFY(press(p, "chooseProperty"));
        });
        QVERIFY(press(d, "insertExd"));
        QVERIFY(picker.verify());
        // Trace: the common menu gives [<总价>], "*10000/" is typed after it, and the picker adds
        // [<面积>] at the caret, which is then at the end.
        QCOMPARE(calc->text(), QStringLiteral("[<总价>]*10000/[<面积>]"));
        // Inserted at the caret, not at the end.
        calc->setCursorPosition(0);
        QVERIFY(chooseCommon(d, QStringLiteral("号牌")));
        QCOMPARE(calc->text(), QStringLiteral("[<号牌>][<总价>]*10000/[<面积>]"));
        // Cutting off exactly the length of the inserted token brings the formula back to the
        // expected one, so the next check starts from the same text.
        calc->setText(calc->text().mid(QStringLiteral("[<号牌>]").size()));
        // The functions go to the start, wherever the caret is.
        calc->end(false);
        QVERIFY(chooseCommon(d, QStringLiteral("金额小写转大写"), true));
        QCOMPARE(calc->text(), QStringLiteral("[<金额小写转大写>][<总价>]*10000/[<面积>]"));
        calc->setText(calc->text().mid(QStringLiteral("[<金额小写转大写>]").size()));
        // The editor's save ends the modal loop, which lets editor.verify() return.
        QVERIFY(press(d, "save"));
    });
    QVERIFY(press(&list, "btnAdd"));
    QVERIFY(editor.verify());

    const auto fields = CalcFields::loadAll(m_dm);
    QVERIFY(fields && fields->size() == 1);
    const CalcField &f = fields->at(0);
    QCOMPARE(f.propertyName, QStringLiteral("亩单价"));
    QCOMPARE(f.propertyType, int(CalcField::Number));
    QCOMPARE(f.unit, QStringLiteral("元/亩"));
    QCOMPARE(f.formatStr, QStringLiteral("0.00"));
    QCOMPARE(f.calcStr, QStringLiteral("[<总价>]*10000/[<面积>]"));
    // The list shows the new field.
    auto *grid = child<ListGrid>(&list, "gridFields");
    // The list reloads after the editor closes and now shows only the new field.
    QCOMPARE(names(grid), QStringList{QStringLiteral("亩单价")});
    // No message box appeared anywhere along this path.
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestCalcFieldsGui::emptyNameIsRefused()
{
    const int id = addField(QStringLiteral("旧名"), QStringLiteral("1"));
    QVERIFY(id > 0);
    // Passing an existing id opens the editor on that stored field.
    TfrmCalcParaEdit d(nullptr, m_dm, id);
    QVERIFY(d.ReadyData());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *name = child<QLineEdit>(&d, "name");
    QCOMPARE(name->text(), QStringLiteral("旧名"));
    // A name made only of spaces counts as empty and is refused like an empty one.
    name->setText(QStringLiteral("   "));
    // Focus is moved away first, so the check below shows that the refusal puts the focus back on
    // the name.
    child<QLineEdit>(&d, "calc")->setFocus();
    QVERIFY(press(&d, "save"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("指标名称必须输入！")});
    QVERIFY(d.isVisible());
    QCOMPARE(QApplication::focusWidget(), name);
    // The stored record still has its old name, so nothing was written.
    QCOMPARE(CalcFields::load(m_dm, id)->propertyName, QStringLiteral("旧名"));
    QVERIFY(press(&d, "close"));
    QVERIFY(!d.isVisible());
}

void TestCalcFieldsGui::deleteAsksFirst()
{
    QVERIFY(addField(QStringLiteral("b"), QStringLiteral("2")) > 0);
    QVERIFY(addField(QStringLiteral("a"), QStringLiteral("1")) > 0);
    TfrmCalcPara list(nullptr, m_dm, TfrmCalcPara::Mode::Manage);
    QVERIFY(list.ReadyData());
    list.show();
    auto *grid = child<ListGrid>(&list, "gridFields");
    // The fields were added as b then a but are listed as a, b, not in the order they were added.
    QCOMPARE(names(grid), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    grid->setCurrentRow(0);

    // The scripted No answers the confirmation, which carries a warning icon, and both rows stay.
    MsgBox::queueAnswer(false);
    QVERIFY(press(&list, "btnDelete"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认删除选定计算参数指标吗？")});
    QCOMPARE(MsgBox::shown().at(0).icon, QMessageBox::Warning);
    QCOMPARE(CalcFields::loadAll(m_dm)->size(), 2);

    // Row 0, "a", is made current again so the second delete targets the same row.
    grid->setCurrentRow(0);
    MsgBox::queueAnswer(true);
    QVERIFY(press(&list, "btnDelete"));
    QCOMPARE(names(grid), QStringList{QStringLiteral("b")});
    const auto left = CalcFields::loadAll(m_dm);
    QVERIFY(left && left->size() == 1);
    QCOMPARE(left->at(0).propertyName, QStringLiteral("b"));
}

void TestCalcFieldsGui::selectionModeReturnsTheName()
{
    QVERIFY(addField(QStringLiteral("单价"), QStringLiteral("1")) > 0);
    QVERIFY(addField(QStringLiteral("总价元"), QStringLiteral("2")) > 0);
    ModalDialog<TfrmCalcPara> picker([](TfrmCalcPara *p) {
        // In selection mode the manage buttons and the exit button are hidden; isVisibleTo tests
        // this relative to the dialog.
        for (const char *hidden : {"btnAdd", "btnEdit", "btnDelete", "btnExit"})
            QVERIFY(!child<QPushButton>(p, hidden)->isVisibleTo(p));
        auto *grid = child<ListGrid>(p, "gridFields");
        QCOMPARE(grid->rowCount(), 2);
        // The row is found by name so the test does not depend on the order of the grid.
        grid->setCurrentRow(names(grid).indexOf(QStringLiteral("总价元")));
        QVERIFY(press(p, "btnSelect"));
    });
    // SelectCalcPara runs the list modally and returns the name of the row chosen with btnSelect.
    QCOMPARE(SelectCalcPara(nullptr, m_dm), std::optional<QString>(QStringLiteral("总价元")));
    QVERIFY(picker.verify());

    // A rejected dialog makes SelectCalcPara return an empty optional.
    ModalDialog<TfrmCalcPara> leftEmpty([](TfrmCalcPara *p) { p->reject(); });
    QVERIFY(!SelectCalcPara(nullptr, m_dm));
}

QTEST_MAIN(TestCalcFieldsGui)
#include "tst_gui_calcfields.moc"
