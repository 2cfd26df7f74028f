// Announcements on both engines: the list and its history filter, the editor's
// load and save with the template choices, the import of choices and deletion.
#include "TestDb.h"

#include "app/AppPaths.h"
#include "app/Clock.h"
#include "catalogue/PubStore.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QtTest>

namespace {
// The time Clock is held at during each test; every date in the tests is placed relative to it.
const QDateTime kNow(QDate(2024, 5, 18), QTime(10, 20, 30));

// Runs a built query and returns its ID column in result order. A failed query returns {-999},
// which no expected list contains. So a broken query fails the comparison instead of matching an
// empty list.
QList<int> idsOf(TDM &dm, const PubQuery &q)
{
    QList<int> ids;
    auto r = dm.select(q.sql, q.params);
    if (!r)
        return {-999};
    while (r->next())
        ids << r->value(QStringLiteral("ID")).toInt();
    return ids;
}

// A reduced view of a template choice (step, template id, name), enough to compare what was saved
// with what comes back.
struct Step
{
    int step;
    int modelId;
    QString name;
};

QList<Step> stepsOf(const QList<PubModelRow> &rows)
{
    QList<Step> out;
    for (const PubModelRow &r : rows)
        out.append({r.useStep, r.modelId, r.modelName});
    return out;
}

// operator== and toString let QCOMPARE compare lists of Step and print the element that differs.
// Both sit next to Step in the anonymous namespace, where argument-dependent lookup finds them.
bool operator==(const Step &a, const Step &b)
{
    return a.step == b.step && a.modelId == b.modelId && a.name == b.name;
}

char *toString(const Step &s)
{
    return QTest::toString(QStringLiteral("%1/%2/%3").arg(s.step).arg(s.modelId).arg(s.name));
}
} // namespace

class TestAnnouncementsDb : public QObject
{
    Q_OBJECT
private slots:
    // Each test function starts on the database the macro opens, with the clock held at kNow.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        Clock::setNow(kNow);
    }
    // Hands Clock a null date-time to undo the override, then tears the database down.
    void cleanup()
    {
        Clock::setNow(QDateTime());
        m_db.tearDown();
    }

    void historyFilterKeepsAuctionsFromTodayOn();
    void pubDateFollowsTheAuctionDateOnEverySave();
    void twoAnnouncementsMayShareACode();
    void requiredFieldsAreCheckedInOrder_data();
    void requiredFieldsAreCheckedInOrder();
    void saveWithTemplateRowsAndReload();
    void failedSaveWritesNothing();
    void importReplacesAllChoicesKeepingStepTemplateAndName();
    void textRoundTrips_data();
    void textRoundTrips();
    void venuesAreDistinctSortedAndNonEmpty();
    void deleteIsRefusedWhileLotsExist();
    void deleteRemovesNoticeFileAndTemplateRows();
    void deleteNeverLeavesTheNoticeFolder();
    void templateRowDeletedMeanwhileFailsTheSave();

private:
    // Saves through PubStore::SaveData with a title built from the code and one template row per
    // Step. Returns the new id, or -1 after logging the failure message and error.
    int savePub(const QString &code, const QDateTime &saleDate, const QList<Step> &steps = {},
                const QString &file = QString());

    TDM m_dm;
    TestDb m_db;
};

int TestAnnouncementsDb::savePub(const QString &code, const QDateTime &saleDate, const QList<Step> &steps,
                                 const QString &file)
{
    PubRecord pub;
    pub.pubCode = code;
    pub.pubTitle = QStringLiteral("标题 ") + code;
    pub.saleDate = saleDate;
    pub.fjFileName = file;
    PubModelSet models;
    for (const Step &s : steps)
        models.append(s.step, s.modelId, s.name);
    const PubStore::SaveResult res = PubStore::SaveData(m_dm, pub, models);
    if (!res.ok)
        qWarning() << res.message << res.error;
    return res.ok ? res.id : -1;
}

