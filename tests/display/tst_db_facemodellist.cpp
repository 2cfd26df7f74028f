// The template list queries and the rules that turn the selection dialog's
// checks into an announcement's template rows, on both engines.
#include "TestDb.h"

#include "catalogue/PubStore.h"
#include "display/FaceModelList.h"

#include <QSqlRecord>
#include <QtTest>

using FaceModelList::Check;

namespace {
// A template to seed, as a name and a kind, so the list test can enter five rows in one loop.
struct Tpl
{
    QString name;
    int kind;
};

QList<PubModelRow> rowsOf(TDM &dm, int pubId)
{
    auto rows = PubStore::modelRowsOf(dm, pubId);
    return rows ? *rows : QList<PubModelRow>{};
}

// Flattens each row to "useStep:modelId:modelName", so a whole set compares in one QCOMPARE. For
// example PubModelRow{21, 5, 2, "Bid"} gives "5:2:Bid"; the leading row id is left out and is
// checked separately.
QStringList describe(const QList<PubModelRow> &rows)
{
    QStringList out;
    for (const PubModelRow &r : rows)
        out << QStringLiteral("%1:%2:%3").arg(r.useStep).arg(r.modelId).arg(r.modelName);
    return out;
}
} // namespace

class TestFaceModelList : public QObject
{
    Q_OBJECT
private slots:
    // Every test starts on a freshly opened database and tears it down afterwards, so templates
    // inserted by one test never show up in another.
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void listIsByKindThenName();
    void listOfOneKindBindsTheKind();
    void checksStartFromTheSetsRows();
    void defaultSelectionChecksTheFirstOfEveryKindButZero();
    void applyAddsRemovesAndLeavesTheRest();
    void appliedChoicesAreSavedWithTheAnnouncement();
    void checksAreNeverWrittenToTheTemplates();

private:
    // Writes the TFaceModel row straight into the table, bypassing the template store, and returns
    // its new id, or a negative id after a warning; callers assert the id is above 0.
    int addTemplate(const QString &name, int kind, int includePic = 0);
    // Runs the query's SQL with its bound parameters and collects ModelName in row order. A failed
    // select yields the single marker "<failed>", so the comparison fails loudly instead of
    // matching an expected empty list.
    QStringList names(const FaceModelList::Query &q);

    TDM m_dm;
    TestDb m_db;
};

int TestFaceModelList::addTemplate(const QString &name, int kind, int includePic)
{
    QString why;
    const int id = m_dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelName"), name},
                                                              {QStringLiteral("ModelType"), kind},
                                                              {QStringLiteral("IncludePIC"), includePic}},
                               &why);
    if (id < 0)
        qWarning("insert failed: %s", qPrintable(why));
    return id;
}

QStringList TestFaceModelList::names(const FaceModelList::Query &q)
{
    QString why;
    auto rows = m_dm.select(q.sql, q.params, &why);
    if (!rows) {
        qWarning("%s", qPrintable(why));
        return {QStringLiteral("<failed>")};
    }
    QStringList out;
    while (rows->next())
        out << rows->record().value(QStringLiteral("ModelName")).toString();
    return out;
}

void TestFaceModelList::listIsByKindThenName()
{
    // Rows go in out of order, and "Alpha" appears under two kinds, so the order checked below
    // cannot come from insertion order or from names alone.
    for (const Tpl &t : {Tpl{QStringLiteral("Gamma"), 5}, Tpl{QStringLiteral("Alpha"), 7}, Tpl{QStringLiteral("Beta"), 5},
                         Tpl{QStringLiteral("Delta"), 0}, Tpl{QStringLiteral("Alpha"), 5}})
        QVERIFY(addTemplate(t.name, t.kind) > 0);
    // Kind 0 comes first, then kind 5 sorted by name (Alpha, Beta, Gamma), then kind 7; the two
    // "Alpha" rows stay apart because the kind is sorted before the name.
    QCOMPARE(names(FaceModelList::listQuery()),
             (QStringList{QStringLiteral("Delta"), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                          QStringLiteral("Gamma"), QStringLiteral("Alpha")}));
}

