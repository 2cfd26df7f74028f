// The stored rich text over a collection of hostile documents (and every
// input the fuzzer found interesting): whatever the bytes, loading never
// fails, nothing outside the document is read, and what loads stores and
// loads back to the same text, pictures and background. Files named "ok-*"
// are documents the program may meet and keep their text; the names say what
// else each must show.
#include "CorpusRows.h"
#include "app/TextUtil.h"
#include "documents/RichDocument.h"

#include <QDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QtTest>

namespace {

struct Content
{
    QString text;
    int pictures = 0;
    int shownPictures = 0; // those with pixels
    QSize background;
    int pageBreaks = 0;
};

Content contentOf(const QTextDocument &doc)
{
    Content c;
    c.text = doc.toPlainText();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            ++c.pageBreaks;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            ++c.pictures;
            const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
            if (!qvariant_cast<QImage>(v).isNull())
                ++c.shownPictures;
        }
    }
    c.background = RichDocument::background(doc).size();
    return c;
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRichDocCorpus : public QObject
{
    Q_OBJECT
private slots:
    void corpus_data();
    void corpus();
    void namedCases();
    void nothingOutsideIsRead();
};

void TestRichDocCorpus::corpus_data()
{
    QTest::addColumn<QString>("path");
    addCorpusRows("richdoc", 15);
}

void compareContent(const Content &a, const Content &b)
{
    QCOMPARE(a.text, b.text);
    QCOMPARE(a.pictures, b.pictures);
    QCOMPARE(a.shownPictures, b.shownPictures);
    QCOMPARE(a.background, b.background);
    QCOMPARE(a.pageBreaks, b.pageBreaks);
}

void TestRichDocCorpus::corpus()
{
    QFETCH(QString, path);
    const QString text = decodeText(readBytes(path));
    QTextDocument doc;
    RichDocument::load(doc, text);
    const Content first = contentOf(doc);
    QVERIFY(!doc.isModified());

    // A document the program may meet keeps everything on the first store;
    // damaged HTML may lose its shape there (Qt's reader and writer are not
    // exact inverses on it), but from then on nothing drifts.
    QTextDocument stored;
    RichDocument::load(stored, RichDocument::save(doc));
    const Content once = contentOf(stored);
    if (QFileInfo(path).fileName().startsWith(QLatin1String("ok-")))
        compareContent(once, first);
    if (QTest::currentTestFailed())
        return;
    const QString again = RichDocument::save(stored);
    QTextDocument back;
    RichDocument::load(back, again);
    compareContent(contentOf(back), once);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(RichDocument::save(back), again);
    // It lays out.
    back.setTextWidth(640);
    QVERIFY(back.size().height() >= 0);
}

void TestRichDocCorpus::namedCases()
{
    auto load = [](const char *name) {
        auto doc = std::make_unique<QTextDocument>();
        RichDocument::load(*doc, decodeText(readBytes(QStringLiteral(QUILLON_TEST_DATA "/richdoc/") + QLatin1String(name))));
        return doc;
    };
    {
        const auto doc = load("ok-picture-background-table-pagebreak.html");
        const Content c = contentOf(*doc);
        QVERIFY(c.text.startsWith(QStringLiteral("成交确认书 [<竞得人>]")));
        QCOMPARE(c.pictures, 2);
        QCOMPARE(c.shownPictures, 2);
        QCOMPARE(c.background, QSize(40, 30));
        QCOMPARE(c.pageBreaks, 1);
        QTextTable *table = nullptr;
        for (QTextFrame *f : doc->rootFrame()->childFrames())
            table = table ? table : qobject_cast<QTextTable *>(f);
        QVERIFY(table);
        QCOMPARE(table->cellAt(0, 0).rowSpan(), 2);
        QCOMPARE(table->cellAt(0, 0).columnSpan(), 2);
    }
    QCOMPARE(contentOf(*load("ok-background-only.html")).background, QSize(40, 30));
    QCOMPARE(contentOf(*load("ok-background-from-another-program.html")).background, QSize(24, 16));
    QCOMPARE(contentOf(*load("ok-empty.txt")).text, QString());
    QCOMPARE(contentOf(*load("ok-plain-text-with-markup-characters.txt")).text,
             QStringLiteral("a < b & c\n[<竞得人>] <名称>\n"));
    QCOMPARE(contentOf(*load("ok-gbk-html.html")).text, QStringLiteral("成交确认书：[<竞得人>]"));
    QCOMPARE(contentOf(*load("ok-utf8-bom.html")).text, QStringLiteral("带BOM"));
    QCOMPARE(contentOf(*load("ok-many-page-breaks.html")).pageBreaks, 30);
    const Content outside = contentOf(*load("bad-picture-names-outside.html"));
    QCOMPARE(outside.pictures, 3);
    QCOMPARE(outside.shownPictures, 0);
    QVERIFY(contentOf(*load("bad-background-garbage.html")).background.isEmpty());
    // Sixty tables one inside the other: Qt would lay them out for ever.
    QElapsedTimer clock;
    clock.start();
    const auto nested = load("bad-nested-tables.html");
    nested->setTextWidth(640);
    QVERIFY(nested->size().height() > 0);
    QCOMPARE(nested->toPlainText().trimmed(), QStringLiteral("deep"));
    QVERIFY(clock.elapsed() < 10000);
}

// A picture, a background or a style sheet named as a file is not read: the
// file here is a picture that would show if it were.
void TestRichDocCorpus::nothingOutsideIsRead()
{
    QTemporaryDir dir;
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("outside.png"));
    QVERIFY(img.save(png));
    const QString css = dir.filePath(QStringLiteral("outside.css"));
    QVERIFY(writeTextFile(css, QStringLiteral("p { color: red; }")));
    const QString url = QUrl::fromLocalFile(png).toString();
    const QString html = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%3\"></head>"
                                        "<body style=\"background-image:url('%1')\"><table background=\"%2\"><tr><td>"
                                        "<p>x<img src=\"%2\"><img src=\"%1\"><img src=\"%4\"></p></td></tr></table>"
                                        "</body></html>")
                             .arg(url, png, QUrl::fromLocalFile(css).toString(),
                                  QString(png).replace(QLatin1Char('/'), QStringLiteral("&#47;")));
    QTextDocument doc;
    RichDocument::load(doc, html);
    const Content c = contentOf(doc);
    QCOMPARE(c.pictures, 3);
    QCOMPARE(c.shownPictures, 0);
    QVERIFY(c.background.isEmpty());
    QTextCursor cur(&doc);
    cur.movePosition(QTextCursor::NextBlock);
    QVERIFY(cur.charFormat().foreground().color() != QColor(Qt::red));
    // Stored, the names stay as they were: nothing was put in their place.
    QVERIFY(!RichDocument::save(doc).contains(QLatin1String("data:image")));
}

QTEST_MAIN(TestRichDocCorpus)
#include "tst_richdoc_corpus.moc"
