// The workbook reader: workbooks written by libxlsxwriter, hand-written
// package parts for what writers rarely produce, hostile files, and the
// fuzzers' corpora for both formats.
#include "CorpusRows.h"
#include "exchange/Workbook.h"
#include "exchange/XlsReadStream.h"

#include <QBuffer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>
#include <zip.h>

using Kind = CellValue::Kind;
using Type = SheetTable::ColumnType;

// Each workbook is written into m_dir under a fixed name per test, so data-driven rows overwrite
// one another's files.
class TestWorkbook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void serialDates_data();
    void serialDates();
    void dateFormats_data();
    void dateFormats();
    void numberText_data();
    void numberText();
    void writtenByLibxlsxwriter();
    void oddCells();
    void columnTypes();
    void dateStylesAnd1904();
    void longCellIsCut();
    void emptySheet();
    void sheetLimits_data();
    void sheetLimits();
    void zipBomb();
    void refused_data();
    void refused();
    void xlsThroughFreeXL();
    void xlsReaderStream();
    void xlsReaderFaults_data();
    void xlsReaderFaults();
    void freexlOverReadSurvived();
    void corpus_data();
    void corpus();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Checked in initTestCase, so a failed temporary directory stops the run before any file is
    // written.
    QTemporaryDir m_dir;
};

namespace {

// Writes each (name, bytes) pair as one archive entry, replacing any existing file; at the first
// entry that cannot be added the archive is discarded and false returned, otherwise the result is
// whether zip_close succeeded.
bool writeZip(const QString &file, const QList<QPair<QString, QByteArray>> &parts)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return false;
    for (const auto &p : parts) {
        // libzip reads the buffers at zip_close(): keep them alive until then.
        zip_source_t *src = zip_source_buffer(za, p.second.constData(), zip_uint64_t(p.second.size()), 0);
        // A source that zip_file_add refused is freed here, and zip_discard then drops the
        // unwritten archive.
        if (!src || zip_file_add(za, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    // Nothing reaches the disk before this call, which is also when the part buffers are read.
    return zip_close(za) == 0;
}

// A package with the given sheets (name, sheetData rows) and optional shared
// strings and styles.
bool writePackage(const QString &file, const QList<QPair<QString, QByteArray>> &sheets,
                  const QByteArray &sharedStrings = {}, const QByteArray &styles = {}, bool date1904 = false)
{
    // Sheet i gets sheetId i+1 and relationship rId(i+1), and its part is always stored as
    // xl/worksheets/sheet(i+1).xml, whichever form the target takes.
    QByteArray book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    if (date1904)
        book += "<workbookPr date1904=\"1\"/>";
    book += "<sheets>";
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<QPair<QString, QByteArray>> parts;
    // For two sheets, index 0 gets the target "worksheets/sheet1.xml" relative to xl/ and index 1
    // gets "/xl/worksheets/sheet2.xml" from the package root; both must resolve to the parts
    // written below.
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        // The sheet name goes in unescaped, so callers pass names without XML special characters.
        book += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        // Absolute and relative targets both occur.
        rels += "<Relationship Id=\"rId" + n
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\""
                + (i % 2 ? "/xl/worksheets/sheet" : "worksheets/sheet") + n + ".xml\"/>";
        parts << qMakePair(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                               + sheets[i].second + "</sheetData></worksheet>");
    }
    book += "</sheets></workbook>";
    rels += "</Relationships>";
    parts << qMakePair(QStringLiteral("xl/workbook.xml"), book)
          << qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    // An empty argument leaves the part out of the package; that is how tests build books without
    // shared strings or styles.
    if (!sharedStrings.isEmpty())
        parts << qMakePair(QStringLiteral("xl/sharedStrings.xml"), sharedStrings);
    if (!styles.isEmpty())
        parts << qMakePair(QStringLiteral("xl/styles.xml"), styles);
    return writeZip(file, parts);
}

// Opens the file and reads its first sheet into table; false if opening fails, the book has no
// sheets or the sheet read fails, with error filled by whichever call failed.
bool readOnly(const QString &file, SheetTable *table, QString *error)
{
    auto book = Workbook::open(file, error);
    return book && !book->sheetNames().isEmpty() && book->readSheet(book->sheetNames().first(), table, error);
}

QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // A local-time QDateTime, the form the expected values take; omitted time parts are zero.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

void TestWorkbook::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestWorkbook::serialDates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QDateTime>("expected");
    // In the 1900 system serial 1 is 1900-01-01.
    QTest::newRow("first day") << 1.0 << false << dt(1900, 1, 1);
    QTest::newRow("before the fake leap day") << 59.0 << false << dt(1900, 2, 28);
    // Serial 60 is the 29 February 1900 that the 1900 system counts though it never existed; it
    // must fold onto 28 February, so 61 lands on 1 March and later serials keep their true dates.
    QTest::newRow("fake 1900-02-29") << 60.0 << false << dt(1900, 2, 28);
    QTest::newRow("after the fake leap day") << 61.0 << false << dt(1900, 3, 1);
    // The fraction is the time of day: 0.6041666667 × 24 = 14.5 hours, so this serial is 14:30 on
    // 2024-05-18.
    QTest::newRow("sale day with time") << 45430.6041666667 << false << dt(2024, 5, 18, 14, 30);
    // The 1904 system starts at 0 on 1904-01-01, so half a day is noon.
    QTest::newRow("1904 system") << 0.5 << true << dt(1904, 1, 1, 12);
    // 45430 − 43968 = 1462 days, the gap between the two systems, so both serials give 2024-05-18.
    QTest::newRow("1904 sale day") << 43968.0 << true << dt(2024, 5, 18);
    // Out-of-range serials give a null QDateTime, not a clamped date; 2958466 is one day past
    // 9999-12-31.
    QTest::newRow("negative") << -1.0 << false << QDateTime();
    QTest::newRow("past year 9999") << 2958466.0 << false << QDateTime();
}

void TestWorkbook::serialDates()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QDateTime, expected);
    QCOMPARE(excelSerialToDateTime(serial, date1904), expected);
}

