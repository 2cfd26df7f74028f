// The fee schedule window and its bracket editor: types, the grid with "∞",
// add, edit and delete through the real buttons, "M" and "∞", and the
// editor's refusals.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "bidding/Fees.h"
#include "results/CastRateStore.h"
#include "results/ui/TfrmCastRate.h"
#include "results/ui/TfrmCastRateEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class TestGuiCastRate : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The macro opens a fresh test database into m_db and binds m_dm to it; every other step
        // reads or writes through m_dm, so this has to come first.
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        // In scripted mode message boxes do not block: they record their text and take answers
        // queued with queueAnswer, and clearShown empties that record so each test compares only
        // its own texts.
        MsgBox::setScripted(true);
        MsgBox::clearShown();
    }
    void cleanup() { m_db.tearDown(); }

    void addsEditsAndDeletesBrackets();
    void emptyTypeSaysSo();
    void editorRefusesAndStays();
    void bracketGoneWhileEditing();
    void unreadableScheduleDoesNotOpen();

private:
    // Shows the window, makes it active and waits until it is, so focus changes and key clicks
    // reach it; if activation never comes, QVERIFY records a failure for the running test.
    static void showActive(QWidget *w);
    static void retype(QLineEdit *field, const QString &text);
    static QStringList column(const ListGrid *grid, int col);
    int bracket(int resType, int min, int max, double rate);

    TDM m_dm;
    TestDb m_db;
};

void TestGuiCastRate::showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Replaces a line edit's text as an operator would: select all, one Backspace, then the new text
// key by key, so the field's validator and length limit judge each key.
void TestGuiCastRate::retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Collects the display text of one column for every row, top to bottom, through the view's model,
// so it sees what is on screen: "∞" rather than the stored bound, "3.50" rather than 3.5.
QStringList TestGuiCastRate::column(const ListGrid *grid, int col)
{
    QStringList out;
    for (int row = 0; row < grid->rowCount(); ++row)
        out << grid->view()->model()->index(row, col).data().toString();
    return out;
}

// Inserts one TCastRate row for resType with market type 0, the bounds min to max, the given rate
// and every other rate 0; returns the id m_dm.insert gives the new row.
int TestGuiCastRate::bracket(int resType, int min, int max, double rate)
{
    return m_dm.insert(QStringLiteral("TCastRate"),
                       {{QStringLiteral("ResType"), resType}, {QStringLiteral("MarketType"), 0},
                        {QStringLiteral("MinMoney"), min},     {QStringLiteral("MaxMoney"), max},
                        {QStringLiteral("Rate"), rate},        {QStringLiteral("RateZR"), 0.0},
                        {QStringLiteral("BXCust"), 0.0},       {QStringLiteral("TLCust"), 0.0},
                        {QStringLiteral("OtherCust"), 0.0}});
}

