// The lot editor's data on both engines: a new lot's defaults, the 万元/元
// conversion, the checks before a save in their order, the attachment rows
// with the one main picture, and a save that either writes everything or
// nothing.
#include "TestDb.h"

#include "app/GridColumn.h"
#include "catalogue/LotEditStore.h"

#include <QSqlRecord>
#include <QtTest>

using LotEditStore::LotField;

// Before each test, init adds two announcements and four templates. ModelType 5 is for bidding, 6
// for no sale and 7 for a deal. The second bidding template has IncludePIC 1, which makes a main
// picture mandatory.
class TestLotEditorDb : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        // A second announcement lets the tests show that numbering ignores it while code
        // uniqueness does not.
        m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2025-07")}});
        m_otherPub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2025-08")}});
        m_bid = addModel(QStringLiteral("竞价"), 5, 0);
        m_bidPic = addModel(QStringLiteral("竞价带图"), 5, 1);
        m_noSale = addModel(QStringLiteral("流拍"), 6, 0);
        m_deal = addModel(QStringLiteral("成交"), 7, 0);
    }
    void cleanup() { m_db.tearDown(); }

    // ReadyData with id -1 prepares a new lot for the given announcement. pmSort is that
    // announcement's highest number plus one: after lots 1 to 3 it is 4, and the other
    // announcement's 9 is ignored. Each template comes from the announcement's TPubModel row with
    // the matching UseStep, and the first row of a step wins.
    void newLotTakesNextNumberAndTheAnnouncementsTemplates()
    {
        // No lot yet, no template chosen: number 1 and no templates.
        auto first = LotEditStore::ReadyData(m_dm, -1, m_pub, QStringLiteral("2025-07"));
        QVERIFY(first);
        QVERIFY(first->isNew);
        QCOMPARE(first->lot.pmSort, 1);
        QCOMPARE(first->lot.pubCode, QStringLiteral("2025-07"));
        // With no template rows the ids are 0, and type and consignor are -1. The checks treat
        // these values as not chosen.
        QCOMPARE(first->lot.jjModelId, 0);
        QCOMPARE(first->lot.resType, -1);
        QCOMPARE(first->lot.provId, -1);

        for (int i = 1; i <= 3; ++i)
            insertLot(m_pub, i, QStringLiteral("L%1").arg(i));
        insertLot(m_otherPub, 9, QStringLiteral("X9"));
        addPubModel(m_pub, 5, m_bid, QStringLiteral("竞价"));
        addPubModel(m_pub, 5, m_bidPic, QStringLiteral("竞价带图")); // the first row of a kind wins
        addPubModel(m_pub, 7, m_deal, QStringLiteral("成交"));
        addPubModel(m_pub, 6, m_noSale, QStringLiteral("流拍"));
        addPubModel(m_otherPub, 5, m_bidPic, QStringLiteral("竞价带图"));

        auto next = LotEditStore::ReadyData(m_dm, -1, m_pub, QStringLiteral("2025-07"));
        QVERIFY(next);
        QCOMPARE(next->lot.pmSort, 4);
        QCOMPARE(next->lot.jjModelId, m_bid);
        QCOMPARE(next->lot.jjModelName, QStringLiteral("竞价"));
        QCOMPARE(next->lot.cjModelId, m_deal);
        QCOMPARE(next->lot.lpModelId, m_noSale);
        QCOMPARE(next->lot.lpModelName, QStringLiteral("流拍"));
    }

    // With moneyUnit 1 the amounts are entered in 元 and stored divided by 10000: 800 becomes 0.08,
    // 50 becomes 0.005 and 2000 becomes 0.2. ServerCust stays 300. moneyText multiplies back for
    // display: the start and the reserve with two decimals, the step with none.
    void yuanLotIsStoredInWanAndShownInYuan()
    {
        LotRecord lot = validLot(QStringLiteral("Y-1"));
        lot.moneyUnit = 1;
        lot.moneyStart = 800;
        lot.moneyStep = 50;
        lot.ernMoney = 2000;
        lot.moneyLimit = 1234.5;
        lot.serverCust = 300;
        LotAttachmentSet none;
        const auto res = LotEditStore::SaveData(m_dm, lot, none, {});
        QVERIFY2(res.ok, qPrintable(res.check.message + res.error));

        const QSqlRecord row = m_dm.row(QStringLiteral("TRes"), lot.id);
        QCOMPARE(row.value(QStringLiteral("MoneyStart")).toDouble(), 0.08);
        QCOMPARE(row.value(QStringLiteral("MoneyStep")).toDouble(), 0.005);
        QCOMPARE(row.value(QStringLiteral("ErnMoney")).toDouble(), 0.2);
        QCOMPARE(row.value(QStringLiteral("ServerCust")).toDouble(), 300.0); // the fee stays in 元
        QCOMPARE(row.value(QStringLiteral("SaleStu")).toInt(), 0);
        QCOMPARE(formatNumber(row.value(QStringLiteral("MoneyStart")).toDouble(), QStringLiteral("0.0000")),
                 QStringLiteral("0.0800"));

        // An existing lot is read with no announcement given. The announcement code and the
        // template names come from the stored lot and its links.
        auto back = LotEditStore::ReadyData(m_dm, lot.id, -1, QString());
        QVERIFY(back);
        QVERIFY(!back->isNew);
        using LotEditStore::MoneyField;
        QCOMPARE(back->lot.pubCode, QStringLiteral("2025-07"));
        QCOMPARE(LotEditStore::moneyText(back->lot.moneyStart, 1, MoneyField::Start), QStringLiteral("800.00"));
        QCOMPARE(LotEditStore::moneyText(back->lot.moneyStep, 1, MoneyField::Step), QStringLiteral("50"));
        QCOMPARE(LotEditStore::moneyText(back->lot.moneyLimit, 1, MoneyField::Reserve), QStringLiteral("1234.50"));
        QCOMPARE(back->lot.jjModelName, QStringLiteral("竞价"));

        // In 万元 the values go through unchanged and show to four places
        // (the reserve to five).
        LotRecord wan = validLot(QStringLiteral("W-1"));
        // validLot leaves moneyUnit at its default, which is saved here as 万元 and shown with unit
        // 0. The start keeps four decimals and the reserve shows all five of 100.12345.
        wan.moneyStart = 120.5;
        wan.moneyLimit = 100.12345;
        QVERIFY(LotEditStore::SaveData(m_dm, wan, none, {}).ok);
        auto w = LotEditStore::ReadyData(m_dm, wan.id, -1, QString());
        QVERIFY(w);
        QCOMPARE(LotEditStore::moneyText(w->lot.moneyStart, 0, MoneyField::Start), QStringLiteral("120.5000"));
        QCOMPARE(LotEditStore::moneyText(w->lot.moneyLimit, 0, MoneyField::Reserve), QStringLiteral("100.12345"));
    }

    // Each row spoils exactly one part of an otherwise valid lot. The row name doubles as the
    // switch key in checksInOrder. The expected text is matched as a substring of the message, and
    // the field is the LotField the editor is to point at.
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        auto row = [](const char *change, const char *message, LotField field) {
            QTest::newRow(change) << QString::fromUtf8(change) << QString::fromUtf8(message) << int(field);
        };
        row("param", "必须填写", LotField::Params);
        row("code", "请输入拍品编号！", LotField::Code);
        row("code spaces", "请输入拍品编号！", LotField::Code);
        row("name", "请输入拍品名称！", LotField::Name);
        // The stored code "A'1\"" differs in letter case and belongs to the other announcement,
        // yet it counts as a duplicate. The message echoes the code as typed, quotes included.
        row("dup code", "编码为：a'1\"的拍品已经存在，请注意避免重复输入！", LotField::Code);
        row("type", "请选择拍品类型！", LotField::Type);
        row("qty", "请输入拍品数量！", LotField::Qty);
        row("unit", "请选择或输入拍品单位！", LotField::Unit);
        row("start", "请输入拍卖起始价！", LotField::Start);
        row("step", "请输入拍卖增价幅度！", LotField::Step);
        row("bid model", "请选择用于交易的竞价模板！", LotField::BidModel);
        row("deal model", "请选择用于成交的竞价模板！", LotField::DealModel);
        row("no-sale model", "请选择用于流拍的竞价模板！", LotField::NoSaleModel);
        row("main picture", "您选择的竞价模板有拍品主图显示，但您没有在附件文件中选择图片作为主图！",
            LotField::Attachments);
    }
    void checksInOrder()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(int, field);
        // A lot of another announcement holds the code the duplicate uses.
        insertLot(m_otherPub, 1, QStringLiteral("A'1\""));

        // validLot plus one filled must-fill parameter passes every check. Each branch below
        // spoils one thing.
        LotRecord lot = validLot(QStringLiteral("OK-1"));
        std::vector<ResParaRow> params(1);
        params[0].paraName = QStringLiteral("面积");
        params[0].paraType = QStringLiteral("数值");
        params[0].paraValue = QStringLiteral("12");
        params[0].noNull = QStringLiteral("1");
        LotAttachmentSet attachments;
        // Codes and units made only of blanks count as missing. Quantity, start and step count as
        // missing at 0. A template id of 0 and one of -1 both count as not chosen.
        if (change == QLatin1String("param"))
            params[0].paraValue.clear();
        else if (change == QLatin1String("code"))
            lot.resCode.clear();
        else if (change == QLatin1String("code spaces"))
            lot.resCode = QStringLiteral("   ");
        else if (change == QLatin1String("name"))
            lot.resName.clear();
        else if (change == QLatin1String("dup code"))
            lot.resCode = QStringLiteral("a'1\"");
        else if (change == QLatin1String("type"))
            lot.resType = -1;
        else if (change == QLatin1String("qty"))
            lot.qty = 0;
        else if (change == QLatin1String("unit"))
            lot.unit = QStringLiteral(" ");
        else if (change == QLatin1String("start"))
            lot.moneyStart = 0;
        else if (change == QLatin1String("step"))
            lot.moneyStep = 0;
        else if (change == QLatin1String("bid model"))
            lot.jjModelId = 0;
        else if (change == QLatin1String("deal model"))
            lot.cjModelId = -1;
        else if (change == QLatin1String("no-sale model"))
            lot.lpModelId = 0;
        else if (change == QLatin1String("main picture")) {
            // The picture template needs an attachment marked as main. A picture without the mark
            // is refused with the Attachments field.
            lot.jjModelId = m_bidPic;
            attachments.append({-1, LotAttachmentRow::Picture, QStringLiteral("现场"), QStringLiteral("a.JPG"), false});
        }

        // A refused save writes nothing: the TRes count is unchanged. lot.id stays -1, so the
        // caller still treats the lot as new.
        const int before = countRows(QStringLiteral("TRes"));
        const auto res = LotEditStore::SaveData(m_dm, lot, attachments, params);
        QVERIFY(!res.ok);
        QVERIFY2(res.check.message.contains(message), qPrintable(res.check.message));
        QCOMPARE(int(res.check.field), field);
        QCOMPARE(countRows(QStringLiteral("TRes")), before);
        QCOMPARE(lot.id, -1);

        // With the main picture chosen the picture template is accepted.
        if (change == QLatin1String("main picture")) {
            // Marking the row as main is enough for the same lot, parameters and template to save.
            attachments.update(0, QStringLiteral("现场"), QStringLiteral("a.JPG"), true);
            QVERIFY(LotEditStore::SaveData(m_dm, lot, attachments, params).ok);
        }
    }

    // Saving a lot again keeps its id and may keep its own code. Another lot using the code in a
    // different letter case is refused, even under the other announcement, and the message shows
    // "k-1" as typed.
    void codeIsUniqueButALotKeepsItsOwn()
    {
        LotRecord lot = validLot(QStringLiteral("K-1"));
        LotAttachmentSet none;
        QVERIFY(LotEditStore::SaveData(m_dm, lot, none, {}).ok);
        const int id = lot.id;
        lot.resName = QStringLiteral("改名");
        QVERIFY(LotEditStore::SaveData(m_dm, lot, none, {}).ok);
        QCOMPARE(lot.id, id);
        QCOMPARE(m_dm.row(QStringLiteral("TRes"), id).value(QStringLiteral("ResName")).toString(),
                 QStringLiteral("改名"));

        LotRecord other = validLot(QStringLiteral("k-1"));
        other.pubId = m_otherPub;
        const auto res = LotEditStore::SaveData(m_dm, other, none, {});
        QVERIFY(!res.ok);
        QCOMPARE(res.check.message, QStringLiteral("编码为：k-1的拍品已经存在，请注意避免重复输入！"));
    }

    // The set keeps at most one main picture. Appending or updating a row as main clears the mark
    // on the others, so 远景 loses it to 航拍, and 航拍 loses it to 近景2.
    void attachmentsKeepOneMainPictureAndAreWrittenWithTheLot()
    {
        LotAttachmentSet set;
        set.append({-1, LotAttachmentRow::Picture, QStringLiteral("远景"), QStringLiteral("1.JPG"), true});
        set.append({-1, LotAttachmentRow::Picture, QStringLiteral("近景"), QStringLiteral("2.JPG"), false});
        set.append({-1, LotAttachmentRow::Picture, QStringLiteral("航拍"), QStringLiteral("3.JPG"), true});
        QCOMPARE(set.rows().at(0).asMainMap, false);
        QCOMPARE(set.rows().at(2).asMainMap, true);
        set.update(1, QStringLiteral("近景2"), QStringLiteral("2.JPG"), true);
        QCOMPARE(set.rows().at(1).asMainMap, true);
        QCOMPARE(set.rows().at(2).asMainMap, false);

        LotRecord lot = validLot(QStringLiteral("F-1"));
        lot.jjModelId = m_bidPic;
        // The save writes each new row's database id back into the set, so later saves update
        // those rows instead of inserting them again.
        QVERIFY(LotEditStore::SaveData(m_dm, lot, set, {}).ok);
        for (const LotAttachmentRow &a : set.rows())
            QVERIFY(a.id > 0);

        // Removing a stored row deletes it with the next save; the others are
        // updated in place.
        const int goneId = set.rows().at(0).id;
        // Removing a stored row records its id in deletedIds. The next save deletes that row and
        // updates the two that remain.
        set.removeAt(0);
        QCOMPARE(set.deletedIds(), QList<int>{goneId});
        QVERIFY(LotEditStore::SaveData(m_dm, lot, set, {}).ok);
        auto back = LotEditStore::ReadyData(m_dm, lot.id, -1, QString());
        QVERIFY(back);
        // ReadyData reads the attachments back in their order, with the main mark, and TResFJ
        // holds only those two rows.
        QCOMPARE(back->attachments.size(), 2);
        QCOMPARE(back->attachments.at(0).fjName, QStringLiteral("近景2"));
        QVERIFY(back->attachments.at(0).asMainMap);
        QVERIFY(!back->attachments.at(1).asMainMap);
        QCOMPARE(countRows(QStringLiteral("TResFJ")), 2);
    }

    // The number ReadyData proposes is not reserved. SaveData of a new lot takes the next free
    // number when it writes: with EARLY already holding 1, the saved lot gets 2, and lot.pmSort is
    // updated to match.
    void newLotIsNumberedWhenWritten()
    {
        // The editor showed number 1, but a lot was added meanwhile.
        auto data = LotEditStore::ReadyData(m_dm, -1, m_pub, QStringLiteral("2025-07"));
        QVERIFY(data);
        QCOMPARE(data->lot.pmSort, 1);
        insertLot(m_pub, 1, QStringLiteral("EARLY"));
        LotRecord lot = validLot(QStringLiteral("LATE"));
        lot.pmSort = data->lot.pmSort;
        LotAttachmentSet none;
        QVERIFY(LotEditStore::SaveData(m_dm, lot, none, {}).ok);
        QCOMPARE(lot.pmSort, 2);
    }

    // For an existing lot SaveData does not write PMSort. The 7 set elsewhere survives although
    // the record still holds 1, while the new name is written.
    void savingKeepsASaleOrderMovedMeanwhile()
    {
        LotRecord lot = validLot(QStringLiteral("M-1"));
        LotAttachmentSet none;
        QVERIFY(LotEditStore::SaveData(m_dm, lot, none, {}).ok);
        QCOMPARE(lot.pmSort, 1);
        // Moved down the list while the editor stayed open with number 1.
        QVERIFY(m_dm.exec(QStringLiteral("Update TRes set PMSort=7 where ID=?"), {lot.id}));
        lot.resName = QStringLiteral("改名");
        QVERIFY(LotEditStore::SaveData(m_dm, lot, none, {}).ok);
        const QSqlRecord row = m_dm.row(QStringLiteral("TRes"), lot.id);
        QCOMPARE(row.value(QStringLiteral("PMSort")).toInt(), 7);
        QCOMPARE(row.value(QStringLiteral("ResName")).toString(), QStringLiteral("改名"));
    }

    // Dropping TResPara makes the parameter write fail. The lot and attachment inserts are undone
    // as well. lot.id and the attachment id return to -1, so a later save inserts them again.
    void failedSaveWritesNothing()
    {
        LotRecord lot = validLot(QStringLiteral("T-1"));
        LotAttachmentSet set;
        set.append({-1, LotAttachmentRow::Picture, QStringLiteral("图"), QStringLiteral("9.JPG"), true});
        std::vector<ResParaRow> params(1);
        params[0].paraName = QStringLiteral("用途");
        params[0].paraType = QStringLiteral("文本");
        params[0].paraValue = QStringLiteral("住宅");
        // The parameter rows cannot be written: the lot and its attachment
        // rows must not stay behind either.
        QVERIFY(m_dm.exec(QStringLiteral("DROP TABLE TResPara")));
        const auto res = LotEditStore::SaveData(m_dm, lot, set, params);
        QVERIFY(!res.ok);
        QCOMPARE(res.check.message, QStringLiteral("存储数据发生错误！"));
        QCOMPARE(lot.id, -1);
        QCOMPARE(set.rows().at(0).id, -1);
        QCOMPARE(countRows(QStringLiteral("TRes")), 0);
        QCOMPARE(countRows(QStringLiteral("TResFJ")), 0);
    }

    // The attachment row is gone, so updating it fails. The whole save is undone, including the
    // lot's rename.
    void savingAnAttachmentRowDeletedMeanwhileFails()
    {
        LotRecord lot = validLot(QStringLiteral("D-2"));
        LotAttachmentSet set;
        set.append({-1, LotAttachmentRow::Picture, QStringLiteral("图"), QStringLiteral("1.JPG"), false});
        QVERIFY(LotEditStore::SaveData(m_dm, lot, set, {}).ok);
        QVERIFY(m_dm.exec(QStringLiteral("Delete from TResFJ")));
        lot.resName = QStringLiteral("改名");
        set.update(0, QStringLiteral("新图名"), QStringLiteral("1.JPG"), false);
        const auto res = LotEditStore::SaveData(m_dm, lot, set, {});
        QVERIFY(!res.ok);
        QCOMPARE(res.check.message, QStringLiteral("存储数据发生错误！"));
        QCOMPARE(countRows(QStringLiteral("TResFJ")), 0);
        QVERIFY(m_dm.row(QStringLiteral("TRes"), lot.id).value(QStringLiteral("ResName")).toString()
                != QStringLiteral("改名"));
    }

    // Updating a lot whose row is gone fails with the storage error instead of inserting the lot
    // again, so TRes stays empty.
    void savingALotDeletedMeanwhileFails()
    {
        LotRecord lot = validLot(QStringLiteral("D-1"));
        LotAttachmentSet none;
        QVERIFY(LotEditStore::SaveData(m_dm, lot, none, {}).ok);
        QVERIFY(m_dm.exec(QStringLiteral("Delete from TRes where ID=?"), {lot.id}));
        const auto res = LotEditStore::SaveData(m_dm, lot, none, {});
        QVERIFY(!res.ok);
        QCOMPARE(res.check.message, QStringLiteral("存储数据发生错误！"));
        QCOMPARE(countRows(QStringLiteral("TRes")), 0);
    }

