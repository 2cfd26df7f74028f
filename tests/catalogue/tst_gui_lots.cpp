// The lot list panel: filters, withdraw and restore, order of sale, delete,
// the editor hook and the move to another announcement.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/ui/LotListPanel.h"
#include "catalogue/ui/TfrmProviderList.h"
#include "catalogue/ui/TfrmPubSelect.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>

#include <functional>

// Works the lot list panel of one announcement holding five lots made anew for each test function.
// Buttons are found by object name and pressed, and message boxes are scripted. Database rows are
// read back to see what each action stored.
class TestLotsGui : public QObject
{
    Q_OBJECT
private slots:
    // Members last across test functions, so m_ids is cleared before the five lots are added
    // again.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
        m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2024-07")}});
        m_otherPub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2024-08")}});
        m_ids.clear();
        // Lot 4 is sold, lot 5 is of type "其他".
        for (int i = 1; i <= 5; ++i)
            m_ids << m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                         {QStringLiteral("PMSort"), i},
                                                         {QStringLiteral("ResCode"), QStringLiteral("L%1").arg(i)},
                                                         {QStringLiteral("ResName"), QStringLiteral("拍品%1").arg(i)},
                                                         {QStringLiteral("ResType"), i == 5 ? 13 : 3},
                                                         {QStringLiteral("SaleStu"), i == 4 ? 1 : 0}});
        // The panel works on m_dm and is set to the first announcement from the start.
        m_panel = std::make_unique<LotListPanel>(m_dm);
        m_panel->setPub(m_pub, QStringLiteral("2024-07"));
    }
    void cleanup()
    {
        // The panel, built on m_dm, goes before the database is torn down.
        m_panel.reset();
        m_db.tearDown();
    }

    void opensOnTheAnnouncement()
    {
        QCOMPARE(m_panel->grid()->rowCount(), 5);
        QCOMPARE(m_panel->title(), QStringLiteral("公告<2024-07>的拍品信息"));
        QCOMPARE(m_panel->grid()->exportTitle(), m_panel->title());
        // The type box holds 15 entries including "全部", and the import button starts disabled.
        QCOMPARE(m_panel->m_type->count(), 15);
        QCOMPARE(m_panel->m_type->currentText(), QStringLiteral("全部"));
        QCOMPARE(m_panel->m_state->currentText(), QStringLiteral("全部"));
        QVERIFY(!m_panel->m_import->isEnabled());
        // The move to another announcement is the last context menu entry, right after a
        // separator.
        const QList<QAction *> menu = m_panel->grid()->contextMenu()->actions();
        QVERIFY(menu.size() >= 2);
        QCOMPARE(menu.last()->text(), QStringLiteral("调整拍品所属公告"));
        QVERIFY(menu.at(menu.size() - 2)->isSeparator());

        QSignalSpy spy(m_panel.get(), &LotListPanel::currentLotChanged);
        // With no announcement (-1) the list empties and the panel reports -1 as current lot.
        m_panel->setPub(-1, QString());
        QVERIFY(m_panel->grid()->isEmpty());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), -1);
        m_panel->setPub(m_pub, QStringLiteral("2024-07"));
        // Told once per load, for the first row.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), m_ids[0]);
    }

    void filtersRunOnChoiceAndEnter()
    {
        // Key Up on the closed list chooses the entry above "全部": "其他".
        QTest::keyClick(m_panel->m_type, Qt::Key_Up);
        // Only lot 5 has type 13, shown as "其他"; Key Down goes back to "全部" and all five lots.
        QCOMPARE(m_panel->m_type->currentText(), QStringLiteral("其他"));
        QCOMPARE(m_panel->grid()->rowCount(), 1);
        QCOMPARE(m_panel->currentLotId(), m_ids[4]);
        QTest::keyClick(m_panel->m_type, Qt::Key_Down);
        QCOMPARE(m_panel->grid()->rowCount(), 5);

        // Two steps up from "全部" reach "成交", which only lot 4 (SaleStu 1) matches.
        QTest::keyClick(m_panel->m_state, Qt::Key_Up);
        QTest::keyClick(m_panel->m_state, Qt::Key_Up);
        QCOMPARE(m_panel->m_state->currentText(), QStringLiteral("成交"));
        QCOMPARE(m_panel->grid()->rowCount(), 1);
        QCOMPARE(m_panel->currentLotId(), m_ids[3]);
        QTest::keyClick(m_panel->m_state, Qt::Key_Down);
        QTest::keyClick(m_panel->m_state, Qt::Key_Down);

        // Typing alone changes nothing; Return runs the query, and lower-case "l2" matches L2
        // only.
        m_panel->m_code->setText(QStringLiteral("l2"));
        QCOMPARE(m_panel->grid()->rowCount(), 5); // typing alone does not query
        QTest::keyClick(m_panel->m_code, Qt::Key_Return);
        QCOMPARE(m_panel->grid()->rowCount(), 1);
        QCOMPARE(m_panel->currentLotId(), m_ids[1]);

        m_panel->m_code->clear();
        // An unknown consignor name empties the list without any message; Enter works as Return
        // does.
        m_panel->m_prov->setText(QStringLiteral("nobody"));
        QTest::keyClick(m_panel->m_prov, Qt::Key_Enter);
        QVERIFY(m_panel->grid()->isEmpty());
        QVERIFY(MsgBox::shownTexts().isEmpty());
    }

    void withdrawCaptionFlips()
    {
        // Withdrawing sets SaleStu 3 and the caption "恢复拍卖"; pressing again restores 0 and "撤拍".
        // The grid row changes along with the table.
        QPushButton *btn = button("btnWithdraw");
        QCOMPARE(btn->text(), QStringLiteral("撤拍"));
        QVERIFY(btn->isEnabled());
        QVERIFY(press(btn));
        QCOMPARE(btn->text(), QStringLiteral("恢复拍卖"));
        QCOMPARE(stuOf(m_ids[0]), 3);
        QCOMPARE(m_panel->grid()->currentValue(QStringLiteral("SaleStu")).toInt(), 3);
        QVERIFY(press(btn));
        QCOMPARE(btn->text(), QStringLiteral("撤拍"));
        QCOMPARE(stuOf(m_ids[0]), 0);

        // A sold lot: the button is off and keeps its caption.
        QVERIFY(m_panel->grid()->selectId(m_ids[3]));
        QVERIFY(!btn->isEnabled());
        QCOMPARE(btn->text(), QStringLiteral("撤拍"));
        QVERIFY(m_panel->grid()->selectId(m_ids[2]));
        QVERIFY(btn->isEnabled());
    }

    void upAndDown()
    {
        // Moving lot 3 up swaps it with lot 2 and keeps it current; moving it down restores the
        // order.
        QVERIFY(m_panel->grid()->selectId(m_ids[2]));
        QVERIFY(press(button("btnUp")));
        QCOMPARE(idsShown(), (QList<int>{m_ids[0], m_ids[2], m_ids[1], m_ids[3], m_ids[4]}));
        QCOMPARE(m_panel->currentLotId(), m_ids[2]);
        QVERIFY(press(button("btnDown")));
        QCOMPARE(idsShown(), m_ids);
        QCOMPARE(m_panel->currentLotId(), m_ids[2]);

        // The first lot cannot go up, the last one shown cannot go down.
        QVERIFY(m_panel->grid()->selectId(m_ids[0]));
        QVERIFY(!button("btnUp")->isEnabled());
        QVERIFY(button("btnDown")->isEnabled());
        // moveUp on the first lot and moveDown on the last, called past the disabled buttons,
        // leave the order as it was and show nothing.
        m_panel->moveUp();
        QVERIFY(m_panel->grid()->selectId(m_ids[4]));
        QVERIFY(button("btnUp")->isEnabled());
        QVERIFY(!button("btnDown")->isEnabled());
        m_panel->moveDown();
        QCOMPARE(idsShown(), m_ids);
        QVERIFY(MsgBox::shownTexts().isEmpty());
    }

    void buttonsThatCannotActAreOff()
    {
        // An editor that returns -1 is enough to turn on the add and edit buttons.
        m_panel->setEditor([](int) { return -1; });
        const QList<const char *> onARow{"btnEditRes", "btnDeleteRes", "btnWithdraw", "btnDown"};
        for (const char *name : onARow)
            QVERIFY2(button(name)->isEnabled(), name);

        // An empty list: nothing to change, withdraw or move.
        m_panel->m_code->setText(QStringLiteral("无此拍品"));
        QTest::keyClick(m_panel->m_code, Qt::Key_Return);
        QVERIFY(m_panel->grid()->isEmpty());
        for (const char *name : {"btnEditRes", "btnDeleteRes", "btnWithdraw", "btnUp", "btnDown"})
            QVERIFY2(!button(name)->isEnabled(), name);
        QVERIFY(button("btnAddRes")->isEnabled());
        QVERIFY(MsgBox::shownTexts().isEmpty());

        // Listed again, the first lot can be withdrawn and moved down.
        m_panel->m_code->clear();
        // The query button runs the same search as Return.
        QVERIFY(press(button("btnQuery")));
        QCOMPARE(m_panel->grid()->rowCount(), 5);
        for (const char *name : onARow)
            QVERIFY2(button(name)->isEnabled(), name);
        QCOMPARE(button("btnWithdraw")->text(), QStringLiteral("撤拍"));

        // No announcement at all: only "添加拍品", which says what is missing.
        m_panel->setPub(-1, QString());
        for (const char *name : {"btnEditRes", "btnDeleteRes", "btnWithdraw", "btnUp", "btnDown"})
            QVERIFY2(!button(name)->isEnabled(), name);
        QVERIFY(press(button("btnAddRes")));
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请首先建立拍品所属公告！")});
    }

    void deleteAsksFirst()
    {
        const QString ask = QStringLiteral("您确认删除选定的拍品吗？");
        QVERIFY(m_panel->grid()->selectId(m_ids[2]));
        // The answer is queued before the press; answering no keeps all five lots.
        MsgBox::queueAnswer(false);
        QVERIFY(press(button("btnDeleteRes")));
        QCOMPARE(MsgBox::shownTexts(), QStringList{ask});
        QCOMPARE(m_panel->grid()->rowCount(), 5);

        MsgBox::clearShown();
        MsgBox::queueAnswer(true);
        QVERIFY(press(button("btnDeleteRes")));
        QCOMPARE(MsgBox::shownTexts(), QStringList{ask});
        // After lot 3 is deleted the rest are renumbered: PMSort 1, 2, 3, 4 instead of 1, 2, 4, 5.
        QCOMPARE(idsShown(), (QList<int>{m_ids[0], m_ids[1], m_ids[3], m_ids[4]}));
        QCOMPARE(sortsShown(), (QList<int>{1, 2, 3, 4}));

        MsgBox::clearShown();
        QVERIFY(m_panel->grid()->selectId(m_ids[3]));
        // A sold lot is refused without the confirmation question, so no answer is queued.
        QVERIFY(press(button("btnDeleteRes")));
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("选定拍品已经交易结束，不能删除！")});
        QCOMPARE(m_panel->grid()->rowCount(), 4);
    }

    void editorHook()
    {
        // Without an editor set, adding and editing are off.
        QVERIFY(!button("btnAddRes")->isEnabled());
        QVERIFY(!button("btnEditRes")->isEnabled());
        QList<int> asked;
        int added = -1;
        // The editor gets the lot id, or -1 for a new lot, and returns the id saved; here an edit
        // renames the lot and a new lot goes in with PMSort 6.
        m_panel->setEditor([&](int lotId) {
            asked << lotId;
            if (lotId > 0) {
                m_dm.update(QStringLiteral("TRes"), lotId, {{QStringLiteral("ResName"), QStringLiteral("改过")}});
                return lotId;
            }
            added = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                        {QStringLiteral("PMSort"), 6},
                                                        {QStringLiteral("ResCode"), QStringLiteral("L6")}});
            return added;
        });
        QVERIFY(button("btnAddRes")->isEnabled());
        QVERIFY(button("btnEditRes")->isEnabled());
        QVERIFY(m_panel->grid()->selectId(m_ids[1]));
        QVERIFY(press(button("btnEditRes")));
        // Saved: the list was read again.
        QCOMPARE(m_panel->grid()->currentValue(QStringLiteral("ResName")).toString(), QStringLiteral("改过"));
        // A saved new lot is listed and becomes current.
        QVERIFY(press(button("btnAddRes")));
        // Editing passed lot 2's id and adding passed -1; the added lot becomes current.
        QCOMPARE(asked, (QList<int>{m_ids[1], -1}));
        QCOMPARE(m_panel->currentLotId(), added);

        // Without an announcement "添加拍品" says so; there is nothing to
        // modify, so "修改拍品" is off.
        m_panel->setPub(-1, QString());
        // With no announcement neither the button nor editLot reaches the editor: both show the
        // same message and asked keeps its two calls.
        QVERIFY(press(button("btnAddRes")));
        QVERIFY(!button("btnEditRes")->isEnabled());
        m_panel->editLot();
        QCOMPARE(MsgBox::shownTexts(), (QStringList{QStringLiteral("请首先建立拍品所属公告！"),
                                                    QStringLiteral("请首先建立拍品所属公告！")}));
        QCOMPARE(asked.size(), 2);
    }

    void consignorChooser()
    {
        // Two consignors whose names share "张"; only the first is linked to lot 3.
        const int prov = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("张_三")},
                                                             {QStringLiteral("Code"), QStringLiteral("ZS")},
                                                             {QStringLiteral("UserType"), 1}});
        m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("张三丰")}, {QStringLiteral("UserType"), 1}});
        QVERIFY(m_dm.update(QStringLiteral("TRes"), m_ids[2], {{QStringLiteral("ProvID"), prov}}));
        // The picker selects the consignor by id and takes it, or leaves if that id is not listed.
        auto pick = [prov](TfrmProviderList *dlg) {
            if (dlg->m_grid->selectId(prov))
                press(dlg, "btnSelect");
            else
                press(dlg, "btnExit");
        };
        {
            ModalDialog<TfrmProviderList> picker(pick);
            // A double click on the consignor box opens the picker; the chosen name fills the box
            // and the list keeps only that consignor's lots.
            QTest::mouseDClick(m_panel->m_prov, Qt::LeftButton);
            QVERIFY(picker.verify());
        }
        QCOMPARE(m_panel->m_prov->text(), QStringLiteral("张_三"));
        QCOMPARE(idsShown(), QList<int>{m_ids[2]});
        QCOMPARE(m_panel->grid()->currentValue(QStringLiteral("ProvName")).toString(), QStringLiteral("张_三"));

        // Leaving the picker keeps the box and the list as they were.
        {
            // Leaving through btnExit changes neither the box nor the list.
            ModalDialog<TfrmProviderList> picker([](TfrmProviderList *dlg) { press(dlg, "btnExit"); });
            QVERIFY(press(button("btnProv")));
            QVERIFY(picker.verify());
        }
        QCOMPARE(m_panel->m_prov->text(), QStringLiteral("张_三"));
        QCOMPARE(idsShown(), QList<int>{m_ids[2]});
    }

    void moveToOtherAnnouncement()
    {
        QVERIFY(m_panel->grid()->selectId(m_ids[1]));
        const QString entry = QStringLiteral("调整拍品所属公告");
        {
            // The picker takes the other announcement; the moved lot leaves this list, five rows
            // becoming four.
            ModalDialog<TfrmPubSelect> picker([this](TfrmPubSelect *dlg) {
                if (dlg->grid()->selectId(m_otherPub))
                    press(dlg, "btnSelect");
                else
                    press(dlg, "btnExit");
            });
            QVERIFY(chooseMenuEntry(m_panel->grid()->contextMenu(), entry));
            QVERIFY(picker.verify());
        }
        QCOMPARE(m_dm.row(QStringLiteral("TRes"), m_ids[1]).value(QStringLiteral("PubID")).toInt(), m_otherPub);
        QCOMPARE(m_panel->grid()->rowCount(), 4);
        QVERIFY(MsgBox::shownTexts().isEmpty());

        QVERIFY(m_panel->grid()->selectId(m_ids[3]));
        QVERIFY(chooseMenuEntry(m_panel->grid()->contextMenu(), entry));
        // A sold lot cannot be moved, and this refusal is the only message shown.
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("该拍品已经交易，不能调整！")});
    }

private:
    // Finds a panel button by object name; a missing name stops the whole run through qFatal.
    QPushButton *button(const char *name)
    {
        auto *b = m_panel->findChild<QPushButton *>(QLatin1String(name));
        if (!b)
            qFatal("no button %s", name);
        return b;
    }
    int stuOf(int id) { return m_dm.row(QStringLiteral("TRes"), id).value(QStringLiteral("SaleStu")).toInt(); }
    // Reads one integer field from each row of the grid's model, in the order shown.
    QList<int> columnShown(const char *field)
    {
        QList<int> out;
        for (int r = 0; r < m_panel->grid()->rowCount(); ++r)
            out << m_panel->grid()->model()->value(r, QLatin1String(field)).toInt();
        return out;
    }
    QList<int> idsShown() { return columnShown("ID"); }
    QList<int> sortsShown() { return columnShown("PMSort"); }

    TestDb m_db;
    TDM m_dm;
    std::unique_ptr<LotListPanel> m_panel;
    int m_pub = -1;
    int m_otherPub = -1;
    // Lot ids in PMSort order 1 to 5.
    QList<int> m_ids;
};

QTEST_MAIN(TestLotsGui)
#include "tst_gui_lots.moc"