void TestWorkbook::dateFormats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("isDate");
    // Built-in ids need no code: 14, 21, 47 and 31 must count as dates or times, 0 and 4 as
    // numbers.
    QTest::newRow("general") << 0 << QString() << false;
    QTest::newRow("built-in date") << 14 << QString() << true;
    QTest::newRow("built-in time") << 21 << QString() << true;
    QTest::newRow("built-in mm:ss.0") << 47 << QString() << true;
    QTest::newRow("chinese built-in") << 31 << QString() << true;
    QTest::newRow("built-in number") << 4 << QString() << false;
    QTest::newRow("custom date") << 176 << QStringLiteral("yyyy\"年\"m\"月\"d\"日\"") << true;
    QTest::newRow("custom time") << 177 << QStringLiteral("hh:mm") << true;
    // In custom codes only bare date letters count: letters inside quotes, the [Red] and [Blue]
    // colours, the E of a scientific format and a backslash-escaped d all leave a number format.
    QTest::newRow("quoted letters") << 178 << QStringLiteral("0.00\" days\"") << false;
    QTest::newRow("colour in brackets") << 179 << QStringLiteral("[Red]0.00;[Blue]-0.00") << false;
    QTest::newRow("scientific") << 180 << QStringLiteral("0.00E+00") << false;
    QTest::newRow("escaped letter") << 181 << QStringLiteral("0\\d") << false;
    // The [$-804] locale prefix is passed over, and the date letters after it still make a date.
    QTest::newRow("locale and date") << 182 << QStringLiteral("[$-804]yyyy/m/d") << true;
}

void TestWorkbook::dateFormats()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(bool, isDate);
    // For built-in ids the code passed is empty, so the id alone must decide.
    QCOMPARE(isDateNumberFormat(id, code), isDate);
}

void TestWorkbook::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << QStringLiteral("12");
    QTest::newRow("fraction") << 3.5 << QStringLiteral("3.5");
    // Whole values come out with no decimal point or exponent up to 1e20; negative zero loses its
    // sign, and 0.1 + 0.2, which is 0.30000000000000004 as a double, comes out as "0.3".
    QTest::newRow("long whole") << 123456789012345.0 << QStringLiteral("123456789012345");
    QTest::newRow("1e20 whole") << 1e20 << QStringLiteral("100000000000000000000");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
    QTest::newRow("float noise") << 0.1 + 0.2 << QStringLiteral("0.3");
}

void TestWorkbook::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(workbookNumberText(value), text);
}

void TestWorkbook::writtenByLibxlsxwriter()
{
    const QString file = path(QStringLiteral("written.xlsx"));
    lxw_workbook *wb = workbook_new(QFile::encodeName(file).constData());
    QVERIFY(wb);
    lxw_worksheet *lots = workbook_add_worksheet(wb, "拍品表");
    lxw_worksheet *second = workbook_add_worksheet(wb, "委托人");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd hh:mm");
    const char *heads[] = {"拍品编号", "拍品名称", "起拍价", "成交日", "备注", "合计", "已付"};
    // Row 0 holds the headings; data rows 1 to 3 become records 0 to 2, so the record index is the
    // row number minus one.
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(lots, 0, lxw_col_t(c), heads[c], nullptr);
    lxw_datetime when = {2024, 5, 18, 14, 30, 0};
    for (int r = 1; r <= 3; ++r) {
        worksheet_write_string(lots, lxw_row_t(r), 0, QByteArray("A00" + QByteArray::number(r)).constData(), nullptr);
        worksheet_write_string(lots, lxw_row_t(r), 1, "青花瓷瓶", nullptr);
        // Column C holds 1000.5 × r, so record 2 (r = 3) holds 3001.5.
        worksheet_write_number(lots, lxw_row_t(r), 2, 1000.5 * r, nullptr);
        worksheet_write_datetime(lots, lxw_row_t(r), 3, &when, date);
        // Only the cached result 2001 × r is read back, never the formula, so record 1 (r = 2)
        // gives 4002 in column F.
        worksheet_write_formula_num(lots, lxw_row_t(r), 5, "=C2*2", nullptr, 2001.0 * r);
        // r % 2 gives TRUE for r = 1 and FALSE for r = 2; a boolean column is typed Text and holds
        // the words TRUE and FALSE.
        worksheet_write_boolean(lots, lxw_row_t(r), 6, r % 2, nullptr);
    }
    // "备注" mixes a number with text.
    worksheet_write_number(lots, 1, 4, 42, nullptr);
    worksheet_write_string(lots, 2, 4, "另附证书", nullptr);
    // The merged heading: the first cell keeps the text, the rest are named.
    worksheet_merge_range(second, 0, 0, 0, 2, "委托人信息", nullptr);
    worksheet_write_string(second, 1, 0, "张三", nullptr);
    worksheet_write_string(second, 1, 2, "北京", nullptr);
    // workbook_close writes the file; the reader runs only if that succeeded.
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

    QString error;
    auto book = Workbook::open(file, &error);
    QVERIFY2(book, qPrintable(error));
    // Every sheet name comes back with "$" appended, in workbook order.
    QCOMPARE(book->sheetNames(), QStringList({QStringLiteral("拍品表$"), QStringLiteral("委托人$")}));
    SheetTable t;
    // The name is passed exactly as sheetNames reported it, "$" included.
    QVERIFY2(book->readSheet(QStringLiteral("拍品表$"), &t, &error), qPrintable(error));
    QCOMPARE(t.columns, QStringList({QStringLiteral("拍品编号"), QStringLiteral("拍品名称"), QStringLiteral("起拍价"),
                                     QStringLiteral("成交日"), QStringLiteral("备注"), QStringLiteral("合计"),
                                     QStringLiteral("已付")}));
    // Column E mixes a number with text, so it is Text and its 42 becomes the text "42"; the row
    // with nothing in E gives an empty cell.
    QCOMPARE(t.types, QList<Type>({Type::Text, Type::Text, Type::Number, Type::DateTime, Type::Text, Type::Number,
                                   Type::Text}));
    // Three data rows; the heading row is not a record.
    QCOMPARE(t.rowCount(), 3);
    QCOMPARE(t.cell(0, 0).text, QStringLiteral("A001"));
    QCOMPARE(t.cell(2, 2).number, 3001.5);
    QCOMPARE(t.cell(1, 3).dateTime, dt(2024, 5, 18, 14, 30));
    QCOMPARE(t.cell(0, 4).text, QStringLiteral("42"));
    QCOMPARE(t.cell(1, 4).text, QStringLiteral("另附证书"));
    QVERIFY(t.cell(2, 4).isEmpty());
    QCOMPARE(t.cell(1, 5).number, 4002.0);
    QCOMPARE(t.cell(0, 6).text, QStringLiteral("TRUE"));
    QCOMPARE(t.cell(1, 6).text, QStringLiteral("FALSE"));
    QCOMPARE(t.columnIndex(QStringLiteral("起拍价")), 2);

    // Without the "$" too.
    QVERIFY2(book->readSheet(QStringLiteral("委托人"), &t, &error), qPrintable(error));
    // A merged range keeps its text only in the first cell, so B1 and C1 are empty and are named
    // F2 and F3 after their one-based positions.
    QCOMPARE(t.columns, QStringList({QStringLiteral("委托人信息"), QStringLiteral("F2"), QStringLiteral("F3")}));
    QCOMPARE(t.cell(0, 2).text, QStringLiteral("北京"));
    // A failed read leaves the table with no columns, though t held the second sheet's table just
    // before.
    QVERIFY(!book->readSheet(QStringLiteral("没有这张表"), &t, &error));
    QCOMPARE(t.columnCount(), 0);
}