private:
    // kind goes to ModelType (5, 6 or 7 in init) and pic to IncludePIC. The returned id is what
    // the lot records refer to.
    int addModel(const QString &name, int kind, int pic)
    {
        return m_dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelName"), name},
                                                           {QStringLiteral("ModelType"), kind},
                                                           {QStringLiteral("IncludePIC"), pic}});
    }
    // step goes to UseStep, the kind ReadyData uses when it picks an announcement's templates for
    // a new lot.
    void addPubModel(int pub, int step, int model, const QString &name)
    {
        QVERIFY(m_dm.insert(QStringLiteral("TPubModel"), {{QStringLiteral("MainID"), pub},
                                                           {QStringLiteral("UseStep"), step},
                                                           {QStringLiteral("ModelID"), model},
                                                           {QStringLiteral("ModelName"), name}}) > 0);
    }
    // The code doubles as the name. The row carries only what the numbering and the code check
    // read.
    void insertLot(int pub, int sort, const QString &code)
    {
        QVERIFY(m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), pub},
                                                      {QStringLiteral("PMSort"), sort},
                                                      {QStringLiteral("ResCode"), code},
                                                      {QStringLiteral("ResName"), code}}) > 0);
    }
    // GetFltDataBySQL returns a floating value; converting it to int is exact for a row count.
    int countRows(const QString &table)
    {
        return int(m_dm.GetFltDataBySQL(QStringLiteral("Count(*) from ") + table));
    }
    // Returns a lot that passes every check: the required fields are filled and init's three
    // templates without a picture are chosen.
    LotRecord validLot(const QString &code) const
    {
        LotRecord lot;
        lot.pubId = m_pub;
        lot.resCode = code;
        lot.resName = QStringLiteral("土地一宗");
        lot.resType = 0;
        lot.qty = 1.5;
        lot.unit = QStringLiteral("亩");
        lot.moneyStart = 100;
        lot.moneyStep = 1;
        lot.jjModelId = m_bid;
        lot.cjModelId = m_deal;
        lot.lpModelId = m_noSale;
        return lot;
    }

    // Ids filled by init; -1 until then.
    TestDb m_db;
    TDM m_dm;
    int m_pub = -1;
    int m_otherPub = -1;
    int m_bid = -1;
    int m_bidPic = -1;
    int m_noSale = -1;
    int m_deal = -1;
};

QTEST_GUILESS_MAIN(TestLotEditorDb)
#include "tst_db_loteditor.moc"
