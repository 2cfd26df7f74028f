// The bidder editor with its contacts, and the bidder list in its
// management and picking modes.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "registration/BidderStore.h"
#include "registration/ui/TfrmCLientList.h"
#include "registration/ui/TfrmClient.h"
#include "registration/ui/TfrmEditALinker.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>

class TestGuiBidders : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test slot. It sets up m_db and m_dm through the macro and puts MsgBox in
    // scripted mode, so each test starts with an empty record of texts. Tests read that record
    // back with shownTexts and pre-set answers with queueAnswer.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
    }
    // Tears down the test database after every slot, so the next slot's init starts from its own.
    void cleanup() { m_db.tearDown(); }

    void editorFlow();
    void listFindsEditsAndDeletes();
    void pickingVariants();

private:
    // Shows the widget and makes it the active window. The focus checks and key clicks in the
    // tests depend on an active window. A failing QVERIFY here returns only from this helper,
    // though the failure is still recorded for the test.
    static void showActive(QWidget *w);
    // Stores a bidder straight through BidderStore, bypassing any form, with one contact of the
    // same name. It returns the new id, or -1 when the save fails; areaClass defaults to 0.
    int seed(const QString &name, const QString &code, int areaClass = 0);

    // Data module handed to every form, store call and direct SQL in the tests.
    TDM m_dm;
    // Owns the test database behind m_dm; cleanup tears it down.
    TestDb m_db;
};

void TestGuiBidders::showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

int TestGuiBidders::seed(const QString &name, const QString &code, int areaClass)
{
    Bidder b;
    b.name = name;
    b.code = code;
    b.areaClass = areaClass;
    BidderLinker l;
    l.name = name;
    b.linkers << l;
    // b.id is read after save, so the save must fill in the id of the new record. Callers compare
    // the result with > 0 to catch the -1.
    return BidderStore::save(m_dm, b).ok() ? b.id : -1;
}

