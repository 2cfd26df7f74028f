// The template designer driven by the mouse, the keys and its menus: a new
// template drawn from nothing and saved, the selection and drag rules on the
// real surface, the keys, undo and redo, the questions, and the designer's
// frame against the display window's, pixel for pixel.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/AppPaths.h"
#include "app/ui/MsgBox.h"
#include "display/TemplateStore.h"
#include "display/ui/TfrmFaceModelList.h"
#include "display/ui/TfrmModelDesigner.h"
#include "display/ui/TfrmSHowModel.h"
#include "display/ui/TfrmTextProps.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// Every slot builds its own designer on a fresh database; the private helpers show it, click and
// pick menu entries on it, or store a template without it.
class TestGuiDesigner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newTemplateFromNothing();
    void mouseRulesOnTheSurface();
    void keysUndoAndRedo();
    void menuCommandsAndQuestions();
    void designerDrawsWhatTheDisplayShows();
    void templateListOpensTheDesigner();
    void badBackgroundAndFarItems();

private:
    void show(TfrmModelDesigner &w);
    void click(TfrmModelDesigner &w, const QPoint &at, Qt::KeyboardModifiers mods = {});
    bool choose(TfrmModelDesigner &w, const QString &entry);
    int storedItem(const QString &text, int left, int top, bool selected = false);

    TDM m_dm;
    TestDb m_db;
};

// The template folder and BasicBackImg under the executable path are created because saving
// templates and choosing backgrounds use them.
void TestGuiDesigner::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    QDir().mkpath(TemplateStore::modelDir());
    QDir().mkpath(AppPaths::ExePath() + QStringLiteral("BasicBackImg"));
}

void TestGuiDesigner::cleanup()
{
    // The designer hook installed by templateListOpensTheDesigner is cleared here, so it does not
    // carry over into the next test.
    MsgBox::setScripted(false);
    TfrmFaceModelList::setDesignerHook(nullptr);
    m_db.tearDown();
}

