// The province/city chooser: picking, cancelling, an empty city list, and
// adding, renaming and deleting cities through the input box.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "db/Regions.h"
#include "registration/ui/TfrmCustAreaSelect.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {
// Expected message texts, compared verbatim against what the scripted MsgBox records: the name
// prompt, the save failure, the read failure and the delete confirmation.
const QString kAskName = QStringLiteral("请输入新的地区名称：");
const QString kSaveError = QStringLiteral("存储数据发生错误！");
const QString kReadError = QStringLiteral("读取数据发生错误！");
const QString kAskDelete = QStringLiteral("您确认删除选定地区信息吗？");

// Collects one field from every row, top to bottom, as text, so a test can compare a whole list or
// check membership in one call.
QStringList column(ListGrid *grid, const QString &field)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->model()->value(r, field).toString();
    return out;
}

// Makes current the row whose field equals value, and reports whether one was found. Tests wrap
// the call in QVERIFY so that a missing fixture row fails at once instead of leaving the previous
// row current.
bool selectByValue(ListGrid *grid, const QString &field, const QString &value)
{
    const int row = grid->model()->findRow(field, value);
    // findRow gives a negative row when nothing matches, and the current row is then left as it
    // was.
    if (row < 0)
        return false;
    grid->setCurrentRow(row);
    return true;
}

} // namespace

class TestAreaSelect : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Each test gets a fresh database from the fixture, so rows added, renamed or deleted by
        // one test never reach the next.
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        // In scripted mode, message and input boxes are recorded and answered from the queue
        // instead of blocking. Clearing the record makes shownTexts() hold only this test's
        // messages.
        MsgBox::setScripted(true);
        MsgBox::clearShown();
    }
    // Tearing down drops the database, along with any table change or trigger a test made.
    void cleanup() { m_db.tearDown(); }

    void provincesReadInPinyinOrderAndCitiesFollow();
    void pickReturnsProvinceBackslashCity();
    void enterOnACityChooses();
    void selectAreaRunsTheWholeChooser();
    void cancelReturnsNothing();
    void emptyCityListChoosesNothing();
    void addCityThroughTheInputBox();
    void failedAddIsReported();
    void renameCityThroughTheInputBox();
    void deleteCityAsksFirst();
    void unreadableProvincesDoNotOpen();

private:
    TDM m_dm;
    TestDb m_db;
};

