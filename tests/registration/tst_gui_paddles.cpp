// The paddle pool window in its management and picker modes, the paddle
// editor, the base-data menu entry, and the paddle grid under the lot list
// of the main window.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/SysParams.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/TfrmMainPM.h"
#include "catalogue/ui/LotListPanel.h"
#include "catalogue/ui/PubListPanel.h"
#include "registration/PaddleStore.h"
#include "registration/ui/LotPaddlePanel.h"
#include "registration/ui/TfrmHP.h"
#include "registration/ui/TfrmHPEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

class TestGuiPaddles : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
    }
    void cleanup() { m_db.tearDown(); }

    void managementAddsEditsAndDeletes();
    void editorRefusesBadNumbersAndStays();
    void findBoxAndTitleSort();
    void emptyListSaysSo();
    void pickerOffersFreePaddlesOnly();
    void menuEntryOpensThePool();
    void lotPageShowsThePaddlesOfTheCurrentLot();
    void lotPageReadsThePaddlesAgainWhenShownAgain();

private:
    static void showActive(QWidget *w);
    int paddle(int code, int useStu = 1);
    int registration(int pubId, const QString &name, int hpCode, bool allLots, const QList<int> &lots = {});
    static QList<int> shownCodes(const ListGrid *grid);

    TDM m_dm;
    TestDb m_db;
};

void TestGuiPaddles::showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

int TestGuiPaddles::paddle(int code, int useStu)
{
    return m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), code}, {QStringLiteral("UseStu"), useStu}});
}

int TestGuiPaddles::registration(int pubId, const QString &name, int hpCode, bool allLots, const QList<int> &lots)
{
    const int buyer =
        m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), name}, {QStringLiteral("UserType"), 0}});
    const int id = m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), pubId},
                                                                 {QStringLiteral("DvpID"), buyer},
                                                                 {QStringLiteral("HPCode"), hpCode},
                                                                 {QStringLiteral("AllPP"), allLots ? 1 : 0}});
    for (int lot : lots)
        m_dm.insert(QStringLiteral("TRegisterResDetail"), {{QStringLiteral("MainID"), id}, {QStringLiteral("ResID"), lot}});
    return id;
}

QList<int> TestGuiPaddles::shownCodes(const ListGrid *grid)
{
    QList<int> out;
    for (int row = 0; row < grid->rowCount(); ++row)
        out << grid->model()->value(row, QStringLiteral("HPCode")).toInt();
    return out;
}

