// Display templates: the item line format, storing a template with its two
// files, loading, deleting, importing items and the templates a new
// installation starts with, on both engines.
#include "TestDb.h"

#include "app/TextUtil.h"
#include "display/DefaultTemplates.h"
#include "display/TemplateItem.h"
#include "display/TemplateKinds.h"
#include "display/TemplateStore.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

namespace {
// Used to count the TAB separators in formatted item text.
const QString T = QStringLiteral("\t");

// A line as the writer produces it for the designer's new item at 100, 50.
QString designerLine()
{
    // Every key in the writer's fixed order, each value followed by a TAB, including the last one;
    // the item tests compare formatting and parsing against this exact line.
    return QStringLiteral("ID=0\tLeft=100\tTop=50\tRight=273\tBottom=94\tWorWarp=0\tWorWarpWZCount=10\t"
                          "Text=文本标签\tFontName=宋体\tFontSize=32\tFontColor=255\tFontBold=0\tFontItalic=0\t"
                          "FontUnderline=0\tUseShadow=0\tShadowColor=0\tLabelType=0\tFieldName=\tDataType=0\t"
                          "HShowCenter=0\tHAlign=0\t");
}

// Returns -1 when the count query fails, so a broken read is not taken for an empty table.
int countRows(TDM &dm)
{
    auto q = dm.select(QStringLiteral("SELECT COUNT(*) FROM TFaceModel"));
    return q && q->next() ? q->value(0).toInt() : -1;
}
} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT
private slots:
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void kindCaptions();
    void designerItemLine();
    void readLine_data();
    void readLine();
    void badIntegerFailsTheWholeFile();
    void writerNeverBreaksTheLine();
    void storableText_data();
    void storableText();

    void saveAndLoadRowItemsAndPicture();
    void saveRefusesAnEmptyName();
    void failedFileWriteKeepsTheOldTemplate();
    void failedFileWriteOfANewTemplateLeavesNoRow();
    void rowWithoutFilesIsAnEmptyPage();
    void oldGbkItemFileIsRead();
    void badItemFileFailsTheLoad();
    void deleteRemovesRowAndFiles();
    void importAppendsTheOtherTemplatesItems();
    void listByKind();

    void freshTestDatabaseHasNoTemplates();
    void defaultTemplatesOnePerKind();

private:
    QString dir() const { return TemplateStore::modelDir(); }
    DisplayTemplate sample(const QString &name, int kind, int items) const;

    TDM m_dm;
    TestDb m_db;
};

// Builds an unsaved template with `items` designer items placed at (10i, 20i), left unselected.
// Each text carries the template name, a placeholder and the index, and odd items are bold so
// round trips check both values of a bool. A template that is not saved yet has ID -1, as
// saveRefusesAnEmptyName asserts.
DisplayTemplate TestTemplates::sample(const QString &name, int kind, int items) const
{
    DisplayTemplate t;
    t.row.ModelName = name;
    t.row.ModelType = kind;
    for (int i = 0; i < items; ++i) {
        TDisplayText it = TDisplayText::newDesignerItem(10 * i, 20 * i);
        it.Selected = false;
        it.Text = QStringLiteral("%1 [<拍品名称>] %2").arg(name).arg(i);
        it.FontBold = i % 2 == 1;
        t.items << it;
    }
    return t;
}

void TestTemplates::kindCaptions()
{
    // Captions read "kind:name" for kinds 0 to 8, one per kind; a kind outside that range falls
    // back to its bare number. Kinds 0 and 8 are shown on demand, while 5 and 7 are not.
    const QStringList c = TemplateKinds::captions();
    QCOMPARE(c.size(), TemplateKinds::Count);
    QCOMPARE(c.first(), QStringLiteral("0:系统名称"));
    QCOMPARE(c.at(5), QStringLiteral("5:竞价显示"));
    QCOMPARE(c.last(), QStringLiteral("8:中场提示"));
    QCOMPARE(TemplateKinds::caption(12), QStringLiteral("12"));
    QVERIFY(TemplateKinds::shownOnDemand(0) && TemplateKinds::shownOnDemand(8));
    QVERIFY(!TemplateKinds::shownOnDemand(5) && !TemplateKinds::shownOnDemand(7));
}