// Ids follow save order, and both lists are expected highest id first. Without history, a sale at
// today's midnight is kept, but one a second earlier is not. The undated row shows up only when
// history is asked for.
void TestAnnouncementsDb::historyFilterKeepsAuctionsFromTodayOn()
{
    const QDate today = kNow.date();
    const int lastNight = savePub(QStringLiteral("A"), QDateTime(today.addDays(-1), QTime(23, 59, 59)));
    const int thisMorning = savePub(QStringLiteral("B"), QDateTime(today, QTime(0, 0)));
    const int nextWeek = savePub(QStringLiteral("C"), QDateTime(today.addDays(7), QTime(9, 0)));
    const int earlyToday = savePub(QStringLiteral("D"), QDateTime(today, QTime(8, 0)));
    const int lastYear = savePub(QStringLiteral("E"), QDateTime(today.addYears(-1), QTime(14, 0)));
    // Rows written by older versions or imports may have no PubDate at all.
    const int undated = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("F")}});
    QVERIFY(undated > 0 && lastNight > 0 && thisMorning > 0 && nextWeek > 0 && earlyToday > 0 && lastYear > 0);

    QCOMPARE(idsOf(m_dm, PubStore::ReadyPubList(false)), (QList<int>{earlyToday, nextWeek, thisMorning}));
    QCOMPARE(idsOf(m_dm, PubStore::ReadyPubList(true)),
             (QList<int>{undated, lastYear, earlyToday, nextWeek, thisMorning, lastNight}));
    // The picker must list exactly what the full list with history shows.
    QCOMPARE(idsOf(m_dm, PubStore::pickerList()), idsOf(m_dm, PubStore::ReadyPubList(true)));

    // A day later yesterday's auctions become history.
    Clock::setNow(kNow.addDays(1));
    QCOMPARE(idsOf(m_dm, PubStore::ReadyPubList(false)), (QList<int>{nextWeek}));
}

// PubDate is written from saleDate both when the row is created and when it is updated. Moving the
// sale to a day before kNow takes it out of the current list.
void TestAnnouncementsDb::pubDateFollowsTheAuctionDateOnEverySave()
{
    const QDateTime sale(QDate(2024, 6, 1), QTime(9, 30));
    const int id = savePub(QStringLiteral("2024-06"), sale);
    QVERIFY(id > 0);
    QCOMPARE(m_dm.row(QStringLiteral("TPubMain"), id).value(QStringLiteral("PubDate")).toDateTime(), sale);

    auto data = PubStore::ReadyData(m_dm, id);
    QVERIFY(data);
    QCOMPARE(data->pub.saleDate, sale);
    const QDateTime moved(QDate(2024, 5, 10), QTime(14, 0));
    data->pub.saleDate = moved;
    PubModelSet models;
    // The loaded template rows are passed back into the save alongside the changed date.
    models.load(data->models);
    QVERIFY(PubStore::SaveData(m_dm, data->pub, models).ok);
    const QSqlRecord r = m_dm.row(QStringLiteral("TPubMain"), id);
    QCOMPARE(r.value(QStringLiteral("SaleDate")).toDateTime(), moved);
    QCOMPARE(r.value(QStringLiteral("PubDate")).toDateTime(), moved);
    QCOMPARE(idsOf(m_dm, PubStore::ReadyPubList(false)), QList<int>{});
}

// The code is not unique: both saves succeed with distinct ids, listed newest first.
void TestAnnouncementsDb::twoAnnouncementsMayShareACode()
{
    const int a = savePub(QStringLiteral("2010-01"), kNow);
    const int b = savePub(QStringLiteral("2010-01"), kNow);
    QVERIFY(a > 0 && b > 0 && a != b);
    QCOMPARE(idsOf(m_dm, PubStore::ReadyPubList(false)), (QList<int>{b, a}));
}

