/*
 * Pins down the text helpers with QtTest: pinyin initials of hanzi, clean-up of masked number
 * text, zero padding, digit and mobile-number checks, hex conversion, list lookup, substring
 * counting, file extensions and the reversible scramble. Most helpers get a pair of slots. The
 * _data slot declares columns and adds one named row per case; QtTest then runs the slot of the
 * same name once per row, where QFETCH reads the row and one QCOMPARE checks one call. The
 * remaining slots make several direct calls. The slots share no state apart from two constant
 * strings of range boundaries.
 */
#include "app/Pinyin.h"
#include "app/Scramble.h"
#include "app/TextUtil.h"

#include <QtTest>

class TestTextUtil : public QObject
{
    Q_OBJECT
private slots:
    void pinyinInitials_data();
    void pinyinInitials();
    void pinyinInitialsUpper_data();
    void pinyinInitialsUpper();
    void normalizeNumberText_data();
    void normalizeNumberText();
    void padZeros();
    void isAllDigits_data();
    void isAllDigits();
    void isMobileNumber_data();
    void isMobileNumber();
    void hexRoundTrip();
    void hexToBytes_data();
    void hexToBytes();
    void indexOfText();
    void countOccurrences_data();
    void countOccurrences();
    void fileExtensionOf_data();
    void fileExtensionOf();
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void scrambleKeepsOtherCharacters();
};

// The first and the last character of each initial's range in GB2312 level 1.
static const QString kFirstOfEach = QStringLiteral("啊芭擦搭蛾发噶哈击喀垃妈拿哦啪期然撒塌挖昔压匝");
// Both strings hold 23 characters in letter order, one for each letter of
// "ABCDEFGHJKLMNOPQRSTWXYZ", which has no I, U or V. A range boundary that is off by one code
// shows up as a wrong or blank letter at that position.
static const QString kLastOfEach = QStringLiteral("澳怖错堕贰咐过祸骏阔络穆诺沤瀑群弱所唾误迅孕座");

void TestTextUtil::pinyinInitials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name") << QStringLiteral("张三") << QStringLiteral("ZS");
    // Non-hanzi characters pass through in place and keep their own case, so the lower-case b
    // stays lower here.
    QTest::newRow("latin and digits stay in place") << QStringLiteral("A1张b三2") << QStringLiteral("A1ZbS2");
    QTest::newRow("first of each range") << kFirstOfEach << QStringLiteral("ABCDEFGHJKLMNOPQRSTWXYZ");
    QTest::newRow("last of each range") << kLastOfEach << QStringLiteral("ABCDEFGHJKLMNOPQRSTWXYZ");
    // The second character gives a blank rather than a letter, so the output still has one
    // character per input character.
    QTest::newRow("level 2 is a space") << QStringLiteral("王鑫") << QStringLiteral("W ");
    QTest::newRow("first level 2 code") << QStringLiteral("亍") << QStringLiteral(" ");
    QTest::newRow("full-width punctuation") << QStringLiteral("李，王") << QStringLiteral("L W");
    QTest::newRow("pinyin letter below the block") << QStringLiteral("é") << QStringLiteral(" ");
    // The emoji is two QChar units (a surrogate pair) yet yields a single '?', so the output can
    // be shorter than the input: four units in, three out.
    QTest::newRow("not in GBK is a question mark") << QStringLiteral("李😀王") << QStringLiteral("L?W");
    // A high surrogate with no low surrogate after it also yields '?' and does not swallow the 国
    // that follows.
    QTest::newRow("lone surrogate") << (QStringLiteral("中") + QChar(0xD800) + QStringLiteral("国"))
                                    << QStringLiteral("Z?G");
    // QString() is null, and QString equality treats null and empty alike, so either kind of
    // return passes.
    QTest::newRow("empty") << QString() << QString();
}

void TestTextUtil::pinyinInitials()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PinyinInitials(text), expected);
}