void TestGuiCastRate::addsEditsAndDeletesBrackets()
{
    // One bracket in type 0 (0 to 100 at 3.5) and one in type 3 (0 to 10 at 1); the window opens
    // on type 0, so only the first is listed.
    bracket(0, 0, 100, 3.5);
    bracket(3, 0, 10, 1);

    TfrmCastRate win(m_dm);
    QVERIFY(win.isReady());
    QCOMPARE(win.windowTitle(), QStringLiteral("服务费收取比例设定"));
    showActive(&win);
    // Fourteen types are listed, the last is "其它", and row 0 is current on opening.
    QCOMPARE(win.m_types->count(), 14);
    QCOMPARE(win.m_types->item(13)->text(), QStringLiteral("其它"));
    QCOMPARE(win.m_types->currentRow(), 0);
    // Column 2 holds the upper bound and column 3 the rate with two decimals, so 3.5 reads "3.50";
    // column 7 is hidden.
    QCOMPARE(column(win.m_grid, 2), QStringList{QStringLiteral("100")});
    QCOMPARE(column(win.m_grid, 3), QStringList{QStringLiteral("3.50")});
    QVERIFY(win.m_grid->view()->isColumnHidden(7));

    // "新增(&A)": "M" takes the highest upper bound, "∞" opens the bracket.
    {
        // ModalDialog runs the lambda on the editor once it opens modally, and verify checks
        // afterwards that this happened; it is set up before the press because the press blocks
        // until the editor closes.
        ModalDialog<TfrmCastRateEdit> editor([](TfrmCastRateEdit *e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("新增收费比例信息"));
            // "M" fills the lower bound with the highest upper bound already in this type, here
            // 100, so the new bracket starts where the last one ends.
            QVERIFY(press(e->m_btnM));
            QCOMPARE(e->m_min->text(), QStringLiteral("100"));
            QVERIFY(press(e->m_btnInfinity));
            QCOMPARE(e->m_max->text(), QStringLiteral("∞"));
            retype(e->m_rate, QStringLiteral("3"));
            retype(e->m_bx, QStringLiteral("0.05"));
            press(e->m_btnOk);
        });
        QVERIFY(press(win.m_btnAdd));
        QVERIFY(editor.verify());
    }
    // The saved bracket is listed after the old one and becomes current, so currentId gives its
    // id; its open upper bound is stored as Fees::NoUpperBound.
    QCOMPARE(column(win.m_grid, 2), (QStringList{QStringLiteral("100"), QStringLiteral("∞")}));
    const int open = win.m_grid->currentId();
    auto saved = CastRateStore::load(m_dm, open, nullptr);
    QVERIFY(saved);
    QCOMPARE(saved->minMoney, 100);
    QCOMPARE(saved->maxMoney, Fees::NoUpperBound);
    QCOMPARE(saved->bxCust, 0.05);

    // "修改(&E)" on the open bracket shows "∞" and the rates with two decimals.
    {
        ModalDialog<TfrmCastRateEdit> editor([](TfrmCastRateEdit *e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("查看/修改收费比例信息"));
            QCOMPARE(e->m_min->text(), QStringLiteral("100"));
            QCOMPARE(e->m_max->text(), QStringLiteral("∞"));
            // The stored rate of 3 comes back as "3.00"; only the ZR rate is changed here.
            QCOMPARE(e->m_rate->text(), QStringLiteral("3.00"));
            retype(e->m_rateZR, QStringLiteral("0.5"));
            press(e->m_btnOk);
        });
        QVERIFY(press(win.m_btnEdit));
        QVERIFY(editor.verify());
    }
    // After the edit the same bracket stays current, and column 4 shows both ZR rates: 0.00 for
    // the first bracket, 0.50 for the open one.
    QCOMPARE(CastRateStore::load(m_dm, open, nullptr)->rateZR, 0.5);
    QCOMPARE(win.m_grid->currentId(), open);
    QCOMPARE(column(win.m_grid, 4), (QStringList{QStringLiteral("0.00"), QStringLiteral("0.50")}));

    // Enter in the grid edits the current bracket too; "取消" saves nothing.
    {
        ModalDialog<TfrmCastRateEdit> editor([](TfrmCastRateEdit *e) {
            QCOMPARE(e->m_max->text(), QStringLiteral("∞"));
            retype(e->m_rate, QStringLiteral("9"));
            press(e->m_btnCancel);
        });
        win.m_grid->view()->setFocus();
        // Return in the grid opens the editor for the current row, as the edit button does.
        QTest::keyClick(win.m_grid->view(), Qt::Key_Return);
        QVERIFY(editor.verify());
    }
    // The 9 typed before Cancel was not stored: the rate is still 3.0.
    QCOMPARE(CastRateStore::load(m_dm, open, nullptr)->rate, 3.0);

    // Clicking another type shows its brackets only.
    QListWidget *types = win.m_types;
    // A real click at the centre of item 3 switches the type; the grid then lists only type 3's
    // bracket, upper bound 10.
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(types->item(3)).center());
    QCOMPARE(column(win.m_grid, 2), QStringList{QStringLiteral("10")});
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(types->item(0)).center());
    QCOMPARE(win.m_grid->rowCount(), 2);

    // "删除(&D)" asks; No keeps the row, Yes deletes it.
    win.m_grid->selectId(open);
    MsgBox::clearShown();
    // false answers the confirmation with No: the question is shown once and both rows stay.
    MsgBox::queueAnswer(false);
    QVERIFY(press(win.m_btnDelete));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认删除选定信息吗？")});
    QCOMPARE(win.m_grid->rowCount(), 2);
    // Yes removes the row from the grid and from the table, so load returns nothing.
    MsgBox::queueAnswer(true);
    QVERIFY(press(win.m_btnDelete));
    QCOMPARE(column(win.m_grid, 2), QStringList{QStringLiteral("100")});
    QVERIFY(!CastRateStore::load(m_dm, open, nullptr));
}

void TestGuiCastRate::emptyTypeSaysSo()
{
    TfrmCastRate win(m_dm);
    QVERIFY(win.isReady());
    showActive(&win);
    QVERIFY(win.m_grid->isEmpty());
    // With no rows, edit and delete open no editor; each shows its own message, in this order.
    QVERIFY(press(win.m_btnEdit));
    QVERIFY(press(win.m_btnDelete));
    QCOMPARE(MsgBox::shownTexts(),
             (QStringList{QStringLiteral("没有资料可查看/修改！"), QStringLiteral("没有可删除的信息！")}));

    // "M" on a type without brackets starts the first one at 0.
    ModalDialog<TfrmCastRateEdit> editor([](TfrmCastRateEdit *e) {
        // A typed lower bound of 7 is replaced by 0, since the type has no bracket for "M" to
        // follow.
        retype(e->m_min, QStringLiteral("7"));
        QVERIFY(press(e->m_btnM));
        QCOMPARE(e->m_min->text(), QStringLiteral("0"));
        press(e->m_btnCancel);
    });
    QVERIFY(press(win.m_btnAdd));
    QVERIFY(editor.verify());
    QVERIFY(win.m_grid->isEmpty());
}

