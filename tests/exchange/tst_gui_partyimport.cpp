// The consignor and registration imports as the operator meets them: the
// workbook chosen, the sheet shown, the import pressed, the report opened.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"
#include "XlsxFixture.h"

#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/TextUtil.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "exchange/PartyImport.h"
#include "exchange/ui/SheetGrid.h"
#include "exchange/ui/ColumnMapGrid.h"
#include "exchange/ui/TfrmHPImport.h"
#include "exchange/ui/TfrmPartyImport.h"

#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {
// Takes the sheet name as a UTF-8 literal so each test can pass Chinese sheet names as plain
// string constants.
bool writeBook(const QString &file, const char *sheet, const QStringList &headings, const QList<QVariantList> &rows)
{
    return writeXlsxBook(file, QString::fromUtf8(sheet), headings, rows);
}
} // namespace

class TestPartyImportWindows : public QObject
{
    Q_OBJECT
private slots:
    // With scripted message boxes nothing blocks; the texts shown are read back through
    // shownTexts() and answers can be queued ahead.
    void initTestCase() { MsgBox::setScripted(true); }
    void init();
    void cleanup();

    void consignorsFromTheSheet();
    void registrationsRefusedThenImported();
    void registrationsStopOnAFailedLookup();
    void paddlesFromAnySheet();

private:
    // Returns the query result as text, so counts and codes are compared as strings such as "2".
    QString value(const QString &sql, const QVariantList &params = {}) { return m_dm.GetDataBySQL(sql, params); }

    TDM m_dm;
    TestDb m_db;
    QStringList m_opened;
};

// Runs before every test: a fresh database, no recorded messages and no opened targets carry over
// from the last test.
void TestPartyImportWindows::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::clearShown();
    m_opened.clear();
    // Every target the shell would open is recorded here instead, and reported as opened, so the
    // tests can check which report file was shown and read it.
    setShellHook([this](const QString &target) {
        m_opened << target;
        return true;
    });
    // A fixed clock makes numbers derived from the time predictable, such as the registration bill
    // number checked in registrationsRefusedThenImported.
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
}

void TestPartyImportWindows::cleanup()
{
    // Removing the hook and clearing the clock keep later tests from seeing this fixture's
    // recorder or fixed time.
    setShellHook({});
    Clock::setNow(QDateTime());
    m_db.tearDown();
}

void TestPartyImportWindows::consignorsFromTheSheet()
{
    // Two data rows: the first fills five columns, including a numeric post code; the second has
    // only a code and a name, with the remaining columns left empty.
    const QString book = AppPaths::ExePath() + QStringLiteral("BasicExcel/委托人.xlsx");
    QVERIFY(writeBook(book, "委托人", PartyImport::requiredHeadings(PartyImport::Kind::Consignors),
                      {{QStringLiteral("W1"), QStringLiteral("张三"), QStringLiteral("杭州"), QString(), 310000.0},
                       {QStringLiteral("W2"), QStringLiteral("李四")}}));
    const QString wrong = AppPaths::ExePath() + QStringLiteral("other.xlsx");
    // A workbook whose only sheet has another name, used to trigger the read error.
    QVERIFY(writeBook(wrong, "别的表", {QStringLiteral("x")}, {}));

    // QVERIFY inside the lambda only leaves the lambda, so window.verify() is checked after the
    // show call returns.
    ModalDialog<TfrmPartyImport> window([&](TfrmPartyImport *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("提供方/委托人信息导入"));
        // Import stays disabled until a workbook has been read into the grid.
        QVERIFY(!d->findChild<QPushButton *>(QStringLiteral("btnImport"))->isEnabled());
        // A workbook without the sheet says which sheet it looked for.
        FileDialog::queueFileName(wrong);
        QVERIFY(press(d, "btnChoose"));
        QVERIFY(MsgBox::shownTexts().last().startsWith(
            QStringLiteral("读取数据表 [委托人] 发生错误，请确认选择的文件是根据我方提供的模板编辑的！\n")));
        FileDialog::queueFileName(book);
        QVERIFY(press(d, "btnChoose"));
        // Both data rows are shown; the heading row is not counted as a row.
        QCOMPARE(d->grid()->model()->rowCount(), 2);
        QVERIFY(press(d, "btnImport"));
        QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("数据导入完成！"));
        QVERIFY(m_opened.isEmpty()); // nothing skipped, no report
        // The second time every row is reported in tmp.txt, which is opened.
        QVERIFY(press(d, "btnImport"));
        QCOMPARE(m_opened, QStringList{AppPaths::ExePath() + QStringLiteral("tmp.txt")});
        QCOMPARE(readTextFile(m_opened.first()).trimmed().split(QLatin1Char('\n')).size(), 2);
        QVERIFY(press(d, "btnExit"));
    });
    // The window opens modally, so the lambda above runs while this call waits.
    QVERIFY(ShowPartyImport(nullptr, m_dm, TfrmPartyImport::What::Consignors));
    QVERIFY(window.verify());
    // Still two rows after two imports, which shows the skipped rows added no duplicates.
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TBuy WHERE UserType = 1")), QStringLiteral("2"));
    // The numeric cell 310000.0 is stored as "310000", without a fractional part.
    QCOMPARE(value(QStringLiteral("SELECT PostCode FROM TBuy WHERE Name = ?"), {QStringLiteral("张三")}),
             QStringLiteral("310000"));
}

