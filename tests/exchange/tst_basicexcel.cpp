// The blank template workbooks of BasicExcel/: an installation laid out by
// the setup code holds all eight, each reads back through our workbook
// reader with the sheet and headings the imports expect, the .xlsx carries
// its formatting, and a template the operator edited survives a new layout.
#include "XlsxReadBack.h"
#include "app/TDM.h"
#include "app/XlsxExport.h"
#include "db/DbConfig.h"
#include "exchange/BasicExcel.h"
#include "exchange/PartyImport.h"
#include "exchange/Workbook.h"
#include "tools/InstallLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// Lays out one installation in a temporary folder, then checks its BasicExcel templates through
// Workbook, through their raw .xlsx XML and .xls records, and by laying out again over edited
// files.
class TestBasicExcel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void templates_data();
    void templates();
    void importsFindTheirHeadings();
    void lotTemplateFollowsFreshParameterSet();
    void xlsxFormatting_data();
    void xlsxFormatting();
    void xlsFormatting_data();
    void xlsFormatting();
    void layoutKeepsEditedTemplates();
    void writeRefused();

private:
    // m_root ends with '/', so names join on directly.
    QString folder() const { return m_root + QStringLiteral("BasicExcel/"); }
    // Lives as long as the test object, so every slot sees the installation laid out in
    // initTestCase.
    QTemporaryDir m_dir;
    QString m_root;
};

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty bytes instead of failing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool readTemplate(const QString &path, QStringList *sheets, SheetTable *table, QString *error)
{
    const std::unique_ptr<Workbook> book = Workbook::open(path, error);
    if (!book)
        return false;
    *sheets = book->sheetNames();
    // Only the first sheet is read; a workbook with no sheets counts as a failure.
    return !sheets->isEmpty() && book->readSheet(sheets->first(), table, error);
}

// The "Workbook" stream of an OLE2 compound file, following the FAT chain
// (the FAT sectors listed in the header are enough for files this small).
QByteArray workbookStream(const QByteArray &file)
{
    // Little-endian 32-bit reads at byte offsets; the 512-byte check below keeps every header
    // read, up to the last listed FAT entry at 508, inside the file.
    auto u32 = [&file](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    if (file.size() < 512 || !file.startsWith("\xD0\xCF\x11\xE0"))
        return {};
    // The header stores the sector size as a power of two, e.g. 9 gives 512; sector s starts at (s
    // + 1) * 512 because the first block holds the header.
    const qsizetype sector = qsizetype(1) << qFromLittleEndian<quint16>(file.constData() + 30);
    auto offset = [sector](quint32 s) { return (qsizetype(s) + 1) * sector; };
    QList<quint32> fat;
    // At most 109 FAT sector numbers come from the header; each adds sector/4 entries, cut short
    // where the file ends.
    for (quint32 i = 0; i < qMin<quint32>(u32(44), 109); ++i) {
        const qsizetype at = offset(u32(76 + 4 * i));
        for (qsizetype k = 0; k < sector / 4 && at + 4 * k + 4 <= file.size(); ++k)
            fat << u32(at + 4 * k);
    }
    auto chain = [&](quint32 first, qsizetype size) {
        QByteArray out;
        // Follows the FAT from first until an entry points past the table, which ends the chain,
        // or size bytes are gathered, then trims the last sector's tail.
        for (quint32 s = first; s < quint32(fat.size()) && out.size() < size; s = fat.at(s))
            out += file.mid(offset(s), sector);
        return out.left(size);
    };
    // The directory is read as up to 64 KiB and walked in 128-byte entries.
    const QByteArray dir = chain(u32(48), 64 * 1024);
    for (qsizetype e = 0; e + 128 <= dir.size(); e += 128) {
        // The stored name length counts bytes including the terminating zero, so /2 - 1 gives
        // characters: 18 bytes → 8 for "Workbook".
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(dir.constData() + e),
                                                qFromLittleEndian<quint16>(dir.constData() + e + 64) / 2 - 1);
        if (name == QLatin1String("Workbook"))
            return chain(qFromLittleEndian<quint32>(dir.constData() + e + 116),
                         qsizetype(qFromLittleEndian<quint32>(dir.constData() + e + 120)));
    }
    return {};
}

