// The exchange rate dialog and the decimal input box, through their real
// buttons and keys.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "app/ui/TfrmInputAFloat.h"
#include "bidding/ExchangeRates.h"
#include "bidding/ui/TfrmWHBL.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestGuiWHBL : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
    }
    void cleanup() { m_db.tearDown(); }

    void blankRateSavesZeroAndLoadsAs100();
    void closeWritesNothingAndFailuresAreShown();
    void inputAFloatConfirmsOrCancels();
    void masksOfInputAFloat_data();
    void masksOfInputAFloat();

private:
    static void showActive(QWidget *w);
    static void retype(QLineEdit *field, const QString &text);

    TDM m_dm;
    TestDb m_db;
};

void TestGuiWHBL::showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Unlike the ladder test's helper, this one clears the selection with Backspace.
void TestGuiWHBL::retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void TestGuiWHBL::blankRateSavesZeroAndLoadsAs100()
{
    // Emptying TWHBL makes the dialog open with no stored row.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TWHBL")));
    {
        ModalDialog<TfrmWHBL> dlg([](TfrmWHBL *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("外汇比例设置"));
            // Without a row the fields are blank.
            QVERIFY(d->m_usd->text().isEmpty() && d->m_hkd->text().isEmpty() && d->m_eur->text().isEmpty());
            d->m_usd->setFocus();
            // "9999.99": a fifth integer digit and a third decimal do not go in.
            QTest::keyClicks(d->m_usd, QStringLiteral("12345.678"));
            QCOMPARE(d->m_usd->text(), QStringLiteral("1234.67"));
            retype(d->m_usd, QStringLiteral("690.5"));
            // Enter moves on to the next field, past the blank one.
            QTest::keyClick(d->m_usd, Qt::Key_Return);
            QVERIFY(d->m_hkd->hasFocus());
            QTest::keyClick(d->m_hkd, Qt::Key_Return);
            QVERIFY(d->m_eur->hasFocus());
            QTest::keyClicks(d->m_eur, QStringLiteral("780"));
            press(d->m_btnSave);
        });
        // ShowWHBL opens the dialog that the lambda drives. verify() then checks that the dialog
        // was met.
        ShowWHBL(nullptr, m_dm);
        QVERIFY(dlg.verify());
    }
    QVERIFY(MsgBox::shownTexts().isEmpty());
    auto stored = ExchangeRates::readStored(m_dm);
    QVERIFY(stored && stored->present);
    QCOMPARE(stored->usd, 690.5);
    // The blank HKD field is stored as 0.0. ReadyWHBL then loads that stored 0 as 100.0, while USD
    // 690.5 passes through unchanged.
    QCOMPARE(stored->hkd, 0.0);
    QCOMPARE(stored->eur, 780.0);
    Rates rates;
    QVERIFY(ReadyWHBL(m_dm, rates));
    QCOMPARE(rates.hkd, 100.0);
    QCOMPARE(rates.usd, 690.5);

    // Opened again, the row shows with two decimals.
    ModalDialog<TfrmWHBL> again([](TfrmWHBL *d) {
        QCOMPARE(d->m_usd->text(), QStringLiteral("690.50"));
        QCOMPARE(d->m_hkd->text(), QStringLiteral("0.00"));
        QCOMPARE(d->m_eur->text(), QStringLiteral("780.00"));
        press(d->m_btnClose);
    });
    ShowWHBL(nullptr, m_dm);
    QVERIFY(again.verify());
    // After a save and a later Close, TWHBL still holds exactly one row.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TWHBL")), QStringLiteral("1"));
}

