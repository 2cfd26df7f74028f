// The announcement editor with its notice files, the picker and the list panel.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/Clock.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "catalogue/PubStore.h"
#include "catalogue/ui/PubListPanel.h"
#include "catalogue/ui/TfrmEditAPub.h"
#include "catalogue/ui/TfrmPubSelect.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
// Each test installs this instant through Clock::setNow, which keeps default dates and stored
// notice names predictable.
const QDateTime kNow(QDate(2024, 5, 18), QTime(10, 20, 30));
// kNow written as the digits of year, month, day, hour, minute and second. This is the base name
// of a stored notice copy.
const QString kStamp = QStringLiteral("20240518102030");
// kCodeMsg is the expected text when the code is empty; its \r marks a line break inside the
// message. kTitleMsg below is the expected text for an empty title.
const QString kCodeMsg = QStringLiteral("请输入公告编号！\r比如：2010-01 具体按照各单位需要自定义风格！");
const QString kTitleMsg = QStringLiteral("请输入公告标题！");

// Looks a widget up by object name and aborts the whole run with qFatal when it is missing, so a
// renamed widget is reported by name rather than dereferenced as null.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Returns an empty array when the file cannot be opened, so a comparison against a missing file
// fails instead of crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

class TestAnnouncementsGui : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test. It opens a fresh database and scripts the message boxes: their texts
    // are read back through MsgBox::shownTexts and answers come from MsgBox::queueAnswer.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
        Clock::setNow(kNow);
        // Replacing the pointer destroys the previous test's QTemporaryDir, which removes that
        // directory and its files.
        m_src = std::make_unique<QTemporaryDir>();
        // A folder with a point in its name: the extension must come from the file.
        m_srcDir = m_src->path() + QStringLiteral("/my.notices/");
        QVERIFY(QDir().mkpath(m_srcDir));
    }
    // Undoes what a test may have set, namely the shell hook and the fixed time, then drops the
    // database.
    void cleanup()
    {
        setShellHook(nullptr);
        Clock::setNow(QDateTime());
        m_db.tearDown();
    }

    void requiredFieldMessagesComeInOrderThenTheRowIsSaved();
    void noticeFileIsCopiedUnderTheTimeStampName();
    void replacedNoticeGoesOnlyWithTheSave_data();
    void replacedNoticeGoesOnlyWithTheSave();
    void failedCopyKeepsTheCurrentNotice();
    void viewOpensTheStoredNotice();
    void importFromAnotherAnnouncementReplacesTheChoices();
    void pickerReturnsTheRowChosenByEnterAndNothingOnExit();
    void pickerDoesNotOpenWhenTheListCannotBeRead();
    void panelListsAndTheHistoryBoxFilters();
    void panelDeleteIsRefusedWithLotsAndAsksOtherwise();
    void panelAddSelectsTheNewAnnouncement();

private:
    // Saves an announcement directly through PubStore::SaveData, without the editor. The title and
    // auction name are derived from the code. It returns the new id, or -1 when the save fails, so
    // callers can assert id > 0.
    int savePub(const QString &code, const QDateTime &saleDate, const QString &file = QString(),
                const QList<PubModelRow> &rows = {});
    // Writes a notice source file into the dotted folder and returns its full path. If it cannot
    // be written, the run aborts.
    QString source(const QString &name, const QByteArray &bytes);
    // The name is appended directly, so this relies on noticeFolder() ending with a separator.
    QString stored(const QString &name) const { return PubStore::noticeFolder() + name; }

    TDM m_dm;
    TestDb m_db;
    std::unique_ptr<QTemporaryDir> m_src;
    QString m_srcDir;
};

int TestAnnouncementsGui::savePub(const QString &code, const QDateTime &saleDate, const QString &file,
                                  const QList<PubModelRow> &rows)
{
    PubRecord pub;
    pub.pubCode = code;
    pub.pubTitle = QStringLiteral("主题") + code;
    pub.pmhName = QStringLiteral("拍卖会") + code;
    pub.saleDate = saleDate;
    pub.fjFileName = file;
    PubModelSet models;
    // Only the step, model id and model name of each row go into the set. The first field of
    // PubModelRow is not passed on.
    for (const PubModelRow &r : rows)
        models.append(r.useStep, r.modelId, r.modelName);
    const PubStore::SaveResult res = PubStore::SaveData(m_dm, pub, models);
    return res.ok ? res.id : -1;
}