void TestFaceModelList::listOfOneKindBindsTheKind()
{
    QVERIFY(addTemplate(QStringLiteral("Deal B"), 7) > 0);
    QVERIFY(addTemplate(QStringLiteral("Bid"), 5) > 0);
    QVERIFY(addTemplate(QStringLiteral("Deal A"), 7) > 0);
    QVERIFY(addTemplate(QStringLiteral("No sale"), 6) > 0);

    // With a kind given, the query filters on it. Kind 0 is a real kind here, not a way of asking
    // for every template.
    const FaceModelList::Query deal = FaceModelList::listQuery(7);
    // The digit must not appear in the SQL text, so the kind is bound as the single parameter
    // rather than spliced into the statement.
    QVERIFY(!deal.sql.contains(QLatin1Char('7')));
    QCOMPARE(deal.params, QVariantList{7});
    // "Deal A" was inserted after "Deal B" but comes first, so the rows within one kind are sorted
    // by name.
    QCOMPARE(names(deal), (QStringList{QStringLiteral("Deal A"), QStringLiteral("Deal B")}));
    QCOMPARE(names(FaceModelList::listQuery(5)), QStringList{QStringLiteral("Bid")});
    // No template of kind 0 exists in this test, so the filtered list is empty rather than falling
    // back to every template.
    QCOMPARE(names(FaceModelList::listQuery(0)), QStringList{});
}

void TestFaceModelList::checksStartFromTheSetsRows()
{
    PubModelSet set;
    // The set holds one saved row (id 11, step 5, template 2) and one appended row for template 4
    // that is not saved yet. A Check holds the template id, kind, name and checked flag.
    set.load({PubModelRow{11, 5, 2, QStringLiteral("Bid")}});
    set.append(7, 4, QStringLiteral("Deal"));
    QList<Check> checks = {{1, 0, QStringLiteral("Title"), true}, {2, 5, QStringLiteral("Bid"), false},
                           {3, 6, QStringLiteral("No sale"), false}, {4, 7, QStringLiteral("Deal"), false}};
    // Each check is matched by template id against the set's model ids, and this covers unsaved
    // rows too. "Title" starts checked and ends unchecked, so checkChosen overwrites every flag
    // rather than only setting some.
    FaceModelList::checkChosen(checks, set);
    QList<bool> on;
    for (const Check &c : checks)
        on << c.checked;
    QCOMPARE(on, (QList<bool>{false, true, false, true}));
}

void TestFaceModelList::defaultSelectionChecksTheFirstOfEveryKindButZero()
{
    // In list order: the first of kinds 1, 5 and 8 are taken; kind 0 never;
    // checks already made stay.
    QList<Check> checks = {{1, 0, QStringLiteral("Title"), false},   {2, 0, QStringLiteral("Title 2"), false},
                           {3, 1, QStringLiteral("Org"), false},     {4, 1, QStringLiteral("Org 2"), true},
                           {5, 5, QStringLiteral("Bid"), false},     {6, 5, QStringLiteral("Bid 2"), false},
                           {7, 8, QStringLiteral("Break"), false}};
    // "Org 2" was already checked, yet "Org" is still taken as the first of kind 1, so an earlier
    // check on a later item does not stop the default.
    FaceModelList::defaultSelection(checks);
    QList<bool> on;
    for (const Check &c : checks)
        on << c.checked;
    QCOMPARE(on, (QList<bool>{false, false, true, true, true, false, true}));

    // Only kind 0 listed: nothing to choose.
    QList<Check> titles = {{1, 0, QStringLiteral("Title"), false}};
    FaceModelList::defaultSelection(titles);
    QVERIFY(!titles.first().checked);
}

void TestFaceModelList::applyAddsRemovesAndLeavesTheRest()
{
    PubModelSet set;
    set.load({PubModelRow{21, 5, 2, QStringLiteral("Bid")},         // stays checked
              PubModelRow{22, 7, 4, QStringLiteral("Deal")},        // unchecked: goes
              PubModelRow{23, 6, 9, QStringLiteral("Deleted tpl")}, // template no longer listed: stays
              PubModelRow{24, 7, 4, QStringLiteral("Deal")}});      // second row of the same template: goes too
    set.append(1, 3, QStringLiteral("Org"));                        // new, unchecked: goes, nothing to delete

    // "Break" is checked but not in the set, so it is appended with its kind as the step. "Title"
    // is unchecked and absent, so nothing happens for it.
    const QList<Check> checks = {{2, 5, QStringLiteral("Bid"), true},
                                 {3, 1, QStringLiteral("Org"), false},
                                 {4, 7, QStringLiteral("Deal"), false},
                                 {5, 8, QStringLiteral("Break"), true},
                                 {6, 0, QStringLiteral("Title"), false}};
    // Returns true because the set changed.
    QVERIFY(FaceModelList::applyChecks(set, checks));

    // Kept rows stay in their original order and new rows come after them. The appended "Org" row
    // is removed again without leaving a trace.
    QCOMPARE(describe(set.rows()), (QStringList{QStringLiteral("5:2:Bid"), QStringLiteral("6:9:Deleted tpl"),
                                                QStringLiteral("8:5:Break")}));
    QCOMPARE(set.rows().at(0).id, 21);
    QCOMPARE(set.rows().at(1).id, 23);
    // A row id of -1 marks a row that is not saved yet and will be inserted by the next save.
    QCOMPARE(set.rows().at(2).id, -1);
    // Only saved rows that were removed are listed; "Org" was never saved, so it has nothing to
    // delete. The ids are sorted because their order is not part of the contract.
    QList<int> deleted = set.deletedIds();
    std::sort(deleted.begin(), deleted.end());
    QCOMPARE(deleted, (QList<int>{22, 24}));

    // The same checks again change nothing.
    QVERIFY(!FaceModelList::applyChecks(set, checks));
    QCOMPARE(set.count(), 3);
}