void TestWorkbook::oddCells()
{
    // Rows and cells without "r", a sparse row, inline and rich strings with
    // a phonetic guide, formulas' cached values, booleans, errors, numbers in
    // scientific notation, ISO dates and a prefixed namespace in the sheet.
    const QByteArray sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"999999999\">"
                           "<si><t>编号</t></si>"
                           "<si><r><t>名</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">称 </t></r>"
                           "<rPh sb=\"0\" eb=\"1\"><t>ming</t></rPh></si>"
                           "<si><t>价</t></si><si><t/></si></sst>";
    // Rows without "r" follow the previous row and cells without "r" take the next column, so the
    // first two rows are rows 1 and 2; G1 jumps to column 7, leaving E1 and F1 empty.
    const QByteArray rows = "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c>"
                            "<c t=\"inlineStr\"><is><t>标记</t></is></c><c r=\"G1\" t=\"inlineStr\"><is><t>日</t></is></c></row>"
                            "<row><c><v>7</v></c><c t=\"str\"><f>A2&amp;\"号\"</f><v>7号</v></c>"
                            "<c><f>1E3*1.5</f><v>1.5E+3</v></c><c t=\"b\"><v>1</v></c>"
                            "<c r=\"G2\" t=\"d\"><v>2024-05-18T09:15:00</v></c></row>"
                            "<row r=\"5\"><c r=\"A5\" t=\"e\"><v>#DIV/0!</v></c><c r=\"B5\" t=\"s\"><v>3</v></c>"
                            "<c r=\"C5\"><v>-2.5e-3</v></c></row>"
                            "<row r=\"6\"><c r=\"A6\"><v>8</v></c></row>";
    const QString file = path(QStringLiteral("odd.xlsx"));
    // The shared strings claim a count of 999999999 though only four items follow; item 1 must
    // join its two runs and leave out the phonetic guide, and item 3 is an empty string.
    QVERIFY(writePackage(file, {{QStringLiteral("Sheet1"), rows}}, sst));
    SheetTable t;
    QString error;
    QVERIFY2(readOnly(file, &t, &error), qPrintable(error));
    // Headings are trimmed; the empty ones get names by position.
    QCOMPARE(t.columns, QStringList({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("价"),
                                     QStringLiteral("标记"), QStringLiteral("F5"), QStringLiteral("F6"),
                                     QStringLiteral("日")}));
    // Row 5 holds an error, an empty string and -0.0025; rows 3 and 4 are not there.
    QCOMPARE(t.rowCount(), 3);
    // Column A holds 7, an error and 8; the error cell reads as empty and does not stop the column
    // from being Number.
    QCOMPARE(t.types.at(0), Type::Number);
    QCOMPARE(t.cell(0, 0).number, 7.0);
    QVERIFY(t.cell(1, 0).isEmpty());
    QCOMPARE(t.cell(2, 0).number, 8.0);
    // A string formula gives its cached text.
    QCOMPARE(t.cell(0, 1).text, QStringLiteral("7号"));
    // 1.5E+3 and -2.5e-3 must parse as 1500 and -0.0025.
    QCOMPARE(t.cell(0, 2).number, 1500.0);
    QCOMPARE(t.cell(1, 2).number, -0.0025);
    QCOMPARE(t.cell(0, 3).text, QStringLiteral("TRUE"));
    // A t="d" cell holding an ISO date string makes column G a DateTime column.
    QCOMPARE(t.types.at(6), Type::DateTime);
    QCOMPARE(t.cell(0, 6).dateTime, dt(2024, 5, 18, 9, 15));
}

