// Filling placeholders in rich text: the ten-occurrence limit, the format a
// value takes over, blanks for empty values, values never filled again,
// placeholders split over formats, and broken templates.
#include "documents/DocGenerator.h"
#include "documents/Placeholders.h"

#include <QtTest>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using Values = PlaceholderValues;
// Registers the value list with the meta-type system, which QTest::addColumn and QFETCH need to
// carry it through the data table.
Q_DECLARE_METATYPE(PlaceholderValues)

namespace {

// Builds one pair whose key goes through Placeholders::key, so the rows below give bare names
// while the templates write them inside "[<" and ">]"; the empty-key row in fillsText_data builds
// its pair directly instead.
PlaceholderValue line(const char *name, const QString &value)
{
    return {Placeholders::key(QString::fromUtf8(name)), value};
}

// The format of the character at `pos` (the cursor after it reports it).
QTextCharFormat formatAt(QTextDocument &doc, int pos)
{
    QTextCursor c(&doc);
    c.setPosition(pos + 1);
    return c.charFormat();
}

} // namespace

// Each slot with a _data twin runs once for every row its twin adds; the others run once.
class TestPlaceholders : public QObject
{
    Q_OBJECT
private slots:
    void fillsText_data();
    void fillsText();
    void valueTakesThePlaceholdersFirstCharacterFormat_data();
    void valueTakesThePlaceholdersFirstCharacterFormat();
    void fillsInsideTableCells();
    void brokenTemplatesDoNotCrash_data();
    void brokenTemplatesDoNotCrash();
    void generatedHtmlKeepsTheFormat();
};

// Each row gives the input, the values, the plain text expected afterwards and the count
// substitute must return; fillsText loads the input as HTML or as plain text depending on how it
// looks.
void TestPlaceholders::fillsText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("replaced");

    // Twelve copies of one placeholder: substitute fills the first ten with "铺" and returns 10,
    // and the last two stay as written.
    const QString twelve = QStringLiteral("[<拍品名称>]").repeated(12);
    QTest::newRow("twelve occurrences: first ten filled")
        << twelve << Values{line("拍品名称", QStringLiteral("铺"))}
        << QStringLiteral("铺").repeated(10) + QStringLiteral("[<拍品名称>]").repeated(2) << 10;
    // An empty value leaves a single space where the placeholder stood, and it still counts as one
    // replacement.
    QTest::newRow("empty value becomes one blank")
        << QStringLiteral("提供方：[<提供方>]。") << Values{line("提供方", QString())}
        << QStringLiteral("提供方： 。") << 1;
    // The first value inserts "[<乙>]", which stays as text; only the placeholder written in the
    // template gets "b", so the count is 2, one per key.
    QTest::newRow("value holding a later key is not filled again")
        << QStringLiteral("[<甲>] [<乙>]")
        << Values{line("甲", QStringLiteral("[<乙>]")), line("乙", QStringLiteral("b"))}
        << QStringLiteral("[<乙>] b") << 2;
    // Each of the two occurrences gets "x[<甲>]" once; the inserted copies are not searched again,
    // so substitution ends with a count of 2.
    QTest::newRow("value holding its own key does not loop")
        << QStringLiteral("[<甲>][<甲>]") << Values{line("甲", QStringLiteral("x[<甲>]"))}
        << QStringLiteral("x[<甲>]x[<甲>]") << 2;
    // The earlier value sits behind text that shrinks, then ahead of text
    // that grows: its protection must move with it.
    QTest::newRow("protected value moves with edits before it")
        << QStringLiteral("[<乙乙乙乙>]|[<甲>]|[<丙>]")
        << Values{line("甲", QStringLiteral("A[<丙>]A")), line("乙乙乙乙", QString()),
                  line("丙", QStringLiteral("ccccccccccccccc"))}
        << QStringLiteral(" |A[<丙>]A|ccccccccccccccc") << 3;
    // With two lines for one key only the first value, "1", is used, and the count stays 1.
    QTest::newRow("first line of a key wins")
        << QStringLiteral("[<数量>]") << Values{line("数量", QStringLiteral("1")), line("数量", QStringLiteral("2"))}
        << QStringLiteral("1") << 1;
    // The key "ABC" still finds "[<abc>]".
    QTest::newRow("search ignores letter case")
        << QStringLiteral("[<abc>]") << Values{line("ABC", QStringLiteral("v"))} << QStringLiteral("v") << 1;
    // The bold run ends inside the key, yet the plain text "[<拍品名称>]" across both runs is replaced
    // as one placeholder.
    QTest::newRow("split over formats is one placeholder")
        << QStringLiteral("<b>[&lt;拍品</b>名称&gt;]") << Values{line("拍品名称", QStringLiteral("商铺"))}
        << QStringLiteral("商铺") << 1;
    // A paragraph break inside the key stops the match: nothing is replaced, and toPlainText shows
    // the break as "\n".
    QTest::newRow("split over paragraphs stays as written")
        << QStringLiteral("<p>[&lt;拍品</p><p>名称&gt;]</p>") << Values{line("拍品名称", QStringLiteral("商铺"))}
        << QStringLiteral("[<拍品\n名称>]") << 0;
    // The "\r\n" pair in the value comes out as a single "\n" in the plain text.
    QTest::newRow("value with line break")
        << QStringLiteral("[<地址>]!") << Values{line("地址", QStringLiteral("一\r\n二"))}
        << QStringLiteral("一\n二!") << 1;
    QTest::newRow("absent placeholder and unknown value change nothing")
        << QStringLiteral("无") << Values{line("甲", QStringLiteral("x"))} << QStringLiteral("无") << 0;
    // A value with no key is skipped, so "[<>]" is left untouched.
    QTest::newRow("empty key is ignored") << QStringLiteral("[<>]") << Values{{QString(), QStringLiteral("x")}}
                                          << QStringLiteral("[<>]") << 0;
}

