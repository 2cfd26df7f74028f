// The bidders' own paddle choice on the second screen: the grid rule, the
// window's answers to the exchange files, and the choice written back.
#include "TestDb.h"
#include "TwoScreens.h"
#include "UserInput.h"

#include "app/AppPaths.h"
#include "app/SysParams.h"
#include "app/ui/MsgBox.h"
#include "app/ui/SecondScreen.h"
#include "exchange/ExchangeFiles.h"
#include "registration/SelfChoice.h"
#include "registration/ui/TfrmAutoSelectHP.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QtTest>

namespace {
// Set in the child run that has only one screen.
const char *kSingleScreen = "QUILLON_TEST_SINGLE_SCREEN";
// The fixture registrations use these announcement IDs, and the tests pass them to
// ShowAutoSelectHP as pubId.
constexpr int kA = 11; // announcements of the fixture
constexpr int kB = 12;

// Reads a whole file. A file that cannot be opened gives a marker that no expected content equals,
// so a missing file fails visibly rather than matching empty content.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Overwrites the file with exactly these bytes, as a writer of the exchange file would.
void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

class TestAutoSelectHP : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void gridRule_data();
    void gridRule();
    void fontIsTheLargestThatFits();
    void offersTheFreePaddlesOnTheSecondScreen();
    void clickAndConfirmWritesTheChoice();
    void randomDrawStopsOnAPaddle();
    void noFreePaddleGivesAnEmptyCellAndNoChoice();
    void junkIsIgnoredAndInitReturnsToIdle();
    void missingExchangeFolderIsReported();
    void noAnnouncementIsReported();
    void withoutSecondScreenTheWarningShows();

private:
    TfrmAutoSelectHP *startChoice(int pubId);
    QTableWidget *grid(TfrmAutoSelectHP *w) { return w->findChild<QTableWidget *>(QStringLiteral("gridHP")); }
    QLabel *label(TfrmAutoSelectHP *w, const char *name) { return w->findChild<QLabel *>(QLatin1String(name)); }
    bool clickPaddle(TfrmAutoSelectHP *w, int code);

    TDM m_dm;
    TestDb m_db;
};

void TestAutoSelectHP::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    // Parameters are reset to their defaults before each test, so a change made in one test never
    // leaks into the next; entName is the title the window shows.
    Para() = SysParams{};
    Para().entName = QStringLiteral("华东拍卖行");

    // Paddles 1-10; 7 is out of use. Announcement A: 3 taken, and one
    // registration still without a paddle. Announcement B: 5 taken.
    for (int code = 1; code <= 10; ++code)
        QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), code},
                                                    {QStringLiteral("UseStu"), code == 7 ? 0 : 1}}) > 0);
    // Inserts one registration for an announcement. A null QVariant leaves HPCode empty, giving
    // the registration without a paddle.
    auto reg = [&](int pubId, const QVariant &hp, const char *bill) {
        return m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("BillID"), QLatin1String(bill)},
                                                             {QStringLiteral("PubID"), pubId},
                                                             {QStringLiteral("HPCode"), hp}});
    };
    QVERIFY(reg(kA, 3, "BM202601-0001") > 0);
    QVERIFY(reg(kA, QVariant(), "BM202601-0002") > 0);
    QVERIFY(reg(kB, 5, "BM202601-0003") > 0);
}

void TestAutoSelectHP::cleanup()
{
    if (TfrmAutoSelectHP *w = TfrmAutoSelectHP::openWindow())
        w->close();
    // Delivering the pending deferred deletions destroys a closed window now, so openWindow() is
    // null and the next test starts fresh. The pointer must also be held on the desk's screen
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!TfrmAutoSelectHP::openWindow());
    QVERIFY(!SecondScreen::mouseWidened());
    m_db.tearDown();
}

TfrmAutoSelectHP *TestAutoSelectHP::startChoice(int pubId)
{
    // ShowAutoSelectHP returns false when it reports a problem instead of opening the window.
    if (!ShowAutoSelectHP(nullptr, m_dm, pubId))
        return nullptr;
    TfrmAutoSelectHP *w = TfrmAutoSelectHP::openWindow();
    if (!w)
        return nullptr;
    // The window answers at its next look into the folder.
    if (!QTest::qWaitFor([&] { return !w->isIdle() && w->pubId() == pubId; }))
        return nullptr;
    return w;
}