void TestGuiWHBL::closeWritesNothingAndFailuresAreShown()
{
    {
        TfrmWHBL dlg(m_dm);
        QVERIFY(dlg.isReady());
        showActive(&dlg);
        retype(dlg.m_usd, QStringLiteral("1"));
        QVERIFY(press(dlg.m_btnClose));
        QVERIFY(!dlg.isVisible());
    }
    // Close drops the typed 1, so the stored USD stays 100.0.
    QCOMPARE(ExchangeRates::readStored(m_dm)->usd, 100.0);

    // A failed save keeps the dialog open with its message.
    TfrmWHBL dlg(m_dm);
    QVERIFY(dlg.isReady());
    showActive(&dlg);
    // Renaming the table makes the save fail. It is renamed back at the end of this test.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TWHBL RENAME TO TWHBLGone")));
    QVERIFY(press(dlg.m_btnSave));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("保存数据发生错误！")});
    QVERIFY(dlg.isVisible());

    // Unreadable rates: the dialog does not open.
    MsgBox::clearShown();
    // NoModalDialog checks that no modal dialog opens. The read error message is shown instead.
    NoModalDialog none;
    ShowWHBL(nullptr, m_dm);
    QVERIFY(none.verify());
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("读取数据库发生错误！")});
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TWHBLGone RENAME TO TWHBL")));
}

void TestGuiWHBL::inputAFloatConfirmsOrCancels()
{
    const QString prompt = QStringLiteral("修改起拍价格");
    {
        ModalDialog<TfrmInputAFloat> box([&prompt](TfrmInputAFloat *d) {
            QCOMPARE(d->windowTitle(), prompt);
            QCOMPARE(d->m_prompt->text(), prompt);
            // The initial value 12.5 is shown as "12.50".
            QCOMPARE(d->m_edit->text(), QStringLiteral("12.50"));
            retype(d->m_edit, QStringLiteral("1234567.123456"));
            // With mask "999999.9999", the seventh integer digit 7 is dropped and only four
            // decimals go in, giving "123456.1234".
            QCOMPARE(d->m_edit->text(), QStringLiteral("123456.1234"));
            press(d->m_btnOk);
        });
        // OK returns the typed value inside the optional.
        QCOMPARE(InputAFloat(nullptr, prompt, QStringLiteral("999999.9999"), 12.5), std::optional<double>(123456.1234));
        QVERIFY(box.verify());
    }
    {
        // Enter confirms ("确认" is the default button); a blank field is 0.
        ModalDialog<TfrmInputAFloat> box([](TfrmInputAFloat *d) {
            retype(d->m_edit, QString());
            QTest::keyClick(d->m_edit, Qt::Key_Return);
        });
        // A cleared field confirmed with Return gives 0, not an empty optional.
        QCOMPARE(InputAFloat(nullptr, prompt, QStringLiteral("999999.9999"), 3), std::optional<double>(0));
        QVERIFY(box.verify());
    }
    {
        ModalDialog<TfrmInputAFloat> box([](TfrmInputAFloat *d) {
            retype(d->m_edit, QStringLiteral("8"));
            press(d->m_btnCancel);
        });
        // Cancel gives an empty optional even after 8 was typed.
        QVERIFY(!InputAFloat(nullptr, prompt, QStringLiteral("999999.9999"), 3));
        QVERIFY(box.verify());
    }
}

void TestGuiWHBL::masksOfInputAFloat_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("intDigits");
    QTest::addColumn<int>("decimals");
    // For "9999.99", the mask gives 4 integer digits and 2 decimals.
    QTest::newRow("start price") << "999999.9999" << 6 << 4;
    QTest::newRow("rate") << "9999.99" << 4 << 2;
    QTest::newRow("whole number") << "999" << 3 << 0;
    // "##0.00" counts as a different shape from the 9-masks, so like the empty mask it gives 12
    // and 4.
    QTest::newRow("other shape") << "##0.00" << 12 << 4;
    QTest::newRow("no mask") << "" << 12 << 4;
}

void TestGuiWHBL::masksOfInputAFloat()
{
    QFETCH(QString, mask);
    // digitsOfMask returns the integer digit count as first and the decimal count as second.
    const auto digits = TfrmInputAFloat::digitsOfMask(mask);
    QTEST(digits.first, "intDigits");
    QTEST(digits.second, "decimals");
}

QTEST_MAIN(TestGuiWHBL)
#include "tst_gui_whbl.moc"
