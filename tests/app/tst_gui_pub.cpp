/*
 * Tests the shared UI helpers: the filter that makes Enter move focus through a dialog, grid
 * clearing, exporting table widgets and views to .xlsx files, opening targets through the shell or
 * a browser, folder browsing, event-pumping waits, and saving a widget's painting as a bitmap. A
 * shell hook installed once records every target the helpers try to open and answers with
 * m_shellAnswer. Exports are therefore read back from the recorded path instead of being shown,
 * and cleanup deletes those files. Message boxes are scripted, and their record is cleared before
 * each test, so each check sees only its own messages.
 */
#include "XlsxReadBack.h"

#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"
#include "app/ui/PubUi.h"
#include "app/ui/Shell.h"

#include <QtTest>

#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// kNoExcel is shown when the shell cannot open an exported workbook; kNoData is shown when a view
// has nothing to export.
const QString kNoExcel = QStringLiteral("系统不能连接到Excel,请确认Excel是否安装！");
const QString kNoData = QStringLiteral("查询过程没有执行，没有数据库可以发送！");

// Paints a fixed picture, red with a 10x10 blue square at the top-left, so a saved bitmap can be
// checked pixel by pixel.
class RedBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::red);
        p.fillRect(QRect(0, 0, 10, 10), Qt::blue);
    }
};
} // namespace

class TestGuiPub : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void enterMovesFocus();
    void enterMovesFocusInWidgetAddedLater();
    void clearGridCells();
    void gridToExcel();
    void exportFailsWhenExcelCannotOpen();
    void dataGridToExcelVisibleColumnsInOrder();
    void dataGridToExcelWorkSnByHeading();
    void dataGridToExcelFromQueryModel();
    void dataGridToExcelWithoutData();
    void openWithShellRefusesMissingFiles();
    void browseForFolder();
    void waitWithMessagesProcessesEvents();
    void savePaintBoxImage();

private:
    // m_tmp is the folder that exports land in; m_opened lists, in order, each target passed to
    // the shell hook; m_shellAnswer is what the hook reports, set to false to make opening fail.
    QTemporaryDir m_tmp;
    QStringList m_opened;
    bool m_shellAnswer = true;
};

void TestGuiPub::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Exports go to the temporary folder: keep them inside this test's own.
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    MsgBox::setScripted(true);
    // The hook replaces real opening: it only records the target and returns the current
    // m_shellAnswer.
    setShellHook([this](const QString &target) {
        m_opened << target;
        return m_shellAnswer;
    });
}

void TestGuiPub::init()
{
    MsgBox::clearShown();
    m_opened.clear();
    // Restoring true keeps a failure set by one test from carrying into the next.
    m_shellAnswer = true;
}

void TestGuiPub::cleanup()
{
    // Deletes every file the helpers tried to open. The missing-file test empties m_opened itself,
    // because not all of its entries are files.
    for (const QString &f : std::as_const(m_opened))
        QFile::remove(f);
}

// Checks Enter in each kind of widget. Line edits pass Return and keypad Enter to the next widget.
// A text edit keeps plain Return as a line break and moves on only with Ctrl+Return. A check box
// passes Enter on without the default button firing. Only on the button itself does Enter click
// it.
void TestGuiPub::enterMovesFocus()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *first = new QLineEdit(&dialog);
    auto *second = new QLineEdit(&dialog);
    auto *memo = new QTextEdit(&dialog);
    auto *check = new QCheckBox(QStringLiteral("保证金已交"), &dialog);
    auto *last = new QLineEdit(&dialog);
    auto *save = new QPushButton(QStringLiteral("保存"), &dialog);
    for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(second), static_cast<QWidget *>(memo),
                       static_cast<QWidget *>(check), static_cast<QWidget *>(last), static_cast<QWidget *>(save)})
        layout->addWidget(w);
    // As the default button, save would normally take Enter from any field; the saves counter
    // proves the filter stops that until focus reaches the button.
    save->setDefault(true);
    int saves = 0;
    connect(save, &QPushButton::clicked, &dialog, [&saves] { ++saves; });
    installEnterMovesFocus(&dialog);
    dialog.show();
    // Focus checks need the dialog to be the active window, so the test waits for activation
    // before pressing keys.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), second);
    // KeypadModifier sends the numeric keypad's Enter, which must behave like Return.
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), memo);

    // Inside the memo Enter is a line break; Ctrl+Enter moves on.
    QTest::keyClicks(memo, QStringLiteral("line1"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("line2"));
    QCOMPARE(QApplication::focusWidget(), memo);
    QCOMPARE(memo->toPlainText(), QStringLiteral("line1\nline2"));
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), check);
    // The unchanged text proves that Ctrl+Return moved focus without inserting a line break.
    QCOMPARE(memo->toPlainText(), QStringLiteral("line1\nline2"));

    // A check box passes Enter on to the dialog, whose default button must
    // not take it.
    QTest::keyClick(check, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), last);
    QTest::keyClick(last, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), save);
    QCOMPARE(saves, 0);
    QVERIFY(dialog.isVisible());

    // On the button Enter clicks it.
    QTest::keyClick(save, Qt::Key_Return);
    QCOMPARE(saves, 1);
}

