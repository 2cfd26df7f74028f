// The shipped skins, the built-in start picture and the help files.
#include "app/SplashArt.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QtTest>

namespace {

// The folder comes from the QUILLON_ASSETS_DIR macro given at build time; callers append paths
// that begin with '/'.
QString assetsDir()
{
    return QStringLiteral(QUILLON_ASSETS_DIR);
}

// Reads a file that must be valid UTF-8; fails the calling test otherwise.
bool readUtf8(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("cannot open %s", qPrintable(path));
        return false;
    }
    // The decoder records bad sequences instead of stopping, so hasError after decoding the whole
    // file tells whether any byte was invalid.
    QStringDecoder decode(QStringDecoder::Utf8);
    text = decode(f.readAll());
    if (decode.hasError()) {
        qWarning("%s is not valid UTF-8", qPrintable(path));
        return false;
    }
    return true;
}

// One style rule: the selector text before '{' with its whitespace simplified, and the raw body
// between the braces.
struct Rule
{
    QString selector;
    QString body;
};

// Splits a style sheet into its rules; an empty list with *error set when
// the braces do not pair up or a comment is left open.
QList<Rule> parseRules(QString sheet, QString *error)
{
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    sheet.remove(comment);
    if (sheet.contains(QLatin1String("/*")) || sheet.contains(QLatin1String("*/"))) {
        *error = QStringLiteral("unclosed comment");
        return {};
    }
    QList<Rule> rules;
    qsizetype start = 0;
    while (true) {
        // Each pass looks for the next '{' and the next '}' from start; a '}' that comes before
        // the '{' closes nothing.
        const qsizetype open = sheet.indexOf(QLatin1Char('{'), start);
        const qsizetype stray = sheet.indexOf(QLatin1Char('}'), start);
        if (open < 0) {
            // Once no '{' is left, a stray '}' or any non-blank leftover text sets *error, and the
            // loop ends with the rules gathered so far.
            if (stray >= 0)
                *error = QStringLiteral("unmatched '}'");
            else if (!sheet.mid(start).trimmed().isEmpty())
                *error = QStringLiteral("text after the last rule: %1").arg(sheet.mid(start).trimmed());
            break;
        }
        if (stray >= 0 && stray < open) {
            *error = QStringLiteral("unmatched '}' before %1").arg(sheet.mid(start, open - start).trimmed());
            return {};
        }
        const qsizetype close = sheet.indexOf(QLatin1Char('}'), open);
        // Rules do not nest, so a second '{' before the closing '}' is reported: in "A { B { x }
        // }" the brace after B comes before the first '}', and A is reported as unclosed.
        const qsizetype nested = sheet.indexOf(QLatin1Char('{'), open + 1);
        if (close < 0 || (nested >= 0 && nested < close)) {
            *error = QStringLiteral("unclosed rule %1").arg(sheet.mid(start, open - start).trimmed());
            return {};
        }
        // Example: "QLabel ,  QPushButton:hover { color: red; }" gives the selector "QLabel ,
        // QPushButton:hover" and the body " color: red; ".
        rules.append({sheet.mid(start, open - start).simplified(), sheet.mid(open + 1, close - open - 1)});
        start = close + 1;
    }
    return rules;
}

// The declarations of a rule body as property → value; a declaration that
// is not "name: value" (a missing semicolon joins two) is reported.
QMap<QString, QString> declarations(const QString &body, QString *error)
{
    // Property names may hold only lower-case letters and hyphens, and the value must be
    // non-empty.
    static const QRegularExpression declaration(QStringLiteral("^([a-z-]+)\\s*:\\s*(.+)$"),
                                                QRegularExpression::DotMatchesEverythingOption);
    // A second "name: " inside one declaration means a lost semicolon;
    // gradient stops ("stop:0", "x1:0") have no space after the colon.
    static const QRegularExpression another(QStringLiteral("\\s[a-z-]+:\\s"));
    QMap<QString, QString> out;
    for (const QString &part : body.split(QLatin1Char(';'))) {
        const QString d = part.simplified();
        // A trailing semicolon leaves an empty last part, which is skipped.
        if (d.isEmpty())
            continue;
        const QRegularExpressionMatch m = declaration.match(d);
        // "color: red background: blue", where a semicolon is missing, matches the first pattern,
        // but its value contains " background: " and is rejected; "qlineargradient(x1:0, stop:0
        // red)" passes because no space follows those colons.
        if (!m.hasMatch() || m.captured(2).contains(another)) {
            *error = QStringLiteral("bad declaration: %1").arg(d);
            return {};
        }
        // A later declaration of the same property in one body replaces the earlier one.
        out.insert(m.captured(1), m.captured(2).trimmed());
    }
    return out;
}

