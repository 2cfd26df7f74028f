// The display template list in its three modes, the dialog that chooses an
// announcement's templates, and the announcement editor's way into it.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/PubStore.h"
#include "catalogue/ui/TfrmEditAPub.h"
#include "display/TemplateStore.h"
#include "display/ui/TfrmFaceModelList.h"
#include "display/ui/TfrmPubModelSelect.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Looks up a descendant by object name and aborts the whole run with qFatal when it is missing, so
// callers never have to handle a null pointer.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Reads the display text of one column for every row in model order, which is the order the grid
// shows after any sort.
QStringList column(ListGrid *grid, int col)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->model()->index(r, col).data().toString();
    return out;
}

// One entry per row, taken from the model's check column; only Qt::Checked counts as true, so any
// other state reads as false.
QList<bool> checksOf(ListGrid *grid)
{
    QList<bool> out;
    const int c = grid->model()->checkColumn();
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->model()->index(r, c).data(Qt::CheckStateRole).toInt() == Qt::Checked);
    return out;
}

// Clicks the centre of the cell's visual rectangle in the viewport, the way an operator does; the
// cell must be on screen for that rectangle to be meaningful.
void clickCell(ListGrid *grid, int row, int col)
{
    QTableView *v = grid->view();
    const QRect rect = v->visualRect(grid->model()->index(row, col));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rect.center());
}

// Creates or truncates the file and writes one byte; true only when both the open and the write
// succeed, so the delete test starts with real files to remove.
bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}
} // namespace

class TestFaceModelListGui : public QObject
{
    Q_OBJECT
private slots:
    // Each test gets a fresh database; scripted message boxes record their texts and answers
    // instead of blocking, and the designer hook is cleared so the add and edit buttons start
    // disabled.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
        TfrmFaceModelList::setDesignerHook(nullptr);
        // Out of order on purpose: the list sorts by kind, then name.
        m_deal2 = add(QStringLiteral("成交B"), 7, 1);
        m_bid = add(QStringLiteral("竞价"), 5, 1);
        m_title = add(QStringLiteral("标题"), 0, 0);
        m_deal1 = add(QStringLiteral("成交A"), 7, 0);
        m_org = add(QStringLiteral("承办"), 1, 0);
    }
    // The hook is cleared again here because the hook test's lambda captures a local list by
    // reference, which would dangle once that test returns.
    void cleanup()
    {
        TfrmFaceModelList::setDesignerHook(nullptr);
        m_db.tearDown();
    }

    void managerListsAndDeletesAfterAsking();
    void managerReportsAFailedDelete();
    void managerDoesNotOpenWhenTheListCannotBeRead();
    void designerHookEnablesTheButtonsAndReloadsAfterASave();
    void pickOfOneKindReturnsIdAndName();
    void pickAnyReturnsTheIdOnEnter();
    void selectionChecksToggleAndConfirm();
    void defaultSelectionAndCancelLeaveTheSetAlone();
    void announcementEditorOpensTheSelection();

