// The consignor list and editor: adding, finding, sorting, picking and the
// refusals, driven as the operator would.
#include "ModalDialog.h"
#include "UserInput.h"
#include "TestDb.h"

#include "app/GridColumn.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/ProviderStore.h"
#include "catalogue/ui/TfrmProvider.h"
#include "catalogue/ui/TfrmProviderList.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Aims at the middle of the section, in the header viewport's coordinates: the section's left edge
// plus half its width, at half the header's height. Using a real mouse click means the header's
// own click handling decides the sort, as it would for the operator.
void clickTitle(ListGrid *grid, int column)
{
    QHeaderView *header = grid->view()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Reads the Name column row by row in the model's current order. The result therefore reflects
// both filtering and sorting, and a test can compare it against an expected list.
QStringList namesShown(ListGrid *grid)
{
    QStringList names;
    for (int row = 0; row < grid->rowCount(); ++row)
        names << grid->model()->value(row, QStringLiteral("Name")).toString();
    return names;
}

} // namespace

class TestProviderWindows : public QObject
{
    Q_OBJECT
private slots:
    // Each test gets a fresh database. MsgBox is scripted with an empty record, so tests can read
    // back shownTexts() and queue answers. GridSort's static state is reset so that one test's
    // title clicks do not carry into the next.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
        GridSort::reset();
    }
    void cleanup() { m_db.tearDown(); }

    void manageAddFindSortDelete();
    void pickByEnterOrLeaveWithoutChoice();
    void failedQueryKeepsTheListClosed();

private:
    // Saves through ProviderStore rather than the editor, with a link name and a mobile number
    // filled in. On success it reads rec.id after save(), so it relies on save() filling in the
    // new id; on failure it returns -1. Callers check the result with > 0.
    int addProvider(const QString &name)
    {
        ProviderRecord rec;
        rec.name = name;
        rec.linkName = QStringLiteral("联系人");
        rec.mobile = QStringLiteral("13900000000");
        ProviderStore store(m_dm);
        return store.save(rec).ok ? rec.id : -1;
    }

    TDM m_dm;
    TestDb m_db;
};