QStringList selectorsOf(const Rule &r)
{
    QStringList out;
    // "A, B:hover" gives "A" and "B:hover".
    for (const QString &s : r.selector.split(QLatin1Char(',')))
        out << s.trimmed();
    return out;
}

// Declarations of the rule whose selector list holds exactly this selector.
QMap<QString, QString> ruleFor(const QList<Rule> &rules, const QString &selector)
{
    // Declarations from every rule that lists the selector are merged in file order, so a later
    // rule's value wins. Declaration errors are ignored here, because skinIsWellFormed reports
    // them.
    QMap<QString, QString> merged;
    for (const Rule &r : rules) {
        // Only an exact match counts: "QPushButton" does not pick up a rule for
        // "QPushButton:hover".
        if (selectorsOf(r).contains(selector)) {
            QString error;
            const auto d = declarations(r.body, &error);
            for (auto it = d.begin(); it != d.end(); ++it)
                merged.insert(it.key(), it.value());
        }
    }
    return merged;
}

QString helpFile(const QString &name)
{
    // Help files live in the Help subfolder of the assets folder; the name may be any relative
    // link target.
    return assetsDir() + QStringLiteral("/Help/") + name;
}

} // namespace

// Each test reads and parses the files afresh; no state is kept between test functions.
class TestSkins : public QObject
{
    Q_OBJECT
private slots:
    void skinIsWellFormed_data();
    void skinIsWellFormed();
    void skinStylesTheMainWindow_data();
    void skinStylesTheMainWindow();
    void skinLeavesWindowFontsAlone_data();
    void skinLeavesWindowFontsAlone();
    void skinsLookDifferent();

    void splashPictureIsOpaqueAndNotWhite();
    void emblemHasTransparentCorners();

    void helpFileIsUtf8WithItsHeadings_data();
    void helpFileIsUtf8WithItsHeadings();
    void helpGuideHasEverySectionAndWorkingLinks();
    void helpNeedsNothingFromOutside_data();
    void helpNeedsNothingFromOutside();
};

void TestSkins::skinIsWellFormed_data()
{
    // One row for each of Skin1 to Skin4; the other skin tests reuse these rows.
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 4; ++n)
        QTest::addRow("Skin%d.skn", n) << n;
}

void TestSkins::skinIsWellFormed()
{
    QFETCH(int, n);
    QString text;
    QVERIFY(readUtf8(assetsDir() + QStringLiteral("/Img/Skin%1.skn").arg(n), text));
    QString error;
    const QList<Rule> rules = parseRules(text, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A lower bound on the number of rules catches a skin that parses cleanly yet has lost most of
    // its rules.
    QVERIFY(rules.size() > 50);
    for (const Rule &r : rules) {
        QVERIFY2(!r.selector.isEmpty(), qPrintable(r.body));
        // error is shared: declarations sets it only on failure, and an earlier failure would
        // already have stopped the test, so any text here belongs to this rule.
        declarations(r.body, &error);
        QVERIFY2(error.isEmpty(), qPrintable(r.selector + QStringLiteral(": ") + error));
    }
    // Each skin uses its own arrows; a copied rule naming another skin's
    // pictures would show the wrong colour.
    static const QRegularExpression picture(QStringLiteral("url\\(skin:([A-Za-z]+)(\\d*)\\.png\\)"));
    // "url(skin:Arrow3.png)" captures "Arrow" and "3", and in Skin3.skn the number must be 3;
    // SkinCheck pictures must carry no number at all.
    for (auto it = picture.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) == QLatin1String("SkinCheck"))
            QVERIFY(m.captured(2).isEmpty());
        else
            QCOMPARE(m.captured(2), QString::number(n));
    }
}