private:
    // Inserts one TFaceModel row and returns the new id. IncludePIC 1 is what later shows as "√"
    // in the picture column.
    int add(const QString &name, int kind, int pic)
    {
        return m_dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelName"), name},
                                                          {QStringLiteral("ModelType"), kind},
                                                          {QStringLiteral("IncludePIC"), pic}});
    }
    // Reads the single value of COUNT(*) and converts it to int.
    int count(const QString &table)
    {
        return m_dm.GetDataBySQL(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    TDM m_dm;
    TestDb m_db;
    // Ids of the five templates made in init; -1 until init runs.
    int m_deal2 = -1, m_bid = -1, m_title = -1, m_deal1 = -1, m_org = -1;
};

void TestFaceModelListGui::managerListsAndDeletesAfterAsking()
{
    const QString dir = TemplateStore::modelDir();
    // The deletion removes both the item file and the background, so both are created up front to
    // prove that each one goes.
    QVERIFY(touch(TemplateStore::itemFilePath(dir, m_bid)) && touch(TemplateStore::backgroundPath(dir, m_bid)));

    TfrmFaceModelList dlg(m_dm, TfrmFaceModelList::Mode::Manage);
    QVERIFY(dlg.ReadyData());
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("拍卖显示模板管理"));
    ListGrid *grid = dlg.m_grid;
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("模板名称"));
    QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("模板分类"));
    QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("包含图片"));
    // Sorted by kind, then by name, whatever the insert order was.
    QCOMPARE(column(grid, 1), (QStringList{QStringLiteral("标题"), QStringLiteral("承办"), QStringLiteral("竞价"),
                                           QStringLiteral("成交A"), QStringLiteral("成交B")}));
    QCOMPARE(column(grid, 2), (QStringList{QStringLiteral("0:系统名称"), QStringLiteral("1:承办信息"),
                                           QStringLiteral("5:竞价显示"), QStringLiteral("7:交易成功"),
                                           QStringLiteral("7:交易成功")}));
    QCOMPARE(column(grid, 3),
             (QStringList{QString(), QString(), QStringLiteral("√"), QString(), QStringLiteral("√")}));
    // With no designer hook set, add and edit stay disabled; in Manage mode delete is shown and
    // select is hidden.
    QVERIFY(!dlg.m_add->isEnabled() && !dlg.m_edit->isEnabled());
    QVERIFY(dlg.m_delete->isVisible() && !dlg.m_select->isVisible());

    QVERIFY(grid->selectId(m_bid));
    // A "No" answer to the warning leaves the row count and the files untouched.
    MsgBox::queueAnswer(false);
    QVERIFY(press(dlg.m_delete));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认删除选定的模板吗？")});
    QCOMPARE(MsgBox::shown().first().icon, QMessageBox::Warning);
    QCOMPARE(count(QStringLiteral("TFaceModel")), 5);
    QVERIFY(QFile::exists(TemplateStore::itemFilePath(dir, m_bid)));

    // With "Yes", the row, its item file and its background all go, and the grid reloads to four
    // rows; only two boxes appear in all, so a successful delete adds no message.
    MsgBox::queueAnswer(true);
    QVERIFY(press(dlg.m_delete));
    QCOMPARE(count(QStringLiteral("TFaceModel")), 4);
    QVERIFY(m_dm.row(QStringLiteral("TFaceModel"), m_bid).isEmpty());
    QVERIFY(!QFile::exists(TemplateStore::itemFilePath(dir, m_bid)));
    QVERIFY(!QFile::exists(TemplateStore::backgroundPath(dir, m_bid)));
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->model()->findRow(QStringLiteral("ID"), m_bid), -1);
    QCOMPARE(MsgBox::shownTexts().size(), 2);
}

void TestFaceModelListGui::managerReportsAFailedDelete()
{
    TfrmFaceModelList dlg(m_dm, TfrmFaceModelList::Mode::Manage);
    QVERIFY(dlg.ReadyData());
    // The table is dropped after the list was read, so the grid still holds five rows while the
    // delete query fails.
    QVERIFY(m_dm.exec(QStringLiteral("DROP TABLE TFaceModel")));
    MsgBox::queueAnswer(true);
    QVERIFY(press(dlg.m_delete));
    // The error box follows the confirmation, and the grid keeps all five rows.
    QCOMPARE(MsgBox::shownTexts(),
             (QStringList{QStringLiteral("您确认删除选定的模板吗？"), QStringLiteral("删除数据发生错误！")}));
    QCOMPARE(dlg.m_grid->rowCount(), 5);
}

void TestFaceModelListGui::managerDoesNotOpenWhenTheListCannotBeRead()
{
    QVERIFY(m_dm.exec(QStringLiteral("DROP TABLE TFaceModel")));
    // Checks that no modal dialog opens while the manager reports the read error.
    NoModalDialog none;
    ShowFaceModelManager(nullptr, m_dm);
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("读取数据发生错误！")});
    QVERIFY(none.verify());
    MsgBox::clearShown();
    // Each of the three selection entry points also reports the read error and returns nothing,
    // which makes three boxes after the clear.
    QVERIFY(!SelectFaceModel(nullptr, m_dm, 5));
    QVERIFY(!SelectAnyFaceModel(nullptr, m_dm));
    PubModelSet set;
    QVERIFY(!SelectPubModels(nullptr, m_dm, set));
    QCOMPARE(MsgBox::shownTexts().size(), 3);
}