QString TestAnnouncementsGui::source(const QString &name, const QByteArray &bytes)
{
    const QString path = m_srcDir + name;
    if (!writeFile(path, bytes))
        qFatal("cannot write the source file");
    return path;
}

void TestAnnouncementsGui::requiredFieldMessagesComeInOrderThenTheRowIsSaved()
{
    // An id of -1 opens the editor for a new announcement; the later tests pass a saved id to edit
    // that row.
    TfrmEditAPub dlg(m_dm, -1);
    QVERIFY(dlg.isReady());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("新增/修改公告（批次）信息"));
    // The sale date defaults to the fixed clock's date.
    QCOMPARE(child<QDateTimeEdit>(&dlg, "dtpSaleDate")->date(), kNow.date());
    QVERIFY(child<QPushButton>(&dlg, "btnChooseTemplates")->isEnabled());
    auto *code = child<QLineEdit>(&dlg, "edtPubCode");
    auto *title = child<QLineEdit>(&dlg, "edtPubTitle");
    auto *save = child<QPushButton>(&dlg, "btnSave");

    // Focus starts on the title, so the failed save must visibly move focus to the empty code box.
    title->setFocus();
    QVERIFY(press(save));
    QCOMPARE(MsgBox::shownTexts(), QStringList{kCodeMsg});
    QVERIFY(code->hasFocus());
    QVERIFY(dlg.isVisible());

    QTest::keyClicks(code, QStringLiteral("2024-05"));
    QVERIFY(press(save));
    // Messages accumulate because nothing clears them. The second save now stops at the title,
    // after the code passed.
    QCOMPARE(MsgBox::shownTexts(), (QStringList{kCodeMsg, kTitleMsg}));
    QVERIFY(title->hasFocus());

    // Single quotes in the title are stored verbatim (checked below), so quoting in the text
    // cannot break the save.
    typeText(title, QStringLiteral("五月'土地'拍卖"));
    child<QPlainTextEdit>(&dlg, "memPubContent")->setPlainText(QStringLiteral("第一行\n第二行"));
    typeText(child<QComboBox>(&dlg, "cbbSaleAddress"), QStringLiteral("交易中心一楼"));
    typeText(child<QLineEdit>(&dlg, "edtPMHName"), QStringLiteral("春季拍卖会"));
    child<QDateTimeEdit>(&dlg, "dtpSaleDate")->setDateTime(QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
    QVERIFY(press(save));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The count is still 2: the successful save showed no further message.
    QCOMPARE(MsgBox::shownTexts().size(), 2);

    const QSqlRecord r = m_dm.row(QStringLiteral("TPubMain"), dlg.pubId());
    QCOMPARE(r.value(QStringLiteral("PubCode")).toString(), QStringLiteral("2024-05"));
    QCOMPARE(r.value(QStringLiteral("PubTitle")).toString(), QStringLiteral("五月'土地'拍卖"));
    QCOMPARE(r.value(QStringLiteral("PubContent")).toString(), QStringLiteral("第一行\n第二行"));
    QCOMPARE(r.value(QStringLiteral("SaleAddress")).toString(), QStringLiteral("交易中心一楼"));
    QCOMPARE(r.value(QStringLiteral("PMHName")).toString(), QStringLiteral("春季拍卖会"));
    QCOMPARE(r.value(QStringLiteral("SaleDate")).toDateTime(), QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
    // PubDate receives the chosen sale time, not the clock's current time.
    QCOMPARE(r.value(QStringLiteral("PubDate")).toDateTime(), QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
    QCOMPARE(r.value(QStringLiteral("FJFileName")).toString(), QString());

    // Opened again, the editor shows the row and offers the venue.
    TfrmEditAPub again(m_dm, dlg.pubId());
    QVERIFY(again.isReady());
    QCOMPARE(child<QLineEdit>(&again, "edtPubTitle")->text(), QStringLiteral("五月'土地'拍卖"));
    auto *venue = child<QComboBox>(&again, "cbbSaleAddress");
    QCOMPARE(venue->currentText(), QStringLiteral("交易中心一楼"));
    // With one saved announcement, the venue list holds exactly its venue, once.
    QCOMPARE(venue->count(), 1);
}

void TestAnnouncementsGui::noticeFileIsCopiedUnderTheTimeStampName()
{
    TfrmEditAPub dlg(m_dm, -1);
    QVERIFY(dlg.isReady());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::keyClicks(child<QLineEdit>(&dlg, "edtPubCode"), QStringLiteral("2024-05"));
    typeText(child<QLineEdit>(&dlg, "edtPubTitle"), QStringLiteral("标题"));
    auto *box = child<QLineEdit>(&dlg, "edtFJFileName");
    // The box is read-only, so a notice file can only arrive through the chooser.
    QVERIFY(box->isReadOnly());

    // The queued name answers the next file dialog. The stored copy takes ".PDF" from the file
    // name with its case kept, not from the dotted folder name.
    FileDialog::queueFileName(source(QStringLiteral("公告.PDF"), "first"));
    QVERIFY(press(&dlg, "btnChooseFile"));
    const QString first = kStamp + QStringLiteral(".PDF");
    QCOMPARE(box->text(), first);
    QCOMPARE(readAll(stored(first)), QByteArray("first"));

    // A second choice within the same second gets a name of its own; a
    // double click on the box chooses as well.
    FileDialog::queueFileName(source(QStringLiteral("公告.final.PDF"), "second"));
    QTest::mouseDClick(box, Qt::LeftButton);
    const QString second = kStamp + QStringLiteral("_1.PDF");
    QCOMPARE(box->text(), second);
    QCOMPARE(readAll(stored(second)), QByteArray("second"));
    // The earlier copy stays on disk while the dialog is open.
    QCOMPARE(readAll(stored(first)), QByteArray("first"));

    // Cancelling the file dialog changes nothing.
    QVERIFY(press(&dlg, "btnChooseFile"));
    QCOMPARE(box->text(), second);

    QVERIFY(press(&dlg, "btnSave"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QCOMPARE(m_dm.row(QStringLiteral("TPubMain"), dlg.pubId()).value(QStringLiteral("FJFileName")).toString(), second);
    // After the save only the copy recorded in FJFileName is kept; the superseded unsaved copy is
    // deleted.
    QVERIFY(!QFile::exists(stored(first)));
    QVERIFY(QFile::exists(stored(second)));
}

void TestAnnouncementsGui::replacedNoticeGoesOnlyWithTheSave_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("close keeps the old notice") << false;
    QTest::newRow("save removes the old notice") << true;
}

void TestAnnouncementsGui::replacedNoticeGoesOnlyWithTheSave()
{
    QFETCH(bool, save);
    // An existing notice is placed in the notice folder and recorded on the announcement before
    // the editor opens.
    const QString old = QStringLiteral("20240101090000.pdf");
    QVERIFY(writeFile(stored(old), "old"));
    const int id = savePub(QStringLiteral("2024-01"), kNow, old);
    QVERIFY(id > 0);

    TfrmEditAPub dlg(m_dm, id);
    QVERIFY(dlg.isReady());
    auto *box = child<QLineEdit>(&dlg, "edtFJFileName");
    QCOMPARE(box->text(), old);
    FileDialog::queueFileName(source(QStringLiteral("new.pdf"), "new"));
    QVERIFY(press(&dlg, "btnChooseFile"));
    // The lowercase suffix of the source is kept as it is.
    const QString fresh = kStamp + QStringLiteral(".pdf");
    QCOMPARE(box->text(), fresh);
    QVERIFY(QFile::exists(stored(fresh)));
    // Until the dialog ends, both the recorded notice and the new copy exist.
    QVERIFY(QFile::exists(stored(old)));

    QVERIFY(press(&dlg, save ? "btnSave" : "btnClose"));
    QCOMPARE(dlg.result(), int(save ? QDialog::Accepted : QDialog::Rejected));
    const QString inDb = m_dm.row(QStringLiteral("TPubMain"), id).value(QStringLiteral("FJFileName")).toString();
    QCOMPARE(inDb, save ? fresh : old);
    // Whichever file the database does not end up naming is removed. Saving deletes the old
    // notice, while closing deletes the new copy and keeps the old one.
    QCOMPARE(QFile::exists(stored(old)), !save);
    QCOMPARE(QFile::exists(stored(fresh)), save);
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestAnnouncementsGui::failedCopyKeepsTheCurrentNotice()
{
    const QString old = QStringLiteral("20240101090000.pdf");
    QVERIFY(writeFile(stored(old), "old"));
    const int id = savePub(QStringLiteral("2024-01"), kNow, old);

    TfrmEditAPub dlg(m_dm, id);
    QVERIFY(dlg.isReady());
    // The chosen path does not exist, so the copy fails. The message quotes the path between \r
    // breaks, the box keeps the old name and nothing is queued for deletion on save.
    const QString missing = m_srcDir + QStringLiteral("gone.pdf");
    FileDialog::queueFileName(missing);
    QVERIFY(press(&dlg, "btnChooseFile"));
    QCOMPARE(MsgBox::shownTexts(),
             QStringList{QStringLiteral("从您指定的位置：\r") + missing + QStringLiteral("\r复制文件失败！")});
    QCOMPARE(child<QLineEdit>(&dlg, "edtFJFileName")->text(), old);
    QVERIFY(dlg.noticeFiles().deleteOnSave().isEmpty());

    QVERIFY(press(&dlg, "btnSave"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(QFile::exists(stored(old)));
    QCOMPARE(m_dm.row(QStringLiteral("TPubMain"), id).value(QStringLiteral("FJFileName")).toString(), old);
    // The failed copy left no file behind: the folder holds only the old notice.
    QCOMPARE(QDir(PubStore::noticeFolder()).entryList(QDir::Files), QStringList{old});
}

void TestAnnouncementsGui::viewOpensTheStoredNotice()
{
    const QString old = QStringLiteral("20240101090000.pdf");
    QVERIFY(writeFile(stored(old), "old"));
    QStringList opened;
    // The hook records each target instead of opening it and reports success.
    setShellHook([&opened](const QString &target) {
        opened << target;
        return true;
    });

    // A new announcement has no notice, so the view button opens nothing.
    TfrmEditAPub empty(m_dm, -1);
    QVERIFY(press(&empty, "btnViewFile"));
    QVERIFY(opened.isEmpty());

    TfrmEditAPub dlg(m_dm, savePub(QStringLiteral("2024-01"), kNow, old));
    QVERIFY(dlg.isReady());
    QVERIFY(press(&dlg, "btnViewFile"));
    QCOMPARE(opened.size(), 1);
    // Canonical paths make differing separators or relative forms compare equal; they are empty if
    // the file does not exist, so the file must be on disk.
    QCOMPARE(QFileInfo(opened.first()).canonicalFilePath(), QFileInfo(stored(old)).canonicalFilePath());
}

void TestAnnouncementsGui::importFromAnotherAnnouncementReplacesTheChoices()
{
    // The source announcement has steps 7 and 5 with model ids 21 and 22. The target has a single
    // step-8 row.
    const int from = savePub(QStringLiteral("2023-12"), kNow, QString(),
                             {{-1, 7, 21, QStringLiteral("成交甲")}, {-1, 5, 22, QStringLiteral("竞价甲")}});
    const int id = savePub(QStringLiteral("2024-01"), kNow, QString(), {{-1, 8, 31, QStringLiteral("旧中场")}});
    QVERIFY(from > 0 && id > 0);

    TfrmEditAPub dlg(m_dm, id);
    QVERIFY(dlg.isReady());
    auto *grid = child<ListGrid>(&dlg, "gridModels");
    QCOMPARE(grid->rowCount(), 1);
    // Column 1 shows the step number joined to the step's name by a colon.
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("8:中场提示"));

    // Leaving the picker without a choice keeps the choices.
    {
        // The script runs on the picker that the button opens. verify() checks that it did, and
        // leaving with Exit must leave the one row untouched.
        ModalDialog<TfrmPubSelect> leave([](TfrmPubSelect *picker) { press(picker, "btnExit"); });
        QVERIFY(press(&dlg, "btnImportModels"));
        QVERIFY(leave.verify());
    }
    QCOMPARE(grid->rowCount(), 1);

    {
        // The picker is driven as the operator would: select the source row, then press Return in
        // its view.
        ModalDialog<TfrmPubSelect> choose([from](TfrmPubSelect *picker) {
            picker->grid()->selectId(from);
            QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
        });
        QVERIFY(press(&dlg, "btnImportModels"));
        QVERIFY(choose.verify());
    }
    QCOMPARE(grid->rowCount(), 2);
    // The import replaces rather than merges, so the step-8 row is gone. Rows are ordered by step,
    // 5 before 7, although step 7 was saved first.
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("5:竞价显示"));
    QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("竞价甲"));
    QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("7:交易成功"));

    // Nothing reaches the database before the save.
    QCOMPARE(PubStore::modelRowsOf(m_dm, id)->size(), 1);
    QVERIFY(press(&dlg, "btnSave"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const auto rows = *PubStore::modelRowsOf(m_dm, id);
    QCOMPARE(rows.size(), 2);
    // After the save the stored rows follow the grid's order: step 5 (model 22), then step 7. The
    // source announcement keeps its own two rows.
    QCOMPARE(rows.at(0).modelId, 22);
    QCOMPARE(rows.at(1).modelName, QStringLiteral("成交甲"));
    QCOMPARE(PubStore::modelRowsOf(m_dm, from)->size(), 2);
}

void TestAnnouncementsGui::pickerReturnsTheRowChosenByEnterAndNothingOnExit()
{
    const int a = savePub(QStringLiteral("2024-01"), kNow);
    // b's sale date lies two years back, so it is a past announcement.
    const int b = savePub(QStringLiteral("2024-02"), kNow.addYears(-2));
    const int c = savePub(QStringLiteral("2024-03"), kNow);
    QVERIFY(a > 0 && b > 0 && c > 0);

    QList<int> shownIds;
    ModalDialog<TfrmPubSelect> byEnter([&shownIds](TfrmPubSelect *picker) {
        QCOMPARE(picker->windowTitle(), QStringLiteral("选择公告"));
        for (int row = 0; row < picker->grid()->rowCount(); ++row)
            shownIds << picker->grid()->model()->value(row, QStringLiteral("ID")).toInt();
        // Row 1 holds b, whose sale date is past. Enter in the view chooses it.
        picker->grid()->setCurrentRow(1);
        picker->grid()->view()->setFocus();
        QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
    });
    const auto chosen = SelectPub(nullptr, m_dm);
    QVERIFY(byEnter.verify());
    QCOMPARE(shownIds, (QList<int>{c, b, a})); // every announcement, past ones too
    QVERIFY(chosen);
    QCOMPARE(chosen->id, b);
    QCOMPARE(chosen->pubCode, QStringLiteral("2024-02"));
    QCOMPARE(chosen->pubTitle, QStringLiteral("主题2024-02"));

    {
        // Exit and Escape both end the picker with no result.
        ModalDialog<TfrmPubSelect> exit([](TfrmPubSelect *picker) { press(picker, "btnExit"); });
        QVERIFY(!SelectPub(nullptr, m_dm));
        QVERIFY(exit.verify());
    }
    {
        ModalDialog<TfrmPubSelect> escape([](TfrmPubSelect *picker) { QTest::keyClick(picker, Qt::Key_Escape); });
        QVERIFY(!SelectPub(nullptr, m_dm));
        QVERIFY(escape.verify());
    }
    // btnSelect without moving the selection takes the first listed row, c.
    ModalDialog<TfrmPubSelect> select([](TfrmPubSelect *picker) { press(picker, "btnSelect"); });
    const auto top = SelectPub(nullptr, m_dm);
    QVERIFY(select.verify());
    QVERIFY(top);
    QCOMPARE(top->id, c);
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestAnnouncementsGui::pickerDoesNotOpenWhenTheListCannotBeRead()
{
    // With the table gone the list cannot be read. SelectPub then shows the read-error message and
    // opens no picker, which NoModalDialog confirms.
    QVERIFY(m_dm.exec(QStringLiteral("DROP TABLE TPubMain")));
    NoModalDialog none;
    QVERIFY(!SelectPub(nullptr, m_dm));
    QVERIFY(none.verify());
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("读取数据发生错误！")});
}

void TestAnnouncementsGui::panelListsAndTheHistoryBoxFilters()
{
    // Even an empty list loads successfully. It signals once with id -1 and an empty code, so
    // listeners learn there is no current announcement.
    PubListPanel empty(m_dm);
    QSignalSpy emptySpy(&empty, &PubListPanel::currentPubChanged);
    QVERIFY(empty.ReadyPubList());
    QCOMPARE(emptySpy.size(), 1);
    QCOMPARE(emptySpy.last().at(0).toInt(), -1);
    QCOMPARE(emptySpy.last().at(1).toString(), QString());
    // Buttons that cannot act are off on an empty list.
    QVERIFY(empty.findChild<QPushButton *>(QStringLiteral("btnAddPub"))->isEnabled());
    QVERIFY(!empty.findChild<QPushButton *>(QStringLiteral("btnEditPub"))->isEnabled());
    QVERIFY(!empty.findChild<QPushButton *>(QStringLiteral("btnDeletePub"))->isEnabled());

    // One announcement is 30 days past, one is earlier on the same day as the clock, and one is 20
    // days ahead.
    const int past = savePub(QStringLiteral("2023-12"), kNow.addDays(-30));
    const int today = savePub(QStringLiteral("2024-05"), QDateTime(kNow.date(), QTime(8, 0)));
    const int next = savePub(QStringLiteral("2024-06"), kNow.addDays(20));

    PubListPanel panel(m_dm);
    QCOMPARE(panel.title(), QStringLiteral("拍卖批次/公告"));
    auto *history = child<QCheckBox>(&panel, "chkHisPub");
    QCOMPARE(history->text(), QStringLiteral("含历史公告/批次"));
    QVERIFY(history->isChecked()); // until the settings say otherwise
    // Switching before the first read does not load the list.
    panel.setShowHistory(false);
    QVERIFY(!panel.isLoaded());
    QSignalSpy spy(&panel, &PubListPanel::currentPubChanged);
    QVERIFY(panel.ReadyPubList());
    // Without history two rows remain: the one earlier on the current day still counts, and only
    // the one 30 days past is hidden.
    QCOMPARE(panel.grid()->rowCount(), 2);
    QVERIFY(child<QPushButton>(&panel, "btnEditPub")->isEnabled());
    QVERIFY(child<QPushButton>(&panel, "btnDeletePub")->isEnabled());
    // After the load the first listed row, next, is current and has been signalled with its id and
    // code.
    QCOMPARE(panel.currentPubId(), next);
    QCOMPARE(panel.currentPubCode(), QStringLiteral("2024-06"));
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().at(0).toInt(), next);
    QCOMPARE(spy.last().at(1).toString(), QStringLiteral("2024-06"));

    panel.grid()->selectId(today);
    QCOMPARE(spy.last().at(0).toInt(), today);
    QCOMPARE(spy.last().at(1).toString(), QStringLiteral("2024-05"));

    history->setFocus();
    // Space toggles the box, which reloads with the past row added at the end while keeping the
    // same announcement current.
    QTest::keyClick(history, Qt::Key_Space);
    QCOMPARE(panel.grid()->rowCount(), 3);
    QCOMPARE(panel.grid()->model()->value(2, QStringLiteral("ID")).toInt(), past);
    QCOMPARE(panel.currentPubId(), today); // the current announcement stays current

    panel.setShowHistory(false);
    QCOMPARE(panel.grid()->rowCount(), 2);

    // Before the first read the switch only sets itself.
    PubListPanel later(m_dm);
    later.setShowHistory(true);
    QVERIFY(!later.isLoaded());
    QCOMPARE(later.grid()->rowCount(), 0);
    QVERIFY(later.ReadyPubList());
    QCOMPARE(later.grid()->rowCount(), 3);
}

void TestAnnouncementsGui::panelDeleteIsRefusedWithLotsAndAsksOtherwise()
{
    const QString file = QStringLiteral("20240101090000.pdf");
    QVERIFY(writeFile(stored(file), "old"));
    const int withLots = savePub(QStringLiteral("2024-01"), kNow);
    const int plain = savePub(QStringLiteral("2024-02"), kNow, file, {{-1, 5, 1, QStringLiteral("竞价")}});
    // A TRes row pointing at withLots through PubID gives that announcement a lot.
    QVERIFY(m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), withLots}}) > 0);

    PubListPanel panel(m_dm);
    QVERIFY(panel.ReadyPubList());
    auto *del = child<QPushButton>(&panel, "btnDeletePub");

    panel.grid()->selectId(withLots);
    QVERIFY(press(del));
    // The refusal comes without any confirmation question, and the list keeps both rows.
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("选定的公告下有拍品信息，不能直接删除！")});
    QCOMPARE(panel.grid()->rowCount(), 2);

    MsgBox::clearShown();
    panel.grid()->selectId(plain);
    // The queued "no" answers the confirmation. The row, its notice file and its model rows all
    // stay.
    MsgBox::queueAnswer(false);
    QVERIFY(press(del));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认删除选定的公告吗？")});
    QCOMPARE(MsgBox::shown().first().icon, QMessageBox::Warning);
    QCOMPARE(panel.grid()->rowCount(), 2);
    QVERIFY(QFile::exists(stored(file)));

    QSignalSpy spy(&panel, &PubListPanel::currentPubChanged);
    // With "yes" the row goes together with its notice file and its TPubModel rows. The remaining
    // announcement becomes current and is signalled.
    MsgBox::queueAnswer(true);
    QVERIFY(press(del));
    QCOMPARE(MsgBox::shownTexts().size(), 2);
    QCOMPARE(panel.grid()->rowCount(), 1);
    QCOMPARE(panel.currentPubId(), withLots);
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().at(0).toInt(), withLots);
    QVERIFY(!QFile::exists(stored(file)));
    // GetDataBySQL returns the single value as text, hence "0".
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TPubModel")), QStringLiteral("0"));
}

