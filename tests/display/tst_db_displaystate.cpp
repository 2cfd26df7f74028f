// The display's state without its window: a template loaded afresh for every
// request and filled from the variable lines, the lot's extended parameters
// and amounts, and the lot picture that is reloaded only for another
// template or lot; on both engines.
#include "TestDb.h"

#include "display/DisplayState.h"
#include "display/TemplateStore.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

class TestDbDisplayState : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_db.tearDown(); }

    void variablesFillFirstOccurrenceOnly();
    void extendedParametersAndAmountsFillTheRest();
    void lotPictureReloadsOnlyForAnotherTemplateOrLot();
    void attachmentPictureReplacesTheTemplate();
    void smallWindowDividesThePictureArea();
    void pollerTakesOneRequestATickInItsOrder();

private:
    int saveTemplate(const QStringList &texts, bool withPicture, bool withBackground = false);
    QString picture(const QString &name, const QSize &size, Qt::GlobalColor colour);
    static QStringList texts(DisplayState &s)
    {
        QStringList out;
        for (const TDisplayText &t : s.items())
            out << t.Text;
        return out;
    }

    TDM m_dm;
    TestDb m_db;
    QString m_dir;
    int m_lot = -1;
};

void TestDbDisplayState::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    m_dir = m_db.installDir() + QStringLiteral("DB/ModelFile/");
    QDir().mkpath(m_dir);
    m_lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), 1},
                                                 {QStringLiteral("ResName"), QStringLiteral("铜镜")},
                                                 {QStringLiteral("MoneyStart"), 1.5},
                                                 {QStringLiteral("MoneyStep"), 0.1},
                                                 {QStringLiteral("MoneyUnit"), 1}});
    m_dm.insert(QStringLiteral("TResPara"), {{QStringLiteral("ResID"), m_lot},
                                             {QStringLiteral("ParaName"), QStringLiteral("面积")},
                                             {QStringLiteral("ParaValue"), QStringLiteral("120")},
                                             {QStringLiteral("Unit"), QStringLiteral("㎡")}});
}

int TestDbDisplayState::saveTemplate(const QStringList &itemTexts, bool withPicture, bool withBackground)
{
    DisplayTemplate t;
    t.row.ModelName = QStringLiteral("竞价");
    t.row.ModelType = 5;
    t.row.IncludePIC = withPicture ? 1 : 0;
    t.row.PICLeft = 30;
    t.row.PICTop = 60;
    t.row.PICWidth = 300;
    t.row.PICHeight = 300;
    int top = 0;
    for (const QString &text : itemTexts) {
        TDisplayText item = TDisplayText::newDesignerItem(10, top += 40);
        item.Text = text;
        t.items << item;
    }
    if (withBackground) {
        t.background = QImage(1024, 768, QImage::Format_RGB32);
        t.background.fill(Qt::darkBlue);
    }
    QString message;
    if (!TemplateStore::SaveData(m_dm, t, m_dir, &message))
        return -1;
    return t.row.ID;
}

QString TestDbDisplayState::picture(const QString &name, const QSize &size, Qt::GlobalColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = m_db.installDir() + name;
    img.save(path, "JPG");
    return path;
}

void TestDbDisplayState::variablesFillFirstOccurrenceOnly()
{
    const int t = saveTemplate({QStringLiteral("[<号牌>]号 [<号牌>]"), QStringLiteral("总价 [<总价>] 元"),
                                QStringLiteral("[<公告号>]")},
                               false);
    QVERIFY(t > 0);
    DisplayState s(m_dm, DisplayState::Mode::SecondScreen, m_dir);
    QCOMPARE(s.showTemplate(t, m_lot,
                            {{QStringLiteral("[<号牌>]"), QStringLiteral("88")},
                             {QStringLiteral("[<总价>]"), QStringLiteral("a=b")},
                             {QStringLiteral("[<总价>]"), QStringLiteral("second")},
                             {QString(), QStringLiteral("no key")}}),
             QString());
    // One line replaces one occurrence; a value may hold "="; a key not written stays.
    QCOMPARE(texts(s), (QStringList{QStringLiteral("88号 [<号牌>]"), QStringLiteral("总价 a=b 元"),
                                    QStringLiteral("[<公告号>]")}));
    // The next request starts from the unfilled template.
    s.showTemplate(t, m_lot, {{QStringLiteral("[<号牌>]"), QStringLiteral("12")}});
    QCOMPARE(texts(s).first(), QStringLiteral("12号 [<号牌>]"));
}