void TestFaceModelListGui::designerHookEnablesTheButtonsAndReloadsAfterASave()
{
    QList<std::pair<int, bool>> calls;
    // Records each call as (id, viewOnly). A view-only call returns false, meaning nothing was
    // saved. A negative id means a new template, and a true return makes the list reload.
    TfrmFaceModelList::setDesignerHook([&](QWidget *, TDM &dm, int id, bool viewOnly) {
        calls.append({id, viewOnly});
        if (viewOnly)
            return false;
        if (id < 0)
            return dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelName"), QStringLiteral("新模板")},
                                                            {QStringLiteral("ModelType"), 8}}) > 0;
        return dm.update(QStringLiteral("TFaceModel"), id, {{QStringLiteral("ModelName"), QStringLiteral("改名")}});
    });

    TfrmFaceModelList dlg(m_dm, TfrmFaceModelList::Mode::Manage);
    QVERIFY(dlg.ReadyData());
    dlg.show();
    // Setting the hook is what enables add and edit.
    QVERIFY(dlg.m_add->isEnabled() && dlg.m_edit->isEnabled());
    QVERIFY(dlg.m_grid->selectId(m_deal1));
    // A double click opens the designer on the row; the list shows the saved name.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTableView *v = dlg.m_grid->view();
    const QPoint cell = v->visualRect(v->currentIndex()).center();
    // A real double click starts with a press on the same cell.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell);
    // The double click calls the hook once, in edit mode, for the current row; the single click
    // before it calls nothing.
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(calls, (QList<std::pair<int, bool>>{{m_deal1, false}}));
    // After the reload, the same id is still current and its renamed value is shown.
    QCOMPARE(dlg.m_grid->currentId(), m_deal1);
    QCOMPARE(dlg.m_grid->currentValue(QStringLiteral("ModelName")).toString(), QStringLiteral("改名"));
    // Add passes -1, and the kind-8 template the hook inserts makes six rows.
    QVERIFY(press(dlg.m_add));
    QCOMPARE(calls.last(), (std::pair<int, bool>{-1, false}));
    QCOMPARE(dlg.m_grid->rowCount(), 6);

    // Picking one kind: "查看模板" opens the designer in view mode.
    TfrmFaceModelList pick(m_dm, TfrmFaceModelList::Mode::PickKind, 5);
    QVERIFY(pick.ReadyData());
    // m_bid is the only kind-5 template, so it is current without selecting; in PickKind mode the
    // edit button opens the designer with viewOnly true.
    QVERIFY(pick.m_edit->isEnabled());
    QVERIFY(press(pick.m_edit));
    QCOMPARE(calls.last(), (std::pair<int, bool>{m_bid, true}));

    // The announcement selection dialog's view button also calls the hook view-only, for the
    // selected row.
    PubModelSet set;
    TfrmPubModelSelect sel(m_dm, set);
    QVERIFY(sel.ReadyData());
    QVERIFY(sel.m_view->isEnabled());
    QVERIFY(sel.m_grid->selectId(m_org));
    QVERIFY(press(sel.m_view));
    QCOMPARE(calls.last(), (std::pair<int, bool>{m_org, true}));
}

void TestFaceModelListGui::pickOfOneKindReturnsIdAndName()
{
    // The lambda runs when the modal dialog opens; verify() then confirms that it ran. Only the
    // two kind-7 templates are listed, and edit is disabled because no hook is set.
    auto picker = std::make_unique<ModalDialog<TfrmFaceModelList>>([this](TfrmFaceModelList *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("拍卖显示模板管理"));
        QCOMPARE(column(d->m_grid, 1), (QStringList{QStringLiteral("成交A"), QStringLiteral("成交B")}));
        QCOMPARE(d->m_edit->text(), QStringLiteral("查看模板"));
        QVERIFY(!d->m_edit->isEnabled());
        QVERIFY(d->m_select->isVisible() && !d->m_add->isVisible() && !d->m_delete->isVisible());
        QVERIFY(d->m_grid->selectId(m_deal2));
        press(d->m_select);
    });
    // Returns both the id and the name of the row chosen with "选中".
    const auto chosen = SelectFaceModel(nullptr, m_dm, 7);
    QVERIFY(picker->verify());
    QVERIFY(chosen);
    QCOMPARE(chosen->id, m_deal2);
    QCOMPARE(chosen->name, QStringLiteral("成交B"));

    // Leaving through the exit button returns an empty optional.
    picker = std::make_unique<ModalDialog<TfrmFaceModelList>>([](TfrmFaceModelList *d) { press(d->m_exit); });
    QVERIFY(!SelectFaceModel(nullptr, m_dm, 7));
    QVERIFY(picker->verify());
    // A kind without templates: "选中" on the empty list does nothing.
    picker = std::make_unique<ModalDialog<TfrmFaceModelList>>([](TfrmFaceModelList *d) {
        QCOMPARE(d->m_grid->rowCount(), 0);
        press(d->m_select);
        QVERIFY(d->isVisible());
        press(d->m_exit);
    });
    // No template has kind 6, so the list is empty and the call returns nothing.
    QVERIFY(!SelectFaceModel(nullptr, m_dm, 6));
    QVERIFY(picker->verify());
}