void TestTextUtil::pinyinInitialsUpper_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Unlike PinyinInitials, latin letters are upper-cased here, and the characters that gave a
    // blank there come out as a letter.
    QTest::newRow("name and latin upper-cased") << QStringLiteral("张三abc") << QStringLiteral("ZSABC");
    QTest::newRow("ranges") << kFirstOfEach + kLastOfEach
                            << QStringLiteral("ABCDEFGHJKLMNOPQRSTWXYZABCDEFGHJKLMNOPQRSTWXYZ");
    // Where PinyinInitials gives a blank for the last two characters, the upper variant gives Z.
    QTest::newRow("level 2 counts as Z") << QStringLiteral("王鑫亍") << QStringLiteral("WZZ");
    // The full-width comma and é both give blanks in PinyinInitials but count as A here.
    QTest::newRow("below the block counts as A") << QStringLiteral("李，é") << QStringLiteral("LAA");
    // The '?' for an uncoded character is kept; only letters are upper-cased.
    QTest::newRow("not in GBK") << QStringLiteral("a😀") << QStringLiteral("A?");
}

void TestTextUtil::pinyinInitialsUpper()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PinyinInitialsUpper(text), expected);
}

void TestTextUtil::normalizeNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A lone point becomes "0.0" by the rule; it reads as zero all the same.
    QTest::newRow("untouched decimal mask") << QStringLiteral("    .  ") << QStringLiteral("0.0");
    // Blanks alone, as an integer input mask leaves them, become "0" so the value still parses.
    QTest::newRow("untouched integer mask") << QStringLiteral("    ") << QStringLiteral("0");
    // The point with nothing after it is dropped along with the blanks, which leaves an integer
    // text.
    QTest::newRow("digits then point and blanks") << QStringLiteral("12 . ") << QStringLiteral("12");
    QTest::newRow("full number unchanged") << QStringLiteral("12.50") << QStringLiteral("12.50");
    QTest::newRow("point zero") << QStringLiteral(" .0 ") << QStringLiteral("0.0");
    // Blanks inside the number are removed, not just trimmed: "1 2.3 4" becomes "12.34".
    QTest::newRow("inner blanks") << QStringLiteral("1 2.3 4") << QStringLiteral("12.34");
    QTest::newRow("empty") << QString() << QStringLiteral("0");
    QTest::newRow("blank decimals") << QStringLiteral("  .5") << QStringLiteral(".5");
}

void TestTextUtil::normalizeNumberText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString normalized = NormalizeNumberText(text);
    QCOMPARE(normalized, expected);
    bool ok = false;
    normalized.toDouble(&ok);
    QVERIFY(ok);
}

// Both pads count QChar units, so the hanzi counts as one character, and neither cuts a text that
// is already longer than the width. PadRightZeros keeps existing leading zeros: "05" widens to
// "0500".
void TestTextUtil::padZeros()
{
    QCOMPARE(PadLeftZeros(QStringLiteral("7"), 4), QStringLiteral("0007"));
    QCOMPARE(PadLeftZeros(QStringLiteral("12345"), 4), QStringLiteral("12345"));
    QCOMPARE(PadLeftZeros(QStringLiteral("拍"), 3), QStringLiteral("00拍"));
    QCOMPARE(PadRightZeros(QStringLiteral("5"), 4), QStringLiteral("5000"));
    QCOMPARE(PadRightZeros(QStringLiteral("05"), 4), QStringLiteral("0500"));
    QCOMPARE(PadRightZeros(QStringLiteral("12345"), 4), QStringLiteral("12345"));
}