bool TestAutoSelectHP::clickPaddle(TfrmAutoSelectHP *w, int code)
{
    QTableWidget *g = grid(w);
    // The paddle must be in exactly one cell and the grid must be visible, which rules out clicks
    // during a draw or on the idle picture.
    const auto found = g->findItems(QString::number(code), Qt::MatchExactly);
    if (found.size() != 1 || !g->isVisible())
        return false;
    // visualItemRect is in viewport coordinates, so the click goes to the viewport at the cell's
    // centre.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(found.first()).center());
    return true;
}

void TestAutoSelectHP::gridRule_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("width");

    // The rows agree with n = ceil(sqrt(count)) but at least 1, cell = (height − 3n) / n rounded
    // down and never below 0, and width = n × (cell + 3). For 10 paddles at height 568: n = 4,
    // cell = (568 − 12) / 4 = 139, width = 4 × 142 = 568.
    QTest::newRow("none: one empty cell") << 0 << 568 << 1 << 565 << 568;
    QTest::newRow("one") << 1 << 568 << 1 << 565 << 568;
    QTest::newRow("two") << 2 << 568 << 2 << 281 << 568;
    QTest::newRow("ten: 4 x 4, six empty") << 10 << 568 << 4 << 139 << 568;
    QTest::newRow("perfect square 16") << 16 << 568 << 4 << 139 << 568;
    QTest::newRow("one past a square") << 17 << 568 << 5 << 110 << 565;
    QTest::newRow("perfect square 49") << 49 << 600 << 7 << 82 << 595;
    // 999 paddles need n = 32, since 31² = 961 < 999; cell = (568 − 96) / 32 = 14 and width = 32 ×
    // 17 = 544. At height 20 the cell drops to 0 and the width to 32 × 3 = 96.
    QTest::newRow("full pool of 999") << 999 << 568 << 32 << 14 << 544;
    QTest::newRow("no room") << 999 << 20 << 32 << 0 << 96;
}

void TestAutoSelectHP::gridRule()
{
    QFETCH(int, count);
    QFETCH(int, height);
    // The layout is a pure function of count and height, so no window is needed.
    const SelfChoice::GridLayout g = SelfChoice::gridLayout(count, height);
    QTEST(g.n, "n");
    QTEST(g.cell, "cell");
    QTEST(g.width, "width");
}

void TestAutoSelectHP::fontIsTheLargestThatFits()
{
    QFont base = QApplication::font();
    base.setBold(true);
    // Checks the chosen size for every pair of cell size and one-, two- or three-digit text, in
    // the bold font the grid uses.
    for (int cell : {565, 139, 60, 25}) {
        for (const QString &text : {QStringLiteral("8"), QStringLiteral("88"), QStringLiteral("888")}) {
            const int size = SelfChoice::fittingPointSize(base, text, cell);
            QFont f = base;
            f.setPointSize(size);
            const QFontMetrics fits(f);
            const QString where = QStringLiteral("cell %1, text %2, size %3").arg(cell).arg(text).arg(size);
            // Sizes are clamped to 8..200 points.
            QVERIFY2(size >= 8 && size <= 200, qPrintable(where));
            // Above the minimum, the text must fit within the cell minus 10 pixels in both width
            // and height.
            if (size > 8) {
                QVERIFY2(fits.horizontalAdvance(text) <= cell - 10 && fits.height() <= cell - 10, qPrintable(where));
            }
            // Below the maximum, one point more must overflow in width or height, so the size is
            // the largest that fits, not merely one that fits.
            if (size < 200) {
                f.setPointSize(size + 1);
                const QFontMetrics larger(f);
                QVERIFY2(larger.horizontalAdvance(text) > cell - 10 || larger.height() > cell - 10,
                         qPrintable(where));
            }
        }
    }
    // Nothing fits a tiny cell: the smallest size, never less.
    QCOMPARE(SelfChoice::fittingPointSize(base, QStringLiteral("999"), 12), 8);
}