void TestTemplates::designerItemLine()
{
    // A new designer item starts selected, but Selected is not part of the line: reading it back
    // gives false while every other field matches.
    const TDisplayText item = TDisplayText::newDesignerItem(100, 50);
    QVERIFY(item.Selected);
    QCOMPARE(TemplateItem::GetContentFromItem(item), designerLine());
    auto back = TemplateItem::ReadyAField(designerLine());
    QVERIFY(back);
    QVERIFY(!back->Selected);
    TDisplayText expected = item;
    expected.Selected = false;
    QCOMPARE(*back, expected);
}

void TestTemplates::readLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("hAlign");

    // Turns HAlign and FontBold on, so the row proves that a 1 is read as true.
    QString full = designerLine();
    full.replace(QStringLiteral("HAlign=0"), QStringLiteral("HAlign=1"))
        .replace(QStringLiteral("FontBold=0"), QStringLiteral("FontBold=1"));
    QTest::newRow("written line") << full << 100 << QStringLiteral("文本标签") << QStringLiteral("宋体") << 32 << true
                                  << true;
    // Dropping the trailing TAB leaves HAlign with an empty value, which reads as false: a value
    // is only taken up to its TAB.
    QString noTab = full;
    noTab.chop(1);
    QTest::newRow("last field without TAB reads empty") << noTab << 100 << QStringLiteral("文本标签")
                                                        << QStringLiteral("宋体") << 32 << true << false;
    // "FontSize=40" without a TAB reads as 0. A missing key reads as "0" even for string fields
    // such as FontName and Text.
    QTest::newRow("integer last field without TAB reads 0")
        << QStringLiteral("Text=x\tFontSize=40") << 0 << QStringLiteral("x") << QStringLiteral("0") << 0 << false
        << false;
    QTest::newRow("missing keys read as 0") << QStringLiteral("Left=7\t") << 7 << QStringLiteral("0")
                                            << QStringLiteral("0") << 0 << false << false;
    QTest::newRow("keys in any order")
        << QStringLiteral("HAlign=1\tFontSize=20\tText=甲\tLeft=3\tFontName=黑体\tFontBold=1\t") << 3
        << QStringLiteral("甲") << QStringLiteral("黑体") << 20 << true << true;
    // A key's value is taken at the first "Key=" in the line, so "FontSize=48" inside Text shadows
    // the real FontSize=32 written later. Left, which is written before Text, is unaffected.
    QString fontSizeInText = designerLine();
    fontSizeInText.replace(QStringLiteral("Text=文本标签"), QStringLiteral("Text=字号FontSize=48"));
    QTest::newRow("FontSize= inside Text wins for the keys after Text")
        << fontSizeInText << 100 << QStringLiteral("字号FontSize=48") << QStringLiteral("宋体") << 48 << false << false;
    // A value runs to the next TAB, so any = signs inside it are kept.
    QString eq = designerLine();
    eq.replace(QStringLiteral("Text=文本标签"), QStringLiteral("Text=a=b==c"));
    QTest::newRow("value holding =") << eq << 100 << QStringLiteral("a=b==c") << QStringLiteral("宋体") << 32 << false
                                     << false;
    // A leading sign is accepted for integers, whether it is - or +.
    QTest::newRow("negative and signed numbers")
        << QStringLiteral("Left=-20\tFontSize=+12\t") << -20 << QStringLiteral("0") << QStringLiteral("0") << 12
        << false << false;
    // "true" and " 1" are not errors; they just read as false, because only an exact 1 is true.
    QTest::newRow("boolean true only for 1")
        << QStringLiteral("FontBold=true\tHAlign= 1\t") << 0 << QStringLiteral("0") << QStringLiteral("0") << 0 << false
        << false;
    // The full int range parses; one past INT_MAX (2147483648) is rejected in
    // badIntegerFailsTheWholeFile.
    QTest::newRow("extremes of int") << QStringLiteral("Left=-2147483648\tFontSize=2147483647\t") << int(INT_MIN)
                                     << QStringLiteral("0") << QStringLiteral("0") << int(INT_MAX) << false << false;
    // An empty line is not an error and gives the same defaults as missing keys.
    QTest::newRow("empty line") << QString() << 0 << QStringLiteral("0") << QStringLiteral("0") << 0 << false << false;
}