void TestPlaceholders::fillsText()
{
    QFETCH(QString, html);
    QFETCH(Values, values);
    QFETCH(QString, expected);
    QFETCH(int, replaced);

    QTextDocument doc;
    // Rows holding markup load as HTML with their runs and paragraphs; the others load as plain
    // text exactly as written.
    if (Qt::mightBeRichText(html))
        doc.setHtml(html);
    else
        doc.setPlainText(html);
    // substitute edits doc in place and returns how many placeholders it replaced.
    QCOMPARE(Placeholders::substitute(doc, values), replaced);
    QCOMPARE(doc.toPlainText(), expected);
}

// An invalid color means only that the green of a later run must not spread to the value; a point
// size of 0 skips the size check.
void TestPlaceholders::valueTakesThePlaceholdersFirstCharacterFormat_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<bool>("italic");

    QTest::newRow("bold red")
        << QStringLiteral("前<span style=\"font-weight:700; color:#ff0000;\">[&lt;竞得人&gt;]</span>后") << true
        << QColor(Qt::red) << 0.0 << false;
    QTest::newRow("bold red at the start of a paragraph")
        << QStringLiteral("<p>首行</p><p><span style=\"font-weight:700; color:#ff0000;\">[&lt;竞得人&gt;]</span>后</p>")
        << true << QColor(Qt::red) << 0.0 << false;
    QTest::newRow("size and italic")
        << QStringLiteral("前<span style=\"font-size:20pt; font-style:italic;\">[&lt;竞得人&gt;]</span>后") << false
        << QColor() << 20.0 << true;
    // In both split rows the first character of the placeholder sets the value's format, so the
    // green and the weight of the second run must not reach the value.
    QTest::newRow("split: bold first part decides")
        << QStringLiteral("前<b>[&lt;竞得</b><span style=\"color:#00ff00;\">人&gt;]</span>后") << true << QColor()
        << 0.0 << false;
    QTest::newRow("split: plain first part decides")
        << QStringLiteral("前[&lt;竞得<span style=\"font-weight:700; color:#00ff00;\">人&gt;]</span>后") << false
        << QColor() << 0.0 << false;
}