void TestGuiBidders::editorFlow()
{
    // Filled from the first dialog inside the block, before that dialog is destroyed. It is then
    // used to load the record and reopen it for editing.
    int id = -1;
    {
        // An id of -1 opens the editor for a new bidder, as the title checked next shows.
        TfrmClient dlg(m_dm, -1);
        QVERIFY(dlg.isReady());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("新增竟买人信息"));
        QCOMPARE(dlg.m_areaClass->currentText(), QStringLiteral("本省市"));
        QCOMPARE(dlg.m_name->maxLength(), 150);
        QCOMPARE(dlg.m_address->maxLength(), 100);
        showActive(&dlg);
        auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("btnOk"));

        // An empty name is refused with exactly one message, and focus returns to the name field.
        QVERIFY(press(ok));
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("受让人名称不能为空！")});
        QCOMPARE(QApplication::focusWidget(), dlg.m_name);

        // The code follows the name as it is typed.
        typeText(dlg.m_name, QStringLiteral("张三"));
        // Each typed character adds one letter to the code, so the code keeps up with the name: ZS
        // after the first two characters, ZSGS after two more.
        QCOMPARE(dlg.m_code->text(), QStringLiteral("ZS"));
        typeText(dlg.m_name, QStringLiteral("公司"));
        QCOMPARE(dlg.m_code->text(), QStringLiteral("ZSGS"));

        // Saving before the name field was left: no contact yet. A mouse
        // click would leave the field first, so the button is clicked from
        // code here.
        MsgBox::clearShown();
        ok->click();
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("至少需要录入一条联系人记录！")});
        QVERIFY(dlg.isVisible());
        // After the contact refusal, focus moves to the contact grid's view. That move is what
        // leaves the name field.
        QCOMPARE(QApplication::focusWidget(), dlg.m_linkerGrid->view());

        // That focus move left the name, which makes the bidder its own first
        // contact, and only once.
        QCOMPARE(dlg.m_linkerGrid->rowCount(), 1);
        QCOMPARE(dlg.m_linkerGrid->currentValue(QStringLiteral("Name")).toString(), QStringLiteral("张三公司"));
        // Entering and leaving the name a second time must not add a second self-contact; the row
        // count stays 1.
        dlg.m_name->setFocus();
        dlg.m_address->setFocus();
        QCOMPARE(dlg.m_linkerGrid->rowCount(), 1);

        // The area chooser only for another province.
        QVERIFY(!dlg.m_btnArea->isEnabled());
        // Of the three indexes tried, only 1 enables the area button. The test ends on 1 so the
        // city set next is saved together with areaClass 1.
        dlg.m_areaClass->setCurrentIndex(1);
        QVERIFY(dlg.m_btnArea->isEnabled());
        dlg.m_areaClass->setCurrentIndex(2);
        QVERIFY(!dlg.m_btnArea->isEnabled());
        dlg.m_areaClass->setCurrentIndex(1);
        // The city is set directly as text with a backslash separator and must come back unchanged
        // after saving.
        dlg.m_city->setText(QStringLiteral("江苏省\\南京市"));

        // "增加" opens the contact editor, which insists on a name.
        MsgBox::clearShown();
        bool refusedEmpty = false;
        // Scripts the contact editor that btnAddLinker opens. The first OK with an empty name must
        // keep the editor open with one message. The second, after a name and a mobile number,
        // closes it.
        ModalDialog<TfrmEditALinker> linker([&refusedEmpty](TfrmEditALinker *e) {
            press(e, "btnOk");
            refusedEmpty = e->isVisible() && MsgBox::shownTexts() == QStringList{QStringLiteral("请输入联系人姓名！")};
            typeText(e->findChild<QLineEdit *>(QStringLiteral("edtName")), QStringLiteral("李经理"));
            QTest::keyClicks(e->findChild<QLineEdit *>(QStringLiteral("edtMobile")), QStringLiteral("13800000000"));
            press(e, "btnOk");
        });
        QVERIFY(press(&dlg, "btnAddLinker"));
        QVERIFY(linker.verify());
        QVERIFY(refusedEmpty);
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请输入联系人姓名！")});
        // The new contact is appended after the self-contact and becomes current, so its mobile
        // number is read from the current row.
        QCOMPARE(dlg.m_linkerGrid->rowCount(), 2);
        QCOMPARE(dlg.m_linkerGrid->currentValue(QStringLiteral("Mobile")).toString(), QStringLiteral("13800000000"));

        // "删除" takes the current contact away at once, without a question.
        MsgBox::clearShown();
        // Row 0 is the self-contact. Deleting it leaves only the added contact, and no message is
        // recorded.
        dlg.m_linkerGrid->setCurrentRow(0);
        QVERIFY(press(&dlg, "btnDeleteLinker"));
        QVERIFY(MsgBox::shownTexts().isEmpty());
        QCOMPARE(dlg.m_linkerGrid->rowCount(), 1);
        QCOMPARE(dlg.m_linkerGrid->currentValue(QStringLiteral("Name")).toString(), QStringLiteral("李经理"));

        // With a name and one contact, OK now saves and accepts. savedId is read before the dialog
        // leaves scope.
        QVERIFY(press(ok));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        id = dlg.savedId();
    }
    QVERIFY(id > 0);
    // Reading the record back from the store shows the dialog wrote each checked field, not just
    // displayed it.
    auto saved = BidderStore::load(m_dm, id);
    QCOMPARE(saved->name, QStringLiteral("张三公司"));
    QCOMPARE(saved->code, QStringLiteral("ZSGS"));
    QCOMPARE(saved->areaClass, 1);
    QCOMPARE(saved->city, QStringLiteral("江苏省\\南京市"));
    QCOMPARE(saved->linkers.size(), 1);
    QCOMPARE(saved->linkers.at(0).name, QStringLiteral("李经理"));

    // Editing: a hand-made code stays until the name changes again.
    TfrmClient dlg(m_dm, id);
    QVERIFY(dlg.isReady());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("查看/修改竟买人信息"));
    QCOMPARE(dlg.m_areaClass->currentIndex(), 1);
    QVERIFY(dlg.m_btnArea->isEnabled());
    showActive(&dlg);
    dlg.m_code->setFocus();
    // selectAll makes the typed ZHANGSAN replace the generated code instead of extending it.
    dlg.m_code->selectAll();
    QTest::keyClicks(dlg.m_code, QStringLiteral("ZHANGSAN"));
    // Passing through the name field without typing must not rebuild the code.
    dlg.m_name->setFocus();
    dlg.m_address->setFocus();
    QCOMPARE(dlg.m_code->text(), QStringLiteral("ZHANGSAN"));
    dlg.m_name->setFocus();
    dlg.m_name->end(false);
    // One backspace at the end changes the name, so the code is rebuilt from the shorter name. ZSG
    // replaces the hand-made ZHANGSAN.
    QTest::keyClick(dlg.m_name, Qt::Key_Backspace);
    QCOMPARE(dlg.m_name->text(), QStringLiteral("张三公"));
    QCOMPARE(dlg.m_code->text(), QStringLiteral("ZSG"));
    // Class 0 disables the area button again. The saved record then holds ZSG and areaClass 0.
    dlg.m_areaClass->setCurrentIndex(0);
    QVERIFY(!dlg.m_btnArea->isEnabled());
    QVERIFY(press(&dlg, "btnOk"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    saved = BidderStore::load(m_dm, id);
    QCOMPARE(saved->code, QStringLiteral("ZSG"));
    QCOMPARE(saved->areaClass, 0);
}

void TestGuiBidders::listFindsEditsAndDeletes()
{
    // Four bidders over classes 0, 1 and 2, with class 0 twice; the class filter check below
    // relies on that count.
    const int zs = seed(QStringLiteral("张三"), QStringLiteral("ZS"), 0);
    const int ls = seed(QStringLiteral("李四"), QStringLiteral("LS"), 1);
    const int ww = seed(QStringLiteral("王五"), QStringLiteral("WW"), 2);
    const int zl = seed(QStringLiteral("赵六"), QStringLiteral("ZL"), 0);
    QVERIFY(zs > 0 && ls > 0 && ww > 0 && zl > 0);
    // These rows point at ls and ww through DvpID and make those two bidders in use, so deleting
    // them must be refused later.
    QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("DvpID"), ls}}) > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("DvpID"), ww}}) > 0);

    // Manage mode hides the select button and offers add, edit, delete and import.
    TfrmCLientList list(m_dm, TfrmCLientList::Mode::Manage);
    QVERIFY(list.isReady());
    QCOMPARE(list.windowTitle(), QStringLiteral("竞买人信息管理"));
    QCOMPARE(list.m_filterArea->currentText(), QStringLiteral("全部"));
    QVERIFY(!list.m_btnSelect->isVisibleTo(&list));
    QVERIFY(list.m_btnAdd->isVisibleTo(&list) && list.m_btnEdit->isVisibleTo(&list)
            && list.m_btnDelete->isVisibleTo(&list));
    QVERIFY(list.m_btnImport->isEnabled());
    QCOMPARE(list.m_grid->rowCount(), 4);
    // The column is looked up by name, so the check does not depend on column order. Class 2 is
    // shown as text, not as its number.
    const int areaCol = list.m_grid->model()->columnOf(QStringLiteral("AreaClass"));
    list.m_grid->selectId(ww);
    QCOMPARE(list.m_grid->model()->index(list.m_grid->currentRow(), areaCol).data().toString(),
             QStringLiteral("境外(含港、澳、台)"));
    showActive(&list);

    // Enter in the filter runs the query; the code matches in any letter case.
    list.m_filterText->setFocus();
    // Lower-case zs finds the bidder coded ZS: one row, which becomes current.
    QTest::keyClicks(list.m_filterText, QStringLiteral("zs"));
    QTest::keyClick(list.m_filterText, Qt::Key_Return);
    QCOMPARE(list.m_grid->rowCount(), 1);
    QCOMPARE(list.m_grid->currentId(), zs);

    // Choosing a class runs the query too.
    list.m_filterText->clear();
    // Home on the closed list chooses the first class, as a choice does.
    list.m_filterArea->setFocus();
    // With the text cleared, the grid drops from four rows to two, matching the two bidders seeded
    // with class 0.
    QTest::keyClick(list.m_filterArea, Qt::Key_Home);
    QCOMPARE(list.m_filterArea->currentIndex(), 0);
    QCOMPARE(list.m_grid->rowCount(), 2);

    // Nothing to edit or delete in an empty list.
    list.m_filterText->setText(QStringLiteral("无此人"));
    // A text that matches nobody empties the grid. Edit and delete then each record one message
    // and open nothing.
    QVERIFY(press(&list, "btnQuery"));
    MsgBox::clearShown();
    QVERIFY(press(&list, "btnEdit"));
    QVERIFY(press(&list, "btnDelete"));
    QCOMPARE(MsgBox::shownTexts(),
             (QStringList{QStringLiteral("没有资料可查看/修改！"), QStringLiteral("没有可删除的信息！")}));

    // Editing re-queries the whole list afterwards.
    list.m_filterText->setText(QStringLiteral("赵"));
    QVERIFY(press(&list, "btnQuery"));
    QCOMPARE(list.m_grid->rowCount(), 1);
    // Appends a character to the name of the only row found, so the code ZL becomes ZLM.
    ModalDialog<TfrmClient> editor([](TfrmClient *e) {
        typeText(e->findChild<QLineEdit *>(QStringLiteral("edtName")), QStringLiteral("某"));
        press(e, "btnOk");
    });
    list.m_grid->view()->setFocus();
    QTest::keyClick(list.m_grid->view(), Qt::Key_Return); // Enter in the grid edits
    QVERIFY(editor.verify());
    // After the editor closes, the list clears the text filter, resets the class and re-queries.
    // All four rows return, with the edited bidder still current.
    QCOMPARE(list.m_filterText->text(), QString());
    QCOMPARE(list.m_filterArea->currentText(), QStringLiteral("全部"));
    QCOMPARE(list.m_grid->rowCount(), 4);
    QCOMPARE(list.m_grid->currentId(), zl);
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("Code")).toString(), QStringLiteral("ZLM"));

    // Deleting: asked first, refused when in use, the row leaves the grid
    // without a re-query.
    struct Case
    {
        int id;
        QString name;
        QString refusal;
    };
    const QList<Case> cases{
        {ls, QStringLiteral("李四"), QStringLiteral("选定受让人资料已经在报名信息中使用，不能删除！")},
        {ww, QStringLiteral("王五"), QStringLiteral("选定受让人资料已经在交易信息中使用，不能删除！")},
    };
    for (const Case &c : cases) {
        MsgBox::clearShown();
        // selectId returns false when the id is not in the grid; that is also how the deleted
        // bidder's absence is checked below.
        QVERIFY(list.m_grid->selectId(c.id));
        QVERIFY(press(&list, "btnDelete"));
        // The question carries the name in brackets. The refusal follows it without any queued
        // answer, so an unanswered question counts as confirmed.
        QCOMPARE(MsgBox::shownTexts(),
                 (QStringList{QStringLiteral("您确认删除选定信息[") + c.name + QStringLiteral("]吗？"), c.refusal}));
        QCOMPARE(list.m_grid->rowCount(), 4);
    }
    MsgBox::clearShown();
    QVERIFY(list.m_grid->selectId(zs));
    // The queued false answers the question, so nothing is deleted and four rows remain.
    MsgBox::queueAnswer(false);
    QVERIFY(press(&list, "btnDelete"));
    QCOMPARE(list.m_grid->rowCount(), 4);
    // This bidder is added behind the list's back. The delete that follows removes zs and leaves
    // three rows, not four, so the grid is not re-queried.
    QVERIFY(seed(QStringLiteral("后来者"), QStringLiteral("HLZ")) > 0);
    QVERIFY(press(&list, "btnDelete"));
    // Only the question is recorded, because zs is referenced nowhere else.
    QCOMPARE(MsgBox::shownTexts().size(), 2);
    QCOMPARE(list.m_grid->rowCount(), 3);
    QVERIFY(!list.m_grid->selectId(zs));
    // GetDataBySQL returns the count as text. A 0 shows the record left TBuy, not only the grid.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TBuy where ID=?"), {zs}), QStringLiteral("0"));
}

