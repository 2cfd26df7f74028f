/*
 * Tests the file helpers against a real temporary folder: a streaming copy, removing the files of
 * a folder tree, reading text in UTF-8 or GB18030, writing UTF-8 text, and copying to a hidden
 * temporary file that is then renamed into place. init makes a new QTemporaryDir before each test,
 * and path() builds names inside it. writeBytes and readBytes set up and check raw bytes without
 * going through the helpers under test. The failure cases check that a helper returns false or an
 * empty result and fills its error text where one is asked for.
 */
#include "app/FileUtil.h"
#include "app/TextUtil.h"

#include <QtTest>

#include <QStringEncoder>

#include <sys/stat.h>

namespace {
// True only when the file opens and every byte is written; copyErrors also uses it as a probe to
// see whether a folder accepts new files.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, so a missing file fails the content
// comparisons.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestFileUtil : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void copyCreatesAndOverwrites();
    void copyErrors_data();
    void copyErrors();
    void copyOntoItselfKeepsTheFile();
    void deleteFilesInTreeKeepsFolders();
    void deleteFilesInTreeStaysInsideTheTree();
    void deleteFilesInTreeOfMissingFolder();
    void readTextFile_data();
    void readTextFile();
    void readMissingTextFile();
    void writeTextFileIsUtf8();
    void filesPutInPlaceGetTheUsualPermissions();

private:
    // Replaced in each init; destroying the previous QTemporaryDir removes its folder and
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestFileUtil::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileUtil::copyCreatesAndOverwrites()
{
    QByteArray big;
    // Makes 204800 bytes of a repeating pattern from i * 7 cut to a char, so a copy that dropped
    // or reordered a buffer would not compare equal.
    for (int i = 0; i < 200 * 1024; ++i) // larger than one copy buffer
        big += char(i * 7);
    QVERIFY(writeBytes(path(QStringLiteral("源.bin")), big));
    QString error;
    QVERIFY2(CopyFileStream(path(QStringLiteral("源.bin")), path(QStringLiteral("目标.bin")), &error),
             qPrintable(error));
    QCOMPARE(readBytes(path(QStringLiteral("目标.bin"))), big);

    // A longer existing target is truncated, not partly kept.
    QVERIFY(writeBytes(path(QStringLiteral("short.bin")), "abc"));
    // The target holds 204800 bytes from the first copy; after copying three bytes it must hold
    // exactly abc.
    QVERIFY(CopyFileStream(path(QStringLiteral("short.bin")), path(QStringLiteral("目标.bin"))));
    QCOMPARE(readBytes(path(QStringLiteral("目标.bin"))), QByteArray("abc"));
}

void TestFileUtil::copyErrors_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("missing source") << QStringLiteral("missing-source");
    QTest::newRow("missing target folder") << QStringLiteral("missing-folder");
    QTest::newRow("read-only target folder") << QStringLiteral("read-only-folder");
}

