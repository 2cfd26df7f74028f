// The lot import as the operator meets it: the workbook chosen from the lot
// list, the grids mapping themselves, a column mapped by hand, the checks,
// the import and its report; then the lots in the list.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"
#include "XlsxFixture.h"

#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/TextUtil.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "catalogue/ui/LotListPanel.h"
#include "exchange/LotImport.h"
#include "exchange/ui/ColumnMapGrid.h"
#include "exchange/ui/SheetGrid.h"
#include "exchange/ui/TfrmResImport.h"

#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

class TestResImportWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { MsgBox::setScripted(true); }
    void init();
    void cleanup();

    void importFromTheLotList();

private:
    QString value(const QString &sql, const QVariantList &params = {}) { return m_dm.GetDataBySQL(sql, params); }

    TDM m_dm;
    TestDb m_db;
    QStringList m_opened;
    // Set in init() to the id of the inserted announcement, which is passed to the lot list panel.
    int m_pub = -1;
};

void TestResImportWindow::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::clearShown();
    m_opened.clear();
    // Records each target the shell would open, such as the tmp.txt report, and reports it as
    // opened.
    setShellHook([this](const QString &target) {
        m_opened << target;
        return true;
    });
    // The fixed clock supplies the time stamp that prefixes copied picture files.
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(11, 0)));
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2026-12")}});
    // Set 1 serves the types without a set of their own; 古玩字画 has its own.
    const int common = m_dm.insert(QStringLiteral("TExdPara"), {{QStringLiteral("UseForType"), 13}, {QStringLiteral("Title"), QStringLiteral("通用")}});
    const int art = m_dm.insert(QStringLiteral("TExdPara"), {{QStringLiteral("UseForType"), 5}, {QStringLiteral("Title"), QStringLiteral("字画")}});
    const QList<std::tuple<int, QString, int>> props = {{common, QStringLiteral("说明"), 0},
                                                        {art, QStringLiteral("尺寸"), 0},
                                                        {art, QStringLiteral("重量"), 1},
                                                        {art, QStringLiteral("创作年代"), 2}};
    // SortIdx keeps counting across both sets, giving 1 for the common parameter and 2, 3 and 4
    // for the art set.
    int sort = 0;
    for (const auto &[set, name, type] : props)
        m_dm.insert(QStringLiteral("TExdParaDetail"), {{QStringLiteral("MainID"), set}, {QStringLiteral("SortIdx"), ++sort},
                                                        {QStringLiteral("PropertyName"), name}, {QStringLiteral("PropertyType"), type}});
}

void TestResImportWindow::cleanup()
{
    setShellHook({});
    Clock::setNow(QDateTime());
    m_db.tearDown();
}