void TestTextUtil::isAllDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // An empty text is not all digits, although a lone sign is.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("digits") << QStringLiteral("0123") << true;
    QTest::newRow("plus sign") << QStringLiteral("+86") << true;
    QTest::newRow("minus sign") << QStringLiteral("-5") << true;
    // A single leading + or - passes even with no digit after it; a second sign makes the text
    // fail.
    QTest::newRow("sign alone") << QStringLiteral("+") << true;
    QTest::newRow("two signs") << QStringLiteral("+-5") << false;
    QTest::newRow("blank") << QStringLiteral("1 2") << false;
    // Only ASCII 0–9 count, so the full-width digit fails.
    QTest::newRow("full-width digit") << QStringLiteral("１2") << false;
    QTest::newRow("point") << QStringLiteral("1.5") << false;
}

void TestTextUtil::isAllDigits()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsAllDigits(text), expected);
}

void TestTextUtil::isMobileNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // The accepted range is 13000000000 to 18999999999 inclusive, checked on the trimmed text.
    QTest::newRow("lowest") << QStringLiteral("13000000000") << true;
    QTest::newRow("highest") << QStringLiteral("18999999999") << true;
    QTest::newRow("blanks trimmed") << QStringLiteral(" 13812345678 ") << true;
    QTest::newRow("below range") << QStringLiteral("12999999999") << false;
    QTest::newRow("above range") << QStringLiteral("19000000000") << false;
    QTest::newRow("ten digits") << QStringLiteral("1381234567") << false;
    QTest::newRow("twelve digits") << QStringLiteral("138123456789") << false;
    // The sign counts towards the eleven characters and is not a digit, so this text fails despite
    // its length.
    QTest::newRow("sign counts as a character") << QStringLiteral("+1381234567") << false;
    QTest::newRow("letter") << QStringLiteral("1381234567a") << false;
}

void TestTextUtil::isMobileNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsMobileNumber(text), expected);
}

void TestTextUtil::hexRoundTrip()
{
    // char(i) keeps the bit pattern of 128–255 whether char is signed or not, so all holds every
    // byte value once.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const QString hex = BytesToHex(all);
    // Each byte becomes two upper-case digits: 256 bytes give 512 characters, starting "000102"
    // and ending "FDFEFF".
    QCOMPARE(hex.size(), 512);
    QVERIFY(hex.startsWith(QStringLiteral("000102")));
    QVERIFY(hex.endsWith(QStringLiteral("FDFEFF")));
    QCOMPARE(HexToBytes(hex), all);
    QCOMPARE(HexToBytes(hex.toLower()), all);
    // The pointer-and-length overload converts only the given span: bytes 10 and 11 give "0A0B".
    QCOMPARE(BytesToHex(all.constData() + 10, 2), QStringLiteral("0A0B"));
}

void TestTextUtil::hexToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QString() << QByteArray();
    // Characters are taken in pairs, and a lone one forms no byte.
    QTest::newRow("single character") << QStringLiteral("A") << QByteArray();
    // The unpaired F at the end is ignored: 41 and 42 give "AB".
    QTest::newRow("odd last ignored") << QStringLiteral("4142F") << QByteArray("AB");
    // The expected bytes match a high digit times 16 plus a low digit, kept to eight bits. X
    // counts as 16, so "X0" gives 16×16+0 = 256, stored as 0x00. "0x" gives 0+16 = 0x10 and "0G"
    // gives 0+17 = 0x11.
    QTest::newRow("X is sixteen") << QStringLiteral("X0") << QByteArray(1, char(0x00));
    QTest::newRow("x lower case") << QStringLiteral("0x") << QByteArray(1, char(0x10));
    QTest::newRow("unknown is seventeen") << QStringLiteral("0G") << QByteArray(1, char(0x11));
}

void TestTextUtil::hexToBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(HexToBytes(text), expected);
}