void TestWorkbook::columnTypes()
{
    // Per column: only numbers; numbers and text; only dates; dates and numbers.
    const QByteArray styles = "<styleSheet><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    // Style index 1 has built-in format 14, so s="1" marks a date; A holds only numbers, B numbers
    // and text, C only dates, and D a date and then the number 3.
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>n</t></is></c>"
                            "<c r=\"B1\" t=\"inlineStr\"><is><t>mixed</t></is></c>"
                            "<c r=\"C1\" t=\"inlineStr\"><is><t>d</t></is></c>"
                            "<c r=\"D1\" t=\"inlineStr\"><is><t>dn</t></is></c></row>"
                            "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>123456789012</v></c>"
                            "<c r=\"C2\" s=\"1\"><v>45430</v></c><c r=\"D2\" s=\"1\"><v>45430</v></c></row>"
                            "<row r=\"3\"><c r=\"A3\"><v>2.25</v></c><c r=\"B3\" t=\"inlineStr\"><is><t>A-7</t></is></c>"
                            "<c r=\"D3\"><v>3</v></c></row>"
                            "<row r=\"4\"><c r=\"B4\"><v>0.5</v></c><c r=\"B4\"><v>1E+21</v></c></row>";
    const QString file = path(QStringLiteral("types.xlsx"));
    QVERIFY(writePackage(file, {{QStringLiteral("Sheet1"), rows}}, {}, styles));
    SheetTable t;
    QString error;
    QVERIFY2(readOnly(file, &t, &error), qPrintable(error));
    // A mixed column is Text, and its numbers and dates are written out: 123456789012 in full, the
    // date as 2024-05-18 and 3 as "3".
    QCOMPARE(t.types, QList<Type>({Type::Number, Type::Text, Type::DateTime, Type::Text}));
    QCOMPARE(t.cell(0, 1).text, QStringLiteral("123456789012"));
    QCOMPARE(t.cell(1, 1).text, QStringLiteral("A-7"));
    // A cell written twice keeps its last value.
    QCOMPARE(t.cell(2, 1).text, QStringLiteral("1e+21"));
    QCOMPARE(t.cell(0, 2).dateTime, dt(2024, 5, 18));
    QCOMPARE(t.cell(0, 3).text, QStringLiteral("2024-05-18"));
    QCOMPARE(t.cell(1, 3).text, QStringLiteral("3"));
    // Every record is padded to all four columns, so the absent C3 is an empty cell; column B
    // holds only Text or empty cells, never a number.
    for (const auto &rec : t.records) {
        QCOMPARE(int(rec.size()), 4);
        QVERIFY(rec[1].isEmpty() || rec[1].kind == Kind::Text);
    }
}

void TestWorkbook::dateStylesAnd1904()
{
    // A custom Chinese date format, a number format that only looks like one,
    // a date serial out of range, and text dates before 1900 (Excel keeps
    // those as text).
    const QByteArray styles = "<styleSheet><numFmts count=\"2\">"
                              "<numFmt numFmtId=\"176\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
                              "<numFmt numFmtId=\"177\" formatCode=\"#,##0.00&quot; 元&quot;\"/></numFmts>"
                              "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
                              "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"176\"/><xf numFmtId=\"177\"/></cellXfs></styleSheet>";
    // Style 1 uses custom format 176, a date; style 2 uses 177, whose letters are all quoted, so a
    // number; style 0 is General, and the numFmtId 14 in cellStyleXfs must not make s="0" a date.
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>日期</t></is></c>"
                            "<c r=\"B1\" t=\"inlineStr\"><is><t>金额</t></is></c>"
                            "<c r=\"C1\" t=\"inlineStr\"><is><t>旧日期</t></is></c></row>"
                            "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>0</v></c><c r=\"B2\" s=\"2\"><v>12.5</v></c>"
                            "<c r=\"C2\" t=\"inlineStr\"><is><t>1899-12-31</t></is></c></row>"
                            "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>43968</v></c><c r=\"B3\" s=\"0\"><v>1</v></c>"
                            "<c r=\"C3\" s=\"1\"><v>-5</v></c></row>";
    const QString file = path(QStringLiteral("dates1904.xlsx"));
    QVERIFY(writePackage(file, {{QStringLiteral("Sheet1"), rows}}, {}, styles, true));
    SheetTable t;
    QString error;
    QVERIFY2(readOnly(file, &t, &error), qPrintable(error));
    // Column C is Text: its text date stays as written, and -5, though in a date style, lies
    // outside the date range and is written out as "-5".
    QCOMPARE(t.types, QList<Type>({Type::DateTime, Type::Number, Type::Text}));
    // With date1904 set, serial 0 is 1904-01-01 and 43968 is 2024-05-18, as in serialDates.
    QCOMPARE(t.cell(0, 0).dateTime, dt(1904, 1, 1));
    QCOMPARE(t.cell(1, 0).dateTime, dt(2024, 5, 18));
    QCOMPARE(t.cell(0, 1).number, 12.5);
    QCOMPARE(t.cell(0, 2).text, QStringLiteral("1899-12-31"));
    QCOMPARE(t.cell(1, 2).text, QStringLiteral("-5"));
}