// "A", "B", … for the first 26 columns (enough for every template).
QString columnLetter(int column)
{
    // Column 0 gives "A", column 2 gives "C".
    return QString(QChar(u'A' + column));
}

} // namespace

void TestBasicExcel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A failed layout ends the whole test case, printing every problem it reported.
    m_root = m_dir.path() + QStringLiteral("/dist/");
    const InstallLayout::Result r =
        InstallLayout::layOut(m_root, QStringLiteral(QUILLON_ASSETS_DIR), m_root + QStringLiteral("quillon"));
    QVERIFY2(r.ok, qPrintable(r.problems.join(QLatin1Char('\n'))));
}

void TestBasicExcel::templates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    // Two rows per template, named e.g. "委托人.xlsx" and "委托人.xls".
    for (const QString &name : BasicExcel::templateNames()) {
        for (const char *ext : {"xlsx", "xls"})
            QTest::addRow("%s.%s", qPrintable(name), ext) << name << QString::fromLatin1(ext);
    }
}

// Exactly one sheet, named like the file; the headings in row 1 and no
// rows under them; every heading read as text.
void TestBasicExcel::templates()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    const QString path = folder() + name + QLatin1Char('.') + extension;
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QStringList sheets;
    SheetTable table;
    QString error;
    QVERIFY2(readTemplate(path, &sheets, &table, &error), qPrintable(error));
    // The reader names sheets with a trailing '$', so a template must hold exactly one sheet,
    // named after its file.
    QCOMPARE(sheets, QStringList{name + QLatin1Char('$')});
    QCOMPARE(table.columns, BasicExcel::templateHeadings(name));
    QCOMPARE(table.rowCount(), 0);
}

void TestBasicExcel::importsFindTheirHeadings()
{
    const QStringList names = BasicExcel::templateNames();
    // The cases below pick templates by index into this list, so its order matters.
    QCOMPARE(names, (QStringList{QStringLiteral("拍品表"), QStringLiteral("委托人"), QStringLiteral("竞买人"),
                                 QStringLiteral("报名表")}));
    struct Case
    {
        QString name;
        QString sheet;
        QStringList required;
    };
    // Party templates are checked against the headings their imports require, the lot template
    // against its key captions; missingHeading gives an empty string when none is absent.
    const QList<Case> cases{
        {names.at(1), PartyImport::sheetName(PartyImport::Kind::Consignors),
         PartyImport::requiredHeadings(PartyImport::Kind::Consignors)},
        {names.at(2), PartyImport::sheetName(PartyImport::Kind::Bidders),
         PartyImport::requiredHeadings(PartyImport::Kind::Bidders)},
        {names.at(3), PartyImport::registrationSheetName(), PartyImport::registrationHeadings()},
        {names.at(0), QStringLiteral("拍品表$"), BasicExcel::lotKeyCaptions()},
    };
    for (const Case &c : cases) {
        for (const char *ext : {".xlsx", ".xls"}) {
            const QString path = folder() + c.name + QString::fromLatin1(ext);
            QStringList sheets;
            SheetTable table;
            QString error;
            QVERIFY2(readTemplate(path, &sheets, &table, &error), qPrintable(error));
            QVERIFY2(sheets.contains(c.sheet), qPrintable(path));
            QCOMPARE(PartyImport::missingHeading(table, c.required), QString());
        }
    }
    QCOMPARE(BasicExcel::lotKeyCaptions(),
             (QStringList{QStringLiteral("拍品编号"), QStringLiteral("拍品名称"), QStringLiteral("委托人"),
                          QStringLiteral("竞价方式"), QStringLiteral("竞价单位"), QStringLiteral("拍品数量"),
                          QStringLiteral("拍品单位"), QStringLiteral("起拍价"), QStringLiteral("增价幅度"),
                          QStringLiteral("保证金"), QStringLiteral("保留价")}));
    // A name outside the list yields no columns.
    QVERIFY(BasicExcel::templateColumns(QStringLiteral("拍品")).isEmpty());
}