void TestSkins::skinStylesTheMainWindow_data()
{
    skinIsWellFormed_data();
}

void TestSkins::skinStylesTheMainWindow()
{
    QFETCH(int, n);
    QString text;
    QVERIFY(readUtf8(assetsDir() + QStringLiteral("/Img/Skin%1.skn").arg(n), text));
    QString error;
    // Errors are not checked again here; a damaged file shows up as missing rules below.
    const QList<Rule> rules = parseRules(text, &error);

    // The window paints its own background picture.
    QCOMPARE(ruleFor(rules, QStringLiteral("QWidget#TfrmMainPM")).value(QStringLiteral("background")),
             QStringLiteral("transparent"));

    // Each of these selectors needs at least one rule with declarations.
    const QStringList named = {QStringLiteral("QLabel#lblBanner"),        QStringLiteral("QToolButton#btnMin"),
                               QStringLiteral("QToolButton#btnMax"),      QStringLiteral("QToolButton#btnClose"),
                               QStringLiteral("QToolButton[nav=\"true\"]"), QStringLiteral("QStackedWidget#pages"),
                               QStringLiteral("QLabel[pageTitle=\"true\"]")};
    for (const QString &selector : named)
        QVERIFY2(!ruleFor(rules, selector).isEmpty(), qPrintable(selector));
    // font-family is compared with its quotes, as written in the sheet.
    for (const QString &selector : {QStringLiteral("QLabel#lblBanner"), QStringLiteral("QToolButton[nav=\"true\"]"),
                                    QStringLiteral("QLabel[pageTitle=\"true\"]")}) {
        QCOMPARE(ruleFor(rules, selector).value(QStringLiteral("font-family")),
                 QStringLiteral("\"Noto Sans CJK SC\""));
    }
    QVERIFY(!ruleFor(rules, QStringLiteral("QToolButton[nav=\"true\"]:hover")).isEmpty());
    QVERIFY(!ruleFor(rules, QStringLiteral("QToolButton[nav=\"true\"]:checked")).isEmpty());
    QCOMPARE(ruleFor(rules, QStringLiteral("QToolButton#btnClose:hover")).value(QStringLiteral("background-color")),
             QStringLiteral("#d9342b"));
    // Each state needs its own rule, for example "QPushButton:hover"; a bare QPushButton rule does
    // not count.
    for (const QString &state : {QStringLiteral(":hover"), QStringLiteral(":pressed"), QStringLiteral(":disabled"),
                                 QStringLiteral(":default")})
        QVERIFY2(!ruleFor(rules, QStringLiteral("QPushButton") + state).isEmpty(), qPrintable(state));
    QVERIFY(!ruleFor(rules, QStringLiteral("QLineEdit:read-only")).isEmpty());
    QVERIFY(!ruleFor(rules, QStringLiteral("QMenu::item:disabled")).isEmpty());
    QVERIFY(!ruleFor(rules, QStringLiteral("QHeaderView::section")).isEmpty());
}

void TestSkins::skinLeavesWindowFontsAlone_data()
{
    skinIsWellFormed_data();
}

