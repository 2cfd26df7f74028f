// The ladder template window and the bracket editor through their buttons:
// templates added, renamed and deleted, brackets with "∞" and "M", and the
// editor's refusals.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "bidding/LadderStore.h"
#include "bidding/ui/TfrmDTJJJT.h"
#include "bidding/ui/TfrmDTJJJTEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class TestGuiLadders : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Each test opens its own database through the macro, and MsgBox is switched to scripted
        // mode so no real box blocks the run. The record of shown texts is also cleared, so each
        // shownTexts() comparison sees only the messages from that test.
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
    }
    void cleanup() { m_db.tearDown(); }

    void addTemplateAndBracketsWithInfinityAndM();
    void templateWithBracketsIsKeptUntilEmptied();
    void editorKeepsEnterAndEditsAStoredBracket();

private:
    // Key clicks reach only the active window, so the window must be active before typing. A
    // failed QVERIFY here returns from this helper, not from the calling test, but the failure is
    // still recorded.
    static void showActive(QWidget *w)
    {
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // Clearing the selection with Delete before typing makes the digits replace the old text
    // instead of being added to it. Without the clear, a masked field could reject the new digits.
    static void retype(QLineEdit *field, const QString &digits)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, digits);
    }
    // Reads every bracket of every template, ordered by MinMoney, as four ints per row so it
    // compares against plain int lists. If the query fails, the result is an empty list.
    QList<QVariantList> stored()
    {
        QList<QVariantList> out;
        auto q = m_dm.select(QStringLiteral("select MinMoney, MaxMoney, JTStyle, JTStep from TDTJJJT Order by MinMoney"));
        while (q && q->next())
            out << QVariantList{q->value(0).toInt(), q->value(1).toInt(), q->value(2).toInt(), q->value(3).toInt()};
        return out;
    }

    TDM m_dm;
    TestDb m_db;
};