// With the last argument false, only an exact match counts, so "姓" finds nothing. With true, the
// item must start with the search text: "姓" starts both 姓名 and 姓名拼音, and the first of them, index
// 1, is returned. "号" only ends 工号, so it is not found.
void TestTextUtil::indexOfText()
{
    const QStringList items{QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("姓名拼音")};
    QCOMPARE(IndexOfText(items, QStringLiteral("姓名拼音"), false), 2);
    QCOMPARE(IndexOfText(items, QStringLiteral("姓名"), false), 1);
    QCOMPARE(IndexOfText(items, QStringLiteral("姓"), false), -1);
    QCOMPARE(IndexOfText(items, QStringLiteral("姓"), true), 1);
    QCOMPARE(IndexOfText(items, QStringLiteral("号"), true), -1);
    QCOMPARE(IndexOfText({}, QStringLiteral("x"), true), -1);
}

void TestTextUtil::countOccurrences_data()
{
    // The pattern column comes first, in the same order as CountOccurrences' arguments.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("carriage returns") << QStringLiteral("\r") << QStringLiteral("a\rb\rc") << 2;
    // Matches do not overlap: "aaaa" holds "aa" twice and "aaa" holds it once.
    QTest::newRow("non-overlapping") << QStringLiteral("aa") << QStringLiteral("aaaa") << 2;
    QTest::newRow("odd run") << QStringLiteral("aa") << QStringLiteral("aaa") << 1;
    QTest::newRow("none") << QStringLiteral("万") << QStringLiteral("壹佰") << 0;
    // An empty pattern counts as zero matches.
    QTest::newRow("empty pattern") << QString() << QStringLiteral("abc") << 0;
}

void TestTextUtil::countOccurrences()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(CountOccurrences(pattern, text), expected);
}

void TestTextUtil::fileExtensionOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one extension") << QStringLiteral("公告.pdf") << QStringLiteral("pdf");
    QTest::newRow("two points") << QStringLiteral("a.tar.gz") << QStringLiteral("gz");
    QTest::newRow("three points keep the rest") << QStringLiteral("a.b.c.doc") << QStringLiteral("c.doc");
    // With no point in the name, the whole name is returned rather than an empty text.
    QTest::newRow("no point") << QStringLiteral("README") << QStringLiteral("README");
}

void TestTextUtil::fileExtensionOf()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(FileExtensionOf(name), expected);
}

void TestTextUtil::scrambleRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("even length") << QStringLiteral("ADMIN123");
    QTest::newRow("odd length") << QStringLiteral("PASS7");
    // Every digit and upper-case letter appears, so each substitution in the table is undone at
    // least once.
    QTest::newRow("all table characters") << QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QTest::newRow("mixed with others") << QStringLiteral("ab密码-12x");
    QTest::newRow("empty") << QString();
}

void TestTextUtil::scrambleRoundTrip()
{
    QFETCH(QString, text);
    const QString scrambled = ScrambleText(text);
    QCOMPARE(scrambled.size(), text.size());
    // An empty text cannot change, so only texts of two or more characters must differ after
    // scrambling.
    if (text.size() > 1)
        QVERIFY(scrambled != text);
    // The round trip must give back the exact text, and this covers the odd-length rows and the
    // rows with characters outside the table too.
    QCOMPARE(UnscrambleText(scrambled), text);
}

void TestTextUtil::scrambleKeepsOtherCharacters()
{
    // Characters outside the table only change place through the pair swap.
    QCOMPARE(ScrambleText(QStringLiteral("ab")), QStringLiteral("ba"));
    // The first pair swaps, and the odd third character is neither in the table nor moved.
    QCOMPARE(ScrambleText(QStringLiteral("密码-")), QStringLiteral("码密-"));
    // An odd last character stays where it is (here substituted only).
    const QString odd = ScrambleText(QStringLiteral("xyA"));
    QCOMPARE(odd.left(2), QStringLiteral("yx"));
    // The odd last A is replaced by the same character that ScrambleText gives for "A" alone.
    QCOMPARE(odd.at(2), ScrambleText(QStringLiteral("A")).at(0));
    QVERIFY(odd.at(2) != QLatin1Char('A'));
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so no GUI is needed to run these
// tests.
QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_textutil.moc"
