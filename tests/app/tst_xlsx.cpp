/*
 * Checks the spreadsheet export by writing a file with WriteXlsxTable into a fresh temporary
 * folder and reading it back with readXlsx, which returns the sheet name and the cells keyed by
 * reference. init runs before every test function and replaces m_dir, so each test writes into its
 * own folder. Further tests cover a failed write, the number-or-text choice of XlsxCellFromText
 * and the names that ExportFileName builds.
 */
#include "XlsxReadBack.h"

#include "app/XlsxExport.h"

#include <QtTest>

class TestXlsx : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writesTitleHeadingsAndRows();
    void sheetName_data();
    void sheetName();
    void failureLeavesNoFile();
    void cellFromText_data();
    void cellFromText();
    void exportFileName();

private:
    // Replaced in init. The previous QTemporaryDir is destroyed at that point, and by default this
    // removes its folder together with the files written into it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestXlsx::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestXlsx::writesTitleHeadingsAndRows()
{
    XlsxTable t;
    t.title = QStringLiteral("成交结果登记");
    t.headings = {QStringLiteral("拍卖号"), QStringLiteral("标的名称"), QStringLiteral("成交价(万元)"),
                  QStringLiteral("工号")};
    t.rows << QVariantList{QStringLiteral("001"), QStringLiteral("国有土地使用权"), 120.5, QStringLiteral("A7 \r")};
    // The qlonglong reads back as the double 2.0 and the null QVariant leaves B4 unwritten. Blanks
    // and a carriage return inside text are kept as they are.
    t.rows << QVariantList{qlonglong(2), QVariant(), 0.0001, QStringLiteral("  空格  ")};
    const QString file = m_dir->filePath(QStringLiteral("导出.xlsx"));
    QString error;
    QVERIFY2(WriteXlsxTable(file, t, &error), qPrintable(error));

    const XlsxContent x = readXlsx(file);
    QVERIFY(x.ok);
    QCOMPARE(x.sheetName, QStringLiteral("成交结果登记"));
    QCOMPARE(x.cell(QStringLiteral("A1")), QVariant(QStringLiteral("成交结果登记")));
    // The title sits alone in A1; the headings start on row 2 and the data on row 3.
    QCOMPARE(x.cell(QStringLiteral("B1")), QVariant());
    QCOMPARE(x.cell(QStringLiteral("A2")), QVariant(QStringLiteral("拍卖号")));
    QCOMPARE(x.cell(QStringLiteral("D2")), QVariant(QStringLiteral("工号")));
    QCOMPARE(x.cell(QStringLiteral("A3")), QVariant(QStringLiteral("001")));
    QCOMPARE(x.cell(QStringLiteral("B3")), QVariant(QStringLiteral("国有土地使用权")));
    QCOMPARE(x.cell(QStringLiteral("C3")), QVariant(120.5));
    QCOMPARE(x.cell(QStringLiteral("D3")), QVariant(QStringLiteral("A7 \r")));
    QCOMPARE(x.cell(QStringLiteral("A4")), QVariant(2.0));
    QCOMPARE(x.cell(QStringLiteral("B4")), QVariant());
    QCOMPARE(x.cell(QStringLiteral("C4")), QVariant(0.0001));
    QCOMPARE(x.cell(QStringLiteral("D4")), QVariant(QStringLiteral("  空格  ")));
    // 1 title, 4 headings, 4 cells in row 3 and 3 in row 4, since the null B4 is not written.
    QCOMPARE(x.cells.size(), 12);
}

void TestXlsx::sheetName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // Each of / [ ] : ? * becomes an underscore, while the blank stays.
    QTest::newRow("characters Excel refuses") << QStringLiteral("2024/05 [现场]: 拍卖?*")
                                              << QStringLiteral("2024_05 _现场__ 拍卖__");
    // The name is cut to 31 characters.
    QTest::newRow("longer than 31") << QString(40, QChar(u'拍')) << QString(31, QChar(u'拍'));
    QTest::newRow("apostrophes at the ends") << QStringLiteral("'报表'") << QStringLiteral("报表");
    QTest::newRow("empty") << QString() << QStringLiteral("Sheet1");
    // Both an empty title and "history" give Sheet1, and A1 still holds the title as given.
    QTest::newRow("reserved name") << QStringLiteral("history") << QStringLiteral("Sheet1");
}

