/*
 * Tests the INI file reader and writer, plus the secret scrambling used with it. One test loads a
 * GBK-encoded file with CRLF line ends and looks keys up in a different letter case than the file
 * uses. Another edits a loaded file, saves it owner-only and reloads it to check which values
 * survived and how they are stored on disk. The remaining tests round-trip secrets through
 * SecretStore::scramble and unscramble, read a hex form built from GBK bytes, and turn the keyring
 * off through an environment variable.
 */
#include "app/IniFile.h"
#include "app/Scramble.h"
#include "app/SecretStore.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readsWindowsFile();
    void roundTripAndOwnerOnly();
    void scrambledSecrets_data();
    void scrambledSecrets();
    void windowsSecretAndNoKeyring();
};

void TestIniFile::readsWindowsFile()
{
    // As the Windows program left it: GBK bytes, CRLF, keys in any case.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SMS.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QStringEncoder gbk("GBK");
    // The content mixes a comment line, a line without '=', a value with a trailing blank and a
    // value that holds a second '='.
    f.write(gbk.encode(QStringLiteral("; 备注\r\n[comm]\r\nEntID=ZY001\r\nUsername=拍卖行 \r\n"
                                      "junk line\r\n[Other]\r\nEntID=x=y\r\n")));
    f.close();

    IniFile ini;
    QVERIFY(ini.load(path));
    // Section and key spelled in a different case than in the file still find the value, so
    // lookups ignore case.
    QCOMPARE(ini.value(QStringLiteral("COMM"), QStringLiteral("entid")), QStringLiteral("ZY001"));
    // Values are kept as written, trailing blank included.
    QCOMPARE(ini.value(QStringLiteral("comm"), QStringLiteral("Username")), QStringLiteral("拍卖行 "));
    // Only the first '=' splits the line, so the value keeps "x=y".
    QCOMPARE(ini.value(QStringLiteral("Other"), QStringLiteral("EntID")), QStringLiteral("x=y"));
    QCOMPARE(ini.value(QStringLiteral("comm"), QStringLiteral("userPass"), QStringLiteral("none")),
             QStringLiteral("none"));
    // A line without '=' adds no key, not even one named after the whole line.
    QVERIFY(!ini.contains(QStringLiteral("comm"), QStringLiteral("junk line")));

    IniFile missing;
    // load returns false for a missing file, and value then gives a null QString.
    QVERIFY(!missing.load(dir.filePath(QStringLiteral("nothing.ini"))));
    QCOMPARE(missing.value(QStringLiteral("comm"), QStringLiteral("EntID")), QString());
}

void TestIniFile::roundTripAndOwnerOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comm.ini"));
    // An older file that anyone could read.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[comm]\nsmtp=mail.example.com\npass=secret\n");
    f.close();
    // Group and other read bits are set here so that the save below has to narrow them.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ReadOther));

    IniFile ini;
    QVERIFY(ini.load(path));
    // The key is given in upper case, yet it removes the lower-case "pass" from the file.
    ini.remove(QStringLiteral("comm"), QStringLiteral("PASS"));
    ini.setValue(QStringLiteral("comm"), QStringLiteral("user"), QStringLiteral("张三"));
    // A line break would make a key of its own when read back.
    ini.setValue(QStringLiteral("comm"), QStringLiteral("email"), QStringLiteral("a@b.cn\npass=evil"));
    ini.setValue(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v"));
    QString error;
    // The second argument is true, and the check below expects only owner read and write
    // afterwards.
    QVERIFY2(ini.save(path, true, &error), qPrintable(error));
    // The User bits describe the running user rather than the file mode, so they are masked out
    // and only the owner, group and other bits are compared.
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    IniFile back;
    QVERIFY(back.load(path));
    QCOMPARE(back.value(QStringLiteral("comm"), QStringLiteral("smtp")), QStringLiteral("mail.example.com"));
    QCOMPARE(back.value(QStringLiteral("comm"), QStringLiteral("user")), QStringLiteral("张三"));
    QVERIFY(!back.contains(QStringLiteral("comm"), QStringLiteral("pass")));
    // The line break came back as a space, so no separate "pass" key was created.
    QCOMPARE(back.value(QStringLiteral("comm"), QStringLiteral("email")), QStringLiteral("a@b.cn pass=evil"));
    QCOMPARE(back.value(QStringLiteral("new"), QStringLiteral("k")), QStringLiteral("v"));
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The raw bytes are checked so that decoding on read cannot hide how the file is encoded on
    // disk.
    QVERIFY(raw.readAll().contains("user=\xe5\xbc\xa0\xe4\xb8\x89")); // UTF-8 on disk
}

void TestIniFile::scrambledSecrets_data()
{
    QTest::addColumn<QString>("secret");
    QTest::newRow("ascii") << QStringLiteral("pass&word+123");
    QTest::newRow("chinese") << QStringLiteral("密码abc");
    // A null QString row: the empty secret must survive the round trip as well.
    QTest::newRow("empty") << QString();
}

void TestIniFile::scrambledSecrets()
{
    QFETCH(QString, secret);
    // The stored form must not contain the plain text. The check is skipped for the empty secret,
    // because every string contains the empty string.
    const QString stored = SecretStore::scramble(secret);
    if (!secret.isEmpty())
        QVERIFY(!stored.contains(secret));
    QCOMPARE(SecretStore::unscramble(stored), secret);
}

void TestIniFile::windowsSecretAndNoKeyring()
{
    // The Windows program stored the hex of its GBK bytes: still readable.
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(QStringLiteral("口令9"));
    QString hex;
    // Two upper-case hex digits per byte; for example, the ASCII-compatible "9" is byte 0x39 and
    // gives "39". Casting to uchar keeps bytes above 0x7f from turning negative.
    for (char c : bytes)
        hex += QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
    // unscramble is given ScrambleText of that hex and must recover the original characters.
    QCOMPARE(SecretStore::unscramble(ScrambleText(hex)), QStringLiteral("口令9"));

    // Setting QUILLON_NO_KEYRING to 1 must make keyringAvailable report false; the variable stays
    // set for the rest of the process.
    qputenv("QUILLON_NO_KEYRING", "1");
    QVERIFY(!SecretStore::keyringAvailable());
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