// Code is checked before title, and a value of only whitespace counts as missing. res.field names
// the offending field and is cast to int for the data table.
void TestAnnouncementsDb::requiredFieldsAreCheckedInOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("field");
    const QString codeMsg = QStringLiteral("请输入公告编号！\r比如：2010-01 具体按照各单位需要自定义风格！");
    const QString titleMsg = QStringLiteral("请输入公告标题！");
    QTest::newRow("both empty: code first") << QString() << QString() << codeMsg << int(PubStore::PubField::PubCode);
    QTest::newRow("code only spaces") << QStringLiteral("  ") << QStringLiteral("标题") << codeMsg
                                      << int(PubStore::PubField::PubCode);
    QTest::newRow("title empty") << QStringLiteral("2024-01") << QString() << titleMsg
                                 << int(PubStore::PubField::PubTitle);
    QTest::newRow("title only spaces") << QStringLiteral("2024-01") << QStringLiteral(" \t") << titleMsg
                                       << int(PubStore::PubField::PubTitle);
}

void TestAnnouncementsDb::requiredFieldsAreCheckedInOrder()
{
    QFETCH(QString, code);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, field);
    PubRecord pub;
    pub.pubCode = code;
    pub.pubTitle = title;
    pub.saleDate = kNow;
    PubModelSet models;
    models.append(5, 3, QStringLiteral("竞价"));
    const PubStore::SaveResult res = PubStore::SaveData(m_dm, pub, models);
    QVERIFY(!res.ok);
    QCOMPARE(res.message, message);
    QCOMPARE(int(res.field), field);
    // A refused save leaves pub.id at -1 and writes to neither table.
    QCOMPARE(pub.id, -1);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TPubMain")), QStringLiteral("0"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TPubModel")), QStringLiteral("0"));
}

void TestAnnouncementsDb::saveWithTemplateRowsAndReload()
{
    // A second announcement with its own template row checks that reading and saving stay within
    // one MainID.
    const int other = savePub(QStringLiteral("X"), kNow, {{5, 90, QStringLiteral("别人的竞价")}});
    const int id = savePub(QStringLiteral("2024-05"), kNow,
                           {{7, 11, QStringLiteral("成交")}, {5, 12, QStringLiteral("竞价")},
                            {0, 13, QStringLiteral("系统名称")}});
    QVERIFY(id > 0 && other > 0);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TPubModel where MainID=?"), {id}),
             QStringLiteral("3"));

    auto data = PubStore::ReadyData(m_dm, id);
    QVERIFY(data);
    QCOMPARE(data->pub.id, id);
    QCOMPARE(data->pub.pubCode, QStringLiteral("2024-05"));
    // Rows come back ordered by step, not in the order they were saved (7, 5, 0).
    QCOMPARE(stepsOf(data->models), (QList<Step>{{0, 13, QStringLiteral("系统名称")},
                                                 {5, 12, QStringLiteral("竞价")},
                                                 {7, 11, QStringLiteral("成交")}}));

    // Drop one choice, add another: the save writes both changes together.
    PubModelSet models;
    models.load(data->models);
    models.removeAt(models.indexOfModel(12));
    models.append(6, 14, QStringLiteral("流拍"));
    // Removing a saved row queues its id for deletion; the appended row is not counted.
    QCOMPARE(models.deletedIds().size(), 1);
    auto res = PubStore::SaveData(m_dm, data->pub, models);
    QVERIFY2(res.ok, qPrintable(res.error));
    QCOMPARE(res.id, id);
    // A successful save gives every row an id and empties the deletion queue.
    for (const PubModelRow &r : models.rows())
        QVERIFY(r.id > 0);
    QVERIFY(models.deletedIds().isEmpty());

    // Saving again changes nothing (no duplicated rows).
    QVERIFY(PubStore::SaveData(m_dm, data->pub, models).ok);
    const auto reread = PubStore::modelRowsOf(m_dm, id);
    QVERIFY(reread);
    QCOMPARE(stepsOf(*reread), (QList<Step>{{0, 13, QStringLiteral("系统名称")},
                                            {6, 14, QStringLiteral("流拍")},
                                            {7, 11, QStringLiteral("成交")}}));
    QCOMPARE(stepsOf(*PubStore::modelRowsOf(m_dm, other)), (QList<Step>{{5, 90, QStringLiteral("别人的竞价")}}));
    // Three rows belong to this announcement and one to the other, so the repeated save added
    // none.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TPubModel")), QStringLiteral("4"));
}