void TestAreaSelect::provincesReadInPinyinOrderAndCitiesFollow()
{
    TfrmCustAreaSelect dlg(m_dm);
    // ReadyData() loads the provinces and must succeed before the grids are looked at; every test
    // checks it first.
    QVERIFY(dlg.ReadyData());
    const QStringList provinces = column(dlg.provinceGrid(), QStringLiteral("province"));
    // The fixture holds 34 provinces, and the first three show the pinyin order of the list.
    QCOMPARE(provinces.size(), 34);
    QCOMPARE(provinces.mid(0, 3),
             (QStringList{QStringLiteral("安徽省"), QStringLiteral("澳门特别行政区"), QStringLiteral("北京市")}));
    // The first province is current and its cities are listed.
    QCOMPARE(dlg.provinceGrid()->currentRow(), 0);
    // The 16 rows are the cities of the province in row 0, filled in without the test selecting
    // anything.
    QCOMPARE(dlg.cityGrid()->rowCount(), 16);
    QVERIFY(column(dlg.cityGrid(), QStringLiteral("city")).contains(QStringLiteral("合肥市")));

    // Changing the current province reloads the city grid, here to exactly three cities in their
    // stored order.
    QVERIFY(selectByValue(dlg.provinceGrid(), QStringLiteral("province"), QStringLiteral("香港特别行政区")));
    QCOMPARE(column(dlg.cityGrid(), QStringLiteral("city")),
             (QStringList{QStringLiteral("九龙"), QStringLiteral("香港岛"), QStringLiteral("新界")}));

    // Only the city name is shown on the right.
    QTableView *view = dlg.cityGrid()->view();
    int visible = 0;
    // Every model column other than the city name must be hidden in the view; the count proves
    // that exactly one stays visible.
    for (int c = 0; c < dlg.cityGrid()->model()->columnCount(); ++c) {
        if (!view->isColumnHidden(c)) {
            ++visible;
            QCOMPARE(dlg.cityGrid()->model()->headerData(c, Qt::Horizontal).toString(), QStringLiteral("城市/地区"));
        }
    }
    QCOMPARE(visible, 1);
    // Loading and switching provinces raises no message.
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestAreaSelect::pickReturnsProvinceBackslashCity()
{
    TfrmCustAreaSelect dlg(m_dm);
    QVERIFY(dlg.ReadyData());
    QVERIFY(selectByValue(dlg.provinceGrid(), QStringLiteral("province"), QStringLiteral("浙江省")));
    QVERIFY(selectByValue(dlg.cityGrid(), QStringLiteral("city"), QStringLiteral("杭州市")));
    // OK accepts and builds the result from the current province and city.
    QVERIFY(press(&dlg, "btnOK"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The backslash is doubled only in the C++ literal; the result holds a single backslash
    // between province and city.
    QCOMPARE(dlg.resultText(), QStringLiteral("浙江省\\杭州市"));
}

void TestAreaSelect::enterOnACityChooses()
{
    TfrmCustAreaSelect dlg(m_dm);
    QVERIFY(dlg.ReadyData());
    // The dialog is shown and exposed so that key clicks reach the focused grid views.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(selectByValue(dlg.provinceGrid(), QStringLiteral("province"), QStringLiteral("北京市")));
    QVERIFY(selectByValue(dlg.cityGrid(), QStringLiteral("city"), QStringLiteral("朝阳区")));
    // Enter on the provinces moves on to the cities (the dialog's Enter rule).
    dlg.provinceGrid()->view()->setFocus();
    // Return on the province grid must neither close the dialog nor set a result.
    QTest::keyClick(dlg.provinceGrid()->view(), Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.resultText(), QString());
    dlg.cityGrid()->view()->setFocus();
    // Return on the city grid accepts, exactly as OK does.
    QTest::keyClick(dlg.cityGrid()->view(), Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.resultText(), QStringLiteral("北京市\\朝阳区"));
}

void TestAreaSelect::selectAreaRunsTheWholeChooser()
{
    {
        // ModalDialog acts on the chooser that SelectArea opens modally, picking a city from
        // inside that dialog's event loop. The surrounding block ends before the cancel case is
        // set up.
        ModalDialog<TfrmCustAreaSelect> chooser([](TfrmCustAreaSelect *dlg) {
            selectByValue(dlg->provinceGrid(), QStringLiteral("province"), QStringLiteral("台湾省"));
            selectByValue(dlg->cityGrid(), QStringLiteral("city"), QStringLiteral("高雄市"));
            dlg->cityGrid()->view()->setFocus();
            QTest::keyClick(dlg->cityGrid()->view(), Qt::Key_Return);
        });
        // SelectArea builds its own dialog, with nullptr as the parent.
        QCOMPARE(SelectArea(nullptr), QStringLiteral("台湾省\\高雄市"));
        QVERIFY(chooser.verify());
    }

    // Cancelling the modal chooser makes SelectArea return an empty string, even though a province
    // was current.
    ModalDialog<TfrmCustAreaSelect> cancel([](TfrmCustAreaSelect *dlg) { press(dlg, "btnCancel"); });
    QCOMPARE(SelectArea(nullptr), QString());
    QVERIFY(cancel.verify());
}

void TestAreaSelect::cancelReturnsNothing()
{
    TfrmCustAreaSelect dlg(m_dm);
    QVERIFY(dlg.ReadyData());
    QVERIFY(selectByValue(dlg.provinceGrid(), QStringLiteral("province"), QStringLiteral("浙江省")));
    QVERIFY(press(&dlg, "btnCancel"));
    // Cancel rejects, and the province selected beforehand leaves no result text.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(dlg.resultText(), QString());
}

void TestAreaSelect::emptyCityListChoosesNothing()
{
    // Removes every city filed under father 820000, so the province selected next has an empty
    // city list.
    QVERIFY(m_dm.exec(QStringLiteral("DELETE FROM TCustcity WHERE father=?"), {QStringLiteral("820000")}));
    TfrmCustAreaSelect dlg(m_dm);
    QVERIFY(dlg.ReadyData());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(selectByValue(dlg.provinceGrid(), QStringLiteral("province"), QStringLiteral("澳门特别行政区")));
    QVERIFY(dlg.cityGrid()->isEmpty());
    // With no city rows, OK and Return on the city grid neither accept nor close, and the result
    // stays empty.
    QVERIFY(press(&dlg, "btnOK"));
    dlg.cityGrid()->view()->setFocus();
    QTest::keyClick(dlg.cityGrid()->view(), Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.resultText(), QString());
    // Renaming or deleting on the empty list asks nothing.
    QVERIFY(press(&dlg, "btnEdit"));
    QVERIFY(press(&dlg, "btnDelete"));
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestAreaSelect::addCityThroughTheInputBox()
{
    TfrmCustAreaSelect dlg(m_dm);
    QVERIFY(dlg.ReadyData());
    QVERIFY(selectByValue(dlg.provinceGrid(), QStringLiteral("province"), QStringLiteral("浙江省")));
    const int before = dlg.cityGrid()->rowCount();

    // Cancelled and blank answers add nothing.
    MsgBox::queueTextCancel();
    QVERIFY(press(&dlg, "btnAdd"));
    MsgBox::queueText(QStringLiteral("  "));
    QVERIFY(press(&dlg, "btnAdd"));
    QCOMPARE(dlg.cityGrid()->rowCount(), before);
    QCOMPARE(MsgBox::shownTexts(), (QStringList{kAskName, kAskName}));
    // The add prompt starts empty, unlike the rename prompt.
    QCOMPARE(MsgBox::lastTextInitial(), QString());

    MsgBox::queueText(QStringLiteral("义乌市"));
    QVERIFY(press(&dlg, "btnAdd"));
    QCOMPARE(dlg.cityGrid()->rowCount(), before + 1);
    // The new city is current and can be chosen straight away.
    QCOMPARE(dlg.cityGrid()->currentValue(QStringLiteral("city")).toString(), QStringLiteral("义乌市"));
    // The new row takes the next ID after the seeded cities, Regions::cityCount() + 1, and becomes
    // current.
    QCOMPARE(dlg.cityGrid()->currentId(), Regions::cityCount() + 1);
    // The stored row carries the father value of the selected province, which is why it reappears
    // under that province only.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT father FROM TCustcity WHERE city=?"), {QStringLiteral("义乌市")}),
             QStringLiteral("330000"));
    QVERIFY(press(&dlg, "btnOK"));
    QCOMPARE(dlg.resultText(), QStringLiteral("浙江省\\义乌市"));

    // It is offered from then on, under its province only.
    TfrmCustAreaSelect again(m_dm);
    QVERIFY(again.ReadyData());
    QVERIFY(selectByValue(again.provinceGrid(), QStringLiteral("province"), QStringLiteral("浙江省")));
    QVERIFY(column(again.cityGrid(), QStringLiteral("city")).contains(QStringLiteral("义乌市")));
    QVERIFY(selectByValue(again.provinceGrid(), QStringLiteral("province"), QStringLiteral("江苏省")));
    QVERIFY(!column(again.cityGrid(), QStringLiteral("city")).contains(QStringLiteral("义乌市")));
}

void TestAreaSelect::failedAddIsReported()
{
    // The GUI tests run on SQLite: a trigger makes the write fail.
    QVERIFY(m_dm.exec(QStringLiteral("CREATE TRIGGER no_new_city BEFORE INSERT ON TCustcity"
                                     " BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // With the trigger in place, every insert into TCustcity aborts. No province is selected, so
    // the add goes to the first province.
    TfrmCustAreaSelect dlg(m_dm);
    QVERIFY(dlg.ReadyData());
    const int before = dlg.cityGrid()->rowCount();
    MsgBox::queueText(QStringLiteral("新区"));
    QVERIFY(press(&dlg, "btnAdd"));
    // The save error follows the prompt, and the failed city never reaches the grid.
    QCOMPARE(MsgBox::shownTexts(), (QStringList{kAskName, kSaveError}));
    QCOMPARE(dlg.cityGrid()->rowCount(), before);
}

void TestAreaSelect::renameCityThroughTheInputBox()
{
    TfrmCustAreaSelect dlg(m_dm);
    QVERIFY(dlg.ReadyData());
    QVERIFY(selectByValue(dlg.provinceGrid(), QStringLiteral("province"), QStringLiteral("浙江省")));
    QVERIFY(selectByValue(dlg.cityGrid(), QStringLiteral("city"), QStringLiteral("杭州市")));
    // The ID is kept so the row can be read back after renaming, and later deleted behind the
    // dialog.
    const int id = dlg.cityGrid()->currentId();

    MsgBox::queueTextCancel();
    QVERIFY(press(&dlg, "btnEdit"));
    // The rename prompt starts with the current name, and cancelling it leaves the stored name
    // untouched.
    QCOMPARE(MsgBox::lastTextInitial(), QStringLiteral("杭州市"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT city FROM TCustcity WHERE ID=?"), {id}), QStringLiteral("杭州市"));

    MsgBox::queueText(QStringLiteral("杭州"));
    QVERIFY(press(&dlg, "btnEdit"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT city FROM TCustcity WHERE ID=?"), {id}), QStringLiteral("杭州"));
    // Renaming updates the row in place: same ID, still current, with the new name shown.
    QCOMPARE(dlg.cityGrid()->currentId(), id);
    QCOMPARE(dlg.cityGrid()->currentValue(QStringLiteral("city")).toString(), QStringLiteral("杭州"));
    QCOMPARE(MsgBox::shownTexts(), (QStringList{kAskName, kAskName}));

    // A row deleted behind the chooser's back cannot be renamed.
    QVERIFY(m_dm.exec(QStringLiteral("DELETE FROM TCustcity WHERE ID=?"), {id}));
    // The grid still shows the deleted row. Clearing the record lets the comparison see only this
    // attempt's prompt and its save error.
    MsgBox::clearShown();
    MsgBox::queueText(QStringLiteral("临安"));
    QVERIFY(press(&dlg, "btnEdit"));
    QCOMPARE(MsgBox::shownTexts(), (QStringList{kAskName, kSaveError}));
}

void TestAreaSelect::deleteCityAsksFirst()
{
    TfrmCustAreaSelect dlg(m_dm);
    QVERIFY(dlg.ReadyData());
    QVERIFY(selectByValue(dlg.provinceGrid(), QStringLiteral("province"), QStringLiteral("浙江省")));
    QVERIFY(selectByValue(dlg.cityGrid(), QStringLiteral("city"), QStringLiteral("舟山市")));
    const int id = dlg.cityGrid()->currentId();
    const int before = dlg.cityGrid()->rowCount();

    // A refused confirmation deletes nothing, and the confirmation is the only message.
    MsgBox::queueAnswer(false);
    QVERIFY(press(&dlg, "btnDelete"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{kAskDelete});
    QCOMPARE(dlg.cityGrid()->rowCount(), before);

    MsgBox::queueAnswer(true);
    QVERIFY(press(&dlg, "btnDelete"));
    // An accepted confirmation removes the row from both the grid and the database.
    QCOMPARE(dlg.cityGrid()->rowCount(), before - 1);
    QVERIFY(!column(dlg.cityGrid(), QStringLiteral("city")).contains(QStringLiteral("舟山市")));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TCustcity WHERE ID=?"), {id}), QStringLiteral("0"));
    // After the delete, the grid still has a current row with a positive ID, so the next action
    // works on a real city.
    QVERIFY(!dlg.cityGrid()->isEmpty());
    QVERIFY(dlg.cityGrid()->currentId() > 0);
}

void TestAreaSelect::unreadableProvincesDoNotOpen()
{
    // Without the province table nothing can be read, so SelectArea shows only the read error and
    // returns empty without opening a modal dialog.
    QVERIFY(m_dm.exec(QStringLiteral("DROP TABLE TCustprovince")));
    NoModalDialog none;
    QCOMPARE(SelectArea(nullptr), QString());
    QVERIFY(none.verify());
    QCOMPARE(MsgBox::shownTexts(), QStringList{kReadError});
}

QTEST_MAIN(TestAreaSelect)
#include "tst_gui_areaselect.moc"