void TestAutoSelectHP::offersTheFreePaddlesOnTheSecondScreen()
{
    TfrmAutoSelectHP *w = startChoice(kA);
    QVERIFY(w);
    // Borderless, 1024 x 768, at the left edge of the second screen.
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    const QScreen *primary = QGuiApplication::primaryScreen();
    // The second screen lies right of the desk's, so its left edge sits at the primary screen's
    // width, and the window covers 1024 x 768 from there.
    QCOMPARE(w->geometry(), QRect(primary->geometry().width(), 0, 1024, 768));
    QCOMPARE(primary->name(), QStringLiteral("desk"));
    QCOMPARE(w->screen(), SecondScreen::screen());
    // The file was taken.
    QVERIFY(!QFile::exists(ExchangeFiles::displayWorkFile()));
    // While choosing, the mouse may leave the desk's screen; cleanup requires this to be undone.
    QVERIFY(SecondScreen::mouseWidened());
    QVERIFY(SetFBLDone());

    // 3 is A's, 7 out of use; a registration without a paddle hides nothing.
    QCOMPARE(w->offered(), (QList<int>{1, 2, 4, 5, 6, 8, 9, 10}));
    QTableWidget *g = grid(w);
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(g->columnCount(), 3);
    QCOMPARE(g->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(g->item(1, 0)->text(), QStringLiteral("5")); // row by row
    QVERIFY(g->item(2, 2)->text().isEmpty());
    QCOMPARE(label(w, "lblTitle")->text(), QStringLiteral("华东拍卖行"));
    // Before any click, the hint shows a placeholder instead of a number.
    QCOMPARE(label(w, "lblHint")->text(), QStringLiteral("已选中XX号"));
    QVERIFY(!label(w, "lblIdle")->isVisible());

    // The next registration, another announcement: the same window offers B's.
    QVERIFY(ShowAutoSelectHP(nullptr, m_dm, kB));
    QCOMPARE(TfrmAutoSelectHP::openWindow(), w);
    QTRY_COMPARE(w->pubId(), kB);
    QCOMPARE(w->offered(), (QList<int>{1, 2, 3, 4, 6, 8, 9, 10}));
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestAutoSelectHP::clickAndConfirmWritesTheChoice()
{
    TfrmAutoSelectHP *w = startChoice(kA);
    QVERIFY(w);
    // Each click makes that paddle current and updates the hint, and a later click replaces the
    // earlier one.
    QVERIFY(clickPaddle(w, 4));
    QCOMPARE(w->currentPaddle(), 4);
    QCOMPARE(label(w, "lblHint")->text(), QStringLiteral("已选中[4]号"));
    QVERIFY(clickPaddle(w, 9));
    QCOMPARE(label(w, "lblHint")->text(), QStringLiteral("已选中[9]号"));

    QVERIFY(press(w, "btnConfirm"));
    // Confirm writes the paddle number followed by CR LF to the selected-paddle file.
    QCOMPARE(bytesOf(ExchangeFiles::selectedPaddleFile()), QByteArray("9\r\n"));
    // Back to the idle picture; the desk's pointer is held on its screen again.
    QVERIFY(w->isIdle());
    QVERIFY(!grid(w)->isVisible());
    QVERIFY(label(w, "lblIdle")->isVisible());
    QCOMPARE(label(w, "lblIdle")->text(), QStringLiteral("竞买人自主选号系统"));
    QVERIFY(!SecondScreen::mouseWidened());
    // What the registration editor then takes.
    QCOMPARE(ExchangeFiles::takeSelectedPaddle().value_or(-1), 9);
}

void TestAutoSelectHP::randomDrawStopsOnAPaddle()
{
    TfrmAutoSelectHP *w = startChoice(kA);
    QVERIFY(w);
    auto *stop = w->findChild<QPushButton *>(QStringLiteral("btnStop"));
    auto *random = w->findChild<QPushButton *>(QStringLiteral("btnRandom"));
    // Stop can only be used once a draw is running.
    QVERIFY(!stop->isEnabled());

    // Starting a draw disables Random, hides the grid and shows one large number instead.
    QVERIFY(press(random));
    QVERIFY(w->isDrawing());
    QVERIFY(!random->isEnabled());
    QVERIFY(!grid(w)->isVisible());
    QLabel *big = label(w, "lblBigNumber");
    QVERIFY(big->isVisible());
    // Each draw shows one of the offered paddles and makes it current.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(w->offered().contains(big->text().toInt()));
        QCOMPARE(w->currentPaddle(), big->text().toInt());
        // Waiting between looks lets the draw move on, and each look must still show an offered
        // paddle that is also current.
        QTest::qWait(260);
    }

    QVERIFY(press(stop));
    QVERIFY(!w->isDrawing());
    const int drawn = w->currentPaddle();
    QVERIFY(w->offered().contains(drawn));
    QCOMPARE(big->text(), QString::number(drawn));
    QCOMPARE(label(w, "lblHint")->text(), QStringLiteral("已选中[%1]号").arg(drawn));
    // After Stop no further draw happens: the current paddle survives a wait longer than those
    // above.
    QTest::qWait(300);
    QCOMPARE(w->currentPaddle(), drawn); // it stays stopped

    // By hand again: the grid is back with the drawn paddle current.
    QVERIFY(press(w, "btnRandom"));
    QVERIFY(press(w, "btnSelf"));
    QVERIFY(!w->isDrawing());
    QVERIFY(grid(w)->isVisible());
    const int current = w->currentPaddle();
    QVERIFY(press(w, "btnConfirm"));
    QCOMPARE(bytesOf(ExchangeFiles::selectedPaddleFile()), QString::number(current).toUtf8() + "\r\n");
}

void TestAutoSelectHP::noFreePaddleGivesAnEmptyCellAndNoChoice()
{
    // With every paddle out of use nothing is offered, which gives the single empty cell of the
    // gridRule row for zero.
    QVERIFY(m_dm.exec(QStringLiteral("update THP set UseStu=0")));
    TfrmAutoSelectHP *w = startChoice(kA);
    QVERIFY(w);
    QCOMPARE(grid(w)->rowCount(), 1);
    QCOMPARE(grid(w)->columnCount(), 1);
    QVERIFY(grid(w)->item(0, 0)->text().isEmpty());
    // Clicking the empty cell, then Confirm and Random, all do nothing: no draw starts, no file is
    // written, and the window stays out of idle.
    QTest::mouseClick(grid(w)->viewport(), Qt::LeftButton, {}, grid(w)->visualRect(grid(w)->model()->index(0, 0)).center());
    QVERIFY(press(w, "btnConfirm"));
    QVERIFY(press(w, "btnRandom"));
    QVERIFY(!w->isDrawing());
    QVERIFY(!QFile::exists(ExchangeFiles::selectedPaddleFile()));
    QVERIFY(!w->isIdle());
}

void TestAutoSelectHP::junkIsIgnoredAndInitReturnsToIdle()
{
    TfrmAutoSelectHP *w = startChoice(kA);
    QVERIFY(w);
    QVERIFY(clickPaddle(w, 2));
    const QString file = ExchangeFiles::displayWorkFile();

    // Junk is taken away and changes nothing.
    for (const QByteArray &junk : {QByteArray("abc\r\n"), QByteArray("\r"), QByteArray("1\0" "2\r\n", 5),
                                   QByteArray("\xba\xc5\r\n")}) {
        // The payloads are letters, a bare CR, a line with a NUL, and non-ASCII bytes. The NUL
        // case is split into two literals so that \0 and 2 are not read as one octal escape, and
        // length 5 keeps the bytes after the NUL. Each file is removed without changing the
        // announcement or the current paddle.
        putBytes(file, junk);
        QTRY_VERIFY(!QFile::exists(file));
        QCOMPARE(w->pubId(), kA);
        QCOMPARE(w->currentPaddle(), 2);
    }
    // Half a line is left for its writer to finish.
    putBytes(file, QByteArray("12"));
    QTest::qWait(500);
    QVERIFY(QFile::exists(file));
    QCOMPARE(w->pubId(), kA);

    // INIT returns the window to idle. It takes the file, hides the choice controls and the hint,
    // and shows the idle picture under the same title. It also gives the mouse back to the desk's
    // screen and writes no choice.
    QVERIFY(ExchangeFiles::writeDisplayWork(QStringLiteral("INIT")));
    QTRY_VERIFY(w->isIdle());
    QVERIFY(!QFile::exists(file));
    for (const char *name : {"btnSelf", "btnRandom", "btnStop", "btnConfirm"})
        QVERIFY(!w->findChild<QPushButton *>(QLatin1String(name))->isVisible());
    QVERIFY(!label(w, "lblHint")->isVisible());
    QVERIFY(label(w, "lblIdle")->isVisible());
    QCOMPARE(label(w, "lblTitle")->text(), QStringLiteral("华东拍卖行"));
    QVERIFY(!SecondScreen::mouseWidened());
    QVERIFY(!QFile::exists(ExchangeFiles::selectedPaddleFile()));
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestAutoSelectHP::missingExchangeFolderIsReported()
{
    // With the exchange folder gone, ShowAutoSelectHP reports a storage error and fails. It opens
    // no window and does not recreate the folder.
    QVERIFY(QDir(ExchangeFiles::folder()).removeRecursively());
    QVERIFY(!ShowAutoSelectHP(nullptr, m_dm, kA));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("存储临时数据文件发生错误！")});
    QVERIFY(!TfrmAutoSelectHP::openWindow());
    QVERIFY(!SecondScreen::mouseWidened());
    QVERIFY(!QFileInfo::exists(ExchangeFiles::folder()));
}