// Each situation must make the copy fail with error text, create no target and leave the source
// still reading data.
void TestFileUtil::copyErrors()
{
    QFETCH(QString, situation);
    const QString source = path(QStringLiteral("a.txt"));
    QVERIFY(writeBytes(source, "data"));
    QString target = path(QStringLiteral("b.txt"));
    QString from = source;
    if (situation == QLatin1String("missing-source")) {
        from = path(QStringLiteral("nothing.txt"));
    } else if (situation == QLatin1String("missing-folder")) {
        target = path(QStringLiteral("no/such/folder/b.txt"));
    } else {
        const QString folder = path(QStringLiteral("ro"));
        QVERIFY(QDir().mkdir(folder));
        // The owner may read and list the folder but not create files in it, which blocks ordinary
        // users.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        target = folder + QStringLiteral("/b.txt");
        // The superuser writes into any folder whatever its mode: then take a
        // folder no one can create files in.
        if (writeBytes(target, "probe")) {
            QFile::remove(target);
            target = QStringLiteral("/proc/quillon-copy-target.txt");
        }
    }
    QString error;
    QVERIFY(!CopyFileStream(from, target, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(readBytes(source), QByteArray("data"));
    // Restores write permission so the temporary folder can be removed after the test.
    if (situation == QLatin1String("read-only-folder"))
        QFile::setPermissions(path(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestFileUtil::copyOntoItselfKeepsTheFile()
{
    const QString file = path(QStringLiteral("same.txt"));
    QVERIFY(writeBytes(file, "keep me"));
    QString error;
    // Copying a file onto itself is refused with an error, and the content checked below is
    // unchanged.
    QVERIFY(!CopyFileStream(file, file, &error));
    QVERIFY(!error.isEmpty());
    // Spelled differently, still the same file.
    QVERIFY(!CopyFileStream(file, m_dir->path() + QStringLiteral("/./same.txt")));
    QCOMPARE(readBytes(file), QByteArray("keep me"));
}

void TestFileUtil::deleteFilesInTreeKeepsFolders()
{
    QDir root(m_dir->path());
    QVERIFY(root.mkpath(QStringLiteral("tree/子目录/深")));
    QVERIFY(root.mkpath(QStringLiteral("tree/empty")));
    for (const char *name : {"tree/a.txt", "tree/.hidden", "tree/子目录/b.dat", "tree/子目录/深/c.jpg"})
        QVERIFY(writeBytes(path(QString::fromUtf8(name)), "x"));

    QString error;
    // The trailing slash shows that a path ending in a separator is accepted.
    QVERIFY2(DeleteFilesInTree(path(QStringLiteral("tree/")), &error), qPrintable(error));
    // Hidden and system entries are listed too, so a left-over dot file fails the check, and its
    // name is printed as the failure message.
    QDirIterator files(path(QStringLiteral("tree")), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
    // Folders, nested and empty, stay in place.
    QVERIFY(QFileInfo(path(QStringLiteral("tree/子目录/深"))).isDir());
    QVERIFY(QFileInfo(path(QStringLiteral("tree/empty"))).isDir());
}

void TestFileUtil::deleteFilesInTreeStaysInsideTheTree()
{
    QDir root(m_dir->path());
    QVERIFY(root.mkpath(QStringLiteral("tree")));
    QVERIFY(root.mkpath(QStringLiteral("outside")));
    QVERIFY(writeBytes(path(QStringLiteral("outside/precious.txt")), "keep"));
    // One link points to a folder outside the tree and one to a file there; deleting must not
    // reach through either.
    QVERIFY(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("tree/linked-folder"))));
    QVERIFY(QFile::link(path(QStringLiteral("outside/precious.txt")), path(QStringLiteral("tree/linked-file"))));

    QVERIFY(DeleteFilesInTree(path(QStringLiteral("tree"))));
    QCOMPARE(readBytes(path(QStringLiteral("outside/precious.txt"))), QByteArray("keep"));
    // The file link itself is gone rather than followed to its target.
    QVERIFY(!QFileInfo(path(QStringLiteral("tree/linked-file"))).isSymLink());
}

void TestFileUtil::deleteFilesInTreeOfMissingFolder()
{
    QString error;
    QVERIFY(!DeleteFilesInTree(path(QStringLiteral("nowhere")), &error));
    QVERIFY(!error.isEmpty());
}

void TestFileUtil::readTextFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    const QString text = QStringLiteral("拍卖公告\r\n第1号");
    QTest::newRow("utf-8") << text.toUtf8() << text;
    // The byte order mark is dropped and the text after it is decoded as UTF-8.
    QTest::newRow("utf-8 with byte order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << text;
    QStringEncoder gbk("GB18030");
    // GB18030 bytes are read through the fallback and give back the same text, with the CRLF line
    // end kept as it is.
    QTest::newRow("gbk falls back") << QByteArray(gbk.encode(text)) << text;
    QTest::newRow("ascii") << QByteArray("abc") << QStringLiteral("abc");
    // An empty file is a successful read of an empty string.
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestFileUtil::readTextFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString file = path(QStringLiteral("text.txt"));
    QVERIFY(writeBytes(file, bytes));
    bool ok = false;
    // The global qualifier is needed because the slot of the same name hides the free function
    // inside the class.
    QCOMPARE(::readTextFile(file, &ok), expected);
    QVERIFY(ok);
}

void TestFileUtil::readMissingTextFile()
{
    // ok starts true so the test shows that readTextFile sets it to false.
    bool ok = true;
    QString error;
    QCOMPARE(::readTextFile(path(QStringLiteral("none.txt")), &ok, &error), QString());
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
}

void TestFileUtil::writeTextFileIsUtf8()
{
    const QString file = path(QStringLiteral("out.txt"));
    QVERIFY(writeBytes(file, "old and longer content"));
    const QString text = QStringLiteral("成交价：壹佰万元\n");
    QVERIFY(writeTextFile(file, text));
    // The file holds exactly the UTF-8 bytes: the longer old content is gone and nothing is added
    // before or after.
    QCOMPARE(readBytes(file), text.toUtf8());
    QString error;
    QVERIFY(!writeTextFile(path(QStringLiteral("no/folder/out.txt")), text, &error));
    QVERIFY(!error.isEmpty());
}

void TestFileUtil::filesPutInPlaceGetTheUsualPermissions()
{
    // With umask 027 a new file gets 0666 & ~027 = 0640; the old mask is restored before the last
    // check.
    const mode_t old = ::umask(027);
    auto mode = [](const QString &file) {
        struct stat st{};
        // Permission bits of the file, or -1 when stat fails.
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    // A new text file (written aside and renamed) gets 0666 less the umask.
    const QString text = path(QStringLiteral("new.txt"));
    QVERIFY(writeTextFile(text, QStringLiteral("内容")));
    QCOMPARE(mode(text), 0640);
    // An existing one keeps its own.
    QVERIFY(::chmod(QFile::encodeName(text).constData(), 0604) == 0);
    QVERIFY(writeTextFile(text, QStringLiteral("新内容")));
    // Rewriting an existing file keeps the 0604 set on it instead of 0640.
    QCOMPARE(mode(text), 0604);

    // A copy made aside and renamed into place.
    const QString source = path(QStringLiteral("source.bin"));
    QVERIFY(writeBytes(source, "bytes"));
    QString error;
    const QString temp = CopyToTempInFolder(source, path(QString()), &error);
    QVERIFY2(!temp.isEmpty(), qPrintable(error));
    // The temporary copy is a hidden file in the target folder, made with the usual 0640.
    QVERIFY(QFileInfo(temp).fileName().startsWith(QLatin1Char('.')));
    QCOMPARE(mode(temp), 0640);
    const QString target = path(QStringLiteral("target.bin"));
    // Renaming carries the copy's mode and bytes to the target and leaves no temporary file.
    QVERIFY(RenameOver(temp, target, &error));
    QCOMPARE(readBytes(target), QByteArray("bytes"));
    QCOMPARE(mode(target), 0640);
    QVERIFY(!QFile::exists(temp));
    // A source that cannot be read leaves nothing behind.
    QVERIFY(CopyToTempInFolder(path(QStringLiteral("missing.bin")), path(QString()), &error).isEmpty());
    ::umask(old);
    // No file name containing .part is left in the folder after any of the copies.
    QCOMPARE(QDir(path(QString())).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")),
             QStringList());
}

QTEST_GUILESS_MAIN(TestFileUtil)
#include "tst_fileutil.moc"