// installEnterMovesFocus runs before the added edit exists. Enter in that later widget must still
// follow the tab order to ok, without accepting or hiding the dialog.
void TestGuiPub::enterMovesFocusInWidgetAddedLater()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *first = new QLineEdit(&dialog);
    layout->addWidget(first);
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    layout->addWidget(ok);
    installEnterMovesFocus(&dialog);
    auto *added = new QLineEdit(&dialog);
    layout->insertWidget(1, added);
    // The tab order is set explicitly because the widget is inserted after ok was created; it
    // makes ok the widget that follows added.
    QWidget::setTabOrder(first, added);
    QWidget::setTabOrder(added, ok);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    added->setFocus();
    QTest::keyClick(added, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ok);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.isVisible());
}

// Cell (1,1) is never given an item. Called with false, ClearGridCells empties the texts but keeps
// the row count, the headings and the yellow backgrounds. The check loop skips null items, so the
// never-filled cell is not required to exist.
void TestGuiPub::clearGridCells()
{
    QTableWidget grid(3, 2);
    grid.setHorizontalHeaderLabels({QStringLiteral("号牌"), QStringLiteral("出价")});
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c) {
            if (r == 1 && c == 1)
                continue; // a cell never filled
            auto *item = new QTableWidgetItem(QStringLiteral("%1-%2").arg(r).arg(c));
            item->setBackground(Qt::yellow);
            grid.setItem(r, c, item);
        }
    }
    ClearGridCells(&grid, false);
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.horizontalHeaderItem(0)->text(), QStringLiteral("号牌"));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c) {
            if (const QTableWidgetItem *item = grid.item(r, c)) {
                QCOMPARE(item->text(), QString());
                QCOMPARE(item->background().color(), QColor(Qt::yellow));
            }
        }
    }
    ClearGridCells(&grid, true);
    // After the call with true, item (2,1) has a NoBrush background and item (0,0) holds no
    // BackgroundRole data at all.
    QCOMPARE(grid.item(2, 1)->background().style(), Qt::NoBrush);
    QVERIFY(!grid.item(0, 0)->data(Qt::BackgroundRole).isValid());
}