void TestTemplates::readLine()
{
    QFETCH(QString, line);
    QString error;
    auto item = TemplateItem::ReadyAField(line, &error);
    QVERIFY2(item, qPrintable(error));
    QTEST(item->Left, "left");
    QTEST(item->Text, "text");
    QTEST(item->FontName, "fontName");
    QTEST(item->FontSize, "fontSize");
    QTEST(item->FontBold, "bold");
    QTEST(item->HAlign, "hAlign");
}

void TestTemplates::badIntegerFailsTheWholeFile()
{
    // Non-digits, a unit suffix, values beyond int, a lone minus sign and hex are all refused. The
    // last entry fails because the key found inside Text comes before the real one.
    const QStringList bad = {QStringLiteral("FontSize=大\t"), QStringLiteral("Left=12px\t"),
                             QStringLiteral("Top=99999999999\t"), QStringLiteral("Top=2147483648\t"),
                             QStringLiteral("Left=-\t"), QStringLiteral("Left=0x10\t"),
                             // Text ahead of the real key decides, and it is not a number.
                             QStringLiteral("Text=FontSize=大\tFontSize=32\t")};
    for (const QString &line : bad) {
        QString error;
        QVERIFY2(!TemplateItem::ReadyAField(line, &error), qPrintable(line));
        QVERIFY(!error.isEmpty());
        const QString file = designerLine() + QStringLiteral("\r\n") + line + QStringLiteral("\r\n");
        QVERIFY(!TemplateItem::parseItems(file, &error));
        QVERIFY2(error.startsWith(QStringLiteral("第2行")), qPrintable(error));
    }
    QCOMPARE(TemplateItem::readErrorMessage(), QStringLiteral("读取数据库发生错误！"));

    // Why the designer must refuse such a text: once written, the whole file
    // no longer reads.
    TDisplayText item = TDisplayText::newDesignerItem(0, 0);
    // Formatting such a text succeeds; only parsing the result fails, which is why the designer
    // has to check texts before they are stored.
    item.Text = QStringLiteral("FontSize=大");
    QVERIFY(!TemplateItem::parseItems(TemplateItem::formatItems({item})));
}

void TestTemplates::writerNeverBreaksTheLine()
{
    TDisplayText a = TDisplayText::newDesignerItem(1, 2);
    a.Selected = false;
    // The writer turns TAB, CR and LF into spaces ("甲\t乙\r\n丙" becomes "甲 乙  丙", since CR and LF
    // each give one space), so the item stays on one line.
    a.Text = QStringLiteral("甲\t乙\r\n丙");
    a.FieldName = QStringLiteral("f\tg");
    TDisplayText b = a;
    b.Text = QStringLiteral("[<总价>] 元");
    b.FieldName = QStringLiteral("Total");
    b.FontColor = -16777201; // a system colour value must survive as it is
    b.HShowCenter = true;
    b.UseShadow = true;
    const QString text = TemplateItem::formatItems({a, b});
    QCOMPARE(text.count(QStringLiteral("\r\n")), 2);
    // 42 TABs is 21 fields times two items, so none of the TABs from Text or FieldName survive.
    QCOMPARE(text.count(T), 42);
    auto back = TemplateItem::parseItems(text);
    QVERIFY(back);
    QCOMPARE(back->size(), 2);
    QCOMPARE(back->at(0).Text, QStringLiteral("甲 乙  丙"));
    QCOMPARE(back->at(0).FieldName, QStringLiteral("f g"));
    // An item with no TAB or line break in it round-trips exactly, including the negative colour
    // value and both flags.
    QCOMPARE(back->at(1), b);
    // Blank lines, LF-only and CR-only endings.
    auto mixed = TemplateItem::parseItems(QStringLiteral("\n") + TemplateItem::GetContentFromItem(b) +
                                          QStringLiteral("\r  \n") + TemplateItem::GetContentFromItem(b));
    QVERIFY(mixed);
    QCOMPARE(mixed->size(), 2);
}