void TestGuiPaddles::managementAddsEditsAndDeletes()
{
    paddle(5);
    const int stopped = paddle(12, 0);
    registration(31, QStringLiteral("张三"), 5, true);

    TfrmHP list(m_dm, -1);
    QVERIFY(list.isReady());
    QCOMPARE(list.windowTitle(), QStringLiteral("竞价牌号信息管理"));
    showActive(&list);
    QCOMPARE(shownCodes(list.m_grid), (QList<int>{5, 12}));
    QCOMPARE(list.m_grid->view()->model()->index(1, 2).data().toString(), QStringLiteral("停用"));
    QCOMPARE(list.m_grid->model()->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter,
             int(Qt::AlignHCenter));
    QVERIFY(list.m_grid->view()->isColumnHidden(0));
    QVERIFY(!list.m_btnSelect->isVisibleTo(&list));
    QVERIFY(list.m_btnImport->isVisibleTo(&list) && list.m_btnImport->isEnabled());

    // "新增(&A)": a new paddle is in use; after the save it is the current row.
    {
        ModalDialog<TfrmHPEdit> editor([](TfrmHPEdit *e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("新增竞价牌号信息"));
            QCOMPARE(e->m_useStu->currentText(), QStringLiteral("启用"));
            e->m_code->setFocus();
            e->m_code->selectAll();
            QTest::keyClicks(e->m_code, QStringLiteral("7"));
            press(e->m_btnOk);
        });
        QVERIFY(press(list.m_btnAdd));
        QVERIFY(editor.verify());
    }
    QCOMPARE(shownCodes(list.m_grid), (QList<int>{5, 7, 12}));
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("HPCode")).toInt(), 7);
    const int seven = list.m_grid->currentId();

    // Double click edits: the stopped paddle goes back into use.
    list.m_grid->selectId(stopped);
    {
        ModalDialog<TfrmHPEdit> editor([](TfrmHPEdit *e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("查看/修改竞价牌号信息"));
            QCOMPARE(e->m_code->text(), QStringLiteral("12"));
            QCOMPARE(e->m_useStu->currentText(), QStringLiteral("停用"));
            e->m_useStu->setCurrentIndex(1);
            press(e->m_btnOk);
        });
        QTableView *view = list.m_grid->view();
        const QRect cell = view->visualRect(view->model()->index(list.m_grid->currentRow(), 1));
        // A real double click starts with a press on the same cell.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(editor.verify());
    }
    QCOMPARE(PaddleStore::load(m_dm, stopped)->useStu, 1);
    QCOMPARE(list.m_grid->currentId(), stopped);

    // "删除(&D)": asks, then refuses a number a registration holds.
    list.m_grid->setCurrentRow(0);
    MsgBox::clearShown();
    QVERIFY(press(list.m_btnDelete));
    QCOMPARE(MsgBox::shownTexts(), (QStringList{QStringLiteral("您确认删除选定牌号信息[5]吗？"),
                                                PaddleStore::msgUsedByRegistration()}));
    QCOMPARE(list.m_grid->rowCount(), 3);

    // No keeps the paddle; Yes deletes it.
    list.m_grid->selectId(seven);
    MsgBox::queueAnswer(false);
    QVERIFY(press(list.m_btnDelete));
    QCOMPARE(list.m_grid->rowCount(), 3);
    MsgBox::queueAnswer(true);
    QVERIFY(press(list.m_btnDelete));
    QCOMPARE(shownCodes(list.m_grid), (QList<int>{5, 12}));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from THP")), QStringLiteral("2"));
}

void TestGuiPaddles::editorRefusesBadNumbersAndStays()
{
    paddle(12);
    TfrmHPEdit dlg(m_dm, -1);
    QVERIFY(dlg.isReady());
    showActive(&dlg);
    QCOMPARE(dlg.m_code->text(), QStringLiteral("0"));

    // A click on the zero selects it, so typing replaces it.
    QTest::mouseClick(dlg.m_code, Qt::LeftButton);
    QTRY_VERIFY(dlg.m_code->hasSelectedText());
    QCOMPARE(dlg.m_code->selectedText(), QStringLiteral("0"));

    QVERIFY(press(dlg.m_btnOk));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请输入竞价牌号！")});
    QVERIFY(dlg.isVisible());

    // Letters never reach the field; at most three digits do.
    dlg.m_code->setFocus();
    dlg.m_code->selectAll();
    QTest::keyClicks(dlg.m_code, QStringLiteral("1a2b34"));
    QCOMPARE(dlg.m_code->text(), QStringLiteral("123"));
    // Text with letters that reaches the field anyway (an input method) is
    // refused with its own message.
    dlg.m_code->setValidator(nullptr);
    dlg.m_code->setText(QStringLiteral("1A"));
    MsgBox::clearShown();
    QVERIFY(press(dlg.m_btnOk));
    QCOMPARE(MsgBox::shownTexts(), QStringList{PaddleStore::msgNotANumber()});
    QVERIFY(dlg.isVisible());

    // A taken number: the Part's message, the dialog stays.
    dlg.m_code->setText(QStringLiteral("12"));
    MsgBox::clearShown();
    QVERIFY(press(dlg.m_btnOk));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("可能竞价牌号输入重复，请检查是否该牌号已经存在！")});
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));

    // Enter moves on from the number to the state, never saves.
    dlg.m_code->setFocus();
    QTest::keyClick(dlg.m_code, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dlg.m_useStu);
    QVERIFY(dlg.isVisible());

    // Esc leaves without writing.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from THP")), QStringLiteral("1"));
}

