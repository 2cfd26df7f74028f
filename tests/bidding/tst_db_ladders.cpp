// Ladder templates and their brackets on both engines: the lists in order,
// the guarded template delete, the bracket checks and writes, and "M".
#include "TestDb.h"

#include "bidding/LadderStore.h"

#include <QSqlRecord>
#include <QtTest>

using namespace LadderStore;

// Each slot runs on a fresh test database that init opens and cleanup tears down, so ids and row
// counts start from nothing in every test.
class TestDbLadders : public QObject
{
    Q_OBJECT
private slots:
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void templatesListInIdOrderAndRename();
    void bracketsLoadInLowerBoundOrderAndDriveTheRules();
    void templateWithBracketsIsNotDeleted();
    void parseBracket_data();
    void parseBracket();
    void bracketsSaveEditDeleteAndMax();
    void failedReadsAreReported();

private:
    // Saves a new bracket on template mainId and returns b.id after a successful save, or -1 when
    // saveBracket reports failure; the tests expect a positive id.
    int bracket(int mainId, int lo, int hi, int style, int step)
    {
        Bracket b;
        b.mainId = mainId;
        b.minMoney = lo;
        b.maxMoney = hi;
        b.style = style;
        b.step = step;
        const SaveResult r = saveBracket(m_dm, b);
        return r.ok() ? b.id : -1;
    }

    TDM m_dm;
    TestDb m_db;
};

void TestDbLadders::templatesListInIdOrderAndRename()
{
    const int a = addTemplate(m_dm, QStringLiteral("土地"));
    // The quotes and SQL fragment in this name check that names are stored verbatim, as the
    // comparison below requires.
    const int b = addTemplate(m_dm, QStringLiteral("车辆 'x'; drop table TDTJJJT; --"));
    QVERIFY(a > 0 && b > a);
    QVERIFY(renameTemplate(m_dm, a, QStringLiteral("国有土地")));
    const auto list = templates(m_dm);
    QVERIFY(list);
    QCOMPARE(list->size(), 2);
    QCOMPARE(list->at(0).id, a);
    QCOMPARE(list->at(0).name, QStringLiteral("国有土地"));
    QCOMPARE(list->at(1).name, QStringLiteral("车辆 'x'; drop table TDTJJJT; --"));
    // A template another desk deleted cannot be renamed.
    QString why;
    // An id 100 past the newest template names no row, and lastFailureWasNoSuchRow tells that
    // apart from other database errors.
    QVERIFY(!renameTemplate(m_dm, b + 100, QStringLiteral("无"), &why));
    QVERIFY(m_dm.lastFailureWasNoSuchRow());
}

void TestDbLadders::bracketsLoadInLowerBoundOrderAndDriveTheRules()
{
    const int t = addTemplate(m_dm, QStringLiteral("阶梯"));
    const int other = addTemplate(m_dm, QStringLiteral("其他"));
    // Brackets go in out of order (2..∞, 0..1, 1..2), so the load below proves sorting by lower
    // bound, and the bracket on the other template must not appear.
    QVERIFY(bracket(t, 2, Increment::kNoUpperBound, Increment::kStyleFixed, 1000) > 0);
    QVERIFY(bracket(t, 0, 1, Increment::kStyle2580, 0) > 0);
    QVERIFY(bracket(t, 1, 2, Increment::kStyleFixed, 500) > 0);
    QVERIFY(bracket(other, 0, 100, Increment::kStyleFixed, 1) > 0);

    const auto ladder = brackets(m_dm, t);
    QVERIFY(ladder);
    QCOMPARE(ladder->size(), 3);
    QCOMPARE(ladder->at(0).minMoney, 0);
    QCOMPARE(ladder->at(1).step, 500);
    QCOMPARE(ladder->at(2).maxMoney, Increment::kNoUpperBound);

    Increment::Rule rule;
    rule.ladderOn = true;
    rule.ladder = *ladder;
    int unit = 0;
    // 12000 picks up the 500 step and 20000 the 1000 step, so the loaded ladder, in lower-bound
    // order, decides which bracket applies.
    QCOMPARE(Increment::nextPrice(12000, rule, unit), 12500.0);
    QCOMPARE(Increment::nextPrice(20000, rule, unit), 21000.0);

    // The grid's upper bound column shows "∞" for no upper bound.
    const Query q = bracketsQuery(t);
    // Runs the grid query itself so that MaxText, the display column, can be checked row by row.
    auto rows = m_dm.select(q.sql, q.params);
    QVERIFY(rows);
    QStringList uppers;
    while (rows->next())
        uppers << rows->value(QStringLiteral("MaxText")).toString();
    QCOMPARE(uppers, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("∞")}));
}

void TestDbLadders::templateWithBracketsIsNotDeleted()
{
    const int t = addTemplate(m_dm, QStringLiteral("阶梯"));
    const int id = bracket(t, 0, 10, Increment::kStyle2580, 0);
    // One bracket is enough to block removeTemplate, which returns a message rather than a bool;
    // an empty string means success.
    QCOMPARE(bracketCount(m_dm, t), std::optional<int>(1));
    QCOMPARE(removeTemplate(m_dm, t), msgTemplateHasBrackets());
    QCOMPARE(templates(m_dm)->size(), 1);

    QCOMPARE(removeBracket(m_dm, id), QString());
    QCOMPARE(removeBracket(m_dm, id), msgDeleteFailed()); // already gone
    QCOMPARE(removeTemplate(m_dm, t), QString());
    QVERIFY(templates(m_dm)->isEmpty());
    // Removing the same template again finds no row and reports msgDeleteFailed, as the second
    // bracket delete did.
    QCOMPARE(removeTemplate(m_dm, t), msgDeleteFailed());
}