void TestAnnouncementsDb::failedSaveWritesNothing()
{
    // Without the template table the second half of the save fails: the
    // announcement row written by the first half must not remain.
    QVERIFY(m_dm.exec(QStringLiteral("DROP TABLE TPubModel")));
    PubRecord pub;
    pub.pubCode = QStringLiteral("2024-07");
    pub.pubTitle = QStringLiteral("夏季拍卖会");
    pub.saleDate = kNow;
    PubModelSet models;
    models.append(5, 1, QStringLiteral("竞价"));
    const PubStore::SaveResult res = PubStore::SaveData(m_dm, pub, models);
    QVERIFY(!res.ok);
    QCOMPARE(res.message, QStringLiteral("存储数据发生错误！"));
    // The failure names no field. Neither pub.id nor the row's id is filled in.
    QVERIFY(res.field == PubStore::PubField::None);
    QCOMPARE(pub.id, -1);
    QCOMPARE(models.rows().first().id, -1);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TPubMain")), QStringLiteral("0"));
}

// importModels replaces the editor's whole list with the source's choices in step order. Each
// comes in as a new row (id -1) with the source's step, template id and name. The target's two
// saved rows go to deletedIds, while the unsaved appended row just disappears.
void TestAnnouncementsDb::importReplacesAllChoicesKeepingStepTemplateAndName()
{
    const int source = savePub(QStringLiteral("2023-12"), kNow,
                               {{7, 21, QStringLiteral("成交'乙'")}, {5, 22, QStringLiteral("竞价甲")},
                                {5, 23, QStringLiteral("竞价乙")}, {1, 24, QStringLiteral("承办")}});
    const int target = savePub(QStringLiteral("2024-01"), kNow,
                               {{5, 31, QStringLiteral("旧竞价")}, {8, 32, QStringLiteral("旧中场")}});
    QVERIFY(source > 0 && target > 0);

    auto data = PubStore::ReadyData(m_dm, target);
    QVERIFY(data);
    PubModelSet models;
    models.load(data->models);
    models.append(2, 33, QStringLiteral("未保存的纪律"));
    QVERIFY(PubStore::importModels(m_dm, source, models));
    QCOMPARE(stepsOf(models.rows()), (QList<Step>{{1, 24, QStringLiteral("承办")},
                                                  {5, 22, QStringLiteral("竞价甲")},
                                                  {5, 23, QStringLiteral("竞价乙")},
                                                  {7, 21, QStringLiteral("成交'乙'")}}));
    for (const PubModelRow &r : models.rows())
        QCOMPARE(r.id, -1);
    QCOMPARE(models.deletedIds().size(), 2);

    QVERIFY(PubStore::SaveData(m_dm, data->pub, models).ok);
    QCOMPARE(stepsOf(*PubStore::modelRowsOf(m_dm, target)), stepsOf(*PubStore::modelRowsOf(m_dm, source)));
    // Eight rows: the source's four and the target's four newly saved.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TPubModel")), QStringLiteral("8"));

    // An announcement without choices empties the list.
    const int bare = savePub(QStringLiteral("2024-02"), kNow);
    QVERIFY(PubStore::importModels(m_dm, bare, models));
    QVERIFY(models.isEmpty());
    // The four rows saved just before are now the ones queued for deletion.
    QCOMPARE(models.deletedIds().size(), 4);
}

// Quotes, SQL fragments, LIKE wildcards, backslashes, # marks, brackets, CJK punctuation and CR-LF
// must all be stored and read back character for character.
void TestAnnouncementsDb::textRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophes") << QStringLiteral("O'Brien's \"夏季\" 拍卖");
    QTest::newRow("sql-like") << QStringLiteral("x'); DELETE FROM TPubMain; --");
    QTest::newRow("wildcards and backslash") << QStringLiteral("100% _all_ C:\\temp\\");
    QTest::newRow("date literal marks") << QStringLiteral("#2024-05-18# [<PubCode>]");
    QTest::newRow("chinese and newlines") << QStringLiteral("第一行：土地使用权\r\n第二行，《公告》—完");
}