void TestGuiLadders::addTemplateAndBracketsWithInfinityAndM()
{
    // The ladder window is built directly on the test database.
    TfrmDTJJJT w(m_dm);
    QVERIFY(w.isReady());
    QCOMPARE(w.windowTitle(), QStringLiteral("分段动态竞价阶梯"));
    showActive(&w);

    // No template yet: brackets need one first.
    QVERIFY(press(w.m_btnAddBracket));
    QCOMPARE(MsgBox::shownTexts(), QStringList{LadderStore::msgNeedTemplate()});

    MsgBox::clearShown();
    // The queued text answers the name prompt. The prompt text itself is recorded and checked on
    // the next lines.
    MsgBox::queueText(QStringLiteral("土地阶梯"));
    QVERIFY(press(w.m_btnAddTemplate));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请输入模板名称：")});
    QCOMPARE(w.m_templates->rowCount(), 1);
    QCOMPARE(w.m_templates->currentValue(QStringLiteral("JTName")).toString(), QStringLiteral("土地阶梯"));
    // A cancelled name adds nothing.
    MsgBox::queueTextCancel();
    QVERIFY(press(w.m_btnAddTemplate));
    QCOMPARE(w.m_templates->rowCount(), 1);

    // First bracket [0,1) by 2580: a step with the 2580 style is refused and
    // the editor stays open until it is cleared.
    MsgBox::clearShown();
    {
        // The lambda is given the editor that the press below opens. A new editor starts with
        // style index 0.
        ModalDialog<TfrmDTJJJTEdit> editor([](TfrmDTJJJTEdit *e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("新增竞价阶梯约定信息"));
            QCOMPARE(e->m_style->currentIndex(), 0);
            retype(e->m_upper, QStringLiteral("1"));
            retype(e->m_step, QStringLiteral("500"));
            // Style 0 with a step of 500 is refused with msgStepMismatch, and the editor stays
            // visible. Retyping the step as 0 lets OK succeed.
            QVERIFY(press(e->m_btnOk));
            QVERIFY(e->isVisible());
            retype(e->m_step, QStringLiteral("0"));
            QVERIFY(press(e->m_btnOk));
        });
        QVERIFY(press(w.m_btnAddBracket));
    }
    // Exactly one message appears: the zero-step save adds nothing to it.
    QCOMPARE(MsgBox::shownTexts(), QStringList{LadderStore::msgStepMismatch()});

    // Second bracket: "M" continues where the first ends; an upper bound not
    // above it is refused, then "∞" with a fixed step of 500 yuan.
    MsgBox::clearShown();
    {
        ModalDialog<TfrmDTJJJTEdit> editor([](TfrmDTJJJTEdit *e) {
            // "M" copies the previous bracket's upper bound into the lower field, so lower becomes
            // 1.
            QVERIFY(press(e->m_btnMax));
            QCOMPARE(e->m_lower->text(), QStringLiteral("1"));
            // An upper bound of 1 equals the lower bound of 1, so OK is refused with
            // msgUpperNotAbove.
            retype(e->m_upper, QStringLiteral("1"));
            // One Down key moves the style combo from index 0 to index 1.
            QTest::keyClick(e->m_style, Qt::Key_Down);
            QCOMPARE(e->m_style->currentText(), QStringLiteral("等幅增价"));
            retype(e->m_step, QStringLiteral("500"));
            QVERIFY(press(e->m_btnOk));
            QVERIFY(e->isVisible());
            QVERIFY(press(e->m_btnInfinity));
            QCOMPARE(e->m_upper->text(), QStringLiteral("∞"));
            QVERIFY(press(e->m_btnOk));
        });
        QVERIFY(press(w.m_btnAddBracket));
    }
    QCOMPARE(MsgBox::shownTexts(), QStringList{LadderStore::msgUpperNotAbove()});
    // "∞" is stored as MaxMoney 1000000000, and style index 1 is stored as JTStyle 1 with step
    // 500. The first bracket is kept as [0,1) with style 0 and step 0.
    QCOMPARE(stored(), (QList<QVariantList>{{0, 1, 0, 0}, {1, 1000000000, 1, 500}}));
    QCOMPARE(w.m_brackets->rowCount(), 2);
    const QAbstractItemModel *shown = w.m_brackets->view()->model();
    // The view shows 1000000000 as "∞" in column 2. Column 3 shows the style label, not the
    // number.
    QCOMPARE(shown->index(1, 2).data().toString(), QStringLiteral("∞"));
    QCOMPARE(shown->index(1, 3).data().toString(), QStringLiteral("等幅"));
    QCOMPARE(shown->index(0, 3).data().toString(), QStringLiteral("2580阶梯"));

    // A bound beyond the 32-bit columns is refused, not cut.
    MsgBox::clearShown();
    {
        ModalDialog<TfrmDTJJJTEdit> editor([](TfrmDTJJJTEdit *e) {
            // 2147483648 is one above the largest 32-bit signed int. It is refused with
            // msgBoundTooLarge, Cancel then closes the editor, and no third row is stored.
            retype(e->m_lower, QStringLiteral("2147483648"));
            QVERIFY(press(e->m_btnInfinity));
            QVERIFY(press(e->m_btnOk));
            QVERIFY(e->isVisible());
            QVERIFY(press(e->m_btnCancel));
        });
        QVERIFY(press(w.m_btnAddBracket));
    }
    QCOMPARE(MsgBox::shownTexts(), QStringList{LadderStore::msgBoundTooLarge()});
    QCOMPARE(stored().size(), 2);
}