void TestGuiCastRate::editorRefusesAndStays()
{
    // Built directly for a new bracket (id -1) in resource type 5, market type 0; the stored row
    // at the end carries these values.
    TfrmCastRateEdit dlg(m_dm, 5, 0, -1);
    QVERIFY(dlg.isReady());
    showActive(&dlg);

    // A click on a zero selects it, so typing replaces it.
    QTest::mouseClick(dlg.m_max, Qt::LeftButton);
    QTRY_VERIFY(dlg.m_max->hasSelectedText());
    QTest::keyClicks(dlg.m_max, QStringLiteral("50"));
    retype(dlg.m_min, QStringLiteral("100"));
    QCOMPARE(dlg.m_max->text(), QStringLiteral("50"));
    // Upper bound 50 below lower bound 100 is refused with a message and the editor stays open.
    QVERIFY(press(dlg.m_btnOk));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("上限必须大于下限")});
    QVERIFY(dlg.isVisible());

    retype(dlg.m_max, QStringLiteral("200"));
    MsgBox::clearShown();
    QVERIFY(press(dlg.m_btnOk));
    // With the bounds in order, the still empty rate is refused: it must lie above 0 and below
    // 100.
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("收费比例数据必须是一个大于0小于100的数值!")});
    QVERIFY(dlg.isVisible());

    // Ten digits fit the field but not the column: refused, nothing stored.
    retype(dlg.m_rate, QStringLiteral("2"));
    // Eleven nines are typed but the field keeps ten; the store refuses that bound as too large,
    // and the table stays empty.
    retype(dlg.m_max, QStringLiteral("99999999999"));
    QCOMPARE(dlg.m_max->text(), QStringLiteral("9999999999"));
    MsgBox::clearShown();
    QVERIFY(press(dlg.m_btnOk));
    QCOMPARE(MsgBox::shownTexts(), QStringList{CastRateStore::msgBoundTooLarge()});
    QVERIFY(dlg.isVisible());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TCastRate")), QStringLiteral("0"));

    // Enter moves on and never closes the editor.
    dlg.m_rate->setFocus();
    // Return on the rate field moves focus on to the ZR rate field and leaves the dialog open.
    QTest::keyClick(dlg.m_rate, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.m_rateZR->hasFocus());

    // "∞" replaces the refused bound; OK now shows no message, accepts, and savedId gives the
    // stored row.
    QVERIFY(press(dlg.m_btnInfinity));
    MsgBox::clearShown();
    QVERIFY(press(dlg.m_btnOk));
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const auto saved = CastRateStore::load(m_dm, dlg.savedId(), nullptr);
    QVERIFY(saved);
    QCOMPARE(saved->resType, 5);
    QCOMPARE(saved->minMoney, 100);
    QCOMPARE(saved->maxMoney, Fees::NoUpperBound);
    QCOMPARE(saved->rate, 2.0);
}

void TestGuiCastRate::bracketGoneWhileEditing()
{
    const int id = bracket(0, 0, 100, 3.5);
    TfrmCastRateEdit dlg(m_dm, 0, 0, id);
    QVERIFY(dlg.isReady());
    showActive(&dlg);
    // The bracket being edited is deleted behind the editor; OK then shows this message, keeps the
    // editor open and writes nothing back, so the count stays 0.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TCastRate where ID=?"), {id}));
    QVERIFY(press(dlg.m_btnOk));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("编码必须是唯一的！")});
    QVERIFY(dlg.isVisible());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TCastRate")), QStringLiteral("0"));
}

void TestGuiCastRate::unreadableScheduleDoesNotOpen()
{
    // With the table renamed, the window and the editor report not ready, each showing the read
    // error once, and ShowCastRateManager opens no modal dialog; the last step puts the table back
    // under its name.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TCastRate RENAME TO TCastRateGone")));
    {
        TfrmCastRate win(m_dm);
        QVERIFY(!win.isReady());
    }
    {
        TfrmCastRateEdit dlg(m_dm, 0, 0, 1);
        QVERIFY(!dlg.isReady());
    }
    QCOMPARE(MsgBox::shownTexts(), (QStringList{QStringLiteral("读取数据发生错误！"), QStringLiteral("读取数据发生错误！")}));
    NoModalDialog none;
    ShowCastRateManager(nullptr, m_dm);
    QVERIFY(none.verify());
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TCastRateGone RENAME TO TCastRate")));
}

// QTEST_MAIN builds the application and runs every private slot, with init before and cleanup
// after each; the moc include is needed because the class uses Q_OBJECT in a .cpp file.
QTEST_MAIN(TestGuiCastRate)
#include "tst_gui_castrate.moc"