// A text may not hold a key that is written after Text, because the reader would find that key
// first. A key written before Text, such as Left, is harmless because the real one comes first.
// TAB and line breaks are refused outright.
void TestTemplates::storableText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("storable");
    QTest::newRow("plain") << QStringLiteral("文本标签") << true;
    QTest::newRow("placeholder") << QStringLiteral("[<总价>] 元") << true;
    QTest::newRow("equals sign") << QStringLiteral("a=b") << true;
    QTest::newRow("key written before Text") << QStringLiteral("Left=3") << true;
    QTest::newRow("key written after Text") << QStringLiteral("字号FontSize=48") << false;
    QTest::newRow("last key") << QStringLiteral("xHAlign=1") << false;
    QTest::newRow("TAB") << QStringLiteral("甲\t乙") << false;
    QTest::newRow("line break") << QStringLiteral("甲\r\n乙") << false;
}

void TestTemplates::storableText()
{
    QFETCH(QString, text);
    QFETCH(bool, storable);
    QString why;
    QCOMPARE(TemplateItem::isStorableText(text, &why), storable);
    // `why` is filled exactly when the text is refused. A storable text must also survive a
    // format-and-read round trip unchanged.
    QCOMPARE(why.isEmpty(), storable);
    if (!storable)
        return;
    TDisplayText item = TDisplayText::newDesignerItem(0, 0);
    item.Selected = false;
    item.Text = text;
    QCOMPARE(TemplateItem::ReadyAField(TemplateItem::GetContentFromItem(item)), item);
}