// The lot template carries the key data and then the properties of
// parameter set 1 as a fresh database has them.
void TestBasicExcel::lotTemplateFollowsFreshParameterSet()
{
    TDM dm;
    QString error;
    QVERIFY2(dm.open(DbConfig::forInstallation(m_root), &error), qPrintable(error));
    // Parameter set 1's properties in sort order, ties broken by ID, follow the key captions.
    auto q = dm.select(QStringLiteral("SELECT PropertyName FROM TExdParaDetail WHERE MainID = ? ORDER BY SortIdx, ID"),
                       {1}, &error);
    QVERIFY2(q, qPrintable(error));
    QStringList expected = BasicExcel::lotKeyCaptions();
    while (q->next())
        expected << q->value(0).toString();
    // The query is released first so nothing still uses the connection when it closes.
    q.reset();
    dm.close();
    QCOMPARE(BasicExcel::templateHeadings(QStringLiteral("拍品表")), expected);
}

void TestBasicExcel::xlsxFormatting_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : BasicExcel::templateNames())
        QTest::newRow(qPrintable(name)) << name;
}

// Headings bold, code columns (and their headings) formatted "@", widths
// set, the heading row frozen.
void TestBasicExcel::xlsxFormatting()
{
    QFETCH(QString, name);
    const QString path = folder() + name + QStringLiteral(".xlsx");
    int err = 0;
    // The .xlsx is opened as a zip archive so its styles part and first sheet's XML can be read
    // directly.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    QVERIFY(zip);
    const QByteArray styles = xlsxReadPart(zip, "xl/styles.xml");
    const QByteArray sheet = xlsxReadPart(zip, "xl/worksheets/sheet1.xml");
    zip_close(zip);
    QVERIFY(!styles.isEmpty() && !sheet.isEmpty());

    QList<bool> boldFonts;
    struct Xf
    {
        int numFmt = 0;
        int font = 0;
    };
    QList<Xf> xfs;
    bool inCellXfs = false;
    // Fonts are indexed by order of appearance and marked bold when a <b> follows. The cellXfs
    // test runs on start and end tags alike, so only xf elements between them are collected.
    for (QXmlStreamReader x(styles); !x.atEnd();) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("font"))
            boldFonts << false;
        else if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("b") && !boldFonts.isEmpty())
            boldFonts.last() = true;
        else if (x.name() == QLatin1String("cellXfs"))
            inCellXfs = t == QXmlStreamReader::StartElement;
        else if (t == QXmlStreamReader::StartElement && inCellXfs && x.name() == QLatin1String("xf"))
            xfs << Xf{x.attributes().value(QLatin1String("numFmtId")).toInt(),
                      x.attributes().value(QLatin1String("fontId")).toInt()};
    }
    constexpr int kTextFormat = 49; // Excel's built-in "@"

    QHash<QString, int> cellStyle;
    QHash<int, int> columnStyle;
    QHash<int, double> columnWidth;
    bool frozen = false;
    // Cell references map to style indexes; col ranges are 1-based, so min=2 max=3 fills 0-based
    // columns 1 and 2 with their style and width.
    for (QXmlStreamReader x(sheet); !x.atEnd();) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = x.attributes();
        if (x.name() == QLatin1String("c")) {
            cellStyle.insert(a.value(QLatin1String("r")).toString(), a.value(QLatin1String("s")).toInt());
        } else if (x.name() == QLatin1String("col")) {
            for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c) {
                columnStyle.insert(c - 1, a.value(QLatin1String("style")).toInt());
                columnWidth.insert(c - 1, a.value(QLatin1String("width")).toDouble());
            }
        } else if (x.name() == QLatin1String("pane")) {
            // Only a pane frozen after exactly one row, with no column split, counts.
            frozen = a.value(QLatin1String("state")) == QLatin1String("frozen")
                     && a.value(QLatin1String("ySplit")).toInt() == 1 && a.value(QLatin1String("xSplit")).isEmpty();
        }
    }
    QVERIFY(frozen);

    const QList<BasicExcel::Column> columns = BasicExcel::templateColumns(name);
    // With no data in a template, each c element is a heading cell, so the counts must match.
    QCOMPARE(cellStyle.size(), columns.size()); // row 1 only
    int codeColumns = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const BasicExcel::Column &col = columns.at(c);
        const QString ref = columnLetter(c) + QLatin1Char('1');
        QVERIFY2(cellStyle.contains(ref), qPrintable(ref));
        // Missing entries fall back through value(): an unknown style gives Xf{0,0}, and with it
        // font 0's boldness.
        const Xf heading = xfs.value(cellStyle.value(ref));
        QVERIFY2(boldFonts.value(heading.font), qPrintable(col.heading));
        const int expectedFormat = col.text ? kTextFormat : 0;
        QCOMPARE(heading.numFmt, expectedFormat);
        QCOMPARE(xfs.value(columnStyle.value(c)).numFmt, expectedFormat);
        // The written width may exceed the declared width but not fall short of it.
        QVERIFY2(columnWidth.value(c) >= col.width, qPrintable(col.heading));
        codeColumns += col.text ? 1 : 0;
    }
    // Every template starts with its code column.
    QVERIFY(columns.first().text);
    // At least one column must not be a code column, so a sheet formatted wholly as text fails.
    QVERIFY(codeColumns < columns.size());
}