void TestPartyImportWindows::registrationsRefusedThenImported()
{
    // Only announcement GG-1 exists, so a row naming GG-2 fails the lookup.
    QVERIFY(m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-1")}}) > 0);
    const QString bad = AppPaths::ExePath() + QStringLiteral("报名表-错.xlsx");
    const QString good = AppPaths::ExePath() + QStringLiteral("报名表.xlsx");
    // The bad workbook is refused as a whole because its second row names GG-2.
    QVERIFY(writeBook(bad, "报名表", PartyImport::registrationHeadings(),
                      {{QString(), QStringLiteral("张三"), QStringLiteral("GG-1"), 5.0, 8.0},
                       {QString(), QStringLiteral("李四"), QStringLiteral("GG-2"), 5.0, 9.0}}));
    // In the good workbook, every announcement exists, but the second row's paddle "x" is not a
    // number.
    QVERIFY(writeBook(good, "报名表", PartyImport::registrationHeadings(),
                      {{QString(), QStringLiteral("张三"), QStringLiteral("GG-1"), 5.0, 8.0},
                       {QString(), QStringLiteral("李四"), QStringLiteral("GG-1"), 5.0, QStringLiteral("x")}}));

    ModalDialog<TfrmPartyImport> refused([&](TfrmPartyImport *d) {
        FileDialog::queueFileName(bad);
        QVERIFY(press(d, "btnChoose"));
        QVERIFY(press(d, "btnImport"));
        // A missing announcement reports the row and refuses the entire file, and the window stays
        // open for another workbook.
        QCOMPARE(readTextFile(m_opened.value(0)).trimmed(),
                 QStringLiteral("第2行 公告号GG-2在本系统中不存在，请首先建立公告/批次！\n请将数据文件重新整理后再导入！"));
        QVERIFY(d->isVisible());
        QVERIFY(press(d, "btnExit"));
    });
    // Leaving without an import makes the call return false, and no registration row is written.
    QVERIFY(!ShowPartyImport(nullptr, m_dm, TfrmPartyImport::What::Registrations));
    QVERIFY(refused.verify());
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TRegisterMain")), QStringLiteral("0"));
    QVERIFY(!takeRegistrationsImportedFlag());

    m_opened.clear();
    ModalDialog<TfrmPartyImport> imported([&](TfrmPartyImport *d) {
        FileDialog::queueFileName(good);
        QVERIFY(press(d, "btnChoose"));
        // On success the window closes by itself, so no exit press is needed.
        QVERIFY(press(d, "btnImport")); // closes the window when done
    });
    QVERIFY(ShowPartyImport(nullptr, m_dm, TfrmPartyImport::What::Registrations));
    QVERIFY(imported.verify());
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("数据导入完成！"));
    // A bad paddle only skips its own row: row 2 is reported and row 1 is imported.
    QCOMPARE(readTextFile(m_opened.value(0)).trimmed(),
             QStringLiteral("第2行 竞价号牌x不是有效的号牌号码，该行已经跳过！"));
    // The bill number is built from the year and month of the fixed clock plus a four-digit
    // sequence that starts at 0001.
    QCOMPARE(value(QStringLiteral("SELECT BillID FROM TRegisterMain")), QStringLiteral("BM202612-0001"));
    // The flag is read once: the first take returns true and clears it, so the second take returns
    // false.
    QVERIFY(takeRegistrationsImportedFlag());
    QVERIFY(!takeRegistrationsImportedFlag());
}