void TestFaceModelList::appliedChoicesAreSavedWithTheAnnouncement()
{
    const int bid = addTemplate(QStringLiteral("Bid"), 5);
    const int deal = addTemplate(QStringLiteral("Deal"), 7);
    const int org = addTemplate(QStringLiteral("Org"), 1);
    QVERIFY(bid > 0 && deal > 0 && org > 0);

    PubRecord pub;
    pub.pubCode = QStringLiteral("2024-01");
    pub.pubTitle = QStringLiteral("Title");
    pub.saleDate = QDateTime(QDate(2024, 1, 2), QTime(9, 0));
    PubModelSet set;
    // Applying checks to an empty set builds one row per checked template, with the template's
    // kind as its step.
    FaceModelList::applyChecks(set, {{bid, 5, QStringLiteral("Bid"), true}, {deal, 7, QStringLiteral("Deal"), true}});
    // Saving writes the announcement and its template rows together, and fills pub.id, which the
    // read-back below uses.
    PubStore::SaveResult res = PubStore::SaveData(m_dm, pub, set);
    QVERIFY2(res.ok, qPrintable(res.error));
    QCOMPARE(describe(rowsOf(m_dm, pub.id)),
             (QStringList{QStringLiteral("5:%1:Bid").arg(bid), QStringLiteral("7:%1:Deal").arg(deal)}));
    // An id that was never saved has no template rows.
    QVERIFY(rowsOf(m_dm, -1).isEmpty());

    // Reopened: drop the deal template, add the organiser page.
    auto data = PubStore::ReadyData(m_dm, pub.id);
    QVERIFY(data);
    PubModelSet again;
    again.load(data->models);
    QList<Check> checks = {{org, 1, QStringLiteral("Org"), false},
                           {bid, 5, QStringLiteral("Bid"), false},
                           {deal, 7, QStringLiteral("Deal"), false}};
    // The checks start from the reopened rows (Bid and Deal on); the two assignments after it act
    // like the user ticking Org and clearing Deal.
    FaceModelList::checkChosen(checks, again);
    checks[0].checked = true;
    checks[2].checked = false;
    FaceModelList::applyChecks(again, checks);
    res = PubStore::SaveData(m_dm, pub, again);
    QVERIFY2(res.ok, qPrintable(res.error));
    // Org was appended to the set after Bid, yet it reads back first.
    QCOMPARE(describe(rowsOf(m_dm, pub.id)),
             (QStringList{QStringLiteral("1:%1:Org").arg(org), QStringLiteral("5:%1:Bid").arg(bid)}));
    // Only two rows are left in the table, so the cleared Deal row was deleted from TPubModel, not
    // just hidden from the read.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT COUNT(*) FROM TPubModel")), QStringLiteral("2"));
}

void TestFaceModelList::checksAreNeverWrittenToTheTemplates()
{
    const int bid = addTemplate(QStringLiteral("Bid"), 5);
    PubModelSet set;
    QList<Check> checks = {{bid, 5, QStringLiteral("Bid"), false}};
    // The default selection checks the only kind-5 template, and applying the checks gives the set
    // one row. The template's own SelectStu column is still "0" afterwards, so a selection lives
    // only in the checks and the set.
    FaceModelList::defaultSelection(checks);
    FaceModelList::applyChecks(set, checks);
    QCOMPARE(set.count(), 1);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT SelectStu FROM TFaceModel WHERE ID=?"), {bid}),
             QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestFaceModelList)
#include "tst_db_facemodellist.moc"
