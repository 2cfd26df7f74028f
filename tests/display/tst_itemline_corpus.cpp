// The item line reader over a collection of hostile item files (and every
// input the fuzzer found interesting): it must never crash, files named
// "ok-*" must read, files named "bad-*" must fail with a reason, and what
// reads must write back to a file that reads the same.
#include "app/TextUtil.h"
#include "display/TemplateItem.h"

#include <QDir>
#include <QtTest>

class TestItemLineCorpus : public QObject
{
    Q_OBJECT
private slots:
    void corpus_data();
    void corpus();
    void namedCases();
};

void TestItemLineCorpus::corpus_data()
{
    QTest::addColumn<QString>("path");
    // The hand-written cases, then the fuzzer's minimised corpus.
    const QDir dir(QStringLiteral(QUILLON_TEST_DATA "/itemline"));
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 20);
    for (const QFileInfo &fi : files)
        QTest::newRow(qPrintable(fi.fileName())) << fi.absoluteFilePath();
    const QDir fuzzed(dir.filePath(QStringLiteral("fuzz-corpus")));
    for (const QFileInfo &fi : fuzzed.entryInfoList(QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(QStringLiteral("fuzz-corpus/") + fi.fileName())) << fi.absoluteFilePath();
}

void TestItemLineCorpus::corpus()
{
    QFETCH(QString, path);
    bool readOk = false;
    const QString text = readTextFile(path, &readOk);
    QVERIFY(readOk);
    const QString name = QFileInfo(path).fileName();

    QString error;
    const auto items = TemplateItem::parseItems(text, &error);
    if (name.startsWith(QLatin1String("ok-")))
        QVERIFY2(items, qPrintable(error));
    if (name.startsWith(QLatin1String("bad-"))) {
        QVERIFY(!items);
        QVERIFY(error.startsWith(QStringLiteral("第")));
    }
    for (const QString &key : TemplateItem::fieldKeys())
        (void)TemplateItem::GetAItemInContent(key, text);
    if (!items)
        return;

    // Texts holding a later key with "=" are read by its first occurrence on
    // purpose: only what the designer would store must come back the same.
    for (const TDisplayText &it : *items) {
        if (!TemplateItem::isStorableText(it.Text) || !TemplateItem::isStorableText(it.FontName)
            || !TemplateItem::isStorableText(it.FieldName))
            return;
    }
    const QString written = TemplateItem::formatItems(*items);
    const auto again = TemplateItem::parseItems(written, &error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(again->size(), items->size());
    for (qsizetype i = 0; i < items->size(); ++i) {
        QCOMPARE(again->at(i), items->at(i));
    }
}

void TestItemLineCorpus::namedCases()
{
    auto read = [](const char *name) {
        return TemplateItem::parseItems(readTextFile(QStringLiteral(QUILLON_TEST_DATA "/itemline/") +
                                                     QLatin1String(name)));
    };
    auto noTab = read("ok-last-field-without-tab.txt");
    QVERIFY(noTab && noTab->size() == 1);
    QVERIFY(!noTab->first().HAlign);
    QCOMPARE(noTab->first().Text, QStringLiteral("文本标签"));

    auto inText = read("ok-fontsize-in-text.txt");
    QVERIFY(inText && inText->size() == 1);
    QCOMPARE(inText->first().FontSize, 48);
    QCOMPARE(inText->first().Left, 100);

    auto gbk = read("ok-gbk-line.txt");
    QVERIFY(gbk && gbk->size() == 1);
    QCOMPARE(gbk->first().FontName, QStringLiteral("宋体"));

    auto bom = read("ok-utf8-bom.txt");
    QVERIFY(bom && bom->size() == 1);
    QCOMPARE(bom->first().ID, 0);

    // Nothing but TABs is a blank line, not an item of "0"s.
    auto tabs = read("ok-ten-thousand-tabs.txt");
    QVERIFY(tabs && tabs->isEmpty());
    auto emptyKeys = read("ok-tabs-after-every-key.txt");
    QVERIFY(emptyKeys && emptyKeys->size() == 1);
    QCOMPARE(emptyKeys->first().Text, QString());
    QCOMPARE(emptyKeys->first().FontSize, 0);

    auto blank = read("ok-blank-lines.txt");
    QVERIFY(blank && blank->isEmpty());
    QVERIFY(read("ok-empty.txt")->isEmpty());

    auto negative = read("ok-negative-numbers.txt");
    QVERIFY(negative && negative->size() == 1);
    QCOMPARE(negative->first().Left, -20);
    QCOMPARE(negative->first().Top, int(INT_MIN));
    QCOMPARE(TemplateItem::colorFromWin(negative->first().FontColor), QColor(15, 0, 0));
}

QTEST_GUILESS_MAIN(TestItemLineCorpus)
#include "tst_itemline_corpus.moc"