void TestXlsx::sheetName()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    XlsxTable t;
    t.title = title;
    const QString file = m_dir->filePath(QStringLiteral("s.xlsx"));
    QString error;
    QVERIFY2(WriteXlsxTable(file, t, &error), qPrintable(error));
    const XlsxContent x = readXlsx(file);
    QVERIFY(x.ok);
    QCOMPARE(x.sheetName, expected);
    QCOMPARE(x.cell(QStringLiteral("A1")).toString(), title);
}

void TestXlsx::failureLeavesNoFile()
{
    XlsxTable t;
    t.title = QStringLiteral("标题");
    t.rows << QVariantList{QString(40000, QLatin1Char('x'))}; // beyond what a cell holds
    const QString tooLong = m_dir->filePath(QStringLiteral("long.xlsx"));
    QString error;
    // A failed write returns false with a message and leaves no file behind, both for an over-long
    // cell and for a missing folder.
    QVERIFY(!WriteXlsxTable(tooLong, t, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(tooLong));

    t.rows.clear();
    const QString noFolder = m_dir->filePath(QStringLiteral("none/x.xlsx"));
    error.clear();
    QVERIFY(!WriteXlsxTable(noFolder, t, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(noFolder));
}

void TestXlsx::cellFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("whole number") << QStringLiteral("12") << QVariant(12.0);
    QTest::newRow("negative decimal") << QStringLiteral("-3.5") << QVariant(-3.5);
    QTest::newRow("money with four decimals") << QStringLiteral("0.0400") << QVariant(0.04);
    // Leading zeros and 18-digit numbers stay text; 18 digits are more than a double holds
    // exactly, since 2^53 is about 9.0×10^15. Only plain decimals become numbers, so a comma, a
    // blank or an exponent keeps the text as text.
    QTest::newRow("code with leading zero") << QStringLiteral("0012") << QVariant(QStringLiteral("0012"));
    QTest::newRow("identity card number") << QStringLiteral("110101199003071234")
                                          << QVariant(QStringLiteral("110101199003071234"));
    QTest::newRow("thousands separator") << QStringLiteral("1,200.00") << QVariant(QStringLiteral("1,200.00"));
    QTest::newRow("blank around") << QStringLiteral(" 12") << QVariant(QStringLiteral(" 12"));
    QTest::newRow("exponent stays text") << QStringLiteral("1e5") << QVariant(QStringLiteral("1e5"));
    QTest::newRow("chinese") << QStringLiteral("成交") << QVariant(QStringLiteral("成交"));
    // An empty text gives a string QVariant, not a null one.
    QTest::newRow("empty") << QString() << QVariant(QString());
}

void TestXlsx::cellFromText()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    QCOMPARE(XlsxCellFromText(text), expected);
}

void TestXlsx::exportFileName()
{
    const QDateTime when(QDate(2024, 5, 18), QTime(14, 30, 5));
    const QString folder = m_dir->path();
    // "/", ":" and "*" each become "_", and the stamp follows after one more "_", hence the double
    // underscore before 20240518143005.
    const QString name = ExportFileName(QStringLiteral("成交/结果:登记*"), when, folder);
    QCOMPARE(name, folder + QStringLiteral("/成交_结果_登记__20240518143005.xlsx"));

    // Once the first name exists, the next call adds "_2" before .xlsx instead of returning the
    // same name.
    QFile taken(name);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    QCOMPARE(ExportFileName(QStringLiteral("成交/结果:登记*"), when, folder),
             folder + QStringLiteral("/成交_结果_登记__20240518143005_2.xlsx"));

    // The name ".." gets 导出 put in front of it.
    QCOMPARE(ExportFileName(QStringLiteral(".."), when, folder),
             folder + QStringLiteral("/导出.._20240518143005.xlsx"));
    // Without a folder argument, the file goes into QDir::tempPath().
    QVERIFY(ExportFileName(QStringLiteral("表"), when).startsWith(QDir::tempPath() + QLatin1Char('/')));
}

QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