void TestGuiLadders::templateWithBracketsIsKeptUntilEmptied()
{
    // Template a gets one bracket with upper bound 10; template b stays empty.
    const int a = LadderStore::addTemplate(m_dm, QStringLiteral("甲"));
    const int b = LadderStore::addTemplate(m_dm, QStringLiteral("乙"));
    LadderStore::Bracket br;
    br.mainId = a;
    br.maxMoney = 10;
    QVERIFY(LadderStore::saveBracket(m_dm, br).ok());

    TfrmDTJJJT w(m_dm);
    QVERIFY(w.isReady());
    showActive(&w);
    // The window opens with the first template, a, selected.
    QCOMPARE(w.m_templates->currentId(), a);
    QCOMPARE(w.m_brackets->rowCount(), 1);
    w.m_templates->selectId(b);
    QVERIFY(w.m_brackets->isEmpty());
    QVERIFY(press(w.m_btnEditBracket));
    QVERIFY(press(w.m_btnDeleteBracket));
    // With b selected there are no rows, so Edit and then Delete each show their own message, in
    // that order.
    QCOMPARE(MsgBox::shownTexts(), (QStringList{LadderStore::msgNoRowsToEdit(), LadderStore::msgNoRowsToDelete()}));

    // "修改分类": the box comes prefilled with the name.
    MsgBox::clearShown();
    MsgBox::queueText(QStringLiteral("乙二"));
    QVERIFY(press(w.m_btnRenameTemplate));
    // The rename prompt is prefilled with the current name "乙".
    QCOMPARE(MsgBox::lastTextInitial(), QStringLiteral("乙"));
    QCOMPARE(w.m_templates->currentValue(QStringLiteral("JTName")).toString(), QStringLiteral("乙二"));

    // A template with brackets is refused before any question.
    w.m_templates->selectId(a);
    MsgBox::clearShown();
    // Deleting a while it still has a bracket is refused, and both templates remain.
    QVERIFY(press(w.m_btnDeleteTemplate));
    QCOMPARE(MsgBox::shownTexts(), QStringList{LadderStore::msgTemplateHasBrackets()});
    QCOMPARE(LadderStore::templates(m_dm)->size(), 2);

    // Emptied (the bracket's question answered No first, then Yes), it goes.
    MsgBox::clearShown();
    // Answering No to the delete question keeps the bracket. The second press, answered Yes,
    // removes it.
    MsgBox::queueAnswer(false);
    QVERIFY(press(w.m_btnDeleteBracket));
    QCOMPARE(w.m_brackets->rowCount(), 1);
    MsgBox::queueAnswer(true);
    QVERIFY(press(w.m_btnDeleteBracket));
    QVERIFY(w.m_brackets->isEmpty());
    MsgBox::queueAnswer(true);
    QVERIFY(press(w.m_btnDeleteTemplate));
    // The two bracket questions and the template question are recorded in order. The template
    // question carries the name in brackets.
    QCOMPARE(MsgBox::shownTexts(), (QStringList{LadderStore::msgConfirmDeleteBracket(),
                                                LadderStore::msgConfirmDeleteBracket(),
                                                QStringLiteral("您确认删除选定信息[甲]吗？")}));
    const auto left = LadderStore::templates(m_dm);
    QCOMPARE(left->size(), 1);
    QCOMPARE(left->at(0).id, b);
    QCOMPARE(w.m_templates->rowCount(), 1);
}

void TestGuiLadders::editorKeepsEnterAndEditsAStoredBracket()
{
    const int t = LadderStore::addTemplate(m_dm, QStringLiteral("甲"));
    LadderStore::Bracket br;
    br.mainId = t;
    br.minMoney = 2;
    // A fixed-step bracket from 2 with no upper bound.
    br.maxMoney = Increment::kNoUpperBound;
    br.style = Increment::kStyleFixed;
    br.step = 1000;
    QVERIFY(LadderStore::saveBracket(m_dm, br).ok());

    TfrmDTJJJT w(m_dm);
    showActive(&w);
    {
        ModalDialog<TfrmDTJJJTEdit> editor([](TfrmDTJJJTEdit *e) {
            // Editing a stored row gives the view/edit title. The stored bracket shows with "∞" as
            // its upper bound and style index 1.
            QCOMPARE(e->windowTitle(), QStringLiteral("查看/修改竞价阶梯约定信息"));
            QCOMPARE(e->m_upper->text(), QStringLiteral("∞"));
            QCOMPARE(e->m_style->currentIndex(), 1);
            // Enter moves on and never closes the editor.
            e->m_lower->setFocus();
            // Return in the lower field moves focus to the upper field instead of closing the
            // editor.
            QTest::keyClick(e->m_lower, Qt::Key_Return);
            QVERIFY(e->isVisible());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(e->m_upper));
            retype(e->m_upper, QStringLiteral("50"));
            QVERIFY(press(e->m_btnOk));
        });
        QVERIFY(press(w.m_btnEditBracket));
    }
    // Only the upper bound changes to 50, in the same single row. Style 1 and step 1000 are kept.
    QCOMPARE(stored(), (QList<QVariantList>{{2, 50, 1, 1000}}));
    QCOMPARE(w.m_brackets->view()->model()->index(0, 2).data().toString(), QStringLiteral("50"));
}

QTEST_MAIN(TestGuiLadders)
#include "tst_gui_ladders.moc"
