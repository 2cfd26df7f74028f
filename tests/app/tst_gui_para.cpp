// The parameters dialog, the password change dialog and the manager password demand.
#include "TestDb.h"
#include "UserInput.h"

#include "app/SysParams.h"
#include "app/ui/MsgBox.h"
#include "app/ui/TfrmChangePass.h"
#include "app/ui/TfrmPassInput.h"
#include "app/ui/Tfrmpara.h"
#include "db/Schema.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestParaDialog : public QObject
{
    Q_OBJECT
private slots:
    // Each test opens a fresh test database and puts message boxes in scripted mode with an empty
    // record of shown texts. It also resets the global parameters and reloads them from that
    // database, so no test sees values left by another.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
        // Resetting Para() before ReadyPara means every field the tests later read comes from the
        // database row, not from a previous test's edits.
        Para() = SysParams{};
        SysParamsStore::ReadyPara(m_dm);
    }
    void cleanup() { m_db.tearDown(); }

    void dialogShowsAndSavesTheRow();
    void dialogOnEmptyTableCreatesTheRowWithDesignDefaults();
    void closeWritesNothing();
    void backgroundPictureIsStoredOnSave();
    void notAPictureIsRefused();
    void enterMovesToTheNextField();
    void changePasswordDialogMessages();
    void managerPasswordDemand();

private:
    // m_dm is the data module handed to each dialog; m_db owns the test database and the install
    // folder that the picture tests write into.
    TDM m_dm;
    TestDb m_db;
};