void TestPlaceholders::valueTakesThePlaceholdersFirstCharacterFormat()
{
    QFETCH(QString, html);
    QFETCH(bool, bold);
    QFETCH(QColor, color);
    QFETCH(double, pointSize);
    QFETCH(bool, italic);

    QTextDocument doc;
    doc.setHtml(html);
    // The format of "后" is read before substitution so it can be compared with the same character
    // afterwards.
    const QTextCharFormat after = formatAt(doc, doc.toPlainText().indexOf(QStringLiteral("后")));
    QCOMPARE(Placeholders::substitute(doc, {line("竞得人", QStringLiteral("张三公司"))}), 1);
    // Finding the value directly followed by "后" also shows that nothing of the placeholder was
    // left between them.
    const int at = doc.toPlainText().indexOf(QStringLiteral("张三公司后"));
    QVERIFY(at >= 0);

    // All four characters of the inserted value are checked, so a format applied only to its first
    // character fails.
    for (int pos = at; pos < at + 4; ++pos) {
        const QTextCharFormat f = formatAt(doc, pos);
        QCOMPARE(f.fontWeight() >= QFont::Bold, bold);
        QCOMPARE(f.fontItalic(), italic);
        if (color.isValid())
            QCOMPARE(f.foreground().color(), color);
        else
            QVERIFY(f.foreground().color() != QColor(0, 255, 0));
        if (pointSize > 0)
            QCOMPARE(f.fontPointSize(), pointSize);
    }
    // The text after the placeholder keeps its own format.
    const QTextCharFormat stillAfter = formatAt(doc, at + 4);
    // Position at + 4 is "后", the first character after the four-character value.
    QCOMPARE(stillAfter.fontWeight(), after.fontWeight());
    QCOMPARE(stillAfter.foreground(), after.foreground());
}

void TestPlaceholders::fillsInsideTableCells()
{
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p>[&lt;号牌&gt;]</p><table><tr><td>[&lt;号牌&gt;]</td><td>[&lt;竞得人&gt;]</td></tr>"
                               "</table><p>[&lt;竞得人&gt;]</p>"));
    // Two placeholders sit in paragraphs and two in table cells, so 4 are replaced; the empty
    // value becomes a blank, which is why "18" appears exactly twice.
    QCOMPARE(Placeholders::substitute(doc, {line("号牌", QStringLiteral("18")), line("竞得人", QString())}), 4);
    const QString text = doc.toPlainText();
    QVERIFY2(!text.contains(QStringLiteral("[<")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("18")), 2);
}

void TestPlaceholders::brokenTemplatesDoNotCrash_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut off inside a tag") << QByteArray("<html><body><p><b>[&lt;拍品名称&gt;]</b><span sty");
    QTest::newRow("unclosed table") << QByteArray("<table><tr><td>[&lt;号牌&gt;]<td><tr>");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe<\x01>[<\x80\x81", 14);
    QTest::newRow("only a key opener") << QByteArray("[<[<[<");
}

// Each damaged input goes through templateHtml and generate, and the result is read back; neither
// filled key may survive, whether or not the input held it.
void TestPlaceholders::brokenTemplatesDoNotCrash()
{
    QFETCH(QByteArray, content);
    const QString html = DocGenerator::generate(DocGenerator::templateHtml(content),
                                                {line("拍品名称", QStringLiteral("商铺")), line("号牌", QString())});
    QTextDocument back;
    back.setHtml(html);
    QVERIFY(!back.toPlainText().contains(QStringLiteral("[<拍品名称>]")));
    QVERIFY(!back.toPlainText().contains(QStringLiteral("[<号牌>]")));
}

void TestPlaceholders::generatedHtmlKeepsTheFormat()
{
    const QString html = DocGenerator::generate(
        QStringLiteral("<p>竞得人：<span style=\"font-weight:700; color:#ff0000;\">[&lt;竞得人&gt;]</span></p>"),
        {line("竞得人", QStringLiteral("李四"))});
    QTextDocument back;
    back.setHtml(html);
    QCOMPARE(back.toPlainText(), QStringLiteral("竞得人：李四"));
    // "竞得人：" is four characters long, so position 4 is the first character of the inserted value.
    const QTextCharFormat f = formatAt(back, 4);
    QVERIFY(f.fontWeight() >= QFont::Bold);
    QCOMPARE(f.foreground().color(), QColor(Qt::red));
}

QTEST_MAIN(TestPlaceholders)
#include "tst_placeholders.moc"