void TestWorkbook::longCellIsCut()
{
    const QByteArray big(100000, 'x');
    const QByteArray sst = "<sst><si><t>长</t></si><si><t>" + big + "</t></si></sst>";
    // A2 (a shared string) and B2 (an inline string) each hold 100000 characters, and each must
    // come back cut to kMaxCellChars.
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>内联</t></is></c></row>"
                            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>"
                            + big + "</t></is></c></row>";
    const QString file = path(QStringLiteral("long.xlsx"));
    QVERIFY(writePackage(file, {{QStringLiteral("长文字"), rows}}, sst));
    SheetTable t;
    QString error;
    QVERIFY2(readOnly(file, &t, &error), qPrintable(error));
    QCOMPARE(t.cell(0, 0).text.size(), WorkbookLimits::kMaxCellChars);
    QCOMPARE(t.cell(0, 1).text.size(), WorkbookLimits::kMaxCellChars);
    // One note per cut cell, in reading order A2 then B2, each naming the cell reference.
    QCOMPARE(t.notes.size(), 2);
    QVERIFY2(t.notes.at(0).contains(QStringLiteral("A2")), qPrintable(t.notes.at(0)));
    QVERIFY(t.notes.at(1).contains(QStringLiteral("B2")));
}

void TestWorkbook::emptySheet()
{
    const QString file = path(QStringLiteral("empty.xlsx"));
    // The first sheet has no rows at all; the second holds only a heading in C3, two rows down and
    // two columns in.
    QVERIFY(writePackage(file, {{QStringLiteral("空"), QByteArray()}, {QStringLiteral("Only heading"),
                                 "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>编号</t></is></c></row>"}}));
    QString error;
    auto book = Workbook::open(file, &error);
    QVERIFY2(book, qPrintable(error));
    SheetTable t;
    QVERIFY2(book->readSheet(QStringLiteral("空$"), &t, &error), qPrintable(error));
    // A sheet with no rows reads as a table with neither columns nor records, not as an error.
    QCOMPARE(t.columnCount(), 0);
    QCOMPARE(t.rowCount(), 0);
    QVERIFY2(book->readSheet(QStringLiteral("Only heading$"), &t, &error), qPrintable(error));
    // The heading row is the first row present and the columns start at the first column used, so
    // C3 yields one column and no records.
    QCOMPARE(t.columns, QStringList(QStringLiteral("编号")));
    QCOMPARE(t.rowCount(), 0);
}

void TestWorkbook::sheetLimits_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QString>("errorStart"); // empty: reads
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("columns");
    // Every row starts with a one-cell heading row, so a readable sheet has at least one column.
    const QByteArray head = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    // Row 1048576 and column XFD (16384) are the last a sheet holds; XFD2 makes the table 16384
    // columns wide, 16383 of them named by position.
    QTest::newRow("last row of a sheet") << head + "<row r=\"1048576\"><c r=\"A1048576\"><v>2</v></c></row>"
                                          << QString() << 1 << 1;
    QTest::newRow("last column of a sheet") << head + "<row r=\"2\"><c r=\"XFD2\"><v>2</v></c></row>" << QString()
                                            << 1 << 16384;
    // A row number past the sheet gets the same message as a sheet too large to keep, while a cell
    // reference past it, a bad column letter or a non-numeric row number count as damage.
    QTest::newRow("row past the sheet") << head + "<row r=\"1048577\"><c><v>2</v></c></row>"
                                        << QStringLiteral("工作表过大") << 0 << 0;
    QTest::newRow("cell past the sheet") << head + "<row r=\"2\"><c r=\"A1048577\"><v>2</v></c></row>"
                                         << QStringLiteral("工作簿已损坏") << 0 << 0;
    QTest::newRow("column past the sheet") << head + "<row r=\"2\"><c r=\"XFE2\"><v>2</v></c></row>"
                                           << QStringLiteral("工作簿已损坏") << 0 << 0;
    QTest::newRow("row number not a number") << head + "<row r=\"x\"><c><v>2</v></c></row>"
                                             << QStringLiteral("工作簿已损坏") << 0 << 0;
    // The package has no shared strings part, so index 5 cannot resolve.
    QTest::newRow("shared string that is not there") << head + "<row><c t=\"s\"><v>5</v></c></row>"
                                                     << QStringLiteral("工作簿已损坏") << 0 << 0;
    // <v> is closed by </c>, so the XML is not well formed.
    QTest::newRow("broken XML") << head + "<row><c><v>1</c></row>" << QStringLiteral("工作簿已损坏") << 0 << 0;
    // 400 rows as wide as the sheet: too many cells to keep, found before
    // any are laid out.
    QByteArray wide;
    // Padded out to XFD, 400 rows × 16384 columns would be 6553600 cells.
    for (int r = 1; r <= 400; ++r)
        wide += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>1</v></c><c r=\"XFD"
                + QByteArray::number(r) + "\"><v>1</v></c></row>";
    QTest::newRow("too many cells") << wide << QStringLiteral("工作表过大") << 0 << 0;
}

void TestWorkbook::sheetLimits()
{
    QFETCH(QByteArray, rows);
    QFETCH(QString, errorStart);
    QFETCH(int, records);
    QFETCH(int, columns);
    const QString file = path(QStringLiteral("limits.xlsx"));
    QVERIFY(writePackage(file, {{QStringLiteral("Sheet1"), rows}}));
    SheetTable t;
    QString error;
    // Every row writes the same limits.xlsx, replacing the previous row's.
    const bool ok = readOnly(file, &t, &error);
    if (errorStart.isEmpty()) {
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(t.rowCount(), records);
        QCOMPARE(t.columnCount(), columns);
    } else {
        // On every refusal the error must start with the expected message and the table must be
        // left empty.
        QVERIFY(!ok);
        QVERIFY2(error.startsWith(errorStart), qPrintable(error));
        QCOMPARE(t.columnCount(), 0);
        QCOMPARE(t.rowCount(), 0);
    }
}