void TestAnnouncementsGui::panelAddSelectsTheNewAnnouncement()
{
    const int first = savePub(QStringLiteral("2024-01"), kNow);
    const int second = savePub(QStringLiteral("2024-02"), kNow);
    PubListPanel panel(m_dm);
    // The panel is sized and shown so that visualRect yields real geometry for the clicks below.
    panel.resize(400, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(panel.ReadyPubList());
    panel.grid()->selectId(first);
    QSignalSpy spy(&panel, &PubListPanel::currentPubChanged);

    // An edit that renames the code is announced even though the row stays current.
    ModalDialog<TfrmEditAPub> rename([](TfrmEditAPub *dlg) {
        // End puts the cursor after the existing code, so "A" is appended to it.
        QTest::keyClick(child<QLineEdit>(dlg, "edtPubCode"), Qt::Key_End);
        QTest::keyClicks(child<QLineEdit>(dlg, "edtPubCode"), QStringLiteral("A"));
        press(dlg, "btnSave");
    });
    // Row 1 holds first, since the edit below renames the announcement coded as first's.
    const QPoint cell = panel.grid()->view()->visualRect(panel.grid()->model()->index(1, 1)).center();
    // A real double click starts with a press on the same cell.
    QTest::mouseClick(panel.grid()->view()->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(panel.grid()->view()->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(rename.verify());
    QCOMPARE(panel.currentPubId(), first);
    QVERIFY(!spy.isEmpty());
    // The signal carries the new code even though the current id did not change.
    QCOMPARE(spy.last().at(1).toString(), QStringLiteral("2024-01A"));

    ModalDialog<TfrmEditAPub> add([](TfrmEditAPub *dlg) {
        QTest::keyClicks(child<QLineEdit>(dlg, "edtPubCode"), QStringLiteral("2024-09"));
        typeText(child<QLineEdit>(dlg, "edtPubTitle"), QStringLiteral("九月"));
        press(dlg, "btnSave");
    });
    // Adding reloads the list and makes the new announcement current. Its id exceeds the earlier
    // ones, and its code is signalled.
    QVERIFY(press(&panel, "btnAddPub"));
    QVERIFY(add.verify());
    QCOMPARE(panel.grid()->rowCount(), 3);
    QVERIFY(panel.currentPubId() > second);
    QCOMPARE(panel.currentPubCode(), QStringLiteral("2024-09"));
    QCOMPARE(spy.last().at(1).toString(), QStringLiteral("2024-09"));
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

QTEST_MAIN(TestAnnouncementsGui)
#include "tst_gui_announcements.moc"
