// The deal statistics window: levels chosen with the real buttons, the table
// with its footers, the refusal of one dimension on both levels, the pie of
// the fees by consignor, the chart saved as a picture and the table preview.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "documents/ui/TfrmPreviewDoc.h"
#include "results/ui/TfrmSaleStat.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

// init makes four names in TBuy, used both as buyers and as providers of the lots, and six deals,
// each on its own lot; the tests read their expected counts and sums off these rows.
class TestGuiSaleStat : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_db.tearDown(); }

    void yearAndQuarterWithFooters();
    void sameLevelTwiceIsRefused();
    void pieOfFeesByConsignor();
    void chartSavedAsPng();
    void previewCarriesTheTitle();
    void pictureOfEachChart();

private:
    void deal(const QString &year, const QString &quarter, int type, int saleType, int buyer, int provider,
              double total, double dvpFee, double prvFee);
    static void showActive(QWidget *w);
    static bool choose(TfrmSaleStat &form, const char *group, const QString &caption);
    static void openTab(TfrmSaleStat &form, int index);
    static void pick(QComboBox *combo, const QString &text);
    static QStringList column(const ListGrid *grid, int col);

    TDM m_dm;
    TestDb m_db;
    int m_bills = 0;
    int m_pub = -1;
};

void TestGuiSaleStat::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-01")}});
    const auto buy = [this](const QString &name) {
        return m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), name}});
    };
    const int zhang = buy(QStringLiteral("张三公司"));
    const int li = buy(QStringLiteral("李四"));
    const int bureau = buy(QStringLiteral("江北国土局"));
    const int supplies = buy(QStringLiteral("滨江物资公司"));
    // The first four deals have SaleType 1; the fifth has 2 and the sixth has 3, and the expected
    // tables leave both out: 2025 "4季" counts 1 although two deals carry it.
    deal(QStringLiteral("2025"), QStringLiteral("4季"), 0, 1, zhang, bureau, 1234.5678, 1000.10, 200.20);
    deal(QStringLiteral("2026"), QStringLiteral("1季"), 0, 1, li, bureau, 0.1, 0.10, 0.20);
    deal(QStringLiteral("2026"), QStringLiteral("1季"), 3, 1, zhang, supplies, 0.2, 0.20, 0.0);
    deal(QStringLiteral("2026"), QStringLiteral("2季"), 3, 1, li, supplies, 99.0001, 0.70, 0.10);
    deal(QStringLiteral("2026"), QStringLiteral("2季"), 0, 2, -1, bureau, 500, 0, 0);
    deal(QStringLiteral("2025"), QStringLiteral("4季"), 3, 3, zhang, supplies, 700, 7.0, 3.0);
}

// Inserts a TRes with the type and provider, then a deal on it with year and quarter given as
// text; qFatal stops the run if either insert fails, since every expected figure depends on these
// rows.
void TestGuiSaleStat::deal(const QString &year, const QString &quarter, int type, int saleType, int buyer,
                           int provider, double total, double dvpFee, double prvFee)
{
    const int res = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                         {QStringLiteral("ResType"), type},
                                                         {QStringLiteral("ProvID"), provider}});
    const int id = m_dm.insert(QStringLiteral("TSaleSuccess"),
                               {{QStringLiteral("BillID"), QStringLiteral("S-%1").arg(++m_bills)},
                                {QStringLiteral("PubID"), m_pub},
                                {QStringLiteral("ResID"), res},
                                {QStringLiteral("ResTYpe"), type},
                                {QStringLiteral("SaleType"), saleType},
                                {QStringLiteral("DvpID"), buyer},
                                {QStringLiteral("Total"), total},
                                {QStringLiteral("SaleYear"), year},
                                {QStringLiteral("SaleQuarter"), quarter},
                                {QStringLiteral("DVPCustTotal"), dvpFee},
                                {QStringLiteral("PRVCustTotal"), prvFee}});
    if (res <= 0 || id <= 0)
        qFatal("deal not written: %s", qPrintable(m_dm.lastError()));
}