void TestFaceModelListGui::pickAnyReturnsTheIdOnEnter()
{
    // With no kind given, all five rows show, and only select and exit are visible. Return on the
    // focused view acts as "选中" and returns just the id.
    ModalDialog<TfrmFaceModelList> picker([this](TfrmFaceModelList *d) {
        QCOMPARE(d->m_grid->rowCount(), 5);
        QVERIFY(!d->m_edit->isVisible() && !d->m_add->isVisible() && !d->m_delete->isVisible());
        QVERIFY(d->m_select->isVisible() && d->m_exit->isVisible());
        QVERIFY(d->m_grid->selectId(m_org));
        d->m_grid->view()->setFocus();
        QTest::keyClick(d->m_grid->view(), Qt::Key_Return);
    });
    QCOMPARE(SelectAnyFaceModel(nullptr, m_dm), std::optional<int>(m_org));
    QVERIFY(picker.verify());
}

void TestFaceModelListGui::selectionChecksToggleAndConfirm()
{
    PubModelSet set;
    // Row 31 ties m_deal1 to step 7. Row 32 points at model 999, which is not in TFaceModel, so it
    // has no grid row to tick.
    set.load({PubModelRow{31, 7, m_deal1, QStringLiteral("成交A")}, PubModelRow{32, 6, 999, QStringLiteral("已删")}});
    TfrmPubModelSelect dlg(m_dm, set);
    QVERIFY(dlg.ReadyData());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("选择需要应用的模板"));
    ListGrid *grid = dlg.m_grid;
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("选中状态"));
    // Without a designer hook the view button is disabled.
    QVERIFY(!dlg.m_view->isEnabled());
    // 标题, 承办, 竞价, 成交A, 成交B
    QCOMPARE(checksOf(grid), (QList<bool>{false, false, false, true, false}));

    // A click in the check column, column 1, flips that row's tick directly.
    clickCell(grid, 2, 1); // on 竞价
    QCOMPARE(checksOf(grid), (QList<bool>{false, false, true, true, false}));
    // A click on another column only selects the row; Space flips its check.
    clickCell(grid, 3, 2);
    QCOMPARE(grid->currentRow(), 3);
    QCOMPARE(checksOf(grid), (QList<bool>{false, false, true, true, false}));
    QTest::keyClick(grid->view(), Qt::Key_Space);
    QCOMPARE(checksOf(grid), (QList<bool>{false, false, true, false, false}));

    // On OK, unticked row 31 moves to deletedIds and row 32 stays. 竞价 is appended with id -1,
    // since it is not yet stored, and with useStep 5, the kind of that template.
    QVERIFY(press(dlg.m_ok));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(set.count(), 2);
    QCOMPARE(set.rows().at(0).id, 32); // a row of a template no longer listed stays
    QCOMPARE(set.rows().at(1).id, -1);
    QCOMPARE(set.rows().at(1).modelId, m_bid);
    QCOMPARE(set.rows().at(1).useStep, 5);
    QCOMPARE(set.rows().at(1).modelName, QStringLiteral("竞价"));
    QCOMPARE(set.deletedIds(), QList<int>{31});
    // The ticks live only in the dialog; no SelectStu value in TFaceModel is set by them.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT COUNT(*) FROM TFaceModel WHERE SelectStu<>0")),
             QStringLiteral("0"));
}