void TestAnnouncementsDb::textRoundTrips()
{
    QFETCH(QString, text);
    PubRecord pub;
    pub.pubCode = text;
    pub.pubTitle = text;
    pub.pubContent = text;
    pub.saleAddress = text;
    pub.pmhName = text;
    pub.saleDate = kNow;
    PubModelSet models;
    models.append(4, 5, text);
    QVERIFY(PubStore::SaveData(m_dm, pub, models).ok);
    QVERIFY(PubStore::SaveData(m_dm, pub, models).ok); // the update path too

    // The second save reuses the pub.id set by the first. A single TPubMain row shows that it
    // updated rather than inserted.
    const auto data = PubStore::ReadyData(m_dm, pub.id);
    QVERIFY(data);
    QCOMPARE(data->pub.pubCode, text);
    QCOMPARE(data->pub.pubTitle, text);
    QCOMPARE(data->pub.pubContent, text);
    QCOMPARE(data->pub.saleAddress, text);
    QCOMPARE(data->pub.pmhName, text);
    QCOMPARE(data->models.size(), 1);
    QCOMPARE(data->models.first().modelName, text);
    // The venue list is built from sale addresses, so this text is its only entry.
    QCOMPARE(data->venues, QStringList{text});
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TPubMain")), QStringLiteral("1"));
}

// Venues come from the saved sale addresses, sorted, with duplicates and the empty one dropped.
// Asking for id -1 gives a blank record for a new announcement. It has no id, a sale time taken
// from the clock and no choices, but its venue list is filled.
void TestAnnouncementsDb::venuesAreDistinctSortedAndNonEmpty()
{
    for (const QString &venue : {QStringLiteral("B厅"), QStringLiteral("A厅"), QString(), QStringLiteral("B厅")}) {
        PubRecord pub;
        pub.pubCode = QStringLiteral("c");
        pub.pubTitle = QStringLiteral("t");
        pub.saleAddress = venue;
        pub.saleDate = kNow;
        PubModelSet none;
        QVERIFY(PubStore::SaveData(m_dm, pub, none).ok);
    }
    const auto data = PubStore::ReadyData(m_dm, -1);
    QVERIFY(data);
    QCOMPARE(data->venues, (QStringList{QStringLiteral("A厅"), QStringLiteral("B厅")}));
    QCOMPARE(data->pub.id, -1);
    QCOMPARE(data->pub.saleDate, kNow);
    QVERIFY(data->models.isEmpty());

    // An announcement that is gone cannot be edited.
    QVERIFY(!PubStore::ReadyData(m_dm, 9999));
}

// The notice file is written into the notice folder. A TRes row pointing at the announcement
// counts as a lot.
void TestAnnouncementsDb::deleteIsRefusedWhileLotsExist()
{
    const QString file = QStringLiteral("20240518102030.pdf");
    QVERIFY(QDir().mkpath(PubStore::noticeFolder()));
    QFile f(PubStore::noticeFolder() + file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
    f.close();
    const int id = savePub(QStringLiteral("2024-05"), kNow, {{5, 1, QStringLiteral("竞价")}}, file);
    QVERIFY(m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), id}, {QStringLiteral("SaleStu"), 3}}) > 0);

    // hasLots returns an optional. value_or(false) here, like value_or(true) in the next test,
    // makes a failed check fail the test.
    QVERIFY(PubStore::hasLots(m_dm, id).value_or(false));
    const PubStore::DeleteResult res = PubStore::DeletePub(m_dm, id);
    QVERIFY(!res.ok);
    QCOMPARE(res.message, QStringLiteral("选定的公告下有拍品信息，不能直接删除！"));
    QVERIFY(m_dm.row(QStringLiteral("TPubMain"), id).contains(QStringLiteral("ID")));
    QCOMPARE(PubStore::modelRowsOf(m_dm, id)->size(), 1);
    QVERIFY(QFile::exists(PubStore::noticeFolder() + file));
}

