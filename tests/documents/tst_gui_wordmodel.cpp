// The template list and editor driven as the operator drives them: the choice
// a document window asks for, and management with the editor.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "documents/WordModelStore.h"
#include "documents/ui/RichEditor.h"
#include "documents/ui/TfrmWordModel.h"
#include "documents/ui/TfrmWordModelEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

class TestGuiWordModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void onlyFittingTemplateIsTakenWithoutAClick();
    void choiceAmongTwoByDoubleClick();
    void noFittingTemplateChoosesNothing();
    void unreadableListDoesNotOpen();
    void newTemplateIsSavedAndListed();
    void emptyNameIsRefused();
    void deleteAsksFirst();
    void shortBodyOpensEmpty();
    void editorKeepsTheBodyAndHeader();

private:
    // Inserts a TWordModel row with the given name, use type, lot type, enabled flag and body, and
    // returns the value of m_dm.insert, which the tests use as the template id.
    int addTemplate(const QString &name, int useType, int resType, bool enabled, const QByteArray &body);
    // Counts the stored templates with exactly this name, converting the query's floating result
    // to int.
    int count(const QString &name);

    TDM m_dm;
    TestDb m_db;
};

void TestGuiWordModel::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // A fresh database ships its own templates; these flows want their own.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TWordModel")));
    MsgBox::setScripted(true);
    MsgBox::clearShown();
}

void TestGuiWordModel::cleanup()
{
    // Each test gets its own database, opened in init and torn down here.
    m_db.tearDown();
}

int TestGuiWordModel::addTemplate(const QString &name, int useType, int resType, bool enabled,
                                  const QByteArray &body)
{
    return m_dm.insert(QStringLiteral("TWordModel"), {{QStringLiteral("ModelName"), name},
                                                      {QStringLiteral("UseType"), useType},
                                                      {QStringLiteral("ResType"), resType},
                                                      {QStringLiteral("NowUse"), enabled ? 1 : 0},
                                                      {QStringLiteral("ModelContent"), body}});
}

int TestGuiWordModel::count(const QString &name)
{
    return int(m_dm.GetFltDataBySQL(QStringLiteral("count(*) from TWordModel where ModelName=?"), {name}));
}

void TestGuiWordModel::onlyFittingTemplateIsTakenWithoutAClick()
{
    // Only the first template matches lot type 3, use type 1 and enabled. The disabled one and the
    // lot-type-4 one must not be offered.
    const int id = addTemplate(QStringLiteral("房产成交"), 1, 3, true, {});
    addTemplate(QStringLiteral("停用的"), 1, 3, false, {});
    addTemplate(QStringLiteral("商铺的"), 1, 4, true, {});
    bool shown = false;
    onModal<TfrmWordModel>([&](TfrmWordModel *d) {
        QCOMPARE(d->grid()->rowCount(), 1);
        // In choose mode the add button is hidden.
        QVERIFY(!d->findChild<QPushButton *>(QStringLiteral("add"))->isVisibleTo(d));
    }, &shown);
    // Argument order as used here: lot type, then use type. The dialog is shown, yet the single
    // fitting row is taken without a click.
    const std::optional<ChosenTemplate> chosen = SelectDocTemplate(nullptr, m_dm, 3, 1);
    QVERIFY(shown);
    QVERIFY(chosen);
    QCOMPARE(chosen->id, id);
    QCOMPARE(chosen->name, QStringLiteral("房产成交"));
}