void TestDbLadders::parseBracket_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("maxMoney");
    // A default QString is the empty message that marks a row expected to parse.
    const QString ok;
    QTest::newRow("fixed-step") << "1" << "2" << 1 << "500" << ok << 2;
    QTest::newRow("2580-no-step") << "0" << "1" << 0 << "0" << ok << 1;
    // Empty lower and step fields parse as zero, so a 2580-style bracket from 0 to 5 passes.
    QTest::newRow("empty-fields-are-zero") << "" << "5" << 0 << "" << ok << 5;
    QTest::newRow("step-with-2580-mismatch") << "0" << "1" << 0 << "500" << msgStepMismatch() << 0;
    // Lower 5 above upper 1 still gives the step mismatch, so the style and step check runs before
    // the bound check.
    QTest::newRow("mismatch-before-bounds") << "5" << "1" << 0 << "500" << msgStepMismatch() << 0;
    QTest::newRow("upper-equal-lower") << "3" << "3" << 1 << "10" << msgUpperNotAbove() << 0;
    QTest::newRow("upper-below-lower") << "3" << "2" << 1 << "10" << msgUpperNotAbove() << 0;
    // With ∞ as the upper bound the upper-above-lower check is skipped, and maxMoney comes back as
    // 1000000000 even though lower is 2000000000.
    QTest::newRow("infinity-skips-bound-check") << "2000000000" << "∞" << 1 << "10" << ok << 1000000000;
    QTest::newRow("lower-past-32-bit") << "2147483648" << "∞" << 1 << "10" << msgBoundTooLarge() << 0;
    QTest::newRow("upper-past-32-bit") << "1" << "9999999999" << 1 << "10" << msgBoundTooLarge() << 0;
    QTest::newRow("step-past-32-bit") << "1" << "2" << 1 << "99999999999" << msgStepTooLarge() << 0;
    // 2147483647 is the largest 32-bit int and is accepted, while 2147483648 two rows up is
    // refused.
    QTest::newRow("upper-at-32-bit-limit") << "1" << "2147483647" << 1 << "10" << ok << 2147483647;
    // Text that is not a whole number gets the same msgBoundTooLarge as an overflow.
    QTest::newRow("not-a-number") << "1x" << "2" << 1 << "10" << msgBoundTooLarge() << 0;
}

void TestDbLadders::parseBracket()
{
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(int, style);
    QFETCH(QString, step);
    QFETCH(QString, message);
    QFETCH(int, maxMoney);
    QString why;
    const auto b = LadderStore::parseBracket(lower, upper, style, step, &why);
    QCOMPARE(why, message);
    // A bracket is returned exactly when no message is set, and maxMoney is compared only for
    // accepted rows.
    QCOMPARE(b.has_value(), message.isEmpty());
    if (b)
        QCOMPARE(b->maxMoney, maxMoney);
}

void TestDbLadders::bracketsSaveEditDeleteAndMax()
{
    const int t = addTemplate(m_dm, QStringLiteral("阶梯"));
    // A template with no brackets reports 0, not an empty optional; the empty optional means a
    // failed read, as failedReadsAreReported shows.
    QCOMPARE(maxUpperBound(m_dm, t), std::optional<int>(0));
    const int id = bracket(t, 0, 10, Increment::kStyle2580, 0);
    QVERIFY(id > 0);
    QCOMPARE(maxUpperBound(m_dm, t), std::optional<int>(10));

    auto b = loadBracket(m_dm, id);
    QVERIFY(b);
    QCOMPARE(b->mainId, t);
    b->maxMoney = Increment::kNoUpperBound;
    b->style = Increment::kStyleFixed;
    b->step = 200;
    // Saving a loaded bracket whose id is set updates that row, as the reload below confirms.
    QVERIFY(saveBracket(m_dm, *b).ok());
    const auto again = loadBracket(m_dm, id);
    QVERIFY(again);
    QCOMPARE(again->maxMoney, Increment::kNoUpperBound);
    QCOMPARE(again->style, Increment::kStyleFixed);
    QCOMPARE(again->step, 200);
    QCOMPARE(maxUpperBound(m_dm, t), std::optional<int>(Increment::kNoUpperBound));

    // Saving a bracket another desk deleted fails instead of passing quietly.
    QCOMPARE(removeBracket(m_dm, id), QString());
    QVERIFY(!loadBracket(m_dm, id));
    // b still carries the deleted id, so the update touches no row and saveBracket reports
    // msgSaveFailed.
    const SaveResult lost = saveBracket(m_dm, *b);
    QCOMPARE(lost.message, msgSaveFailed());
}

void TestDbLadders::failedReadsAreReported()
{
    const int t = addTemplate(m_dm, QStringLiteral("阶梯"));
    // With the bracket table renamed away, every bracket read fails, and each reader must return
    // an empty optional or a message instead of looking like an empty ladder.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TDTJJJT RENAME TO TDTJJJT_gone")));
    QString why;
    QVERIFY(!brackets(m_dm, t, &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(!maxUpperBound(m_dm, t));
    QVERIFY(!bracketCount(m_dm, t));
    // The guarded delete cannot count brackets, so it refuses with msgDeleteFailed rather than
    // deleting.
    QCOMPARE(removeTemplate(m_dm, t), msgDeleteFailed());
    // The template table is renamed only now because the calls above still need it; afterwards
    // templates() fails as well.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TDTJJJTMain RENAME TO TDTJJJTMain_gone")));
    QVERIFY(!templates(m_dm));
}

QTEST_GUILESS_MAIN(TestDbLadders)
#include "tst_db_ladders.moc"