void TestDbDisplayState::extendedParametersAndAmountsFillTheRest()
{
    const int t = saveTemplate({QStringLiteral("面积 [<面积>]"), QStringLiteral("[<起始价>]"), QStringLiteral("[<增价幅度>]")},
                               false);
    DisplayState s(m_dm, DisplayState::Mode::SecondScreen, m_dir);
    s.showTemplate(t, m_lot, {});
    QCOMPARE(texts(s), (QStringList{QStringLiteral("面积 120㎡"), QStringLiteral("15000.00元"), QStringLiteral("1000元")}));
    QCOMPARE(s.variables().back(), (std::pair<QString, QString>{QStringLiteral("[<面积>]"), QStringLiteral("120")}));
    // Lot 0 reads as zero amounts in 万元; the desk's own value wins where it wrote one.
    s.showTemplate(t, 0, {{QStringLiteral("[<起始价>]"), QStringLiteral("1.5000")}});
    QCOMPARE(texts(s), (QStringList{QStringLiteral("面积 [<面积>]"), QStringLiteral("1.5000"), QStringLiteral("0万元")}));
}

void TestDbDisplayState::lotPictureReloadsOnlyForAnotherTemplateOrLot()
{
    const int t = saveTemplate({QStringLiteral("[<拍品名称>]")}, true);
    const QString wide = picture(QStringLiteral("wide.jpg"), QSize(600, 300), Qt::red);
    const QString small = picture(QStringLiteral("small.jpg"), QSize(100, 100), Qt::green);
    DisplayState s(m_dm, DisplayState::Mode::SecondScreen, m_dir);
    s.showTemplate(t, m_lot, {{QStringLiteral("[<MainMapFile>]"), wide}});
    QVERIFY(s.pictureVisible());
    // Shrunk to the area's width, centred, and the area shrinks to it.
    QCOMPARE(s.pictureArea(), QRect(30, 135, 300, 150));
    // The same lot and template: a bid refresh keeps the picture where it is.
    s.showTemplate(t, m_lot, {{QStringLiteral("[<MainMapFile>]"), small}});
    QCOMPARE(s.pictureArea(), QRect(30, 135, 300, 150));
    // Another lot: the area is laid out again for the smaller picture, which keeps its size.
    s.showTemplate(t, m_lot + 1, {{QStringLiteral("[<MainMapFile>]"), small}});
    QCOMPARE(s.pictureArea(), QRect(130, 160, 100, 100));
    // No picture for the lot: the area is hidden.
    s.showTemplate(t, m_lot + 2, {{QStringLiteral("[<MainMapFile>]"), QString()}});
    QVERIFY(!s.pictureVisible());
}

void TestDbDisplayState::attachmentPictureReplacesTheTemplate()
{
    const int withBack = saveTemplate({QStringLiteral("甲")}, false, true);
    const int without = saveTemplate({QStringLiteral("乙")}, false);
    DisplayState s(m_dm, DisplayState::Mode::SecondScreen, m_dir);
    s.showTemplate(withBack, m_lot, {});
    s.showAttachmentPicture(picture(QStringLiteral("fj.jpg"), QSize(800, 600), Qt::yellow));
    QVERIFY(s.items().isEmpty());
    QCOMPARE(s.shownTemplate(), -1);
    // A template without a background shows its items over the attachment picture.
    s.showTemplate(without, m_lot, {});
    RenderScene scene = s.scene({}, {}, false, {}, {});
    QVERIFY(qAbs(TemplateRenderer::render(scene).pixelColor(512, 700).red() - 255) < 10);
    QCOMPARE(texts(s), QStringList{QStringLiteral("乙")});
    // A missing picture keeps the background.
    s.showAttachmentPicture(m_db.installDir() + QStringLiteral("gone.jpg"));
    scene = s.scene({}, {}, false, {}, {});
    QVERIFY(qAbs(TemplateRenderer::render(scene).pixelColor(512, 700).red() - 255) < 10);
}

void TestDbDisplayState::smallWindowDividesThePictureArea()
{
    const int t = saveTemplate({QStringLiteral("x")}, true);
    DisplayState s(m_dm, DisplayState::Mode::SmallWindow, m_dir);
    QCOMPARE(s.windowSize(), QSize(341, 256));
    QCOMPARE(s.scale(), 3);
    s.showTemplate(t, m_lot, {{QStringLiteral("[<MainMapFile>]"), picture(QStringLiteral("p.jpg"), QSize(50, 50), Qt::blue)}});
    QCOMPARE(s.pictureArea(), QRect(10 + 25, 20 + 25, 50, 50));
}