void TestGuiWordModel::choiceAmongTwoByDoubleClick()
{
    // A template of lot type 13 is offered next to the exact lot type 2, so the list is expected
    // to hold two rows.
    addTemplate(QStringLiteral("甲"), 0, 13, true, {});
    const int second = addTemplate(QStringLiteral("乙"), 0, 2, true, {});
    ModalDialog<TfrmWordModel> chooser([&](TfrmWordModel *d) {
        // Two rows: nothing is taken by itself.
        QTest::qWait(200);
        QVERIFY(d->isVisible());
        QCOMPARE(d->grid()->rowCount(), 2);
        QVERIFY(d->grid()->selectId(second));
        QTableView *view = d->grid()->view();
        // Column 1 of the selected row is the cell that gets clicked.
        const QRect cell = view->visualRect(view->model()->index(d->grid()->currentRow(), 1));
        // A real double click starts with a press on the same cell.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        // The double click closes the dialog and returns the clicked row's template.
        QVERIFY(!d->isVisible());
    });
    const std::optional<ChosenTemplate> chosen = SelectDocTemplate(nullptr, m_dm, 2, 0);
    QVERIFY(chooser.verify());
    QVERIFY(chosen);
    QCOMPARE(chosen->id, second);
    QCOMPARE(chosen->name, QStringLiteral("乙"));
}

void TestGuiWordModel::noFittingTemplateChoosesNothing()
{
    // The only template is disabled, so asking for lot type 0 and use type 2 lists nothing.
    addTemplate(QStringLiteral("停用的"), 2, 13, false, {});
    ModalDialog<TfrmWordModel> chooser([](TfrmWordModel *d) {
        QCOMPARE(d->grid()->rowCount(), 0);
        QTest::qWait(150);
        // "选中(&S)" on an empty list chooses nothing; the window is closed.
        QVERIFY(press(d, "choose"));
        // Pressing choose on the empty list leaves the dialog open, so the test rejects it itself.
        QVERIFY(d->isVisible());
        d->reject();
    });
    QVERIFY(!SelectDocTemplate(nullptr, m_dm, 0, 2));
    QVERIFY(chooser.verify());
    // No message is shown when nothing fits.
    QCOMPARE(MsgBox::shownTexts(), QStringList());
}

void TestGuiWordModel::unreadableListDoesNotOpen()
{
    // Dropping the table makes reading the list fail for both the chooser and the manager.
    QVERIFY(m_dm.exec(QStringLiteral("drop table TWordModel")));
    NoModalDialog none;
    QVERIFY(!SelectDocTemplate(nullptr, m_dm, 0, 1));
    ShowWordModelManager(nullptr, m_dm);
    QVERIFY(none.verify());
    // Each of the two calls shows one read error, and neither opens a dialog.
    QCOMPARE(MsgBox::shownTexts(),
             (QStringList{QStringLiteral("读取数据发生错误！"), QStringLiteral("读取数据发生错误！")}));
}