void TestPartyImportWindows::registrationsStopOnAFailedLookup()
{
    QVERIFY(m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-1")}}) > 0);
    const QString book = AppPaths::ExePath() + QStringLiteral("报名表.xlsx");
    QVERIFY(writeBook(book, "报名表", PartyImport::registrationHeadings(),
                      {{QString(), QStringLiteral("张三"), QStringLiteral("GG-1"), 5.0, 8.0}}));
    // The registrations cannot be read: the window says so and stays open.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TRegisterMain RENAME TO TRegisterMainGone")));
    ModalDialog<TfrmPartyImport> window([&](TfrmPartyImport *d) {
        FileDialog::queueFileName(book);
        QVERIFY(press(d, "btnChoose"));
        QVERIFY(press(d, "btnImport"));
        // The message names the row where the import stopped (1) and the count already imported
        // (0); the full text is printed if the check fails.
        QVERIFY2(MsgBox::shownTexts().last().startsWith(
                     QStringLiteral("读取数据库发生错误，导入在第1行停止，此前的 0 条数据已经导入。\n")),
                 qPrintable(MsgBox::shownTexts().last()));
        QVERIFY(d->isVisible());
        QVERIFY(press(d, "btnExit"));
    });
    QVERIFY(!ShowPartyImport(nullptr, m_dm, TfrmPartyImport::What::Registrations));
    QVERIFY(window.verify());
    // A failed lookup stops the import without writing or opening any report.
    QVERIFY(m_opened.isEmpty());
    QVERIFY(!takeRegistrationsImportedFlag());
    // The table is renamed back before the final query and the teardown.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TRegisterMainGone RENAME TO TRegisterMain")));
    // No party row was written either, so the stopped import left nothing behind.
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TBuy")), QStringLiteral("0"));
}

void TestPartyImportWindows::paddlesFromAnySheet()
{
    // Paddle 3 already exists, so importing 3 through 6 adds only 4, 5 and 6.
    QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 3}}) > 0);
    const QString book = AppPaths::ExePath() + QStringLiteral("号牌.xlsx");
    {
        // Built with the xlsx library directly, because this workbook needs two sheets: a notes
        // sheet first and the paddle sheet second.
        lxw_workbook *wb = workbook_new(QFile::encodeName(book).constData());
        lxw_worksheet *notes = workbook_add_worksheet(wb, "说明");
        worksheet_write_string(notes, 0, 0, "号码", nullptr);
        worksheet_write_number(notes, 1, 0, 77, nullptr);
        lxw_worksheet *paddles = workbook_add_worksheet(wb, "号牌");
        worksheet_write_string(paddles, 0, 0, "序号", nullptr);
        worksheet_write_string(paddles, 0, 1, "广告牌编码", nullptr);
        for (int r = 1; r <= 4; ++r) {
            worksheet_write_number(paddles, lxw_row_t(r), 0, r, nullptr);
            worksheet_write_number(paddles, lxw_row_t(r), 1, r + 2, nullptr); // 3 is there already
        }
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
    }
    ModalDialog<TfrmHPImport> window([&](TfrmHPImport *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Excel数据导入工具"));
        QPushButton *map = d->findChild<QPushButton *>(QStringLiteral("btnMap"));
        QCOMPARE(map->toolTip(), ColumnMapGrid::chooseWorkbookFirstText());
        FileDialog::queueFileName(book);
        QVERIFY(press(d, "btnChoose"));
        // The first sheet opens; nothing there is called "广告牌编码".
        QCOMPARE(d->sheetList()->count(), 2);
        // Sheet names are listed with a trailing "$", and the first sheet is selected.
        QCOMPARE(d->sheetList()->currentItem()->text(), QStringLiteral("说明$"));
        // The notes sheet has no column called "广告牌编码", so nothing is mapped automatically.
        QCOMPARE(d->mapGrid()->mapped(0), QString());
        QVERIFY(press(d, "btnImport"));
        QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("请指定数据对应列！"));
        // Mapped by hand through "对应设定", then the other sheet maps itself.
        QVERIFY(press(map));
        QMenu *menu = d->mapGrid()->findChild<QMenu *>(QStringLiteral("menuSheetColumns"));
        QVERIFY(menu);
        // The menu lists the current sheet's column headings; choosing one maps it to the current
        // row.
        QVERIFY(chooseMenuEntry(menu, QStringLiteral("号码")));
        QCOMPARE(d->mapGrid()->mapped(0), QStringLiteral("号码"));
        menu->close();
        // Selecting the paddle sheet loads its four rows and replaces the hand mapping with the
        // matching heading.
        d->sheetList()->setCurrentRow(1);
        QCOMPARE(d->grid()->model()->rowCount(), 4);
        QCOMPARE(d->mapGrid()->mapped(0), QStringLiteral("广告牌编码"));
        QVERIFY(press(d, "btnImport"));
        QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("导入数据结束，请在基本信息\\号牌管理中查看！"));
        // After a finished import the button is disabled, so the same data cannot be imported
        // twice.
        QVERIFY(!d->findChild<QPushButton *>(QStringLiteral("btnImport"))->isEnabled());
        QVERIFY(press(d, "btnExit"));
    });
    QVERIFY(ShowHPImport(nullptr, m_dm));
    QVERIFY(window.verify());
    // One existing paddle plus three new ones makes four; the duplicate 3 was skipped.
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM THP")), QStringLiteral("4"));
    // The 77 on the notes sheet was only read while that sheet was selected, and it was never
    // imported.
    QVERIFY(value(QStringLiteral("SELECT ID FROM THP WHERE HPCode = 77")).isEmpty());
}

QTEST_MAIN(TestPartyImportWindows)
#include "tst_gui_partyimport.moc"