void TestWorkbook::zipBomb()
{
    // A small file whose sheet inflates past the cap: refused once the cap is
    // passed, whatever the archive says.
    QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    // The sheet is kMaxPartBytes + 1024 bytes, nearly all spaces; these compress to well under 1
    // MiB, as the size check below requires.
    sheet += QByteArray(WorkbookLimits::kMaxPartBytes + 1024, ' ');
    sheet += "</sheetData></worksheet>";
    const QByteArray book = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>";
    // The relationship type is not the standard URI; because the expected error is the size
    // refusal, the reader still follows it to the sheet.
    const QByteArray rels = "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const QString file = path(QStringLiteral("bomb.xlsx"));
    QVERIFY(writeZip(file, {{QStringLiteral("xl/workbook.xml"), book},
                            {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                            {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}}));
    // zip_close inside writeZip has already written the part, so the large buffer can be released
    // before reading.
    sheet.clear();
    QVERIFY(QFileInfo(file).size() < 1024 * 1024);
    SheetTable t;
    QString error;
    QVERIFY(!readOnly(file, &t, &error));
    QVERIFY2(error.startsWith(QStringLiteral("工作表过大")), qPrintable(error));
    QCOMPARE(t.rowCount(), 0);
}

void TestWorkbook::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // Text under a .xlsx name and an empty file are both refused as not being workbooks.
    QTest::newRow("text named .xlsx") << QByteArray("拍品编号,拍品名称\nA001,瓶\n") << Workbook::notWorkbookText();
    QTest::newRow("empty file") << QByteArray() << Workbook::notWorkbookText();
    // An OLE2 signature followed by just over 1 MiB of zeros: a compound file with nothing
    // readable inside.
    QByteArray ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    ole2 += QByteArray(1024 * 1024 + 100, '\0');
    QByteArray encrypted = ole2;
    // The stream name straddles the reader's block boundary.
    const QByteArray name = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    // The 32-byte name starts 10 bytes before the 1 MiB mark and ends 22 bytes after it.
    encrypted.replace(1024 * 1024 - 10, name.size(), name);
    QTest::newRow("password-protected xlsx") << encrypted << Workbook::encryptedText();
    QTest::newRow("OLE2 without a workbook") << ole2 << QStringLiteral("工作簿已损坏");
    // The two zip rows carry no bytes; refused() builds their files from the data tag.
    QTest::newRow("zip that is no workbook") << QByteArray() << Workbook::notWorkbookText(); // written below
    QTest::newRow("damaged zip") << QByteArray() << QStringLiteral("工作簿已损坏");
}

void TestWorkbook::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString file = path(QStringLiteral("refused.xlsx"));
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == QLatin1String("zip that is no workbook")) {
        // A valid zip whose only part is not a spreadsheet part.
        QVERIFY(writeZip(file, {{QStringLiteral("word/document.xml"), QByteArray("<w/>")}}));
    } else if (tag == QLatin1String("damaged zip")) {
        // A good package, which is then cut short.
        QVERIFY(writePackage(file, {{QStringLiteral("Sheet1"), QByteArray("<row><c><v>1</v></c></row>")}}));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        all.chop(30); // the end of the central directory is gone
        // Both steps are needed: after readAll the position is at the end, and the shorter bytes
        // must replace the whole file.
        f.resize(0);
        f.seek(0);
        f.write(all);
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString message;
    QVERIFY(!Workbook::open(file, &message));
    QVERIFY2(message.startsWith(error), qPrintable(message));
    // A path that does not exist must also fail, with some message.
    QVERIFY(!Workbook::open(path(QStringLiteral("no-such-file.xls")), &message));
    QVERIFY(!message.isEmpty());
}

void TestWorkbook::xlsThroughFreeXL()
{
    // Fixtures written by tests/exchange/make_xls_fixtures.py.
    const QString dir = QStringLiteral(QUILLON_TEST_DATA "/xls/");
    QString error;
    auto book = Workbook::open(dir + QStringLiteral("lots-biff8.xls"), &error);
    QVERIFY2(book, qPrintable(error));
    QCOMPARE(book->sheetNames(), QStringList(QStringLiteral("拍品表$")));
    SheetTable t;
    QVERIFY2(book->readSheet(QStringLiteral("拍品表$"), &t, &error), qPrintable(error));
    QCOMPARE(t.columns, QStringList({QStringLiteral("拍品编号"), QStringLiteral("起拍价"), QStringLiteral("成交日"),
                                     QStringLiteral("备注")}));
    // Dates in .xls come out as DateTime, and the 备注 column, holding the number 7 and text, is
    // Text with 7 written out.
    QCOMPARE(t.types, QList<Type>({Type::Text, Type::Number, Type::DateTime, Type::Text}));
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.cell(0, 0).text, QStringLiteral("A001"));
    QCOMPARE(t.cell(0, 1).number, 12000.5);
    QCOMPARE(t.cell(1, 1).number, 1e20);
    QCOMPARE(t.cell(0, 2).dateTime, dt(2024, 5, 18));
    QCOMPARE(t.cell(1, 2).dateTime, dt(2024, 5, 18, 14, 30));
    QCOMPARE(t.cell(0, 3).text, QStringLiteral("7"));
    QCOMPARE(t.cell(1, 3).text, QStringLiteral("另附"));

    // The encrypted fixture must give exactly encryptedText, not merely start with it.
    QVERIFY(!Workbook::open(dir + QStringLiteral("filepass-biff8.xls"), &error));
    QCOMPARE(error, Workbook::encryptedText());
    QVERIFY(!Workbook::open(dir + QStringLiteral("truncated-biff8.xls"), &error));
    QVERIFY2(error.startsWith(QStringLiteral("工作簿已损坏")), qPrintable(error));
}