void TestGuiDesigner::show(TfrmModelDesigner &w)
{
    w.show();
    // The window is made active and the test waits for it, so the mouse and key events below reach
    // a focused, active designer.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

void TestGuiDesigner::click(TfrmModelDesigner &w, const QPoint &at, Qt::KeyboardModifiers mods)
{
    // Clicks go to the drawing surface, and the points are in the surface's own coordinates.
    QTest::mouseClick(w.surface(), Qt::LeftButton, mods, at);
}

bool TestGuiDesigner::choose(TfrmModelDesigner &w, const QString &entry)
{
    // Triggers a context-menu action by its exact text without opening the menu; hidden actions
    // are skipped, so false means the entry is missing or hidden in this mode, which the view-mode
    // check relies on.
    for (QAction *a : w.contextMenu()->actions()) {
        if (a->text() == entry && a->isVisible()) {
            a->trigger();
            return true;
        }
    }
    return false;
}

void TestGuiDesigner::newTemplateFromNothing()
{
    // The second argument false opens the designer for editing, where true gives the view mode
    // used below; open(-1) starts a new template.
    TfrmModelDesigner w(m_dm, false);
    QVERIFY(w.open(-1));
    show(w);
    QCOMPARE(w.m_kind->currentText(), QStringLiteral("0:系统名称"));
    // The name takes keys only after a click on it.
    QTest::keyClicks(w.m_name, QStringLiteral("x"));
    QVERIFY(w.m_name->text().isEmpty());
    QTest::mouseClick(w.m_name, Qt::LeftButton);
    typeText(w.m_name, QStringLiteral("竞价显示一"));
    w.m_kind->setCurrentIndex(5);
    // setCurrentIndex does not emit activated, so the signal is emitted here to run the designer's
    // handler as a user's choice would; the template is then saved with ModelType 5.
    emit w.m_kind->activated(5);

    // "添加文字", a click on the surface: a new item there.
    press(w.m_btnAddText);
    click(w, QPoint(120, 200));
    QVERIFY(!w.model().addTextMode());
    QCOMPARE(w.model().t().items.size(), 1);
    QCOMPARE(w.model().t().items.first().Left, 120);
    QCOMPARE(w.model().t().items.first().Top, 200);
    // Placing the item leaves the typed name as it was.
    QCOMPARE(w.m_name->text(), QStringLiteral("竞价显示一"));

    // A double click opens the properties on it.
    {
        ModalDialog<TfrmTextProps> props([](TfrmTextProps *d) {
            auto *text = d->findChild<QLineEdit *>(QStringLiteral("text"));
            QVERIFY(text);
            text->selectAll();
            typeText(text, QStringLiteral("当前价 [<单价>]"));
            press(d, "btnOk");
        });
        // (130, 210) is 10 pixels right of and below the new item's corner, so the double click
        // lands on it.
        QTest::mouseDClick(w.surface(), Qt::LeftButton, {}, QPoint(130, 210));
        QVERIFY(props.verify());
    }
    QCOMPARE(w.model().t().items.first().Text, QStringLiteral("当前价 [<单价>]"));

    // Showing the picture area sets IncludePIC to 1; the saved row then carries PICLeft 88.
    press(w.m_showPicture);
    QCOMPARE(w.model().t().row.IncludePIC, 1);
    // Saving ends the dialog as Accepted and fills in the new row's ID.
    press(w.m_btnSave);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    const int id = w.model().t().row.ID;
    QVERIFY(id > 0);

    DisplayTemplate back;
    // The template is read back through the store from the same folder, independently of the
    // designer.
    QCOMPARE(TemplateStore::ReadyData(m_dm, id, TemplateStore::modelDir(), &back), TemplateStore::LoadStatus::Ok);
    QCOMPARE(back.row.ModelName, QStringLiteral("竞价显示一"));
    QCOMPARE(back.row.ModelType, 5);
    QCOMPARE(back.row.IncludePIC, 1);
    QCOMPARE(back.row.PICLeft, 88);
    QCOMPARE(back.items.size(), 1);
    QCOMPARE(back.items.first().Text, QStringLiteral("当前价 [<单价>]"));
    // Selected is false after the round trip.
    QVERIFY(!back.items.first().Selected);
}

int TestGuiDesigner::storedItem(const QString &text, int left, int top, bool selected)
{
    // Saves a one-item template straight through TemplateStore, with the text used both as
    // template name and item text and Selected cleared, and returns the new ID or -1 when SaveData
    // fails.
    Q_UNUSED(selected);
    DisplayTemplate t;
    t.row.ModelName = text;
    TDisplayText item = TDisplayText::newDesignerItem(left, top);
    item.Text = text;
    item.Selected = false;
    t.items << item;
    QString message;
    if (!TemplateStore::SaveData(m_dm, t, TemplateStore::modelDir(), &message))
        return -1;
    return t.row.ID;
}

void TestGuiDesigner::mouseRulesOnTheSurface()
{
    TfrmModelDesigner w(m_dm, false);
    QVERIFY(w.open(-1));
    show(w);
    // Each item needs its own add-text press because the placement mode ends after one click; the
    // items start at (50,50), (50,200) and (400,50).
    for (const QPoint &at : {QPoint(50, 50), QPoint(50, 200), QPoint(400, 50)}) {
        press(w.m_btnAddText);
        click(w, at);
    }
    // A reference to the model's own list, so every later check sees the effect of the clicks made
    // since.
    const QList<TDisplayText> &items = w.model().t().items;
    QCOMPARE(items.size(), 3);
    auto selected = [&items] {
        QList<int> out;
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).Selected)
                out << i;
        return out;
    };
    // (60,60) lies inside item 0, and a plain click selects only the item hit.
    click(w, QPoint(60, 60));
    QCOMPARE(selected(), QList<int>{0});
    // Ctrl+click toggles the item hit and keeps the rest: first item 1 is added, then item 0 is
    // removed.
    click(w, QPoint(60, 210), Qt::ControlModifier);
    QCOMPARE(selected(), (QList<int>{0, 1}));
    click(w, QPoint(60, 60), Qt::ControlModifier);
    QCOMPARE(selected(), QList<int>{1});
    // A plain click on empty space clears the whole selection.
    click(w, QPoint(900, 700)); // empty space
    QCOMPARE(selected(), QList<int>{});

    // A drag moves the pressed item only, even with others selected.
    click(w, QPoint(60, 60));
    click(w, QPoint(60, 210), Qt::ControlModifier);
    // The press is on item 1 at (60,210) and the release at (100,250); item 1 moves by that 40,
    // 40, from (50,200) to (90,240), while the selected item 0 stays at (50,50).
    QTest::mousePress(w.surface(), Qt::LeftButton, {}, QPoint(60, 210));
    QTest::mouseMove(w.surface(), QPoint(90, 240));
    QTest::mouseMove(w.surface(), QPoint(100, 250));
    QTest::mouseRelease(w.surface(), Qt::LeftButton, {}, QPoint(100, 250));
    QCOMPARE(items.at(1).Left, 90);
    QCOMPARE(items.at(1).Top, 240);
    QCOMPARE(items.at(0).Left, 50);
    QCOMPARE(items.at(0).Top, 50);
    // The right button changes nothing.
    QTest::mouseClick(w.surface(), Qt::RightButton, {}, QPoint(410, 60));
    QCOMPARE(items.at(2).Selected, false);
}