void TestTemplates::saveAndLoadRowItemsAndPicture()
{
    DisplayTemplate t = sample(QStringLiteral("竞价页"), 5, 3);
    t.row.IncludePIC = 1;
    t.row.PICLeft = 11;
    t.row.PICTop = 22;
    t.row.PICWidth = 333;
    t.row.PICHeight = 244;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(20, 40, 160));
    t.background = picture;
    QString message, detail;
    // Saving a new template inserts its row and writes its ID back into t.
    QVERIFY2(TemplateStore::SaveData(m_dm, t, dir(), &message, &detail), qPrintable(detail));
    QVERIFY(t.row.ID > 0);
    QCOMPARE(countRows(m_dm), 1);

    // The item file is UTF-8 text, one CR LF ended line per item.
    QFile f(TemplateStore::itemFilePath(dir(), t.row.ID));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    QVERIFY(raw.contains(QStringLiteral("竞价页 [<拍品名称>] 0").toUtf8()));
    // Three items give three lines, and each line's last value ends in a TAB before the CR LF.
    QCOMPARE(raw.count("\r\n"), 3);
    QVERIFY(raw.endsWith("\t\r\n"));
    // The picture is stored as JPEG whatever its extension suggests.
    QCOMPARE(QImageReader(TemplateStore::backgroundPath(dir(), t.row.ID)).format(), QByteArray("jpeg"));
    // Files are first written under a .tmp name; none may be left after a successful save.
    QVERIFY(QDir(dir()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());

    DisplayTemplate back;
    QCOMPARE(TemplateStore::ReadyData(m_dm, t.row.ID, dir(), &back, &detail), TemplateStore::LoadStatus::Ok);
    QCOMPARE(back.row.ID, t.row.ID);
    QCOMPARE(back.row.ModelName, QStringLiteral("竞价页"));
    QCOMPARE(back.row.ModelType, 5);
    QCOMPARE(back.row.IncludePIC, 1);
    QCOMPARE(QRect(back.row.PICLeft, back.row.PICTop, back.row.PICWidth, back.row.PICHeight), QRect(11, 22, 333, 244));
    QCOMPARE(back.items, t.items);
    QCOMPARE(back.background.size(), QSize(64, 48));
    const QColor c = back.background.pixelColor(30, 20);
    // JPEG is lossy, so the colour is compared within a tolerance instead of exactly.
    QVERIFY(qAbs(c.red() - 20) < 8 && qAbs(c.green() - 40) < 8 && qAbs(c.blue() - 160) < 8);

    // Saving again updates the same row and replaces the item file.
    back.row.ModelName = QStringLiteral("竞价页二");
    back.items.removeLast();
    QVERIFY(TemplateStore::SaveData(m_dm, back, dir(), &message, &detail));
    QCOMPARE(back.row.ID, t.row.ID);
    QCOMPARE(countRows(m_dm), 1);
    DisplayTemplate again;
    QCOMPARE(TemplateStore::ReadyData(m_dm, t.row.ID, dir(), &again), TemplateStore::LoadStatus::Ok);
    QCOMPARE(again.row.ModelName, QStringLiteral("竞价页二"));
    QCOMPARE(again.items.size(), 2);
    // The second save still carries the background that was loaded, so the picture is kept.
    QVERIFY(again.hasBackground());
}

void TestTemplates::saveRefusesAnEmptyName()
{
    // A name of only spaces counts as empty. The refusal writes no row and leaves the ID at -1.
    DisplayTemplate t = sample(QStringLiteral("  "), 0, 1);
    QString message;
    QVERIFY(!TemplateStore::SaveData(m_dm, t, dir(), &message));
    QCOMPARE(message, QStringLiteral("请输入模板名称！"));
    QCOMPARE(countRows(m_dm), 0);
    QCOMPARE(t.row.ID, -1);
}