namespace {

// Serialises cells into memory with XlsRead::writeCells; a write failure gives an empty array,
// which the later readCells checks then see as a garbled stream.
QByteArray cellsStream(const std::vector<SheetCell> &cells, const std::vector<XlsRead::CellPos> &cut)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    if (!XlsRead::writeCells(&b, cells, cut))
        return {};
    return b.data();
}

} // namespace

void TestWorkbook::xlsReaderStream()
{
    // What quillon-xlsread writes comes back as it was; any cut or altered
    // stream is refused as garbled, whatever it declares.
    const QString longText = QString(WorkbookLimits::kMaxCellChars - 1, QLatin1Char('x')) + QChar(u'字');
    // The cells span the extremes: column 16383, row 1048575, a character outside the BMP, a whole
    // 1e20, a negative fraction, a date with seconds and a boolean.
    const std::vector<SheetCell> cells = {
        {0, 0, CellValue::fromText(QStringLiteral("拍品编号 \U0001F40E"))},
        {0, 3, CellValue::fromNumber(1e20)},
        {1, 0, CellValue::fromNumber(-0.5)},
        {1, 1, CellValue::fromDateTime(dt(2024, 5, 18, 14, 30, 5))},
        {2, 16383, CellValue::fromBool(true)},
        {1048575, 2, CellValue::fromText(longText)},
    };
    // cut marks the long cell as shortened; it must come back in backCut.
    const std::vector<XlsRead::CellPos> cut = {{1048575, 2}};
    const QByteArray stream = cellsStream(cells, cut);
    // cellsStreamSize must predict the written size to the byte.
    QCOMPARE(qint64(stream.size()), XlsRead::cellsStreamSize(cells, cut));
    std::vector<SheetCell> back;
    std::vector<XlsRead::CellPos> backCut;
    QVERIFY(XlsRead::readCells(stream, &back, &backCut).ok());
    QCOMPARE(back.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        QCOMPARE(back[i].row, cells[i].row);
        QCOMPARE(back[i].column, cells[i].column);
        QCOMPARE(back[i].value.kind, cells[i].value.kind);
        // Values are compared by kind, by text form and by dateTime.
        QCOMPARE(back[i].value.toText(), cells[i].value.toText());
        QCOMPARE(back[i].value.dateTime, cells[i].value.dateTime);
    }
    QCOMPARE(backCut.size(), size_t(1));
    QCOMPARE(backCut[0].row, 1048575);

    // Every strict prefix, the empty one included, must be Garbled, and readCells must leave both
    // outputs empty even though they held the full read just before.
    for (qsizetype n = 0; n < stream.size(); ++n) {
        const XlsRead::Failure f = XlsRead::readCells(stream.left(n), &back, &backCut);
        QVERIFY2(f.status == XlsRead::Status::Garbled, qPrintable(QString::number(n)));
        QVERIFY(back.empty() && backCut.empty());
    }
    // One trailing byte too many is refused as well.
    QCOMPARE(XlsRead::readCells(stream + 'x', &back, &backCut).status, XlsRead::Status::Garbled);
    // A declared count the stream cannot hold is refused before anything is
    // allocated for it.
    QByteArray huge = stream.left(6) + QByteArray("\xff\xff\xff\x7f", 4);
    QCOMPARE(XlsRead::readCells(huge, &back, &backCut).status, XlsRead::Status::Garbled);
    // Values out of their bounds: a row past Excel's, an unknown kind, a
    // text longer than a cell holds.
    const auto altered = [&](qsizetype at, const QByteArray &bytes) {
        QByteArray s = stream;
        s.replace(at, bytes.size(), bytes);
        return XlsRead::readCells(s, &back, &backCut).status;
    };
    QCOMPARE(altered(10, QByteArray("\x00\x00\x10\x00", 4)), XlsRead::Status::Garbled);
    QCOMPARE(altered(18, QByteArray("\x09", 1)), XlsRead::Status::Garbled);
    std::vector<SheetCell> tooLong = {{0, 0, CellValue::fromText(longText + QLatin1Char('y'))}};
    QCOMPARE(XlsRead::readCells(cellsStream(tooLong, {}), &back, &backCut).status, XlsRead::Status::Garbled);

    // Names and failures: names are not cells and the other way round.
    QBuffer names;
    names.open(QIODevice::WriteOnly);
    // An empty sheet name must survive the round trip.
    QVERIFY(XlsRead::writeNames(&names, {QStringLiteral("拍品表"), QString()}));
    QStringList back2;
    QVERIFY(XlsRead::readNames(names.data(), &back2).ok());
    QCOMPARE(back2, QStringList({QStringLiteral("拍品表"), QString()}));
    // Each stream kind is refused by the other kind's reader.
    QCOMPARE(XlsRead::readCells(names.data(), &back, &backCut).status, XlsRead::Status::Garbled);
    QCOMPARE(XlsRead::readNames(stream, &back2).status, XlsRead::Status::Garbled);
    QBuffer failure;
    failure.open(QIODevice::WriteOnly);
    QVERIFY(XlsRead::writeFailure(&failure, {XlsRead::Status::TooLarge, QStringLiteral("70000 行")}));
    // A failure record read by readCells gives back its status and detail instead of cells.
    const XlsRead::Failure f = XlsRead::readCells(failure.data(), &back, &backCut);
    QCOMPARE(f.status, XlsRead::Status::TooLarge);
    QCOMPARE(f.detail, QStringLiteral("70000 行"));
}