void TestGuiPaddles::findBoxAndTitleSort()
{
    for (int c : {3, 40, 200, 9})
        paddle(c, c == 40 ? 0 : 1);
    TfrmHP list(m_dm, -1);
    QVERIFY(list.isReady());
    showActive(&list);
    QCOMPARE(shownCodes(list.m_grid), (QList<int>{3, 9, 40, 200}));

    // Digits only; Enter in the box finds the row.
    list.m_find->setFocus();
    QTest::keyClicks(list.m_find, QStringLiteral("4x0"));
    QCOMPARE(list.m_find->text(), QStringLiteral("40"));
    QTest::keyClick(list.m_find, Qt::Key_Return);
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("HPCode")).toInt(), 40);
    QVERIFY(list.isVisible());

    // "查找": a number nobody has, or an empty box, leaves the row alone.
    list.m_find->setText(QStringLiteral("200"));
    QVERIFY(press(list.m_btnFind));
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("HPCode")).toInt(), 200);
    list.m_find->setText(QStringLiteral("4"));
    QVERIFY(press(list.m_btnFind));
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("HPCode")).toInt(), 200);
    list.m_find->clear();
    QVERIFY(press(list.m_btnFind));
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("HPCode")).toInt(), 200);

    // Entering the box selects its text.
    list.m_find->setText(QStringLiteral("9"));
    list.m_grid->view()->setFocus();
    list.m_find->setFocus();
    QTRY_COMPARE(list.m_find->selectedText(), QStringLiteral("9"));

    // Every title click sorts ascending, never flips.
    QHeaderView *header = list.m_grid->view()->horizontalHeader();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        QCOMPARE(list.m_grid->model()->value(0, QStringLiteral("UseStu")).toInt(), 0);
    }
    // The current paddle stays current through the sort.
    QCOMPARE(list.m_grid->currentValue(QStringLiteral("HPCode")).toInt(), 200);
}

void TestGuiPaddles::emptyListSaysSo()
{
    TfrmHP list(m_dm, -1);
    QVERIFY(list.isReady());
    showActive(&list);
    QVERIFY(press(list.m_btnEdit));
    QVERIFY(press(list.m_btnDelete));
    QCOMPARE(MsgBox::shownTexts(), (QStringList{QStringLiteral("没有资料可查看/修改！"),
                                                QStringLiteral("没有可删除的信息！")}));

    // A pool that cannot be read: the message, and the list does not open.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE THP RENAME TO THPGone")));
    MsgBox::clearShown();
    NoModalDialog none;
    ShowHPManager(nullptr, m_dm);
    QVERIFY(!SelectHP(nullptr, m_dm, 1));
    QCOMPARE(MsgBox::shownTexts(), (QStringList{QStringLiteral("读取数据发生错误！"), QStringLiteral("读取数据发生错误！")}));
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE THPGone RENAME TO THP")));
}

