#pragma once

#include <QDir>
#include <QtTest>

// The rows of a corpus replay: one row "path" per hand-written case in
// tests/data/<folder>/, then one per file of its fuzz-corpus/ (the fuzzer's
// minimised corpus), named "fuzz-corpus/<file>". Call it from a _data slot
// after adding the "path" column; it fails the test when fewer than
// minCases hand-written cases or no fuzzed input are there.
inline void addCorpusRows(const char *folder, int minCases)
{
    const QDir dir(QStringLiteral(QUILLON_TEST_DATA "/") + QLatin1String(folder));
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    QVERIFY2(files.size() >= minCases, folder);
    for (const QFileInfo &fi : files)
        QTest::newRow(qPrintable(fi.fileName())) << fi.absoluteFilePath();
    const QFileInfoList fuzzed =
        QDir(dir.filePath(QStringLiteral("fuzz-corpus"))).entryInfoList(QDir::Files, QDir::Name);
    QVERIFY2(!fuzzed.isEmpty(), folder);
    for (const QFileInfo &fi : fuzzed)
        QTest::newRow(qPrintable(QStringLiteral("fuzz-corpus/") + fi.fileName())) << fi.absoluteFilePath();
}