void TestGuiBidders::pickingVariants()
{
    const int zs = seed(QStringLiteral("张三"), QStringLiteral("ZS"));
    QVERIFY(seed(QStringLiteral("李四"), QStringLiteral("LS")) > 0);

    // From the registration list's filter: picking only.
    {
        // PickForFilter hides add, edit and delete. Enter on a row accepts the dialog, with that
        // row as the choice.
        TfrmCLientList pick(m_dm, TfrmCLientList::Mode::PickForFilter);
        QVERIFY(pick.isReady());
        QCOMPARE(pick.windowTitle(), QStringLiteral("选择受让人信息"));
        QVERIFY(pick.m_btnSelect->isVisibleTo(&pick));
        QVERIFY(pick.m_btnExit->isVisibleTo(&pick));
        for (QPushButton *b : {pick.m_btnAdd, pick.m_btnEdit, pick.m_btnDelete})
            QVERIFY(!b->isVisibleTo(&pick));
        showActive(&pick);
        QVERIFY(pick.m_grid->selectId(zs));
        pick.m_grid->view()->setFocus();
        QTest::keyClick(pick.m_grid->view(), Qt::Key_Return);
        QCOMPARE(pick.result(), int(QDialog::Accepted));
        // choice carries both the id and the name of the picked row.
        QCOMPARE(pick.choice().id, zs);
        QCOMPARE(pick.choice().name, QStringLiteral("张三"));
    }
    // From the registration editor: management stays beside "选中(&S)".
    {
        // PickForEditor keeps the management title and shows every button, select included.
        TfrmCLientList pick(m_dm, TfrmCLientList::Mode::PickForEditor);
        QCOMPARE(pick.windowTitle(), QStringLiteral("竞买人信息管理"));
        for (QPushButton *b : {pick.m_btnSelect, pick.m_btnAdd, pick.m_btnEdit, pick.m_btnDelete, pick.m_btnExit})
            QVERIFY(b->isVisibleTo(&pick));
        QCOMPARE(pick.m_btnSelect->text(), QStringLiteral("选中(&S)"));
        QVERIFY(pick.m_grid->selectId(zs));
        QVERIFY(press(&pick, "btnSelect"));
        QCOMPARE(pick.result(), int(QDialog::Accepted));
        QCOMPARE(pick.choice().id, zs);
    }
    // Leaving without a choice.
    {
        // SelectBidder opens the list modally. Leaving by btnExit makes it return a result that
        // tests false.
        ModalDialog<TfrmCLientList> leave([](TfrmCLientList *d) { press(d, "btnExit"); });
        QVERIFY(!SelectBidder(nullptr, m_dm, true));
        QVERIFY(leave.verify());
    }
    ModalDialog<TfrmCLientList> select([](TfrmCLientList *d) { press(d, "btnSelect"); });
    // Selecting without choosing a row first still returns a bidder, so only a valid id is
    // checked.
    const auto chosen = SelectBidder(nullptr, m_dm, false);
    QVERIFY(select.verify());
    QVERIFY(chosen);
    QVERIFY(chosen->id > 0);

    // A list that cannot be read does not open.
    MsgBox::clearShown();
    // Renaming TBuy makes the list's read fail. The form then reports the error and is not ready,
    // and the table is renamed back before cleanup.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TBuy RENAME TO TBuyGone")));
    TfrmCLientList broken(m_dm, TfrmCLientList::Mode::Manage);
    QVERIFY(!broken.isReady());
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("读取数据发生错误！")});
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TBuyGone RENAME TO TBuy")));
}

// Builds the test executable with its own application object, which the widget tests need.
QTEST_MAIN(TestGuiBidders)
#include "tst_gui_bidders.moc"