void TestTemplates::failedFileWriteKeepsTheOldTemplate()
{
    DisplayTemplate t = sample(QStringLiteral("原模板"), 1, 2);
    QString message, detail;
    QVERIFY(TemplateStore::SaveData(m_dm, t, dir(), &message, &detail));
    const QString itemFile = TemplateStore::itemFilePath(dir(), t.row.ID);
    const QByteArray before = [&] {
        QFile f(itemFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // A folder where the picture's temporary file should go makes that write fail.
    QVERIFY(QDir().mkpath(TemplateStore::backgroundPath(dir(), t.row.ID) + QStringLiteral(".tmp")));
    DisplayTemplate changed = t;
    changed.row.ModelName = QStringLiteral("改过的");
    changed.items << TDisplayText::newDesignerItem(5, 5);
    changed.background = QImage(8, 8, QImage::Format_RGB32);
    changed.background.fill(Qt::red);
    // The picture write fails, so the whole save fails with the general storage message and a
    // non-empty detail.
    QVERIFY(!TemplateStore::SaveData(m_dm, changed, dir(), &message, &detail));
    QCOMPARE(message, QStringLiteral("存储数据发生错误！"));
    QVERIFY(!detail.isEmpty());

    DisplayTemplate back;
    QCOMPARE(TemplateStore::ReadyData(m_dm, t.row.ID, dir(), &back), TemplateStore::LoadStatus::Ok);
    // Neither the row nor the item file was replaced: the name and the file bytes are still the
    // old ones, and no temporary item file is left.
    QCOMPARE(back.row.ModelName, QStringLiteral("原模板"));
    QFile f(itemFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(!QFileInfo::exists(itemFile + QStringLiteral(".tmp")));
}

void TestTemplates::failedFileWriteOfANewTemplateLeavesNoRow()
{
    // The template folder cannot be made under a plain file.
    const QString blocker = m_db.installDir() + QStringLiteral("blocker");
    QFile b(blocker);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.close();
    DisplayTemplate t = sample(QStringLiteral("新模板"), 2, 1);
    QString message;
    // Saving into a folder that cannot be created must not leave an inserted row behind, and the
    // template keeps ID -1.
    QVERIFY(!TemplateStore::SaveData(m_dm, t, blocker + QStringLiteral("/ModelFile/"), &message));
    QCOMPARE(message, QStringLiteral("存储数据发生错误！"));
    QCOMPARE(countRows(m_dm), 0);
    QCOMPARE(t.row.ID, -1);
}

void TestTemplates::rowWithoutFilesIsAnEmptyPage()
{
    // A row entered without files loads as Ok with no items and no background, while an unknown ID
    // gives NotFound rather than Failed.
    const int id = m_dm.insert(QStringLiteral("TFaceModel"),
                               {{QStringLiteral("ModelName"), QStringLiteral("空页")}, {QStringLiteral("ModelType"), 8}});
    QVERIFY(id > 0);
    DisplayTemplate t;
    QCOMPARE(TemplateStore::ReadyData(m_dm, id, dir(), &t), TemplateStore::LoadStatus::Ok);
    QCOMPARE(t.row.ModelName, QStringLiteral("空页"));
    QCOMPARE(t.row.ModelType, 8);
    QVERIFY(t.items.isEmpty());
    QVERIFY(!t.hasBackground());
    QCOMPARE(TemplateStore::ReadyData(m_dm, id + 1000, dir(), &t), TemplateStore::LoadStatus::NotFound);

    // A picture file that is not a picture is skipped like a missing one.
    QFile junk(TemplateStore::backgroundPath(dir(), id));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a jpeg");
    junk.close();
    QCOMPARE(TemplateStore::ReadyData(m_dm, id, dir(), &t), TemplateStore::LoadStatus::Ok);
    QVERIFY(!t.hasBackground());
}

void TestTemplates::oldGbkItemFileIsRead()
{
    const int id = m_dm.insert(QStringLiteral("TFaceModel"),
                               {{QStringLiteral("ModelName"), QStringLiteral("旧")}, {QStringLiteral("ModelType"), 0}});
    // The item file is written in GB18030 bytes; loading still yields the same Chinese text and
    // font name.
    QStringEncoder gbk("GB18030");
    QFile f(TemplateStore::itemFilePath(dir(), id));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(gbk(designerLine() + QStringLiteral("\r\n")));
    f.close();
    DisplayTemplate t;
    QCOMPARE(TemplateStore::ReadyData(m_dm, id, dir(), &t), TemplateStore::LoadStatus::Ok);
    QCOMPARE(t.items.size(), 1);
    QCOMPARE(t.items.first().Text, QStringLiteral("文本标签"));
    QCOMPARE(t.items.first().FontName, QStringLiteral("宋体"));
}

void TestTemplates::badItemFileFailsTheLoad()
{
    const int id = m_dm.insert(QStringLiteral("TFaceModel"),
                               {{QStringLiteral("ModelName"), QStringLiteral("坏")}, {QStringLiteral("ModelType"), 0}});
    // The second line has a non-numeric FontSize, so the whole load fails, and the detail names
    // the key.
    QVERIFY(writeTextFile(TemplateStore::itemFilePath(dir(), id),
                          designerLine() + QStringLiteral("\r\nLeft=10\tFontSize=大\t\r\n")));
    DisplayTemplate t;
    QString detail;
    QCOMPARE(TemplateStore::ReadyData(m_dm, id, dir(), &t, &detail), TemplateStore::LoadStatus::Failed);
    QVERIFY(detail.contains(QStringLiteral("FontSize")));
}

void TestTemplates::deleteRemovesRowAndFiles()
{
    DisplayTemplate keep = sample(QStringLiteral("留下"), 3, 1);
    DisplayTemplate gone = sample(QStringLiteral("删掉"), 3, 2);
    gone.background = QImage(10, 10, QImage::Format_RGB32);
    gone.background.fill(Qt::blue);
    QString message;
    QVERIFY(TemplateStore::SaveData(m_dm, keep, dir(), &message));
    QVERIFY(TemplateStore::SaveData(m_dm, gone, dir(), &message));
    QVERIFY(QFileInfo::exists(TemplateStore::backgroundPath(dir(), gone.row.ID)));

    // Removing deletes the row, its item file and its picture, while the other template's files
    // remain.
    QVERIFY(TemplateStore::remove(m_dm, gone.row.ID, dir(), &message));
    QCOMPARE(countRows(m_dm), 1);
    QVERIFY(!QFileInfo::exists(TemplateStore::backgroundPath(dir(), gone.row.ID)));
    QVERIFY(!QFileInfo::exists(TemplateStore::itemFilePath(dir(), gone.row.ID)));
    QVERIFY(QFileInfo::exists(TemplateStore::itemFilePath(dir(), keep.row.ID)));
    // Deleting again (or a template without files) is not an error.
    QVERIFY(TemplateStore::remove(m_dm, gone.row.ID, dir(), &message));
}

void TestTemplates::importAppendsTheOtherTemplatesItems()
{
    DisplayTemplate source = sample(QStringLiteral("来源"), 4, 2);
    QString message;
    QVERIFY(TemplateStore::SaveData(m_dm, source, dir(), &message));
    DisplayTemplate target = sample(QStringLiteral("目标"), 4, 1);
    // The source's items are appended after the target's own item, in their original order.
    QVERIFY(TemplateStore::importItems(target, source.row.ID, dir()));
    QCOMPARE(target.items.size(), 3);
    QCOMPARE(target.items.at(1), source.items.at(0));
    QCOMPARE(target.items.at(2), source.items.at(1));
    // A template without an item file adds nothing.
    QVERIFY(TemplateStore::importItems(target, source.row.ID + 500, dir()));
    QCOMPARE(target.items.size(), 3);
    // A broken file changes nothing.
    QVERIFY(writeTextFile(TemplateStore::itemFilePath(dir(), source.row.ID), QStringLiteral("Left=x\t\r\n")));
    QVERIFY(!TemplateStore::importItems(target, source.row.ID, dir()));
    QCOMPARE(target.items.size(), 3);
}

void TestTemplates::listByKind()
{
    QString message;
    for (const auto &[name, kind] : {std::pair{QStringLiteral("甲"), 5}, {QStringLiteral("乙"), 0},
                                     {QStringLiteral("丙"), 5}, {QStringLiteral("丁"), 7}}) {
        DisplayTemplate t = sample(name, kind, 0);
        QVERIFY(TemplateStore::SaveData(m_dm, t, dir(), &message));
    }
    // Within kind 5 the order is the save order, 甲 then 丙.
    auto bidding = TemplateStore::listByKind(m_dm, 5);
    QVERIFY(bidding);
    QCOMPARE(bidding->size(), 2);
    QCOMPARE(bidding->at(0).ModelName, QStringLiteral("甲"));
    QCOMPARE(bidding->at(1).ModelName, QStringLiteral("丙"));
    // A kind of -1 lists every template: kind 0 first, then kind 5, then kind 7.
    auto all = TemplateStore::listByKind(m_dm, -1);
    QVERIFY(all);
    QStringList names;
    for (const TemplateRow &r : *all)
        names << r.ModelName;
    QCOMPARE(names, (QStringList{QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("丙"),
                                 QStringLiteral("丁")}));
    // A kind with no templates gives an empty list, not a failed read.
    QVERIFY(TemplateStore::listByKind(m_dm, 3)->isEmpty());
}

void TestTemplates::freshTestDatabaseHasNoTemplates()
{
    QCOMPARE(countRows(m_dm), 0);
    // A fresh test database starts with no rows and no files in the template folder, so the later
    // tests see only what they save.
    QVERIFY(QDir(dir()).entryList(QDir::Files).isEmpty());
}

void TestTemplates::defaultTemplatesOnePerKind()
{
    QString error;
    QVERIFY2(DefaultTemplates::install(m_dm, dir(), &error), qPrintable(error));
    auto rows = TemplateStore::listByKind(m_dm, -1);
    QVERIFY(rows);
    // One template per kind, listed so that row index equals kind.
    QCOMPARE(rows->size(), TemplateKinds::Count);

    QString allTexts;
    for (int kind = 0; kind < TemplateKinds::Count; ++kind) {
        const TemplateRow &row = rows->at(kind);
        QCOMPARE(row.ModelType, kind);
        QVERIFY(!row.ModelName.isEmpty());
        DisplayTemplate t;
        QCOMPARE(TemplateStore::ReadyData(m_dm, row.ID, dir(), &t, &error), TemplateStore::LoadStatus::Ok);
        QVERIFY2(!t.items.isEmpty(), qPrintable(row.ModelName));
        // Each default template has items and a 1024 by 768 background.
        QCOMPARE(t.background.size(), QSize(1024, 768));
        // Every line of the stored file parses on its own.
        const QString text = readTextFile(TemplateStore::itemFilePath(dir(), row.ID));
        // Each stored line must parse on its own, as the reader sees it, not just the parsed file
        // as a whole.
        for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            QVERIFY2(TemplateItem::ReadyAField(line), qPrintable(line));
        for (const TDisplayText &it : t.items) {
            // Every item starts on the 1024 by 768 page, never uses both HAlign and HShowCenter,
            // and has LabelType 0.
            QVERIFY(it.Left >= 0 && it.Left < 1024 && it.Top >= 0 && it.Top < 768);
            QVERIFY(!(it.HAlign && it.HShowCenter));
            QCOMPARE(it.LabelType, 0);
            allTexts += it.Text + QLatin1Char('\n');
        }
        if (row.IncludePIC) {
            const QRect area(row.PICLeft, row.PICTop, row.PICWidth, row.PICHeight);
            QVERIFY(QRect(0, 0, 1024, 768).contains(area));
        }
    }
    // Every placeholder and clock text listed must appear in at least one default template.
    const QStringList used = {
        QStringLiteral("[<拍品名称>]"), QStringLiteral("[<拍品编码>]"), QStringLiteral("[<起拍价>]"),
        QStringLiteral("[<增价幅度>]"), QStringLiteral("[<总价>]"),     QStringLiteral("[<单价>]"),
        QStringLiteral("[<号牌>]"),     QStringLiteral("[<成交价>]"),   QStringLiteral("[<佣金>]"),
        QStringLiteral("[<美圆总价>]"), QStringLiteral("[<港币总价>]"), QStringLiteral("[<欧圆总价>]"),
        QStringLiteral("[<拍卖会名称>]"), QStringLiteral("[<主办单位名称>]"), QStringLiteral("[<当前日期>]"),
        QStringLiteral("[<交易序号>]"), QStringLiteral("当前时间"),     QStringLiteral("倒计时")};
    for (const QString &p : used)
        QVERIFY2(allTexts.contains(p), qPrintable(p));
    // The progress table is an item of its own that wraps at its line breaks.
    QVERIFY(allTexts.contains(QStringLiteral("\n[<拍卖进度表>]\n")));

    // A database that has templates keeps them as they are.
    QVERIFY(DefaultTemplates::install(m_dm, dir(), &error));
    QCOMPARE(countRows(m_dm), TemplateKinds::Count);
}

QTEST_MAIN(TestTemplates)
#include "tst_db_templates.moc"
