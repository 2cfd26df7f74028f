// Generated documents kept as files: written in one step, read back, a
// template body in GBK, and a folder that refuses writing.
#include "documents/DocGenerator.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <unistd.h>

class TestDocFiles : public QObject
{
    Q_OBJECT
private slots:
    void savesAndReadsBack();
    void replacesTheFormerDocumentLeavingNoTemporaryFile();
    void createsAMissingFolder();
    void readOnlyFolderKeepsTheFormerDocument();
    void failedRenameLeavesNoTemporaryFile();
    void missingDocumentIsReported();
    void templateBodyInGbk();
};

void TestDocFiles::savesAndReadsBack()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/DB/SaleEnDoc/");
    QVERIFY(QDir().mkpath(folder));
    // The template holds the placeholder HTML-escaped, while the substitution key uses raw angle
    // brackets. The round trip compares against whatever generate returned, not against a
    // hand-written string.
    const QString html = DocGenerator::generate(QStringLiteral("<p><b>[&lt;竞得人&gt;]</b></p>"),
                                                {{QStringLiteral("[<竞得人>]"), QStringLiteral("张三")}});
    // Checked before saving, so the documentExists check after the save shows that the save
    // created the file.
    QVERIFY(!DocGenerator::documentExists(folder, 12));
    QString error;
    QVERIFY2(DocGenerator::saveDocument(folder, 12, html, &error), qPrintable(error));
    // The path is the folder, then the record number, then ".RVF". For example, this folder and 12
    // give ".../SaleEnDoc/12.RVF". The folder already ends in a slash, so no second separator
    // appears.
    QCOMPARE(DocGenerator::documentPath(folder, 12), folder + QStringLiteral("12.RVF"));
    QVERIFY(DocGenerator::documentExists(folder, 12));
    const auto back = DocGenerator::loadDocument(folder, 12, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(*back, html);
}

void TestDocFiles::replacesTheFormerDocumentLeavingNoTemporaryFile()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Two saves to the same record number: the second must replace the first in place.
    QVERIFY(DocGenerator::saveDocument(folder, 3, QStringLiteral("<p>旧</p>")));
    QVERIFY(DocGenerator::saveDocument(folder, 3, QStringLiteral("<p>新</p>")));
    QCOMPARE(*DocGenerator::loadDocument(folder, 3), QStringLiteral("<p>新</p>"));
    // Hidden entries are listed too, so a leftover temporary file with a dot name would make the
    // comparison fail.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, QStringList{QStringLiteral("3.RVF")});
    // Readable to the office, not only to its owner as a temporary file is.
    QVERIFY(QFile(folder + QStringLiteral("3.RVF")).permissions() & QFileDevice::ReadGroup);
}

void TestDocFiles::createsAMissingFolder()
{
    QTemporaryDir dir;
    // Two levels of the path are missing and there is no trailing slash, so saveDocument must
    // create the folders and add the separator itself.
    const QString folder = dir.path() + QStringLiteral("/DB/HighPriceDoc"); // no trailing slash either
    QVERIFY(DocGenerator::saveDocument(folder, 7, QStringLiteral("<p>x</p>")));
    QVERIFY(QFile::exists(dir.path() + QStringLiteral("/DB/HighPriceDoc/7.RVF")));
}

void TestDocFiles::readOnlyFolderKeepsTheFormerDocument()
{
    // Root ignores directory permission bits, so the refused write this case depends on would not
    // happen.
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(DocGenerator::saveDocument(folder, 5, QStringLiteral("<p>旧</p>")));
    // Read and execute only: the existing document stays readable, but no file can be created or
    // renamed in the folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString error;
    const bool saved = DocGenerator::saveDocument(folder, 5, QStringLiteral("<p>新</p>"), &error);
    // Write permission is restored before any check, so QTemporaryDir can still remove the folder
    // when a check below fails.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QCOMPARE(*DocGenerator::loadDocument(folder, 5), QStringLiteral("<p>旧</p>"));
}

void TestDocFiles::failedRenameLeavesNoTemporaryFile()
{
    // A folder where the document should go: the last step fails, even for
    // root, and nothing is left behind.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // A non-empty directory with the document's name cannot be replaced by a file, so the final
    // step fails whatever the permissions are.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("8.RVF/inner")));
    QString error;
    QVERIFY(!DocGenerator::saveDocument(folder, 8, QStringLiteral("<p>x</p>"), &error));
    QVERIFY(!error.isEmpty());
    // No files, hidden or not, remain beside the blocking directory after the failure.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestDocFiles::missingDocumentIsReported()
{
    QTemporaryDir dir;
    QString error;
    // The record was never saved, so the optional is empty and the error text is filled.
    QVERIFY(!DocGenerator::loadDocument(dir.path(), 99, &error));
    QVERIFY(!error.isEmpty());
}

void TestDocFiles::templateBodyInGbk()
{
    // Whether the GBK codec exists depends on how Qt was built, so the case checks at run time and
    // skips without it.
    QStringEncoder gbk("GBK");
    if (!gbk.isValid())
        QSKIP("no GBK codec");
    const QString body = QStringLiteral("<p>成交确认书：[&lt;竞得人&gt;]</p>");
    const QByteArray bytes = gbk.encode(body);
    // The same text must come back from its GBK bytes and from its UTF-8 bytes, so templateHtml
    // accepts either encoding.
    QCOMPARE(DocGenerator::templateHtml(bytes), body);
    QCOMPARE(DocGenerator::templateHtml(body.toUtf8()), body);
}

QTEST_MAIN(TestDocFiles)
#include "tst_docfiles.moc"