void TestGuiWordModel::newTemplateIsSavedAndListed()
{
    // The manager is created and filled directly; the editor it opens on add is handled by the
    // ModalDialog below.
    TfrmWordModel manager(nullptr, m_dm, TfrmWordModel::Mode::Manage);
    QVERIFY(manager.ReadyData());
    manager.show();
    QCOMPARE(manager.grid()->rowCount(), 0);
    ModalDialog<TfrmWordModelEdit> editor([](TfrmWordModelEdit *e) {
        // A new template starts as the first kind and lot type, enabled.
        QCOMPARE(e->findChild<QComboBox *>(QStringLiteral("cmbKind"))->currentIndex(), 0);
        QCOMPARE(e->findChild<QComboBox *>(QStringLiteral("cmbLotType"))->currentIndex(), 0);
        QCOMPARE(e->findChild<QComboBox *>(QStringLiteral("cmbEnabled"))->currentText(), QStringLiteral("启用"));
        typeText(e->findChild<QLineEdit *>(QStringLiteral("edtName")), QStringLiteral("新成交确认书"));
        e->findChild<QComboBox *>(QStringLiteral("cmbKind"))->setCurrentIndex(1);
        // Index 1 of the kind list and index 13 of the lot-type list are saved; the check at the
        // end relies on lot type 13.
        e->findChild<QComboBox *>(QStringLiteral("cmbLotType"))->setCurrentIndex(13);
        QTextEdit *text = e->editor()->textEdit();
        text->setFocus();
        typeText(text, QStringLiteral("成交确认书：竞得人"));
        // The placeholder is inserted between typed text, so the saved body must carry it in
        // HTML-escaped or raw form.
        e->editor()->insertPlaceholder(QStringLiteral("竞得人"));
        typeText(text, QStringLiteral("，请于合同签订日期前签约。本确认书一式三份，双方各执一份。"));
        QVERIFY(press(e, "btnSave"));
    });
    QVERIFY(press(&manager, "add"));
    QVERIFY(editor.verify());
    QCOMPARE(MsgBox::shownTexts(), QStringList());
    QCOMPARE(manager.grid()->rowCount(), 1);
    QCOMPARE(manager.grid()->currentValue(QStringLiteral("ModelName")).toString(), QStringLiteral("新成交确认书"));
    const int id = manager.grid()->currentId();
    const std::optional<QString> body = WordModelStore::templateText(m_dm, id);
    QVERIFY(body);
    // The body may be stored as HTML, where < and > appear escaped.
    QVERIFY(body->contains(QStringLiteral("[&lt;竞得人&gt;]")) || body->contains(QStringLiteral("[<竞得人>]")));
    // Stored as it is offered: a deal template for every lot type.
    const std::optional<ChosenTemplate> chosen = [&] {
        // An empty handler suffices because the single fitting template is taken without a click,
        // as in the first test.
        ModalDialog<TfrmWordModel> chooser([](TfrmWordModel *) {});
        // Saved with kind 1 and lot type 13, the template is still offered when asking for lot
        // type 7.
        return SelectDocTemplate(nullptr, m_dm, 7, 1);
    }();
    QVERIFY(chosen && chosen->id == id);
}

void TestGuiWordModel::emptyNameIsRefused()
{
    // An id of -1 is used for a template not yet stored; the count at the end stays 0.
    TfrmWordModelEdit e(nullptr, m_dm, -1);
    QVERIFY(e.ReadyData());
    e.show();
    typeText(e.editor()->textEdit(), QStringLiteral("没有名称的模板"));
    // A name of only spaces counts as empty.
    typeText(e.findChild<QLineEdit *>(QStringLiteral("edtName")), QStringLiteral("   "));
    QVERIFY(press(&e, "btnSave"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("摸板名称不能为空！")});
    QVERIFY(e.isVisible());
    // Focus may return to the name field only after the message box closes, so QTRY polls for it.
    QTRY_VERIFY(e.findChild<QLineEdit *>(QStringLiteral("edtName"))->hasFocus());
    QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("count(*) from TWordModel")), 0.0);
}