void TestAutoSelectHP::noAnnouncementIsReported()
{
    // A pubId of -1 means no announcement was chosen, and the call refuses before writing any
    // request.
    QVERIFY(!ShowAutoSelectHP(nullptr, m_dm, -1));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请首先选择公告号，然后再指定竞价牌号！")});
    QVERIFY(!TfrmAutoSelectHP::openWindow());
    QVERIFY(!QFile::exists(ExchangeFiles::displayWorkFile()));
}

void TestAutoSelectHP::withoutSecondScreenTheWarningShows()
{
    // Screens are fixed when the application starts, so the parent run restarts this program with
    // the variable set and only this test named. It then requires the child to exit with 0 and
    // print its PASS line.
    if (!qEnvironmentVariableIsSet(kSingleScreen)) {
        // Screens are fixed for the life of the application: ask a copy of
        // this test that has only one.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kSingleScreen), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("withoutSecondScreenTheWarningShows")});
        // The child gets up to 60 seconds, and its merged output is shown if it fails.
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        QVERIFY2(child.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("PASS   : TestAutoSelectHP::withoutSecondScreenTheWarningShows()"), out.constData());
        return;
    }
    // The child has one screen, so there is no second screen and the geometry is empty.
    // ShowAutoSelectHP then shows exactly one warning and fails without opening the window or
    // writing a request.
    QCOMPARE(QGuiApplication::screens().size(), 1);
    QVERIFY(!SecondScreen::screen());
    QVERIFY(SecondScreen::geometry().isEmpty());
    QVERIFY(!ShowAutoSelectHP(nullptr, m_dm, kA));
    QCOMPARE(MsgBox::shown().size(), 1);
    const MsgBox::Shown box = MsgBox::shown().first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.caption, QStringLiteral("友情提示"));
    QCOMPARE(box.text, QStringLiteral("对不起无法启用您选择的显视设备，请确保相应的显视设备与显示器的\r\n正常连接后再启用"));
    QVERIFY(!TfrmAutoSelectHP::openWindow());
    QVERIFY(!QFile::exists(ExchangeFiles::displayWorkFile()));
}

// Two screens side by side, as at the desk: 1280 x 1024 and the bidders' 1024 x 768.
int main(int argc, char **argv)
{
    // The temporary directory goes to useTwoOffscreenScreens and lives until main returns,
    // outlasting the application.
    QTemporaryDir configDir;
    // The child run uses the plain offscreen platform with its single screen. Otherwise a failed
    // two-screen setup ends the run with 1 before QApplication is created.
    if (qEnvironmentVariableIsSet(kSingleScreen))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (!useTwoOffscreenScreens(configDir))
        return 1;
    QApplication app(argc, argv);
    TestAutoSelectHP test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_autoselecthp.moc"