void TestBasicExcel::xlsFormatting_data()
{
    xlsxFormatting_data();
}

// The same formatting in the BIFF8 records of the shipped .xls: headings in a
// bold font, code columns and their headings with the built-in "@", column
// widths, one frozen row.
void TestBasicExcel::xlsFormatting()
{
    QFETCH(QString, name);
    // A missing file or one without the compound-file signature yields an empty stream and fails
    // here.
    const QByteArray stream = workbookStream(fileBytes(folder() + name + QStringLiteral(".xls")));
    QVERIFY(!stream.isEmpty());
    auto u16 = [](const char *p) { return qFromLittleEndian<quint16>(p); };
    QList<int> fontWeights; // by BIFF font index: there is no font 4
    QList<QPair<int, int>> xfs; // font, format
    QHash<int, int> cellXf;
    QHash<int, int> columnXf;
    QHash<int, double> columnWidth;
    bool frozen = false;
    int frozenRows = 0;
    // Each record is a 16-bit type and a 16-bit size followed by that many bytes, checked against
    // the stream's end before its fields are used.
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const int type = u16(stream.constData() + at);
        const int size = u16(stream.constData() + at + 2);
        const char *d = stream.constData() + at + 4;
        QVERIFY(at + 4 + size <= stream.size());
        if (type == 0x0031) {
            // A placeholder goes in when the fifth font arrives, so list positions match the
            // file's font indices: the fifth record lands at index 5.
            if (fontWeights.size() == 4)
                fontWeights << 0;
            fontWeights << u16(d + 6);
        } else if (type == 0x00E0) {
            xfs << qMakePair(int(u16(d)), int(u16(d + 2)));
        } else if (type == 0x007D) {
            for (int c = u16(d); c <= u16(d + 2); ++c) {
                // Widths are stored in 256ths, e.g. 2560 gives 10.0; these column ranges are
                // already 0-based, unlike the .xlsx ones.
                columnWidth.insert(c, u16(d + 4) / 256.0);
                columnXf.insert(c, u16(d + 6));
            }
        } else if (type == 0x00FD) {
            QCOMPARE(u16(d), quint16(0)); // row 1 only
            cellXf.insert(u16(d + 2), u16(d + 4));
        } else if (type == 0x023E) {
            // Only the 0x0008 bit of the record's first field is taken as the frozen flag.
            frozen = (u16(d) & 0x0008) != 0;
        } else if (type == 0x0041) {
            frozenRows = u16(d + 2);
            QCOMPARE(u16(d), quint16(0)); // no frozen columns
        }
        at += 4 + size;
        // An end record met before any heading cell does not stop the scan, so it carries on into
        // the sheet's records.
        if (type == 0x000A && !cellXf.isEmpty())
            break; // the sheet's EOF; zeros pad the stream after it
    }
    QVERIFY(frozen);
    QCOMPARE(frozenRows, 1);

    constexpr int kTextFormat = 49;
    const QList<BasicExcel::Column> columns = BasicExcel::templateColumns(name);
    QCOMPARE(cellXf.size(), columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        const BasicExcel::Column &col = columns.at(c);
        // A column with no cell or no xf falls back to -1, whose weight reads as 0 and fails the
        // bold check.
        const QPair<int, int> heading = xfs.value(cellXf.value(c, -1), {-1, -1});
        // A weight of 700 or more counts as bold.
        QVERIFY2(fontWeights.value(heading.first) >= 700, qPrintable(col.heading));
        const int expectedFormat = col.text ? kTextFormat : 0;
        QCOMPARE(heading.second, expectedFormat);
        QCOMPARE(xfs.value(columnXf.value(c, -1), {-1, -1}).second, expectedFormat);
        QVERIFY2(columnWidth.value(c) >= col.width, qPrintable(col.heading));
    }
}