void TestResImportWindow::importFromTheLotList()
{
    const QString folder = AppPaths::ExePath() + QStringLiteral("秋拍/");
    // The pictures lie beside the workbook and in its 图片 subfolder, and each file is named after a
    // lot code.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("图片")));
    for (const QString &name : {QStringLiteral("A1.jpg"), QStringLiteral("A1-2.JPG"), QStringLiteral("图片/A10.jpg")}) {
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
    }
    QStringList headings;
    for (const LotImport::KeyDatum &k : LotImport::keyData())
        headings << k.caption;
    // Parameter columns follow the key data: 尺寸 and 重量 match parameter names exactly, while 年代
    // does not match 创作年代.
    headings << QStringLiteral("尺寸") << QStringLiteral("重量") << QStringLiteral("年代");
    const QString book = folder + QStringLiteral("拍品.xlsx");
    // Three rows: A1 with parameter values and a date cell, A2 priced in 元, and a second A1 that
    // should be skipped as a duplicate.
    QVERIFY(writeXlsxBook(book, QStringLiteral("拍品表"), headings,
                          {{QStringLiteral("A1"), QStringLiteral("山水图"), QStringLiteral("张三"), QStringLiteral("总价"),
                            QStringLiteral("万元"), 1.0, QStringLiteral("幅"), 12.0, 1.0, 2.0, 15.0, QStringLiteral("68×45cm"),
                            0.5, QDateTime(QDate(1936, 5, 1), QTime(0, 0))},
                           {QStringLiteral("A2"), QStringLiteral("花鸟图"), QStringLiteral("张三"), QStringLiteral("总价"),
                            QStringLiteral("元"), 1.0, QStringLiteral("幅"), 52000.0, 1000.0, 20000.0, 0.0},
                           {QStringLiteral("A1"), QStringLiteral("重复"), QStringLiteral("李四"), QStringLiteral("总价"),
                            QStringLiteral("万元"), 1.0, QStringLiteral("幅"), 1.0, 1.0, 1.0, 1.0}}));

    LotListPanel panel(m_dm);
    // The panel's import button calls this with the current announcement id; the call blocks until
    // the window closes.
    panel.setImporter([this](int pubId) { return ShowResImport(nullptr, m_dm, pubId); });
    // Without an announcement the list says what to do first.
    QVERIFY(press(&panel, "btnImport"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("请首先建立拍品所属公告！"));
    panel.setPub(m_pub, QStringLiteral("2026-12"));

    ModalDialog<TfrmResImport> window([&](TfrmResImport *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("拍品导入"));
        QCOMPARE(d->typeBox()->currentText(), QStringLiteral("古玩字画"));
        QCOMPARE(d->typeBox()->itemText(0), QStringLiteral("国有建设用地使用权"));
        QVERIFY(press(d, "btnImport"));
        QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("请选择要导入的拍品数据表！"));

        FileDialog::queueFileName(book);
        QVERIFY(press(d, "btnChoose"));
        QCOMPARE(d->sheetList()->count(), 1);
        QCOMPARE(d->sheetList()->item(0)->text(), QStringLiteral("拍品表$"));
        QCOMPARE(d->grid()->model()->rowCount(), 3);
        QStringList pictures;
        for (const LotImport::Picture &p : d->pictures())
            pictures << p.name;
        // Pictures are listed by file name without the folder, and the one in the subfolder is
        // listed too.
        QCOMPARE(pictures, (QStringList{QStringLiteral("A1.jpg"), QStringLiteral("A1-2.JPG"), QStringLiteral("A10.jpg")}));

        // The key data map themselves; so do the parameters named like a column.
        for (int i = 0; i < LotImport::KeyCount; ++i)
            QCOMPARE(d->keyGrid()->mapped(i), headings.at(i));
        QCOMPARE(d->paramGrid()->rowCount(), 3);
        QCOMPARE(d->paramGrid()->mapped(0), QStringLiteral("尺寸"));
        // 创作年代 has no heading with the same name, so it starts unmapped.
        QCOMPARE(d->paramGrid()->mapped(2), QString());
        // Another type shows its parameters (here those of set 1) and back.
        d->typeBox()->setCurrentIndex(10);
        QCOMPARE(d->paramGrid()->rowCount(), 1);
        QCOMPARE(d->paramGrid()->item(0, 0)->text(), QStringLiteral("说明"));
        d->typeBox()->setCurrentIndex(5);
        QCOMPARE(d->paramGrid()->rowCount(), 3);

        // "对应设定" maps the chosen sheet column to the current row.
        d->paramGrid()->setCurrentCell(2, 0);
        // The menu is built from the sheet's own column headings and anchored to the parameter map
        // button.
        QMenu *menu = d->paramGrid()->popupChoices(d->findChild<QPushButton *>(QStringLiteral("btnParamMap")),
                                                   d->grid()->table().columns);
        QVERIFY(chooseMenuEntry(menu, QStringLiteral("年代")));
        QCOMPARE(d->paramGrid()->mapped(2), QStringLiteral("年代"));

        // The checks, in order.
        QVERIFY(press(d, "btnImport"));
        QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("请选择用于交易的竞价模板！"));
        // Slots 0, 1 and 2 hold the bid, deal and failed-sale templates; the final query reads
        // them back as 21,22,23.
        d->setTemplate(0, 21, QStringLiteral("竞价"));
        d->setTemplate(1, 22, QStringLiteral("成交"));
        QVERIFY(press(d, "btnImport"));
        QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("请选择用于流拍的竞价模板！"));
        d->setTemplate(2, 23, QStringLiteral("流拍"));
        // Unmapping key index 4 is reported as "第5个" because the message counts from 1.
        d->keyGrid()->setMapped(4, QString());
        QVERIFY(press(d, "btnImport"));
        QCOMPARE(MsgBox::shownTexts().last(),
                 QStringLiteral("第5个关键数据 竞价单位 没有指定对应列！\n关键数据必须指定对应列，即便是空列或0数值列！"));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TRes")), QStringLiteral("0"));
        d->keyGrid()->setMapped(4, QStringLiteral("竞价单位"));

        // The sale orders cannot be read: nothing is imported, and the window says so.
        QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TRes RENAME COLUMN PMSort TO PMSortGone")));
        QVERIFY(press(d, "btnImport"));
        QVERIFY2(MsgBox::shownTexts().last().startsWith(QStringLiteral("读取数据库发生错误！\n")),
                 qPrintable(MsgBox::shownTexts().last()));
        QVERIFY(m_opened.isEmpty());
        QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TRes RENAME COLUMN PMSortGone TO PMSort")));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TRes")), QStringLiteral("0"));

        QVERIFY(press(d, "btnImport"));
        QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("数据导入完成！"));
        QCOMPARE(m_opened, QStringList{AppPaths::ExePath() + QStringLiteral("tmp.txt")});
        // Only the second A1 is reported; A2 and the first A1 are imported.
        QCOMPARE(readTextFile(m_opened.first()).trimmed(), QStringLiteral("编号为：A1的拍品已经存在，该拍品资料已经跳过！"));
        QVERIFY(press(d, "btnExit"));
    });
    QVERIFY(press(&panel, "btnImport"));
    QVERIFY(window.verify());

    // The list shows the new lots.
    QCOMPARE(panel.grid()->rowCount(), 2);
    // A2's 52000 元 is stored in 万元: 52000 / 10000 = 5.2.
    QCOMPARE(value(QStringLiteral("SELECT MoneyStart FROM TRes WHERE ResCode = 'A2'")).toDouble(), 5.2);
    QCOMPARE(value(QStringLiteral("SELECT JJModelID || ',' || CJModelID || ',' || LPModelID FROM TRes WHERE ResCode = 'A1'")),
             QStringLiteral("21,22,23"));
    // The date cell is stored as a date-only text under the parameter's own name.
    QCOMPARE(value(QStringLiteral("SELECT ParaValue FROM TResPara WHERE ParaName = ?"), {QStringLiteral("创作年代")}),
             QStringLiteral("1936-05-01"));
    // Lot A1 gets two attachments, A1.jpg and A1-2.JPG; A10.jpg is not attached because no lot A10
    // was imported.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TResFJ")), QStringLiteral("2"));
    QCOMPARE(value(QStringLiteral("SELECT FJName FROM TResFJ WHERE AsMainMap = 1")), QStringLiteral("A1.jpg"));
    // Attachments are copied into DB/FJImage under a name prefixed with the fixed clock's time
    // stamp.
    QVERIFY(QFileInfo::exists(AppPaths::ExePath() + QStringLiteral("DB/FJImage/20261214110000A1-2.JPG")));
}

QTEST_MAIN(TestResImportWindow)
#include "tst_gui_resimport.moc"