void TestGuiPaddles::pickerOffersFreePaddlesOnly()
{
    for (int c : {1, 2, 3, 4})
        paddle(c, c == 4 ? 0 : 1);
    const int pubA = 21, pubB = 22;
    registration(pubA, QStringLiteral("张三"), 2, true);
    registration(pubB, QStringLiteral("李四"), 3, true);

    // "选中(&S)" hands back the number of the current row.
    {
        ModalDialog<TfrmHP> picker([](TfrmHP *p) {
            QCOMPARE(p->windowTitle(), QStringLiteral("选择公告[21]竞价牌号"));
            QCOMPARE(shownCodes(p->m_grid), (QList<int>{1, 3}));
            for (QPushButton *b : {p->m_btnAdd, p->m_btnEdit, p->m_btnDelete, p->m_btnImport})
                QVERIFY(!b->isVisibleTo(p));
            p->m_grid->setCurrentRow(1);
            press(p->m_btnSelect);
        });
        QCOMPARE(SelectHP(nullptr, m_dm, pubA), std::optional<int>(3));
        QVERIFY(picker.verify());
    }
    // Enter on the grid picks as well; paddle 2 is free in the other announcement.
    {
        ModalDialog<TfrmHP> picker([](TfrmHP *p) {
            QCOMPARE(shownCodes(p->m_grid), (QList<int>{1, 2}));
            p->m_grid->setCurrentRow(1);
            p->m_grid->view()->setFocus();
            QTest::keyClick(p->m_grid->view(), Qt::Key_Return);
        });
        QCOMPARE(SelectHP(nullptr, m_dm, pubB), std::optional<int>(2));
        QVERIFY(picker.verify());
    }
    // The number typed in the find box and Enter choose it; a number not on
    // the list leaves the picker open.
    {
        ModalDialog<TfrmHP> picker([](TfrmHP *p) {
            p->m_find->setFocus();
            QTest::keyClicks(p->m_find, QStringLiteral("2"));
            QTest::keyClick(p->m_find, Qt::Key_Return);
            QVERIFY(p->isVisible());
            p->m_find->selectAll();
            QTest::keyClicks(p->m_find, QStringLiteral("3"));
            QTest::keyClick(p->m_find, Qt::Key_Return);
            if (p->isVisible())
                p->reject(); // Enter did not choose: fail below instead of waiting
        });
        QCOMPARE(SelectHP(nullptr, m_dm, pubA), std::optional<int>(3));
        QVERIFY(picker.verify());
    }
    // Leaving without a choice, and "选中" on an empty list, give nothing.
    {
        ModalDialog<TfrmHP> picker([](TfrmHP *p) { press(p->m_btnExit); });
        QCOMPARE(SelectHP(nullptr, m_dm, pubA), std::nullopt);
        QVERIFY(picker.verify());
    }
    registration(pubA, QStringLiteral("王五"), 1, true);
    registration(pubA, QStringLiteral("赵六"), 3, true);
    {
        ModalDialog<TfrmHP> picker([](TfrmHP *p) {
            QVERIFY(p->m_grid->isEmpty());
            press(p->m_btnSelect);
            QVERIFY(p->isVisible());
            press(p->m_btnExit);
        });
        QCOMPARE(SelectHP(nullptr, m_dm, pubA), std::nullopt);
        QVERIFY(picker.verify());
    }
}

void TestGuiPaddles::menuEntryOpensThePool()
{
    paddle(8);
    Para() = SysParams{};
    TfrmMainPM w;
    bool seen = false;
    ModalDialog<TfrmHP> pool([&seen](TfrmHP *p) {
        seen = !p->isPicker() && p->m_grid->rowCount() == 1;
        press(p->m_btnExit);
    });
    QVERIFY(chooseMenuEntry(w.basicMenu(), QStringLiteral("号牌基本信息")));
    QVERIFY(pool.verify());
    QVERIFY(seen);
}

