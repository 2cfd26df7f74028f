// Qt's file dialog as the program opens it, with the start-up language set-up
// applied: its file list says everything in Chinese, whatever the session's
// locale (the tests run under C.UTF-8, like an English desktop would).
#include "ModalDialog.h"

#include "app/ui/MsgBox.h"
#include "app/ui/Startup.h"

#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>

class TestFileDialogLocale : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fileListShowsChineseTypesSizesAndDates();
};

void TestFileDialogLocale::initTestCase()
{
    useChineseLocale(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    MsgBox::setScripted(false); // the real dialog, not a queued answer
}

void TestFileDialogLocale::fileListShowsChineseTypesSizesAndDates()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("附件")));
    QFile file(dir.filePath(QStringLiteral("拍品清单.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("lot list\n");
    file.close();
    // Set after the writing is done, which would otherwise move it again.
    const QDateTime modified(QDate(2024, 5, 18), QTime(9, 30));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    // Name → the texts of the other columns as the list shows them.
    QHash<QString, QStringList> shown;
    QStringList headers;
    bool native = false;
    ModalDialog<QFileDialog> dialog([&](QFileDialog *d) {
        const auto *list = d->findChild<QTreeView *>();
        native = !list;
        if (list) {
            const QAbstractItemModel *m = list->model();
            // The folder is read in the background.
            (void)QTest::qWaitFor([&] { return m->rowCount(list->rootIndex()) == 2; }, 5000);
            for (int c = 0; c < m->columnCount(list->rootIndex()); ++c)
                headers << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < m->rowCount(list->rootIndex()); ++r) {
                QStringList cells;
                for (int c = 1; c < 4; ++c)
                    cells << m->index(r, c, list->rootIndex()).data().toString();
                shown.insert(m->index(r, 0, list->rootIndex()).data().toString(), cells);
            }
        }
        d->reject();
    });
    QVERIFY(FileDialog::getOpenFileName(nullptr, QStringLiteral("选择附件"), QStringLiteral("所有文件(*.*)"), dir.path())
                .isEmpty());
    QVERIFY(dialog.verify());
    QVERIFY2(!native, "the program's file dialog is Qt's own");

    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QCOMPARE(headers.size(), 4);
    for (const QString &h : headers)
        QVERIFY2(!h.contains(latin), qPrintable(h));
    QCOMPARE(shown.size(), 2);
    const QStringList folder = shown.value(QStringLiteral("附件"));
    const QStringList txt = shown.value(QStringLiteral("拍品清单.txt"));
    QCOMPARE(folder.value(1), QStringLiteral("文件夹"));
    QVERIFY2(!txt.value(1).isEmpty() && !txt.value(1).contains(latin), qPrintable(txt.value(1))); // "纯文本文档"
    QCOMPARE(txt.value(0), QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(9));
    QVERIFY2(!txt.value(0).contains(latin), qPrintable(txt.value(0))); // not "9 bytes"
    // "2024/5/18 09:30", not "18 May 2024 09:30:00"
    QCOMPARE(txt.value(2), QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat));
    QVERIFY(txt.value(2).startsWith(QStringLiteral("2024")));
    QVERIFY(!folder.value(2).contains(latin));
}

QTEST_MAIN(TestFileDialogLocale)
#include "tst_gui_filedialog_locale.moc"