void TestGuiWordModel::deleteAsksFirst()
{
    addTemplate(QStringLiteral("留下的"), 0, 13, true, {});
    // The template to delete is disabled, which also shows that management lists disabled
    // templates.
    const int gone = addTemplate(QStringLiteral("删除的"), 1, 13, false, {});
    TfrmWordModel manager(nullptr, m_dm, TfrmWordModel::Mode::Manage);
    QVERIFY(manager.ReadyData());
    manager.show();
    // A disabled template is listed in management.
    QCOMPARE(manager.grid()->rowCount(), 2);
    QVERIFY(manager.grid()->selectId(gone));

    // The first confirmation is answered no, so the row must survive and exactly one warning is
    // shown.
    MsgBox::queueAnswer(false);
    QVERIFY(press(&manager, "delete"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认删除选定的模板吗？")});
    QCOMPARE(MsgBox::shown().first().icon, QMessageBox::Warning);
    QCOMPARE(count(QStringLiteral("删除的")), 1);

    MsgBox::clearShown();
    MsgBox::queueAnswer(true);
    // The template is selected again so the second delete acts on the same row whatever the first
    // press left selected.
    QVERIFY(manager.grid()->selectId(gone));
    QVERIFY(press(&manager, "delete"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认删除选定的模板吗？")});
    QCOMPARE(count(QStringLiteral("删除的")), 0);
    QCOMPARE(count(QStringLiteral("留下的")), 1);
    // Only the confirmed delete removes the row, from both the table and the grid.
    QCOMPARE(manager.grid()->rowCount(), 1);
}

void TestGuiWordModel::shortBodyOpensEmpty()
{
    const QByteArray shortBody = QByteArrayLiteral("<p>short</p>");
    // The body is checked to be at most 100 bytes, the size the editor is expected to treat as
    // empty.
    QVERIFY(shortBody.size() <= 100);
    const int id = addTemplate(QStringLiteral("短的"), 3, 13, true, shortBody);
    TfrmWordModelEdit e(nullptr, m_dm, id);
    QVERIFY(e.ReadyData());
    QVERIFY(e.editor()->isEmpty());
    QCOMPARE(e.findChild<QLineEdit *>(QStringLiteral("edtName"))->text(), QStringLiteral("短的"));
    // The kind list index equals the stored UseType of 3.
    QCOMPARE(e.findChild<QComboBox *>(QStringLiteral("cmbKind"))->currentIndex(), 3);

    // A template that is gone does not open.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TWordModel where ID=?"), {id}));
    TfrmWordModelEdit missing(nullptr, m_dm, id);
    // Once the row is deleted, ReadyData fails and shows exactly one database read error.
    QVERIFY(!missing.ReadyData());
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("读取数据库发生错误！")});
}

void TestGuiWordModel::editorKeepsTheBodyAndHeader()
{
    // The body escapes < and > as HTML entities, so the editor's plain text shows "[<竞得人>]".
    const QString html = QStringLiteral("<html><body><p><b>成交确认书</b></p><p>竞得人：[&lt;竞得人&gt;]，"
                                        "号牌：[&lt;号牌&gt;]。本确认书经双方签字后生效。</p></body></html>");
    const int id = addTemplate(QStringLiteral("旧名"), 1, 3, false, html.toUtf8());
    TfrmWordModel manager(nullptr, m_dm, TfrmWordModel::Mode::Manage);
    QVERIFY(manager.ReadyData());
    manager.show();
    QVERIFY(manager.grid()->selectId(id));
    ModalDialog<TfrmWordModelEdit> editor([](TfrmWordModelEdit *e) {
        QVERIFY(e->editor()->document()->toPlainText().contains(QStringLiteral("竞得人：[<竞得人>]")));
        QCOMPARE(e->findChild<QComboBox *>(QStringLiteral("cmbEnabled"))->currentText(), QStringLiteral("禁用"));
        // The lot-type index equals the stored ResType of 3, and the disabled flag shows as the
        // disabled text.
        QCOMPARE(e->findChild<QComboBox *>(QStringLiteral("cmbLotType"))->currentIndex(), 3);
        auto *name = e->findChild<QLineEdit *>(QStringLiteral("edtName"));
        name->selectAll();
        typeText(name, QStringLiteral("新名"));
        // Index 1 of the enabled list stores NowUse = 1, which the grid shows after saving.
        e->findChild<QComboBox *>(QStringLiteral("cmbEnabled"))->setCurrentIndex(1);
        QVERIFY(press(e, "btnSave"));
    });
    QVERIFY(press(&manager, "edit"));
    QVERIFY(editor.verify());
    QCOMPARE(manager.grid()->currentValue(QStringLiteral("ModelName")).toString(), QStringLiteral("新名"));
    QCOMPARE(manager.grid()->currentValue(QStringLiteral("NowUse")).toInt(), 1);
    const std::optional<QString> body = WordModelStore::templateText(m_dm, id);
    // Saving with a new name and flag must keep the stored body text.
    QVERIFY(body && body->contains(QStringLiteral("本确认书经双方签字后生效")));
}

QTEST_MAIN(TestGuiWordModel)
#include "tst_gui_wordmodel.moc"