void TestFaceModelListGui::defaultSelectionAndCancelLeaveTheSetAlone()
{
    PubModelSet set;
    set.load({PubModelRow{41, 0, m_title, QStringLiteral("标题")}});
    auto chooser = std::make_unique<ModalDialog<TfrmPubModelSelect>>([this](TfrmPubModelSelect *d) {
        press(d->m_default);
        // The title page stays as it was; 承办, 竞价 and the first deal page join.
        QCOMPARE(checksOf(d->m_grid), (QList<bool>{true, true, true, true, false}));
        // "默认" ticks 承办, 竞价 and the first kind-7 row while 标题 keeps its tick. Cancel then returns
        // false, and the set keeps its single row 41 with nothing marked deleted.
        press(d->m_cancel);
    });
    QVERIFY(!SelectPubModels(nullptr, m_dm, set));
    QVERIFY(chooser->verify());
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.rows().first().id, 41);
    QVERIFY(set.deletedIds().isEmpty());

    // Sorted by name descending first, "first" follows what the grid shows.
    chooser = std::make_unique<ModalDialog<TfrmPubModelSelect>>([](TfrmPubModelSelect *d) {
        // The two sorts leave 成交B above 成交A, so "默认" ticks 成交B as the first kind-7 row the grid
        // shows.
        ListGrid *grid = d->m_grid;
        grid->model()->sort(2, Qt::DescendingOrder);
        grid->model()->sort(3, Qt::AscendingOrder);
        press(d->m_default);
        press(d->m_ok);
    });
    QVERIFY(SelectPubModels(nullptr, m_dm, set));
    QVERIFY(chooser->verify());
    QStringList names;
    for (const PubModelRow &r : set.rows())
        names << r.modelName;
    // 标题 is still ticked from row 41, and the three default rows follow it in the set.
    QCOMPARE(names, (QStringList{QStringLiteral("标题"), QStringLiteral("承办"), QStringLiteral("竞价"),
                                 QStringLiteral("成交B")}));
}

void TestFaceModelListGui::announcementEditorOpensTheSelection()
{
    // The editor is opened with id -1. The button and the grid of chosen templates are found by
    // object name, and the grid starts empty.
    TfrmEditAPub dlg(m_dm, -1);
    QVERIFY(dlg.isReady());
    dlg.show();
    auto *button = child<QPushButton>(&dlg, "btnChooseTemplates");
    QVERIFY(button->isEnabled());
    auto *models = child<ListGrid>(&dlg, "gridModels");
    QCOMPARE(models->rowCount(), 0);

    // Space ticks the current row, so 成交A and then 竞价 are ticked before OK.
    auto chooser = std::make_unique<ModalDialog<TfrmPubModelSelect>>([this](TfrmPubModelSelect *d) {
        QVERIFY(d->m_grid->selectId(m_deal1));
        QTest::keyClick(d->m_grid->view(), Qt::Key_Space);
        QVERIFY(d->m_grid->selectId(m_bid));
        QTest::keyClick(d->m_grid->view(), Qt::Key_Space);
        press(d->m_ok);
    });
    QVERIFY(press(button));
    QVERIFY(chooser->verify());
    // The editor's grid shows the kind label and the name of each chosen template, 竞价 before 成交A.
    QCOMPARE(models->rowCount(), 2);
    QCOMPARE(column(models, 1), (QStringList{QStringLiteral("5:竞价显示"), QStringLiteral("7:交易成功")}));
    QCOMPARE(column(models, 2), (QStringList{QStringLiteral("竞价"), QStringLiteral("成交A")}));

    // Cancelled: the grid and the choices stay.
    chooser = std::make_unique<ModalDialog<TfrmPubModelSelect>>([](TfrmPubModelSelect *d) {
        // The chooser opens with the ticks from the previous choice, rows 2 and 3. Toggling row 2
        // and then cancelling leaves the editor's two models unchanged.
        QCOMPARE(checksOf(d->m_grid), (QList<bool>{false, false, true, true, false}));
        d->m_grid->setCurrentRow(2);
        QTest::keyClick(d->m_grid->view(), Qt::Key_Space);
        press(d->m_cancel);
    });
    QVERIFY(press(button));
    QVERIFY(chooser->verify());
    QCOMPARE(models->rowCount(), 2);
    QCOMPARE(dlg.models().count(), 2);
}

QTEST_MAIN(TestFaceModelListGui)
#include "tst_gui_facemodellist.moc"