// A template the operator edited stays as it is; a missing one comes back.
void TestBasicExcel::layoutKeepsEditedTemplates()
{
    const QString editedXlsx = folder() + QStringLiteral("委托人.xlsx");
    const QString editedXls = folder() + QStringLiteral("竞买人.xls");
    XlsxTable mine;
    mine.title = QStringLiteral("委托人");
    mine.headings = BasicExcel::templateHeadings(QStringLiteral("委托人"));
    // The .xlsx becomes a valid workbook with one data row and the .xls plain text, so both differ
    // from the shipped assets.
    mine.rows = {{QStringLiteral("0001"), QStringLiteral("某某拍卖行")}};
    QString error;
    QVERIFY2(WriteXlsxTable(editedXlsx, mine, &error), qPrintable(error));
    {
        QFile f(editedXls);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("edited by the operator");
    }
    const QByteArray xlsxBefore = fileBytes(editedXlsx);
    const QByteArray xlsBefore = fileBytes(editedXls);
    const QString removedXlsx = folder() + QStringLiteral("报名表.xlsx");
    const QString removedXls = folder() + QStringLiteral("拍品表.xls");
    // Removing one template of each format checks that the layout restores both kinds.
    QVERIFY(QFile::remove(removedXlsx));
    QVERIFY(QFile::remove(removedXls));

    const InstallLayout::Result r =
        InstallLayout::layOut(m_root, QStringLiteral(QUILLON_ASSETS_DIR), m_root + QStringLiteral("quillon"));
    QVERIFY2(r.ok, qPrintable(r.problems.join(QLatin1Char('\n'))));
    QCOMPARE(fileBytes(editedXlsx), xlsxBefore);
    QCOMPARE(fileBytes(editedXls), xlsBefore);
    // The restored .xls must match the shipped asset byte for byte; the restored .xlsx is only
    // read back for its headings.
    QCOMPARE(fileBytes(removedXls), fileBytes(QStringLiteral(QUILLON_ASSETS_DIR "/BasicExcel/拍品表.xls")));
    QStringList sheets;
    SheetTable table;
    QVERIFY2(readTemplate(removedXlsx, &sheets, &table, &error), qPrintable(error));
    QCOMPARE(table.columns, BasicExcel::templateHeadings(QStringLiteral("报名表")));
    // No .part file may be left behind by the layout.
    QVERIFY(QDir(folder()).entryList({QStringLiteral("*.part")}).isEmpty());
}

void TestBasicExcel::writeRefused()
{
    QTemporaryDir dir;
    struct Case
    {
        const char *what;
        QString name;
        QString file;
    };
    // An unknown template name and a target folder that does not exist must both fail with a
    // message and create no file.
    const QList<Case> cases{
        {"unknown template", QStringLiteral("拍品"), dir.filePath(QStringLiteral("拍品.xlsx"))},
        {"missing folder", QStringLiteral("报名表"), dir.filePath(QStringLiteral("none/报名表.xlsx"))},
    };
    for (const Case &c : cases) {
        QString error;
        QVERIFY2(!BasicExcel::writeXlsx(c.name, c.file, &error), c.what);
        QVERIFY2(!error.isEmpty(), c.what);
        QVERIFY2(!QFileInfo::exists(c.file), c.what);
    }
    // The folder must stay empty, so no partial file under another name is left either.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(TestBasicExcel)
#include "tst_basicexcel.moc"