void TestGuiPaddles::lotPageShowsThePaddlesOfTheCurrentLot()
{
    const QDateTime later = QDateTime::currentDateTime().addDays(7);
    auto pub = [&](const QString &code) {
        return m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), code},
                                                        {QStringLiteral("PubDate"), later},
                                                        {QStringLiteral("SaleDate"), later}});
    };
    auto lot = [&](int pubId, int sort) {
        return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pubId},
                                                    {QStringLiteral("PMSort"), sort},
                                                    {QStringLiteral("ResCode"), QStringLiteral("L%1-%2").arg(pubId).arg(sort)}});
    };
    const int older = pub(QStringLiteral("GG-1"));
    const int newer = pub(QStringLiteral("GG-2"));
    const int lot1 = lot(newer, 1), lot2 = lot(newer, 2), lot3 = lot(newer, 3);
    const int otherLot = lot(older, 1);
    Q_UNUSED(otherLot);
    registration(newer, QStringLiteral("张三"), 30, true);
    registration(newer, QStringLiteral("李四"), 4, false, {lot1, lot3});
    registration(newer, QStringLiteral("王五"), 12, false, {lot2});
    registration(older, QStringLiteral("赵六"), 7, true);

    Para() = SysParams{};
    TfrmMainPM w;
    auto *panel = w.findChild<LotPaddlePanel *>();
    QVERIFY(panel);
    QCOMPARE(panel->title(), QStringLiteral("参与竞拍号牌"));
    // Under the lot list, inside the lot group.
    QCOMPARE(panel->parentWidget(), w.findChild<QGroupBox *>(QStringLiteral("grpLots")));
    ListGrid *grid = panel->grid();
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("参与竞价号牌"));
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("竞价人名称"));
    QCOMPARE(grid->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter,
             int(Qt::AlignHCenter));

    auto names = [grid] {
        QStringList out;
        for (int row = 0; row < grid->rowCount(); ++row)
            out << grid->model()->value(row, QStringLiteral("HPCode")).toString() + QLatin1Char(':')
                       + grid->model()->value(row, QStringLiteral("DVPName")).toString();
        return out;
    };
    // The first lot of the newest announcement is current at start.
    QCOMPARE(w.lotPanel()->currentLotId(), lot1);
    QCOMPARE(names(), (QStringList{QStringLiteral("4:李四"), QStringLiteral("30:张三")}));

    // Moving through the lots with the keyboard follows each lot.
    QTableView *lots = w.lotPanel()->grid()->view();
    w.show();
    lots->setFocus();
    QTest::keyClick(lots, Qt::Key_Down);
    QCOMPARE(w.lotPanel()->currentLotId(), lot2);
    QCOMPARE(names(), (QStringList{QStringLiteral("12:王五"), QStringLiteral("30:张三")}));
    QTest::keyClick(lots, Qt::Key_Down);
    QCOMPARE(names(), (QStringList{QStringLiteral("4:李四"), QStringLiteral("30:张三")}));

    // Another announcement: that one's lot.
    w.pubPanel()->grid()->selectId(older);
    QCOMPARE(names(), QStringList{QStringLiteral("7:赵六")});
    // The grid is emptied on the change even when the new lots cannot be read.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TRes RENAME TO TResGone")));
    MsgBox::clearShown();
    w.pubPanel()->grid()->selectId(newer);
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("读取数据库发生错误！")});
    QVERIFY(grid->isEmpty());
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TResGone RENAME TO TRes")));

    // A lot whose paddles cannot be read: the message, and no paddles of
    // another lot left standing.
    w.pubPanel()->grid()->selectId(older);
    w.pubPanel()->grid()->selectId(newer);
    QVERIFY(grid->rowCount() > 0);
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TRegisterResDetail RENAME TO TRegisterResDetailGone")));
    MsgBox::clearShown();
    w.lotPanel()->grid()->selectId(lot2);
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("读取数据库发生错误！")});
    QVERIFY(grid->isEmpty());
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TRegisterResDetailGone RENAME TO TRegisterResDetail")));
}

void TestGuiPaddles::lotPageReadsThePaddlesAgainWhenShownAgain()
{
    const QDateTime later = QDateTime::currentDateTime().addDays(7);
    const int pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-1")},
                                                             {QStringLiteral("PubDate"), later},
                                                             {QStringLiteral("SaleDate"), later}});
    const int lot1 = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub}, {QStringLiteral("PMSort"), 1}});
    const int lot2 = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub}, {QStringLiteral("PMSort"), 2}});

    Para() = SysParams{};
    TfrmMainPM w;
    showActive(&w);
    ListGrid *grid = w.findChild<LotPaddlePanel *>()->grid();
    QCOMPARE(w.lotPanel()->currentLotId(), lot1);
    QVERIFY(grid->isEmpty());

    // The desk registers bidders on the registration page, then comes back
    // to the lots: the current lot's paddles are there without moving.
    QTest::mouseClick(w.navButton(QStringLiteral("竞投登记")), Qt::LeftButton);
    registration(pub, QStringLiteral("张三"), 5, true);
    registration(pub, QStringLiteral("李四"), 8, false, {lot2});
    QTest::mouseClick(w.navButton(QStringLiteral("拍品登记")), Qt::LeftButton);
    QCOMPARE(w.lotPanel()->currentLotId(), lot1);
    QCOMPARE(shownCodes(grid), QList<int>{5});

    // Only the lot in front is read again.
    QTest::mouseClick(w.navButton(QStringLiteral("竞投登记")), Qt::LeftButton);
    registration(pub, QStringLiteral("王五"), 12, false, {lot1});
    QTest::mouseClick(w.navButton(QStringLiteral("拍品登记")), Qt::LeftButton);
    QCOMPARE(shownCodes(grid), (QList<int>{5, 12}));
    w.lotPanel()->grid()->selectId(lot2);
    QCOMPARE(shownCodes(grid), (QList<int>{5, 8}));
}

QTEST_MAIN(TestGuiPaddles)
#include "tst_gui_paddles.moc"