void TestGuiSaleStat::showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Finds the group box by object name and presses the radio button with this caption; returns true
// only if the press worked and the button ended up checked, false if the group or the caption is
// not there.
bool TestGuiSaleStat::choose(TfrmSaleStat &form, const char *group, const QString &caption)
{
    auto *box = form.findChild<QGroupBox *>(QLatin1String(group));
    if (!box)
        return false;
    const auto buttons = box->findChildren<QRadioButton *>();
    for (QRadioButton *b : buttons)
        if (b->text() == caption)
            return press(b) && b->isChecked();
    qWarning("no button %s", qPrintable(caption));
    return false;
}

void TestGuiSaleStat::openTab(TfrmSaleStat &form, int index)
{
    QTabBar *bar = form.m_tabs->tabBar();
    // Clicks the centre of the tab as a user would, then checks that the tab became current.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(form.m_tabs->currentIndex(), index);
}

void TestGuiSaleStat::pick(QComboBox *combo, const QString &text)
{
    // Keys on the closed list, as an operator flicks through it.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    // Home, then at most count() presses of Down until the text matches; the final compare fails
    // if it never appears.
    for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), text);
}

QStringList TestGuiSaleStat::column(const ListGrid *grid, int col)
{
    QStringList out;
    for (int row = 0; row < grid->rowCount(); ++row)
        out << grid->view()->model()->index(row, col).data().toString();
    return out;
}

void TestGuiSaleStat::yearAndQuarterWithFooters()
{
    TfrmSaleStat form(m_dm);
    showActive(&form);
    QCOMPARE(form.windowTitle(), QStringLiteral("成交统计"));
    QCOMPARE(form.m_grid->rowCount(), 0);
    QCOMPARE(form.m_level1->checkedButton()->text(), QStringLiteral("分年度"));
    QCOMPARE(form.m_level2->checkedButton()->text(), QStringLiteral("不分类"));

    // By year and quarter there are three groups with counts 1, 2 and 1. Totals keep four
    // decimals: 0.1 + 0.2 = 0.3000. Column 4 adds buyer and provider fees: 1000.10 + 200.20 =
    // 1200.30. Footers: 4 deals, 1234.5678 + 0.3 + 99.0001 = 1333.8679, and 1200.30 + 0.50 + 0.80
    // = 1201.60.
    QVERIFY(choose(form, "grpLevel2", QStringLiteral("分季度")));
    QVERIFY(press(form.m_btnCompute));
    const ListGrid *grid = form.m_grid;
    QCOMPARE(column(grid, 0), (QStringList{QStringLiteral("2025"), QStringLiteral("2026"), QStringLiteral("2026")}));
    QCOMPARE(column(grid, 1), (QStringList{QStringLiteral("4季"), QStringLiteral("1季"), QStringLiteral("2季")}));
    QCOMPARE(column(grid, 2), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}));
    QCOMPARE(column(grid, 3),
             (QStringList{QStringLiteral("1234.5678"), QStringLiteral("0.3000"), QStringLiteral("99.0001")}));
    QCOMPARE(column(grid, 4), (QStringList{QStringLiteral("1200.30"), QStringLiteral("0.50"), QStringLiteral("0.80")}));
    QCOMPARE(grid->footerText(2), QStringLiteral("4"));
    QCOMPARE(grid->footerText(3), QStringLiteral("1333.8679"));
    QCOMPARE(grid->footerText(4), QStringLiteral("1201.60"));
    QCOMPARE(grid->view()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("成交总金额(万)"));

    // The lot type column shows the names.
    QVERIFY(choose(form, "grpLevel1", QStringLiteral("分拍品类型")));
    QVERIFY(choose(form, "grpLevel2", QStringLiteral("不分类")));
    QVERIFY(press(form.m_btnCompute));
    QCOMPARE(column(grid, 0), (QStringList{QStringLiteral("国有建设用地使用权"), QStringLiteral("房产")}));
    QCOMPARE(grid->footerText(1), QStringLiteral("4"));
    // The chart was redrawn from the same rows: one bar per type.
    auto *bars = qobject_cast<QStackedBarSeries *>(form.m_chart->series().value(0));
    QVERIFY(bars);
    QCOMPARE(bars->count(), 2);
    QVERIFY(MsgBox::shown().isEmpty());
}