void TestSkins::skinLeavesWindowFontsAlone()
{
    // A font in a rule for every widget would override the large type that
    // the bidding desk and other windows set on their own fields.
    QFETCH(int, n);
    QString text;
    QVERIFY(readUtf8(assetsDir() + QStringLiteral("/Img/Skin%1.skn").arg(n), text));
    QString error;
    const QList<Rule> rules = parseRules(text, &error);
    for (const Rule &r : rules) {
        for (const QString &selector : selectorsOf(r)) {
            // The pattern matches only a bare type or "*", optionally followed by pseudo-states,
            // such as "QLineEdit:focus". Selectors like "QLineEdit#price" or "QTableView
            // QLineEdit" do not match, so fonts stay allowed on named or nested selectors.
            static const QRegularExpression broad(QStringLiteral("^(\\*|QWidget|QLineEdit|QComboBox|QLabel|"
                                                                 "QAbstractSpinBox|QDoubleSpinBox|QSpinBox|"
                                                                 "QTableView|QTableWidget|QAbstractItemView)"
                                                                 "(:[a-z-]+)*$"));
            if (!broad.match(selector).hasMatch())
                continue;
            // Only the property names matter here, so error is not checked.
            const auto d = declarations(r.body, &error);
            for (const QString &property : {QStringLiteral("font"), QStringLiteral("font-size"),
                                            QStringLiteral("font-family"), QStringLiteral("font-weight")})
                QVERIFY2(!d.contains(property), qPrintable(selector + QLatin1Char(' ') + property));
        }
    }
}

void TestSkins::skinsLookDifferent()
{
    // One value per skin goes into each set, and a set shrinks whenever two skins share a value.
    QSet<QString> pages, banners, titles;
    for (int n = 1; n <= 4; ++n) {
        QString text;
        QVERIFY(readUtf8(assetsDir() + QStringLiteral("/Img/Skin%1.skn").arg(n), text));
        QString error;
        const QList<Rule> rules = parseRules(text, &error);
        pages << ruleFor(rules, QStringLiteral("QStackedWidget#pages")).value(QStringLiteral("background-color"));
        banners << ruleFor(rules, QStringLiteral("QLabel#lblBanner")).value(QStringLiteral("color"));
        titles << ruleFor(rules, QStringLiteral("QLabel[pageTitle=\"true\"]")).value(QStringLiteral("background-color"));
    }
    QCOMPARE(pages.size(), 4);
    QCOMPARE(titles.size(), 4);
    QVERIFY(banners.size() >= 3); // two light banners on coloured bands may share white
}

void TestSkins::splashPictureIsOpaqueAndNotWhite()
{
    const QImage img = splashPicture();
    QVERIFY(!img.isNull());
    // 500x320 is 160000 pixels, the base for the thresholds below.
    QCOMPARE(img.size(), QSize(500, 320));
    QVERIFY(!img.hasAlphaChannel());
    // The splash window keys out pure white, so not one pixel may be white;
    // and the picture must carry its text (light pixels on the dark ground).
    int white = 0, light = 0, dark = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // The alpha byte is masked off so that only the RGB part is compared with white.
            if ((c & 0xffffff) == 0xffffff)
                ++white;
            // Pixels with a grey level between 80 and 190 count as neither light nor dark.
            const int grey = qGray(c);
            if (grey > 190)
                ++light;
            else if (grey < 80)
                ++dark;
        }
    }
    QCOMPARE(white, 0);
    // For 160000 pixels: more than 80000 must be dark, and the light count must lie between 1500
    // and 16000.
    QVERIFY2(dark > img.width() * img.height() / 2, "the ground is dark");
    QVERIFY2(light > 1500, "title and subtitle are painted");
    QVERIFY2(light < img.width() * img.height() / 10, "not mostly light");
}

void TestSkins::emblemHasTransparentCorners()
{
    for (int size : {256, 48}) {
        const QImage img = quillonEmblem(size);
        QCOMPARE(img.size(), QSize(size, size));
        // Three corners must be fully transparent.
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(img.pixel(size - 1, 0)), 0);
        QCOMPARE(qAlpha(img.pixel(0, size - 1)), 0);
        // For size 256 the probe is at (128,85); for size 48 it is at (24,16).
        QCOMPARE(qAlpha(img.pixel(size / 2, size / 3)), 255); // the paddle head
    }
}