void TestDbDisplayState::pollerTakesOneRequestATickInItsOrder()
{
    const int t = saveTemplate({QStringLiteral("[<号牌>]号"), QStringLiteral("面积 [<面积>]")}, false);
    QDir().mkpath(m_db.installDir() + QStringLiteral("DisplayWork"));
    QDir().mkpath(m_db.installDir() + QStringLiteral("DB/FJImage"));
    auto put = [this](const QString &name, const QByteArray &bytes) {
        QFile f(m_db.installDir() + QStringLiteral("DisplayWork/") + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    auto exists = [this](const QString &name) {
        return QFile::exists(m_db.installDir() + QStringLiteral("DisplayWork/") + name);
    };
    DisplayState s(m_dm, DisplayState::Mode::SecondScreen, m_dir);
    QCOMPARE(s.pollOnce(), DisplayState::Handled::Nothing);

    // A picture waits while a template request is pending; a template line
    // that is not a number is kept and tried again.
    picture(QStringLiteral("DB/FJImage/fj1.jpg"), QSize(40, 30), Qt::yellow);
    put(QStringLiteral("FJID.txt"), "fj1.jpg\r\n");
    put(QStringLiteral("ModelID.txt"), "abc\r\n7\r\n");
    QCOMPARE(s.pollOnce(), DisplayState::Handled::Retry);
    QVERIFY(exists(QStringLiteral("ModelID.txt")));
    put(QStringLiteral("ModelID.txt"), QStringLiteral("%1\r\n%2\r\n").arg(t).arg(m_lot).toUtf8());
    put(QStringLiteral("Paras.txt"), "[<号牌>]=88\r\n");
    QCOMPARE(s.pollOnce(), DisplayState::Handled::Template);
    QCOMPARE(texts(s), (QStringList{QStringLiteral("88号"), QStringLiteral("面积 120㎡")}));
    QVERIFY(!exists(QStringLiteral("ModelID.txt")) && !exists(QStringLiteral("Paras.txt")));
    QCOMPARE(s.pollOnce(), DisplayState::Handled::Picture);
    QVERIFY(s.items().isEmpty());
    QVERIFY(!exists(QStringLiteral("FJID.txt")));

    put(QStringLiteral("FJDocID.txt"), "doc1.html\r\n");
    QCOMPARE(s.pollOnce(), DisplayState::Handled::Document);
    QCOMPARE(s.panel(), DisplayState::Panel::Document);
    QVERIFY(s.documentPath().endsWith(QStringLiteral("DB/FJImage/doc1.html")));

    put(QStringLiteral("PMCG.txt"), "1\r\n");
    QCOMPARE(s.pollOnce(), DisplayState::Handled::Summary);
    QCOMPARE(s.panel(), DisplayState::Panel::Summary);
    QVERIFY(s.summary().title.endsWith(QStringLiteral("拍卖成果汇总表")));
    // The next template request takes the panel away.
    put(QStringLiteral("ModelID.txt"), QStringLiteral("%1\r\n0\r\n").arg(t).toUtf8());
    put(QStringLiteral("Paras.txt"), "\r\n");
    QCOMPARE(s.pollOnce(), DisplayState::Handled::Template);
    QCOMPARE(s.panel(), DisplayState::Panel::None);

    // Variables larger than any desk writes are not taken, nor read again at
    // every tick: the file goes aside and the request waits for a new one.
    put(QStringLiteral("ModelID.txt"), QStringLiteral("%1\r\n%2\r\n").arg(t).arg(m_lot).toUtf8());
    put(QStringLiteral("Paras.txt"), "[<号牌>]=" + QByteArray(2 * 1024 * 1024, '9') + "\r\n");
    QCOMPARE(s.pollOnce(), DisplayState::Handled::Retry);
    QVERIFY(exists(QStringLiteral("ModelID.txt")));
    QVERIFY(!exists(QStringLiteral("Paras.txt")) && exists(QStringLiteral("Paras.txt.bad")));
    QCOMPARE(s.pollOnce(), DisplayState::Handled::Retry);
    put(QStringLiteral("Paras.txt"), "[<号牌>]=12\r\n");
    QCOMPARE(s.pollOnce(), DisplayState::Handled::Template);
    QCOMPARE(texts(s).first(), QStringLiteral("12号"));
}

QTEST_MAIN(TestDbDisplayState)
#include "tst_db_displaystate.moc"