// The dialog opens with the seeded row in its fields. The edited values must survive both the save
// and a fresh ReadyPara reload, and no message box may appear.
void TestParaDialog::dialogShowsAndSavesTheRow()
{
    Tfrmpara dlg(m_dm);
    QVERIFY(dlg.isReady());
    QCOMPARE(dlg.m_entName->text(), QStringLiteral("Quillon"));
    QVERIFY(dlg.m_showHisPub->isChecked());
    dlg.m_entName->clear();
    // Single quotes in the name check that the text is stored exactly as typed.
    typeText(dlg.m_entName, QStringLiteral("华东'联合'拍卖行"));
    dlg.m_tlCust->clear();
    // The typed text "250" must come back from the reload as the number 250.0 in defaultTLCust.
    QTest::keyClicks(dlg.m_tlCust, QStringLiteral("250"));
    dlg.m_serverCustStyle->setCurrentIndex(1);
    dlg.m_canUseDec->setChecked(true);
    dlg.m_useCJZS->setCurrentIndex(1);
    QVERIFY(press(&dlg, "btnSave"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(MsgBox::shownTexts().isEmpty());

    QVERIFY(SysParamsStore::ReadyPara(m_dm));
    QCOMPARE(Para().entName, QStringLiteral("华东'联合'拍卖行"));
    QCOMPARE(Para().defaultTLCust, 250.0);
    QCOMPARE(Para().serverCustStyle, 1);
    QVERIFY(Para().canUseDec);
    QVERIFY(Para().useCJZS);
}

// With TPara emptied, the dialog still opens, with a blank name and the default check and combo
// states. Saving inserts exactly one row, and columns the dialog never touched carry their design
// defaults.
void TestParaDialog::dialogOnEmptyTableCreatesTheRowWithDesignDefaults()
{
    QVERIFY(m_dm.exec(QStringLiteral("DELETE FROM TPara")));
    Tfrmpara dlg(m_dm);
    QVERIFY(dlg.isReady());
    QVERIFY(dlg.m_entName->text().isEmpty());
    QVERIFY(dlg.m_showHisPub->isChecked());
    QVERIFY(dlg.m_autoBak->isChecked());
    QVERIFY(!dlg.m_canUseDec->isChecked());
    QCOMPARE(dlg.m_serverCustStyle->currentIndex(), 0);
    typeText(dlg.m_entName, QStringLiteral("新行"));
    QVERIFY(press(&dlg, "btnSave"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TPara")), QStringLiteral("1"));
    // No field in this test sets HPSelectGridColor, yet the inserted row holds this value.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT HPSelectGridColor FROM TPara")), QStringLiteral("5951908"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT SHowHisPubOnStart FROM TPara")), QStringLiteral("1"));
}

// Closing rejects the dialog and leaves the stored name as seeded, even though the field was
// changed.
void TestParaDialog::closeWritesNothing()
{
    Tfrmpara dlg(m_dm);
    dlg.m_entName->setText(QStringLiteral("不保存"));
    QVERIFY(press(&dlg, "btnClose"));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT EntName FROM TPara")), QStringLiteral("Quillon"));
}

// Choosing a picture only stages it. The copy under DB/HPSelectBack appears once Save is pressed,
// and it keeps the chosen picture's size.
void TestParaDialog::backgroundPictureIsStoredOnSave()
{
    const QString src = m_db.installDir() + QStringLiteral("back.jpg");
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(QColor(30, 90, 160));
    QVERIFY(img.save(src, "JPG"));
    const QString target = m_db.installDir() + QStringLiteral("DB/HPSelectBack/HPSelectBack.JPG");

    Tfrmpara dlg(m_dm);
    // queueFileName sets the answer that the next file dialog returns, so btnBack picks src
    // without user interaction.
    FileDialog::queueFileName(src);
    QVERIFY(press(&dlg, "btnBack"));
    QVERIFY(!QFile::exists(target)); // not before the save
    QVERIFY(press(&dlg, "btnSave"));
    QVERIFY(QFile::exists(target));
    QCOMPARE(QImage(target).size(), QSize(320, 240));
}

// A file that does not load as a picture is refused with exactly one message, and a later Save
// writes no background file.
void TestParaDialog::notAPictureIsRefused()
{
    const QString src = m_db.installDir() + QStringLiteral("not-a-picture.jpg");
    QFile f(src);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is text");
    f.close();
    Tfrmpara dlg(m_dm);
    FileDialog::queueFileName(src);
    QVERIFY(press(&dlg, "btnBack"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("选定的文件可能不是完整的图片文件，不能打开查看！")});
    QVERIFY(press(&dlg, "btnSave"));
    QVERIFY(!QFile::exists(m_db.installDir() + QStringLiteral("DB/HPSelectBack/HPSelectBack.JPG")));
}

// Return in the name field moves focus to the address field without triggering any button.
void TestParaDialog::enterMovesToTheNextField()
{
    Tfrmpara dlg(m_dm);
    dlg.show();
    // Focus checks only mean something once the window is exposed and active; QTRY_VERIFY waits
    // until the focus has actually arrived.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    dlg.m_entName->setFocus();
    QTRY_VERIFY(dlg.m_entName->hasFocus());
    QTest::keyClick(dlg.m_entName, Qt::Key_Return);
    QVERIFY(dlg.m_entAddress->hasFocus());
    QVERIFY(dlg.isVisible()); // Enter did not press a button
}

// Three presses of OK walk through the messages in order: wrong old password, mismatched
// confirmation, then success. Afterwards checkManagerPassword accepts the new password, which
// contains a quote.
void TestParaDialog::changePasswordDialogMessages()
{
    const QString init = Schema::initialManagerPassword();
    TfrmChangePass dlg(m_dm);
    QTest::keyClicks(dlg.oldEdit(), QStringLiteral("wrong"));
    QVERIFY(press(&dlg, "btnOK"));
    // setText replaces the wrong old password typed earlier, rather than appending to it.
    dlg.oldEdit()->setText(init);
    dlg.newEdit()->setText(QStringLiteral("a'b"));
    dlg.confirmEdit()->setText(QStringLiteral("a'c"));
    QVERIFY(press(&dlg, "btnOK"));
    dlg.confirmEdit()->setText(QStringLiteral("a'b"));
    QVERIFY(press(&dlg, "btnOK"));
    QCOMPARE(MsgBox::shownTexts(), (QStringList{QStringLiteral("原密码输入错误！"), QStringLiteral("新密码与确认新密码不一致！"),
                                                QStringLiteral("密码修改成功。")}));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(SysParamsStore::checkManagerPassword(QStringLiteral("a'b")));
}

void TestParaDialog::managerPasswordDemand()
{
    // Cancel: silent refusal.
    QVERIFY(!demandManagerPassword(nullptr));
    QVERIFY(MsgBox::shownTexts().isEmpty());
    // A wrong queued password is refused with a message; the initial manager password is then
    // accepted.
    queuePassword(QStringLiteral("nope"));
    QVERIFY(!demandManagerPassword(nullptr));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("管理密码输入不正确！")});
    queuePassword(Schema::initialManagerPassword());
    QVERIFY(demandManagerPassword(nullptr));

    // The prompt takes its window title and label separately and hides what is typed.
    TfrmPassInput prompt(QStringLiteral("请输入管理密码"), QStringLiteral("请输入管理密码："));
    QCOMPARE(prompt.windowTitle(), QStringLiteral("请输入管理密码"));
    QCOMPARE(prompt.edit()->echoMode(), QLineEdit::Password);
}

QTEST_MAIN(TestParaDialog)
#include "tst_gui_para.moc"