void TestProviderWindows::manageAddFindSortDelete()
{
    const int liSi = addProvider(QStringLiteral("李四"));
    QVERIFY(liSi > 0);

    // With false as the second argument the window is in management mode. The checks below confirm
    // no Select button is visible and import is enabled, unlike the picker in
    // pickByEnterOrLeaveWithoutChoice.
    TfrmProviderList list(m_dm, false);
    QCOMPARE(list.windowTitle(), QStringLiteral("拍品提供方(委托人)信息管理"));
    QVERIFY(!list.m_select->isVisibleTo(&list));
    QVERIFY(list.m_import->isEnabled());
    // Only 李四 exists at this point, so the loaded grid has exactly one row.
    QVERIFY(list.ReadyData());
    QCOMPARE(list.m_grid->rowCount(), 1);
    // Only visible captions are collected, in column order. ID is read through the model later in
    // this test but is not among these captions.
    const QList<GridColumn> &cols = list.m_grid->model()->columns();
    QStringList captions;
    for (const GridColumn &c : cols)
        if (!c.hidden)
            captions << c.caption;
    QCOMPARE(captions, (QStringList{QStringLiteral("拍品提供方名称"), QStringLiteral("拍品提供方简码"),
                                    QStringLiteral("联系人"), QStringLiteral("身份证"), QStringLiteral("联系地址"),
                                    QStringLiteral("邮政编码"), QStringLiteral("办公电话"), QStringLiteral("移动电话"),
                                    QStringLiteral("电子邮件"), QStringLiteral("网络主页")}));

    // Empty list: nothing to edit or delete.
    list.m_filter->setText(QStringLiteral("无此人"));
    // Return in the filter box runs the query. No consignor matches, so the grid is empty before
    // the edit and delete presses.
    QTest::keyClick(list.m_filter, Qt::Key_Return);
    QVERIFY(list.m_grid->isEmpty());
    QVERIFY(press(&list, "btnEdit"));
    QVERIFY(press(&list, "btnDelete"));
    // Each press records one refusal, and the texts come back in the order the buttons were
    // pressed.
    QCOMPARE(MsgBox::shownTexts(),
             (QStringList{QStringLiteral("没有资料可查看/修改！"), QStringLiteral("没有可删除的信息！")}));
    MsgBox::clearShown();

    // Add through the editor: the code follows the name as it is typed, the
    // telephone check keeps the editor open, then the save goes through.
    auto editor = std::make_unique<ModalDialog<TfrmProvider>>(
        [](TfrmProvider *dlg) {
            // The lambda runs against the editor once it is shown modally; verify() later confirms
            // that it ran.
            QCOMPARE(dlg->windowTitle(), QStringLiteral("新增拍品提供方信息"));
            QVERIFY(dlg->m_code->isReadOnly());
            const QString typed = QStringLiteral("张三拍卖");
            // Expected code after each character: 张 gives Z, then 三 adds S, 拍 adds P and 卖 adds M,
            // each step adding one initial.
            const QStringList codes{QStringLiteral("Z"), QStringLiteral("ZS"), QStringLiteral("ZSP"), QStringLiteral("ZSPM")};
            for (int i = 0; i < typed.size(); ++i) {
                // Sending each character as a key event with text makes the name box change once
                // per character, so the code can be checked after every step.
                QTest::sendKeyEvent(QTest::Click, dlg->m_name, Qt::Key_unknown, QString(typed.at(i)), Qt::NoModifier);
                QCOMPARE(dlg->m_code->text(), codes.at(i));
            }
            QCOMPARE(dlg->m_name->text(), typed);
            dlg->m_name->setText(QStringLiteral("张三拍卖'100%"));
            // Characters that are not Han pass through unchanged after the initials: ZSPM followed
            // by '100%.
            QCOMPARE(dlg->m_code->text(), QStringLiteral("ZSPM'100%"));
            dlg->m_name->setText(QStringLiteral("张三拍卖"));
            typeText(dlg->m_linkName, QStringLiteral("王五"));
            // The first OK has no telephone number, so it is refused. The editor stays open and
            // focus lands on the link name box.
            press(dlg, "btnOK");
            QVERIFY(dlg->isVisible());
            QCOMPARE(dlg->focusWidget(), static_cast<QWidget *>(dlg->m_linkName));
            QTest::keyClicks(dlg->m_mobile, QStringLiteral("13800000000"));
            press(dlg, "btnOK");
            // If the save did not close the editor, rejecting it ends the modal loop, so a failure
            // shows up as a failed check rather than a hang.
            if (dlg->isVisible())
                dlg->reject();
        });
    QVERIFY(press(&list, "btnAdd"));
    QVERIFY(editor->verify());
    // The only message during the whole add is the telephone refusal; the successful save shows
    // nothing.
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("办公电话与移动电话至少有一个不能为空！")});
    MsgBox::clearShown();
    // Reloaded without the filter, the new consignor current.
    QVERIFY(list.m_filter->text().isEmpty());
    QCOMPARE(list.m_grid->rowCount(), 2);
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("Name")).toString(), QStringLiteral("张三拍卖"));
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("Code")).toString(), QStringLiteral("ZSPM"));
    // A blank SFCode is stored as a single space, not as an empty string.
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("SFCode")).toString(), QStringLiteral(" "));

    // A second consignor with the same initials is refused, the editor stays.
    editor = std::make_unique<ModalDialog<TfrmProvider>>(
        [](TfrmProvider *dlg) {
            // 周森平面 also yields ZSPM (周 Z, 森 S, 平 P, 面 M), the same code as 张三拍卖.
            typeText(dlg->m_name, QStringLiteral("周森平面"));
            typeText(dlg->m_linkName, QStringLiteral("王五"));
            // An office telephone is given so that the code clash is the only reason for refusal.
            QTest::keyClicks(dlg->m_tel, QStringLiteral("0571-1"));
            press(dlg, "btnOK");
            QVERIFY(dlg->isVisible());
            press(dlg, "btnCancel");
        });
    QVERIFY(press(&list, "btnAdd"));
    QVERIFY(editor->verify());
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("编码必须是唯一的！")});
    MsgBox::clearShown();
    QCOMPARE(list.m_grid->rowCount(), 2);

    // Find by pinyin code, in either letter case, with Enter in the box.
    list.m_filter->setText(QStringLiteral("zspm"));
    QTest::keyClick(list.m_filter, Qt::Key_Return);
    QCOMPARE(namesShown(list.m_grid), QStringList{QStringLiteral("张三拍卖")});
    list.m_filter->clear();
    QTest::keyClicks(list.m_filter, QStringLiteral("Ls"));
    QVERIFY(press(&list, "btnQuery"));
    QCOMPARE(namesShown(list.m_grid), QStringList{QStringLiteral("李四")});

    // Editing from the grid by Enter opens the row; a save reloads everything.
    editor = std::make_unique<ModalDialog<TfrmProvider>>(
        [liSi](TfrmProvider *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("查看/修改拍品提供方信息"));
            QCOMPARE(dlg->m_name->text(), QStringLiteral("李四"));
            QCOMPARE(dlg->m_code->text(), QStringLiteral("LS"));
            typeText(dlg->m_address, QStringLiteral("杭州"));
            press(dlg, "btnOK");
            QCOMPARE(dlg->savedId(), liSi);
            if (dlg->isVisible())
                dlg->reject();
        });
    // The grid needs focus for Return to reach it; the filter "Ls" leaves 李四 as the only and
    // current row.
    list.m_grid->view()->setFocus();
    QTest::keyClick(list.m_grid->view(), Qt::Key_Return);
    QVERIFY(editor->verify());
    QVERIFY(MsgBox::shownTexts().isEmpty());
    // After the save the earlier "Ls" filter no longer applies: both rows are back, and the edited
    // row is current.
    QCOMPARE(list.m_grid->rowCount(), 2);
    QCOMPARE(list.m_grid->currentId(), liSi);
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("Address")).toString(), QStringLiteral("杭州"));

    // Title clicks sort the loaded rows, first ascending then descending.
    const int codeCol = list.m_grid->model()->columnOf(QStringLiteral("Code"));
    clickTitle(list.m_grid, codeCol);
    // Ascending by code: LS sorts before ZSPM. The second click reverses the order.
    QCOMPARE(namesShown(list.m_grid), (QStringList{QStringLiteral("李四"), QStringLiteral("张三拍卖")}));
    clickTitle(list.m_grid, codeCol);
    QCOMPARE(namesShown(list.m_grid), (QStringList{QStringLiteral("张三拍卖"), QStringLiteral("李四")}));

    // Deleting: the question names the consignor; No keeps it; a lot naming
    // it refuses; otherwise the row leaves the grid without a new query.
    const int zhangSan = list.m_grid->model()->value(0, QStringLiteral("ID")).toInt();
    QVERIFY(list.m_grid->selectId(zhangSan));
    // The confirmation question will be answered No, so nothing is deleted.
    MsgBox::queueAnswer(false);
    QVERIFY(press(&list, "btnDelete"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认删除选定信息[张三拍卖]吗？")});
    QCOMPARE(list.m_grid->rowCount(), 2);
    MsgBox::clearShown();

    // A TRes row whose ProvID points at this consignor marks it as in use; the delete is then
    // refused even after a Yes.
    QVERIFY(m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), 1}, {QStringLiteral("ProvID"), zhangSan}}) > 0);
    MsgBox::queueAnswer(true);
    QVERIFY(press(&list, "btnDelete"));
    QCOMPARE(MsgBox::shownTexts(), (QStringList{QStringLiteral("您确认删除选定信息[张三拍卖]吗？"),
                                                QStringLiteral("选定拍品提供方资料已经在拍品管理中使用，不能删除！")}));
    QCOMPARE(list.m_grid->rowCount(), 2);
    MsgBox::clearShown();

    QVERIFY(list.m_grid->selectId(liSi));
    // Added behind the grid's back. It would appear if the delete re-queried, so its absence
    // proves the row was removed locally.
    QVERIFY(addProvider(QStringLiteral("不在表中")) > 0);  // would show up on a re-query
    MsgBox::queueAnswer(true);
    QVERIFY(press(&list, "btnDelete"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认删除选定信息[李四]吗？")});
    QCOMPARE(namesShown(list.m_grid), QStringList{QStringLiteral("张三拍卖")});
    // Consignors are stored in TBuy, and the deleted row is gone from the table as well as the
    // grid.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TBuy where ID=?"), {liSi}), QStringLiteral("0"));
}

void TestProviderWindows::pickByEnterOrLeaveWithoutChoice()
{
    addProvider(QStringLiteral("李四"));
    const int zhangSan = addProvider(QStringLiteral("张三"));
    QVERIFY(zhangSan > 0);

    auto picker = std::make_unique<ModalDialog<TfrmProviderList>>(
        [](TfrmProviderList *list) {
            QCOMPARE(list->windowTitle(), QStringLiteral("选择拍品提供方信息"));
            QVERIFY(list->m_select->isVisible());
            QVERIFY(list->m_add->isEnabled());
            // zs matches only 张三, whose code is ZS; 李四 has LS.
            list->m_filter->setText(QStringLiteral("zs"));
            QTest::keyClick(list->m_filter, Qt::Key_Return);
            QCOMPARE(list->m_grid->rowCount(), 1);
            list->m_grid->view()->setFocus();
            // Keypad Enter on the grid picks the current row. The reject only runs if the pick did
            // not already close the window.
            QTest::keyClick(list->m_grid->view(), Qt::Key_Enter);
            if (list->isVisible())
                list->reject();
        });
    // SelectProvider returns an empty optional unless a row was chosen.
    const std::optional<ProviderChoice> chosen = SelectProvider(nullptr, m_dm);
    QVERIFY(picker->verify());
    QVERIFY(chosen);
    QCOMPARE(chosen->id, zhangSan);
    QCOMPARE(chosen->name, QStringLiteral("张三"));

    picker = std::make_unique<ModalDialog<TfrmProviderList>>(
        [](TfrmProviderList *list) { press(list, "btnExit"); });
    QVERIFY(!SelectProvider(nullptr, m_dm));
    QVERIFY(picker->verify());
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestProviderWindows::failedQueryKeepsTheListClosed()
{
    // Without TBuy every consignor read fails. On PostgreSQL, cascade also drops objects that
    // depend on the table, which would otherwise block the drop.
    QVERIFY(m_dm.exec(m_dm.isPostgres() ? QStringLiteral("drop table TBuy cascade") : QStringLiteral("drop table TBuy")));
    // Checks that no modal dialog opens while it is alive.
    NoModalDialog none;
    // Each call reports the read error and opens nothing, giving two identical messages.
    ShowProviderList(nullptr, m_dm);
    QVERIFY(!SelectProvider(nullptr, m_dm));
    QVERIFY(none.verify());
    QCOMPARE(MsgBox::shownTexts(),
             (QStringList{QStringLiteral("读取数据发生错误！"), QStringLiteral("读取数据发生错误！")}));
    // The editor does not open either.
    QVERIFY(!ShowEditProvider(nullptr, m_dm, 1));
    QCOMPARE(MsgBox::shownTexts().size(), 3);
}

QTEST_MAIN(TestProviderWindows)
#include "tst_gui_providers.moc"