void TestAnnouncementsDb::deleteRemovesNoticeFileAndTemplateRows()
{
    const QString file = QStringLiteral("20240518102030.pdf");
    QFile f(PubStore::noticeFolder() + file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
    f.close();
    const int keep = savePub(QStringLiteral("keep"), kNow, {{5, 1, QStringLiteral("竞价")}});
    const int id = savePub(QStringLiteral("gone"), kNow, {{5, 1, QStringLiteral("竞价")}, {7, 2, QStringLiteral("成交")}},
                           file);
    // A lot under another announcement does not block this one. It does keep `keep` from being
    // deleted until TRes is emptied.
    QVERIFY(m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), keep}}) > 0);
    QVERIFY(!PubStore::hasLots(m_dm, id).value_or(true));

    const PubStore::DeleteResult res = PubStore::DeletePub(m_dm, id);
    QVERIFY2(res.ok, qPrintable(res.error));
    QVERIFY(!m_dm.row(QStringLiteral("TPubMain"), id).contains(QStringLiteral("ID")));
    QCOMPARE(PubStore::modelRowsOf(m_dm, id)->size(), 0);
    QCOMPARE(PubStore::modelRowsOf(m_dm, keep)->size(), 1);
    // The delete also removes the notice file and only this announcement's template rows.
    QVERIFY(!QFile::exists(PubStore::noticeFolder() + file));

    // An announcement without a notice file deletes just as well.
    QVERIFY(m_dm.exec(QStringLiteral("Delete from TRes")));
    QVERIFY(PubStore::DeletePub(m_dm, keep).ok);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select count(*) from TPubMain")), QStringLiteral("0"));
}

void TestAnnouncementsDb::deleteNeverLeavesTheNoticeFolder()
{
    // A damaged or hand-edited FJFileName must not reach files outside DB/PubFJ.
    const QString outside = AppPaths::ExePath() + QStringLiteral("DB/keep.txt");
    QFile f(outside);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    // Taken from the notice folder, '../keep.txt' names the file created above. The delete still
    // succeeds, but that file must survive.
    const int id = savePub(QStringLiteral("x"), kNow, {}, QStringLiteral("../keep.txt"));
    QVERIFY(PubStore::DeletePub(m_dm, id).ok);
    QVERIFY(QFile::exists(outside));
}

// The template id comes from a real TFaceModel row. Emptying TPubModel behind the editor leaves
// the loaded rows pointing at ids that no longer exist. The save must then fail and leave the
// title savePub wrote.
void TestAnnouncementsDb::templateRowDeletedMeanwhileFailsTheSave()
{
    const int model = m_dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelName"), QStringLiteral("竞价")},
                                                               {QStringLiteral("ModelType"), 5}});
    const int id = savePub(QStringLiteral("2024-08"), kNow, {{5, model, QStringLiteral("竞价")}});
    QVERIFY(id > 0);
    auto data = PubStore::ReadyData(m_dm, id);
    QVERIFY(data);
    QCOMPARE(data->models.size(), 1);
    QVERIFY(m_dm.exec(QStringLiteral("Delete from TPubModel")));
    data->pub.pubTitle = QStringLiteral("改过的标题");
    PubModelSet models;
    models.load(data->models);
    const PubStore::SaveResult res = PubStore::SaveData(m_dm, data->pub, models);
    QVERIFY(!res.ok);
    QCOMPARE(res.message, QStringLiteral("存储数据发生错误！"));
    QCOMPARE(m_dm.row(QStringLiteral("TPubMain"), id).value(QStringLiteral("PubTitle")).toString(),
             QStringLiteral("标题 2024-08"));
}

// Builds main with a console-only application object, no widgets.
QTEST_GUILESS_MAIN(TestAnnouncementsDb)
#include "tst_db_announcements.moc"