// Checks the export layout: the title in A1, headings in row 2, data from row 3. The text
// "120.5000" comes back as the number 120.5, while "001" stays text and an empty cell yields no
// value.
void TestGuiPub::gridToExcel()
{
    QTableWidget grid(2, 3);
    grid.setHorizontalHeaderLabels({QStringLiteral("拍卖号"), QStringLiteral("标的"), QStringLiteral("成交价")});
    const char *cells[2][3] = {{"001", "商铺一间", "120.5000"}, {"002", "旧设备", ""}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setItem(r, c, new QTableWidgetItem(QString::fromUtf8(cells[r][c])));

    QVERIFY(GridToExcel(QStringLiteral("拍卖成果表"), &grid));
    // Exactly one target reaches the shell, and it lies inside the temporary folder set through
    // TMPDIR.
    QCOMPARE(m_opened.size(), 1);
    const QString file = m_opened.first();
    QVERIFY(file.startsWith(m_tmp.path()));
    QVERIFY(file.endsWith(QStringLiteral(".xlsx")));
    QVERIFY(MsgBox::shownTexts().isEmpty());

    const XlsxContent x = readXlsx(file);
    QVERIFY(x.ok);
    QCOMPARE(x.cell(QStringLiteral("A1")), QVariant(QStringLiteral("拍卖成果表")));
    QCOMPARE(x.cell(QStringLiteral("A2")), QVariant(QStringLiteral("拍卖号")));
    QCOMPARE(x.cell(QStringLiteral("C2")), QVariant(QStringLiteral("成交价")));
    QCOMPARE(x.cell(QStringLiteral("A3")), QVariant(QStringLiteral("001")));
    QCOMPARE(x.cell(QStringLiteral("B3")), QVariant(QStringLiteral("商铺一间")));
    QCOMPARE(x.cell(QStringLiteral("C3")), QVariant(120.5));
    QCOMPARE(x.cell(QStringLiteral("B4")), QVariant(QStringLiteral("旧设备")));
    QCOMPARE(x.cell(QStringLiteral("C4")), QVariant());
}

// When the hook reports failure, both export functions return false and show kNoExcel. The shell
// was still asked for one path, and no file remains there.
void TestGuiPub::exportFailsWhenExcelCannotOpen()
{
    m_shellAnswer = false;
    QTableWidget grid(1, 1);
    grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("x")));
    QVERIFY(!GridToExcel(QStringLiteral("表"), &grid));
    QCOMPARE(MsgBox::shownTexts(), QStringList{kNoExcel});
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(!QFileInfo::exists(m_opened.first()));

    MsgBox::clearShown();
    QStandardItemModel model(1, 1);
    QTableView view;
    view.setModel(&model);
    QVERIFY(!DataGridToExcel(QStringLiteral("表"), &view));
    QCOMPARE(MsgBox::shownTexts(), QStringList{kNoExcel});
}

// Only visible columns are exported, in on-screen order rather than model order. Moving section 1
// to position 0 puts 名称 in column A, and the hidden column 3 leaves column D empty. The integer 7
// is read back as 7.0.
void TestGuiPub::dataGridToExcelVisibleColumnsInOrder()
{
    QStandardItemModel model(2, 4);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("工号"), QStringLiteral("内部")});
    // kFieldNameRole marks column 2 as the WorkSn field although its heading is 工号. Its values are
    // then written as text followed by a space and a carriage return, and "0012" keeps its leading
    // zeros.
    model.setHeaderData(2, Qt::Horizontal, QStringLiteral("WorkSn"), kFieldNameRole);
    const QVariant rows[2][4] = {{7, QStringLiteral("成交"), QStringLiteral("20240518"), QStringLiteral("x")},
                                 {8, QStringLiteral("流拍"), QStringLiteral("0012"), QStringLiteral("y")}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            model.setData(model.index(r, c), rows[r][c]);
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(3, true);
    view.horizontalHeader()->moveSection(1, 0); // 名称 shown first

    QVERIFY(DataGridToExcel(QStringLiteral("成交结果"), &view));
    QCOMPARE(m_opened.size(), 1);
    const XlsxContent x = readXlsx(m_opened.first());
    QVERIFY(x.ok);
    QCOMPARE(x.cell(QStringLiteral("A1")), QVariant(QStringLiteral("成交结果")));
    QCOMPARE(x.cell(QStringLiteral("A2")), QVariant(QStringLiteral("名称")));
    QCOMPARE(x.cell(QStringLiteral("B2")), QVariant(QStringLiteral("编号")));
    QCOMPARE(x.cell(QStringLiteral("C2")), QVariant(QStringLiteral("工号")));
    QCOMPARE(x.cell(QStringLiteral("D2")), QVariant());
    QCOMPARE(x.cell(QStringLiteral("A3")), QVariant(QStringLiteral("成交")));
    QCOMPARE(x.cell(QStringLiteral("B3")), QVariant(7.0));
    // The work number stays text, with its space and carriage return.
    QCOMPARE(x.cell(QStringLiteral("C3")), QVariant(QStringLiteral("20240518 \r")));
    QCOMPARE(x.cell(QStringLiteral("C4")), QVariant(QStringLiteral("0012 \r")));
    QCOMPARE(x.cell(QStringLiteral("D3")), QVariant());
}