void TestSkins::helpFileIsUtf8WithItsHeadings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("headings");
    QTest::newRow("Help.htm") << QStringLiteral("Help.htm")
                              << QStringList{QStringLiteral("使用说明"), QStringLiteral("安装与启动"),
                                             QStringLiteral("主界面"), QStringLiteral("系统参数设置"),
                                             QStringLiteral("修改管理密码"), QStringLiteral("界面风格"),
                                             QStringLiteral("设置启动图片")};
    QTest::newRow("PMLC.htm") << QStringLiteral("PMLC.htm")
                              << QStringList{QStringLiteral("录入公告与拍品"), QStringLiteral("现场竞价"),
                                             QStringLiteral("成交确认书"), QStringLiteral("结算与统计")};
    QTest::newRow("Produce.htm") << QStringLiteral("Produce.htm")
                                 << QStringList{QStringLiteral("系统功能介绍"), QStringLiteral("功能模块")};
}

void TestSkins::helpFileIsUtf8WithItsHeadings()
{
    QFETCH(QString, file);
    QFETCH(QStringList, headings);
    QString text;
    QVERIFY(readUtf8(helpFile(file), text));
    QVERIFY(text.contains(QLatin1String("<meta charset=\"utf-8\">")));
    QVERIFY(text.contains(QLatin1String("<html lang=\"zh-CN\">")));
    // The backreference makes the closing tag match the opening level. The captured text may hold
    // inline markup, so headings are found with contains rather than equality.
    static const QRegularExpression heading(QStringLiteral("<h([1-3])[^>]*>(.*?)</h\\1>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QStringList found;
    for (auto it = heading.globalMatch(text); it.hasNext();)
        found << it.next().captured(2);
    for (const QString &h : headings) {
        bool present = false;
        for (const QString &f : found)
            present = present || f.contains(h);
        QVERIFY2(present, qPrintable(h));
    }
}

void TestSkins::helpGuideHasEverySectionAndWorkingLinks()
{
    QString text;
    QVERIFY(readUtf8(helpFile(QStringLiteral("Help.htm")), text));
    static const QRegularExpression idAttr(QStringLiteral("\\bid=\"([^\"]+)\""));
    QSet<QString> ids;
    // Every id attribute is collected, and any id seen twice fails the test.
    for (auto it = idAttr.globalMatch(text); it.hasNext();) {
        const QString id = it.next().captured(1);
        QVERIFY2(!ids.contains(id), qPrintable(QStringLiteral("duplicate id ") + id));
        ids << id;
    }
    for (const char *section : {"install", "mainwindow", "params", "password", "skins", "splash", "lots",
                                "registration", "bidding", "display", "documents", "settlement", "backup",
                                "excel", "messaging"})
        QVERIFY2(ids.contains(QLatin1String(section)), section);

    // Captures the file part and the fragment: "#bidding" has an empty file part and is checked
    // against the ids, while "PMLC.htm#x" is skipped.
    static const QRegularExpression link(QStringLiteral("href=\"([^\"]*)#([^\"]+)\""));
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty())
            continue; // a link into another help file
        QVERIFY2(ids.contains(m.captured(2)), qPrintable(QStringLiteral("broken link #") + m.captured(2)));
    }
}

void TestSkins::helpNeedsNothingFromOutside_data()
{
    QTest::addColumn<QString>("file");
    for (const char *f : {"Help.htm", "PMLC.htm", "Produce.htm"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

void TestSkins::helpNeedsNothingFromOutside()
{
    QFETCH(QString, file);
    QString text;
    QVERIFY(readUtf8(helpFile(file), text));
    // Opened from the installation folder, often without a network.
    static const QRegularExpression external(QStringLiteral("(src|href)=\"(https?:|//)|<link\\b|@import|url\\("),
                                             QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(!text.contains(external), qPrintable(external.match(text).captured(0)));
    // The guide speaks for the program itself, not for the documents it was built from.
    static const QRegularExpression internal(QStringLiteral("\\bspec|\\bPart \\d"),
                                             QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(!text.contains(internal), qPrintable(internal.match(text).captured(0)));
    // Links between the help files name files that ship beside it.
    static const QRegularExpression fileLink(QStringLiteral("href=\"([^\"#:]+)[\"#]"));
    for (auto it = fileLink.globalMatch(text); it.hasNext();) {
        const QString target = it.next().captured(1);
        // Each linked file must exist in the Help folder beside this one.
        QVERIFY2(QFile::exists(helpFile(target)), qPrintable(target));
    }
}

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