void TestGuiSaleStat::sameLevelTwiceIsRefused()
{
    TfrmSaleStat form(m_dm);
    showActive(&form);
    // The default year level gives two rows; choosing lot type for both levels is refused with one
    // message, and the table keeps the years.
    QVERIFY(press(form.m_btnCompute));
    QCOMPARE(form.m_grid->rowCount(), 2);
    QVERIFY(choose(form, "grpLevel1", QStringLiteral("分拍品类型")));
    QVERIFY(choose(form, "grpLevel2", QStringLiteral("分拍品类型")));
    QVERIFY(press(form.m_btnCompute));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("一级分类与二级分类不能相同！")});
    // Nothing else: the table still shows the years.
    QCOMPARE(column(form.m_grid, 0), (QStringList{QStringLiteral("2025"), QStringLiteral("2026")}));
}

void TestGuiSaleStat::pieOfFeesByConsignor()
{
    TfrmSaleStat form(m_dm);
    showActive(&form);
    // By provider, in the chart tab, as a pie of fees in yuan. For the bureau 1000.10 + 200.20 +
    // 0.10 + 0.20 = 1200.60, and for the supplies company 0.20 + 0.70 + 0.10 = 1.0; the given-up
    // and no-sale deals count for nothing.
    QVERIFY(choose(form, "grpLevel1", QStringLiteral("分提供方")));
    QVERIFY(press(form.m_btnCompute));
    openTab(form, 1);
    pick(form.m_chartType, QStringLiteral("饼状图"));
    pick(form.m_measure, QStringLiteral("服务费_元"));
    auto *pie = qobject_cast<QPieSeries *>(form.m_chart->series().value(0));
    QVERIFY(pie);
    QCOMPARE(form.m_chart->series().size(), 1);
    QStringList labels;
    QList<double> values;
    const auto slices = pie->slices();
    for (QPieSlice *s : slices) {
        labels << s->label();
        values << s->value();
    }
    QCOMPARE(labels, (QStringList{QStringLiteral("江北国土局"), QStringLiteral("滨江物资公司")}));
    QCOMPARE(values, (QList<double>{1200.60, 1.0}));
    QVERIFY(form.m_chart->legend()->isVisible());
    QVERIFY(press(form.m_checkLegend));
    QVERIFY(!form.m_chart->legend()->isVisible());

    // "3D" off: the slices keep the theme's plain colours.
    QVERIFY(pie->slices().at(0)->brush().gradient());
    QVERIFY(press(form.m_check3D));
    pie = qobject_cast<QPieSeries *>(form.m_chart->series().value(0));
    QVERIFY(pie);
    QVERIFY(!pie->slices().at(0)->brush().gradient());

    // The line chart is blue.
    pick(form.m_chartType, QStringLiteral("线型趋势图"));
    auto *line = qobject_cast<QLineSeries *>(form.m_chart->series().value(0));
    QVERIFY(line);
    // The line chart has one point per provider row, the first at 1200.60 as in the pie.
    QCOMPARE(line->pen().color(), QColor(Qt::blue));
    QCOMPARE(line->count(), 2);
    QCOMPARE(line->at(0).y(), 1200.60);
}