// Without the role, a column headed WorkSn is treated the same way. The 18-digit value gets the
// text form with the suffix, while the same value under Memo stays plain text without it.
void TestGuiPub::dataGridToExcelWorkSnByHeading()
{
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("WorkSn"), QStringLiteral("Memo")});
    model.setData(model.index(0, 0), QStringLiteral("123456789012345678"));
    model.setData(model.index(0, 1), QStringLiteral("123456789012345678"));
    QTableView view;
    view.setModel(&model);
    QVERIFY(DataGridToExcel(QStringLiteral("t"), &view));
    // value(0) yields an empty string if nothing was opened, so the test fails on the comparison
    // instead of indexing an empty list.
    const XlsxContent x = readXlsx(m_opened.value(0));
    QCOMPARE(x.cell(QStringLiteral("A3")), QVariant(QStringLiteral("123456789012345678 \r")));
    QCOMPARE(x.cell(QStringLiteral("B3")), QVariant(QStringLiteral("123456789012345678")));
}

// The query model fetches its rows in batches and still has more to fetch before the export, yet
// all 600 rows must be written. Row 600 lands in sheet row 602, after the title and heading rows,
// and row 603 is empty. The worksn column, headed 工号, also gets the work-number suffix.
void TestGuiPub::dataGridToExcelFromQueryModel()
{
    // A separately named connection leaves the default connection alone; the same name is removed
    // at the end.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pubui"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE TSaleSuccess (ID INTEGER, worksn TEXT, Bidder TEXT)")));
        // One transaction wraps all 600 inserts.
        QVERIFY(db.transaction());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO TSaleSuccess VALUES (?, ?, ?)")));
        // More rows than a query model fetches at first.
        for (int i = 1; i <= 600; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("W%1").arg(i));
            q.addBindValue(QStringLiteral("竞买人%1").arg(i));
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
        // The model lives on the heap and is deleted inside the block, together with q and view,
        // so no query still uses the connection when it is closed and removed.
        auto *model = new QSqlQueryModel;
        model->setQuery(QStringLiteral("SELECT ID, worksn, Bidder FROM TSaleSuccess ORDER BY ID"), db);
        model->setHeaderData(0, Qt::Horizontal, QStringLiteral("序号"));
        model->setHeaderData(1, Qt::Horizontal, QStringLiteral("工号"));
        model->setHeaderData(2, Qt::Horizontal, QStringLiteral("竞买人"));
        QTableView view;
        view.setModel(model);
        QVERIFY(model->canFetchMore());

        QVERIFY(DataGridToExcel(QStringLiteral("成交登记"), &view));
        const XlsxContent x = readXlsx(m_opened.value(0));
        QVERIFY(x.ok);
        QCOMPARE(x.cell(QStringLiteral("B2")), QVariant(QStringLiteral("工号")));
        QCOMPARE(x.cell(QStringLiteral("A3")), QVariant(1.0));
        QCOMPARE(x.cell(QStringLiteral("B3")), QVariant(QStringLiteral("W1 \r")));
        QCOMPARE(x.cell(QStringLiteral("A602")), QVariant(600.0));
        QCOMPARE(x.cell(QStringLiteral("C602")), QVariant(QStringLiteral("竞买人600")));
        QCOMPARE(x.cell(QStringLiteral("A603")), QVariant());
        delete model;
    }
    db.close();
    // Dropping this copy leaves no QSqlDatabase handle alive when removeDatabase runs.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("pubui"));
}