void TestGuiDesigner::keysUndoAndRedo()
{
    // One stored item at (100,100); clicking at (110,110) below makes it current.
    const int id = storedItem(QStringLiteral("标题"), 100, 100);
    TfrmModelDesigner w(m_dm, false);
    QVERIFY(w.open(id));
    show(w);
    // A template just opened counts as unmodified.
    QVERIFY(!w.model().isModified());
    click(w, QPoint(110, 110));
    w.surface()->setFocus();
    // Each Ctrl+arrow moves the current item by one pixel: Right then Down take it from (100,100)
    // to (101,101).
    QTest::keyClick(w.surface(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(w.surface(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(w.model().t().items.first().Left, 101);
    QCOMPARE(w.model().t().items.first().Top, 101);
    QVERIFY(w.model().isModified());
    // Each undo reverses one nudge, and undoing back to the opened state clears the modified flag.
    QTest::keyClick(w.surface(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w.surface(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.model().t().items.first().Left, 100);
    QCOMPARE(w.model().t().items.first().Top, 100);
    QVERIFY(!w.model().isModified());
    // One redo reapplies the first undone step, the Right nudge, so Left is 101 again.
    QTest::keyClick(w.surface(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.model().t().items.first().Left, 101);
    // Ctrl+S stores and stays open.
    QTest::keyClick(w.surface(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(w.isVisible());
    QVERIFY(!w.model().isModified());
    QCOMPARE(TemplateStore::itemsOf(id, TemplateStore::modelDir())->first().Left, 101);
    // Del removes the current item; undo brings it back.
    QTest::keyClick(w.surface(), Qt::Key_Delete);
    QVERIFY(w.model().t().items.isEmpty());
    QTest::keyClick(w.surface(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.model().t().items.size(), 1);
}

void TestGuiDesigner::menuCommandsAndQuestions()
{
    const int id = storedItem(QStringLiteral("标题"), 100, 100);
    TfrmModelDesigner w(m_dm, false);
    QVERIFY(w.open(id));
    show(w);
    // Without a current item the uniform colour says so.
    QVERIFY(choose(w, QStringLiteral("统一文本色")));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("没有选择项目！"));
    click(w, QPoint(110, 110));
    // The copy is placed 20 pixels to the right of the original: Left 100 becomes 120.
    QVERIFY(choose(w, QStringLiteral("复制选定项")));
    QCOMPARE(w.model().t().items.size(), 2);
    QCOMPARE(w.model().t().items.at(1).Left, 120);
    // "全部清除" asks; No keeps everything.
    MsgBox::queueAnswer(false);
    QVERIFY(choose(w, QStringLiteral("全部清除")));
    QCOMPARE(w.model().t().items.size(), 2);
    MsgBox::queueAnswer(true);
    QVERIFY(choose(w, QStringLiteral("全部清除")));
    QVERIFY(w.model().t().items.isEmpty());
    QVERIFY(choose(w, QStringLiteral("显示对齐网格")));
    // Showing the alignment grid puts child widgets on the surface.
    QVERIFY(w.surface()->findChildren<QWidget *>().size() > 0);
    // The picture area is moved away from its start so the reset has something to undo; afterwards
    // PICLeft is 88 and PICHeight 441.
    w.model().adjustPictureArea(5, 5, 5, 5);
    QVERIFY(choose(w, QStringLiteral("复位图象显示区到初始状态")));
    QCOMPARE(w.model().t().row.PICLeft, 88);
    QCOMPARE(w.model().t().row.PICHeight, 441);

    // "退出" with changes asks before discarding them.
    MsgBox::clearShown();
    MsgBox::queueAnswer(false);
    // With changes pending, No keeps the designer open; Yes closes it as Rejected without storing,
    // so the stored template still has its single item.
    press(w.m_btnQuit);
    QVERIFY(w.isVisible());
    QCOMPARE(MsgBox::shown().size(), 1);
    MsgBox::queueAnswer(true);
    press(w.m_btnQuit);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(TemplateStore::itemsOf(id, TemplateStore::modelDir())->size(), 1); // nothing stored

    // The view mode has no way to store.
    TfrmModelDesigner view(m_dm, true);
    QVERIFY(view.open(id));
    QVERIFY(view.m_btnSave->isHidden());
    QVERIFY(!choose(view, QStringLiteral("保存(不退出)")));
}

void TestGuiDesigner::designerDrawsWhatTheDisplayShows()
{
    // Two items using shadow, centring, colour, bold, explicit right and bottom edges and
    // alignment, so the comparison covers these drawing paths.
    DisplayTemplate t;
    t.row.ModelName = QStringLiteral("对照");
    t.row.ModelType = 5;
    TDisplayText title = TDisplayText::newDesignerItem(0, 40);
    title.Text = QStringLiteral("江北新区地块一 公开拍卖");
    title.FontSize = 40;
    title.UseShadow = true;
    title.ShadowColor = 0x808080;
    title.HShowCenter = true;
    title.Selected = false;
    TDisplayText price = TDisplayText::newDesignerItem(300, 300);
    price.Text = QStringLiteral("当前价 5,200,000 元");
    price.FontColor = 0x0000FF;
    price.FontBold = true;
    price.Right = 900;
    price.Bottom = 420;
    price.HAlign = true;
    price.Selected = false;
    t.items << title << price;
    QString message;
    QVERIFY(TemplateStore::SaveData(m_dm, t, TemplateStore::modelDir(), &message));

    TfrmModelDesigner w(m_dm, false);
    QVERIFY(w.open(t.row.ID));
    // frame() renders the designer's surface to an image without the window being shown.
    const QImage designed = w.frame();

    TfrmSHowModel display(m_dm, DisplayState::Mode::SecondScreen);
    // The second-screen display loads the same template; an empty message from ReadyBasicModel
    // means it loaded.
    QVERIFY(display.state().ReadyBasicModel(t.row.ID).isEmpty());
    const QImage shown = display.composeFrame();
    QCOMPARE(shown.size(), designed.size());
    // Both images are converted to RGB32 first, so a different pixel format alone cannot fail the
    // comparison; every pixel has to match.
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), designed.convertToFormat(QImage::Format_RGB32));
}

void TestGuiDesigner::templateListOpensTheDesigner()
{
    // The list opens the designer through this hook; installing ShowModelDesigner makes the edit
    // button open the real designer, and cleanup removes it again.
    TfrmFaceModelList::setDesignerHook(ShowModelDesigner);
    const int id = storedItem(QStringLiteral("标题"), 100, 100);
    TfrmFaceModelList list(m_dm, TfrmFaceModelList::Mode::Manage);
    QVERIFY(list.ReadyData());
    list.show();
    QVERIFY(list.m_add->isEnabled());
    QVERIFY(list.m_edit->isEnabled());
    // Inside the modal designer the stored item at (100,100) is selected, nudged one pixel right
    // and saved with the button named btnSave.
    ModalDialog<TfrmModelDesigner> designer([](TfrmModelDesigner *d) {
        QTest::mouseClick(d->surface(), Qt::LeftButton, {}, QPoint(110, 110));
        QTest::keyClick(d->surface(), Qt::Key_Right, Qt::ControlModifier);
        press(d, "btnSave");
    });
    press(list.m_edit);
    QVERIFY(designer.verify());
    // The nudge reached the store: Left went from 100 to 101.
    QCOMPARE(TemplateStore::itemsOf(id, TemplateStore::modelDir())->first().Left, 101);
}

void TestGuiDesigner::badBackgroundAndFarItems()
{
    // A background that is not a picture is refused and nothing changes.
    const QString junk = AppPaths::ExePath() + QStringLiteral("BasicBackImg/junk.jpg");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    TfrmModelDesigner w(m_dm, false);
    QVERIFY(w.open(-1));
    show(w);
    // The next file dialog answers with this path, so the background button gets it without a real
    // dialog.
    FileDialog::queueFileName(junk);
    press(w.m_btnBackground);
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("所选文件不是可以显示的图片！"));
    QVERIFY(!w.model().t().hasBackground());
    QVERIFY(!w.model().isModified());
    // Items far outside the surface and an empty text draw without harm.
    TDisplayText far = TDisplayText::newDesignerItem(50000, -30000);
    TDisplayText empty = TDisplayText::newDesignerItem(10, 10);
    empty.Text.clear();
    // The new template has no items yet, so the far item becomes index 0 and the empty one index
    // 1; the click at (12,12) lands on the empty item at (10,10) and makes it current.
    QVERIFY(w.model().importItems({far, empty}));
    QVERIFY(!w.frame().isNull());
    click(w, QPoint(12, 12));
    QCOMPARE(w.model().current(), 1);
    // "现场模拟" needs a test picture first.
    press(w.m_showPicture);
    press(w.m_btnSimulate);
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("现场模拟之前，请首先选择测试图象！"));
}

QTEST_MAIN(TestGuiDesigner)
#include "tst_gui_designer.moc"