void TestGuiSaleStat::chartSavedAsPng()
{
    TfrmSaleStat form(m_dm);
    showActive(&form);
    QVERIFY(press(form.m_btnCompute));
    openTab(form, 1);
    QTemporaryDir dir;
    // The queued name has no extension, yet the picture lands in "成交图.png"; it must decode and be
    // wider than 100 pixels.
    FileDialog::queueFileName(dir.filePath(QStringLiteral("成交图")));
    QVERIFY(press(form.m_btnSave));
    QVERIFY(MsgBox::shown().isEmpty());
    const QString file = dir.filePath(QStringLiteral("成交图.png"));
    QVERIFY(QFileInfo(file).size() > 0);
    const QImage image(file, "PNG");
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 100);

    // A folder that is not there: said plainly, nothing written.
    const QString bad = dir.filePath(QStringLiteral("无此目录/图.png"));
    // A file in a missing folder gives one message starting with the save failure, and no file is
    // created.
    FileDialog::queueFileName(bad);
    QVERIFY(press(form.m_btnSave));
    QCOMPARE(MsgBox::shown().size(), 1);
    QVERIFY(MsgBox::shown().at(0).text.startsWith(QStringLiteral("图片文件保存失败：")));
    QVERIFY(!QFile::exists(bad));

    // Cancelled: nothing happens.
    MsgBox::clearShown();
    // Nothing is queued this time; the press shows no message.
    QVERIFY(press(form.m_btnSave));
    QVERIFY(MsgBox::shown().isEmpty());
}

void TestGuiSaleStat::previewCarriesTheTitle()
{
    TfrmSaleStat form(m_dm);
    showActive(&form);
    QVERIFY(choose(form, "grpLevel2", QStringLiteral("分季度")));
    QVERIFY(press(form.m_btnCompute));
    QString docName;
    int pages = 0;
    // The dialog's preview widget is asked to repaint, and paintRequested hands over the printer,
    // whose docName is taken from the chosen levels; the table fits on one page, and reject closes
    // the dialog.
    ModalDialog<TfrmPreviewDoc> preview([&](TfrmPreviewDoc *d) {
        auto *view = d->findChild<QPrintPreviewWidget *>();
        QObject::connect(view, &QPrintPreviewWidget::paintRequested, d,
                         [&](QPrinter *printer) { docName = printer->docName(); });
        view->updatePreview();
        pages = d->pageCount();
        d->reject();
    });
    QVERIFY(press(form.m_btnPreview));
    QVERIFY(preview.verify());
    QCOMPARE(docName, QStringLiteral("按[年度]和[季度]统计的土地成交信息"));
    QCOMPARE(pages, 1);
    QVERIFY(MsgBox::shown().isEmpty());
}

void TestGuiSaleStat::pictureOfEachChart()
{
    // Pictures of the three charts for a look by eye (not compared).
    TfrmSaleStat form(m_dm);
    // The pictures go to "stat-shots" in the temp folder and are overwritten on each run;
    // itemText(type) takes the chart types in list order, and the names list gives the file names
    // in the same order.
    form.resize(1000, 700);
    showActive(&form);
    QVERIFY(choose(form, "grpLevel2", QStringLiteral("分季度")));
    QVERIFY(press(form.m_btnCompute));
    openTab(form, 1);
    pick(form.m_measure, QStringLiteral("成交总金额_万"));
    const QString shots = QDir::temp().filePath(QStringLiteral("stat-shots"));
    QVERIFY(QDir().mkpath(shots));
    const QStringList names{QStringLiteral("bar.png"), QStringLiteral("line.png"), QStringLiteral("pie.png")};
    for (int type = 0; type < 3; ++type) {
        pick(form.m_chartType, form.m_chartType->itemText(type));
        // Pending events are processed so that the new chart is drawn before grab.
        QApplication::processEvents();
        const QPixmap picture = form.chartView()->grab();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.save(QDir(shots).filePath(names.at(type)), "PNG"));
    }
}

// QTEST_MAIN builds the application and runs each private slot between init and cleanup; the moc
// include serves the Q_OBJECT class in this file.
QTEST_MAIN(TestGuiSaleStat)
#include "tst_gui_salestat.moc"