// A view with no model, and a query model whose query never ran, both count as having no data: the
// export returns false, shows kNoData and passes nothing to the shell.
void TestGuiPub::dataGridToExcelWithoutData()
{
    QTableView view;
    QVERIFY(!DataGridToExcel(QStringLiteral("表"), &view));
    QCOMPARE(MsgBox::shownTexts(), QStringList{kNoData});

    // A query model whose query never ran holds no data set either.
    MsgBox::clearShown();
    QSqlQueryModel empty;
    view.setModel(&empty);
    QVERIFY(!DataGridToExcel(QStringLiteral("表"), &view));
    QCOMPARE(MsgBox::shownTexts(), QStringList{kNoData});
    QVERIFY(m_opened.isEmpty());
}

// OpenWithShell passes existing local files and non-file URLs such as mailto to the hook. It
// refuses missing local files, file URLs to missing files and empty strings without calling the
// hook. OpenInBrowser likewise refuses a missing local help page but passes an http address.
// m_opened must list exactly the three accepted targets, in call order.
void TestGuiPub::openWithShellRefusesMissingFiles()
{
    const QString existing = m_tmp.filePath(QStringLiteral("说明.txt"));
    {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(OpenWithShell(existing));
    QVERIFY(!OpenWithShell(m_tmp.filePath(QStringLiteral("不存在.xlsx"))));
    QVERIFY(!OpenWithShell(QUrl::fromLocalFile(m_tmp.filePath(QStringLiteral("none.htm"))).toString()));
    QVERIFY(!OpenInBrowser(m_tmp.filePath(QStringLiteral("Help/Help.htm"))));
    QVERIFY(OpenInBrowser(QStringLiteral("http://www.example.com/")));
    QVERIFY(OpenWithShell(QStringLiteral("mailto:service@example.com")));
    QVERIFY(!OpenWithShell(QString()));
    QCOMPARE(m_opened, (QStringList{existing, QStringLiteral("http://www.example.com/"),
                                    QStringLiteral("mailto:service@example.com")}));
    m_opened.clear(); // nothing of ours to clean up but the file below
    QFile::remove(existing);
}

// With no queued answer, the folder dialog counts as cancelled: the call returns false and leaves
// path untouched. With a queued folder, it returns true and stores that folder in path.
void TestGuiPub::browseForFolder()
{
    QString path = QStringLiteral("unchanged");
    QVERIFY(!BrowseForFolder(nullptr, QStringLiteral("选择图片文件所在路径"), &path));
    QCOMPARE(path, QStringLiteral("unchanged"));
    FileDialog::queueFileName(m_tmp.path());
    QVERIFY(BrowseForFolder(nullptr, QStringLiteral("选择图片文件所在路径"), &path));
    QCOMPARE(path, m_tmp.path());
}

// WaitWithMessages(60) must keep handling events while it waits: a 5 ms timer and a queued call
// both run. At least 55 ms must pass, which allows 5 ms of slack below the requested 60.
void TestGuiPub::waitWithMessagesProcessesEvents()
{
    bool timerRan = false;
    bool queuedRan = false;
    QTimer::singleShot(5, this, [&timerRan] { timerRan = true; });
    QMetaObject::invokeMethod(this, [&queuedRan] { queuedRan = true; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    WaitWithMessages(60);
    QVERIFY(timerRan);
    QVERIFY(queuedRan);
    QVERIFY(clock.elapsed() >= 55);
}

// The widget's painting is saved as a bitmap at the widget's size. The centre pixel is red and
// pixel (2,2) is blue from the corner square. Saving into a folder that does not exist fails.
void TestGuiPub::savePaintBoxImage()
{
    RedBox box;
    box.resize(120, 80);
    const QString file = m_tmp.filePath(QStringLiteral("Catch.BMP"));
    QVERIFY(SavePaintBoxImage(&box, file));
    QImageReader reader(file);
    // QImageReader works out the format from the file's content, so this check does not rest on
    // the .BMP extension.
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage img = reader.read();
    QCOMPARE(img.size(), QSize(120, 80));
    QCOMPARE(img.pixelColor(60, 40), QColor(Qt::red));
    QCOMPARE(img.pixelColor(2, 2), QColor(Qt::blue));
    QVERIFY(!SavePaintBoxImage(&box, m_tmp.filePath(QStringLiteral("none/Catch.BMP"))));
}

QTEST_MAIN(TestGuiPub)
#include "tst_gui_pub.moc"
