// Template manager, template picker and the lot editor's parameter grid on the
// offscreen platform.
#include "TestDb.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/ExdParaStore.h"
#include "catalogue/ui/LotParamGrid.h"
#include "catalogue/ui/TfrmExdPara.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

class TestGuiExdPara : public QObject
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

    void managerAddsTemplateWithFormulaParameter();
    void pickerChoosesTheOnlyTemplateByItself();
    void gridRecomputesFormulaOnChange();

private:
    // Fills the next modal dialog and presses its save button.
    void whenDialogOpens(std::function<void(QDialog *)> fill);

    TDM m_dm;
    TestDb m_db;
};

void TestGuiExdPara::whenDialogOpens(std::function<void(QDialog *)> fill)
{
    QTimer::singleShot(0, this, [fill] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        fill(d);
        d->findChild<QPushButton *>(QStringLiteral("save"))->click();
    });
}

void TestGuiExdPara::managerAddsTemplateWithFormulaParameter()
{
    TfrmExdPara f(nullptr, m_dm, TfrmExdPara::Mode::Manage);
    QVERIFY(f.ReadyData());
    f.show();

    f.addProperty();
    QCOMPARE(MsgBox::shownTexts().value(0), QStringLiteral("请首先增加扩展参数分类！"));

    whenDialogOpens([](QDialog *d) {
        d->findChild<QComboBox *>(QStringLiteral("type"))->setCurrentIndex(3);
        d->findChild<QLineEdit *>(QStringLiteral("title"))->setText(QStringLiteral("房产参数"));
    });
    f.addTemplate();
    QCOMPARE(f.templateGrid()->rowCount(), 1);

    whenDialogOpens([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("建筑 面积"));
        d->findChild<QComboBox *>(QStringLiteral("type"))->setCurrentIndex(1);
        d->findChild<QComboBox *>(QStringLiteral("format"))->setCurrentText(QStringLiteral("999999999.99"));
    });
    f.addProperty();
    whenDialogOpens([](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("契税"));
        d->findChild<QComboBox *>(QStringLiteral("type"))->setCurrentIndex(1);
        d->findChild<QComboBox *>(QStringLiteral("format"))->setCurrentText(QStringLiteral("999999999.9999"));
        d->findChild<QLineEdit *>(QStringLiteral("calc"))->setText(QStringLiteral("[建筑 面积]*0.0015"));
    });
    f.addProperty();

    QCOMPARE(f.propertyGrid()->rowCount(), 2);
    f.propertyGrid()->setCurrentRow(1);
    QCOMPARE(f.propertyGrid()->currentValue(QStringLiteral("CalcStr")).toString(),
             QStringLiteral("[建筑 面积]*0.0015"));
    QCOMPARE(f.propertyGrid()->currentValue(QStringLiteral("SortIdx")).toInt(), 2);

    f.moveProperty(true);
    QCOMPARE(f.propertyGrid()->currentValue(QStringLiteral("PropertyName")).toString(), QStringLiteral("契税"));
    QCOMPARE(f.propertyGrid()->currentRow(), 0);

    MsgBox::clearShown();
    f.deleteTemplate();
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("选定分类包含下级指标，请先删除指标，再删除分类！")});
    QCOMPARE(f.templateGrid()->rowCount(), 1);
}

void TestGuiExdPara::pickerChoosesTheOnlyTemplateByItself()
{
    ExdParaStore store(m_dm);
    ExdParaTemplate a{-1, 3, QStringLiteral("房产")};
    ExdParaTemplate b{-1, 10, QStringLiteral("车辆")};
    QVERIFY(store.saveTemplate(a).ok);
    QVERIFY(store.saveTemplate(b).ok);

    TfrmExdPara f(nullptr, m_dm, TfrmExdPara::Mode::SelectTemplate, 10);
    QVERIFY(f.ReadyData());
    QCOMPARE(f.templateGrid()->rowCount(), 1);
    f.show();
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
    QVERIFY(!g.autoChooseTimer()->isActive());
}

void TestGuiExdPara::gridRecomputesFormulaOnChange()
{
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
    QCOMPARE(grid.horizontalHeaderItem(2)->text(), QStringLiteral("指标数值"));
    QCOMPARE(grid.choicesFor(2), (QStringList{QStringLiteral("住宅"), QStringLiteral("商业")}));

    // Edit the value cell through its editor as the operator would.
    grid.setCurrentCell(0, 2);
    grid.editItem(grid.item(0, 2));
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("1000"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(grid.rows()[0].paraValue, QStringLiteral("1000"));
    QCOMPARE(grid.rows()[1].paraValue, QStringLiteral("1.5000"));
    QCOMPARE(grid.item(1, 2)->text(), QStringLiteral("1.5000"));

    grid.setValue(0, QStringLiteral("."));
    QCOMPARE(grid.rows()[1].paraValue, QStringLiteral("0.0000"));
    QCOMPARE(LotParamGrid::numberPattern(QStringLiteral("999.99")), QStringLiteral("^-?\\d{0,3}(\\.\\d{0,2})?$"));
}

QTEST_MAIN(TestGuiExdPara)
#include "tst_gui_exdpara.moc"