void TestWorkbook::xlsReaderFaults_data()
{
    // A stand-in reader (a shell script) for each way the real one can fail,
    // before the sheet names or while a sheet is read (it then hands the
    // names request to the real reader).
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("atSheet");
    QTest::addColumn<QString>("message");
    // Only the start of a damage message is fixed, so each row is checked with startsWith against
    // damagedText with an empty detail.
    const QString damaged = Workbook::damagedText(QString());
    QTest::newRow("crash") << QByteArray("kill -SEGV $$") << false << damaged;
    QTest::newRow("crash reading a sheet") << QByteArray("kill -SEGV $$") << true << damaged;
    QTest::newRow("junk") << QByteArray("printf 'junk junk junk'") << false << damaged;
    // With atSheet the script hands the names request to the real reader, so open succeeds and
    // only readSheet meets the script.
    QTest::newRow("junk for a sheet") << QByteArray("printf 'QXLR\\001\\002junk'") << true << damaged;
    QTest::newRow("truncated names") << QByteArray("printf 'QXLR\\001\\001\\005\\000\\000\\000'") << false
                                     << damaged;
    QTest::newRow("huge cell count") << QByteArray("printf 'QXLR\\001\\002\\377\\377\\377\\377'") << true
                                     << damaged;
    QTest::newRow("no output") << QByteArray("exit 0") << true << damaged;
    QTest::newRow("exit code") << QByteArray("exit 7") << false << damaged;
    QTest::newRow("reader says too large")
        << QByteArray("printf 'QXLR\\001\\000\\004\\001\\000\\000\\000\\061\\000END.'") << true
        << Workbook::tooLargeText(QStringLiteral("1"));
    // With no script, no file is written at the reader path, so the reader cannot be started.
    QTest::newRow("missing") << QByteArray() << false << QStringLiteral("无法读取 .xls 工作簿：找不到读取程序");
}

void TestWorkbook::xlsReaderFaults()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, atSheet);
    QFETCH(QString, message);
    // The guard puts the real reader back whenever the function returns, early QVERIFY returns
    // included, so later tests do not run against a script.
    const auto restore = qScopeGuard([] { Workbook::setXlsReaderPath(QStringLiteral(QUILLON_XLSREAD)); });
    // Named after the data tag, so each row gets its own script file.
    const QString reader = path(QStringLiteral("xlsread-%1.sh").arg(QString::fromUtf8(QTest::currentDataTag())));
    if (!script.isEmpty()) {
        QFile f(reader);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n");
        if (atSheet)
            f.write("[ \"$1\" = --names ] && exec '" + QFile::encodeName(QStringLiteral(QUILLON_XLSREAD)) + "' \"$@\"\n");
        f.write(script + '\n');
        f.close();
        // Without the owner execute bit the script could not be started.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    Workbook::setXlsReaderPath(reader);
    const QString lots = QStringLiteral(QUILLON_TEST_DATA "/xls/lots-biff8.xls");
    QString error;
    auto book = Workbook::open(lots, &error);
    if (!atSheet) {
        QVERIFY(!book);
        QVERIFY2(error.startsWith(message), qPrintable(error));
        return;
    }
    QVERIFY2(book, qPrintable(error));
    SheetTable t;
    // The sheet is asked for without "$", which readSheet also accepts.
    QVERIFY(!book->readSheet(QStringLiteral("拍品表"), &t, &error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QCOMPARE(t.columnCount(), 0);
}

void TestWorkbook::freexlOverReadSurvived()
{
    // FreeXL over-reads a stack buffer on this file. It runs in the reader's
    // process: this one gets a workbook or a message and goes on.
    const QString file = QStringLiteral(QUILLON_TEST_DATA "/../exchange/known-freexl-iconv-underflow.xls");
    QVERIFY(QFile::exists(file));
    QString error;
    auto book = Workbook::open(file, &error);
    if (!book) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // Every sheet is read; only a failure that comes without a message fails the test.
    for (const QString &name : book->sheetNames()) {
        SheetTable t;
        error.clear();
        if (!book->readSheet(name, &t, &error))
            QVERIFY(!error.isEmpty());
    }
}

void TestWorkbook::corpus_data()
{
    QTest::addColumn<QString>("path");
    // Adds rows for the fuzzers' inputs of both formats.
    addCorpusRows("xlsx", 6);
    addCorpusRows("xls", 3);
}

void TestWorkbook::corpus()
{
    // Any bytes: a workbook or a message, every sheet a consistent table or
    // a message, never a crash.
    QFETCH(QString, path);
    QString error;
    auto book = Workbook::open(path, &error);
    if (!book) {
        QVERIFY(!error.isEmpty());
        return;
    }
    for (const QString &name : book->sheetNames()) {
        // Every name the book reports must carry the "$" suffix.
        QVERIFY(name.endsWith(QLatin1Char('$')));
        SheetTable t;
        error.clear();
        if (!book->readSheet(name, &t, &error)) {
            QVERIFY(!error.isEmpty());
            // A failed read must leave no columns behind.
            QCOMPARE(t.columnCount(), 0);
            continue;
        }
        QCOMPARE(t.types.size(), t.columns.size());
        // The product is taken in qint64, so a large table cannot overflow the check.
        QVERIFY(qint64(t.rowCount()) * t.columnCount() <= WorkbookLimits::kMaxCells);
        for (const auto &rec : t.records) {
            QCOMPARE(int(rec.size()), t.columnCount());
            for (int c = 0; c < t.columnCount(); ++c) {
                const CellValue &v = rec[size_t(c)];
                // The length limit holds for every cell, empty ones included.
                QVERIFY(v.text.size() <= WorkbookLimits::kMaxCellChars);
                if (v.isEmpty())
                    continue;
                // A non-empty cell's kind must match its column: Number and DateTime columns hold
                // only those kinds, and every other column holds only Text.
                const Kind want = t.types.at(c) == Type::Number ? Kind::Number
                                  : t.types.at(c) == Type::DateTime ? Kind::DateTime
                                                                     : Kind::Text;
                QCOMPARE(v.kind, want);
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
