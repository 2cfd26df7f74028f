// The shipped skins applied to real widgets: Qt accepts every sheet, the
// main window's named parts take their look, and window fonts survive.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A function-local static, so the plain-function message handler, which cannot capture anything,
// can reach the list; each test clears it before installing the handler.
QStringList &styleWarnings()
{
    static QStringList list;
    return list;
}

// Keeps only non-debug messages that mention "style" in any letter case, so stylesheet parse
// warnings are caught while ordinary debug output is ignored; nothing is passed on to the previous
// handler while this one is installed.
void collectStyleWarnings(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg && msg.contains(QLatin1String("style"), Qt::CaseInsensitive))
        styleWarnings() << msg;
}

// Reads SkinN.skn from the assets folder as UTF-8; a file that cannot be opened gives an empty
// string, which skinAppliesCleanly rejects with QVERIFY before applying anything.
QString readSkin(int n)
{
    QFile f(QStringLiteral(QUILLON_ASSETS_DIR "/Img/Skin%1.skn").arg(n));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TestGuiSkins : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, so one skin's rules never carry into the
    // next check.
    void cleanup() { qApp->setStyleSheet(QString()); }
    void skinAppliesCleanly_data();
    void skinAppliesCleanly();
    void pageAreaColourDiffersPerSkin();
    // Reuses the Skin1 to Skin4 rows, so the focus check runs once per shipped skin.
    void focusedButtonStandsOut_data() { skinAppliesCleanly_data(); }
    void focusedButtonStandsOut();
};

// Adds one row per shipped skin, named "Skin1" to "Skin4", each carrying its number n for
// readSkin.
void TestGuiSkins::skinAppliesCleanly_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 4; ++n)
        QTest::addRow("Skin%d", n) << n;
}

void TestGuiSkins::skinAppliesCleanly()
{
    QFETCH(int, n);
    const QString sheet = readSkin(n);
    QVERIFY(!sheet.isEmpty());

    // Cleared first so warnings left over from an earlier row cannot fail this one.
    styleWarnings().clear();
    // Installed before setStyleSheet so that warnings raised while the sheet is set are caught
    // too; the returned handler is restored once painting is done.
    const QtMessageHandler previous = qInstallMessageHandler(collectStyleWarnings);
    qApp->setStyleSheet(sheet);

    QWidget main;
    // This object name, like lblBanner, btnClose and pages below, is what the sheet's selectors
    // match; nav and title are picked out by dynamic properties instead.
    main.setObjectName(QStringLiteral("TfrmMainPM"));
    auto *banner = new QLabel(QStringLiteral("拍卖管理系统"), &main);
    banner->setObjectName(QStringLiteral("lblBanner"));
    auto *close = new QToolButton(&main);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *nav = new QToolButton(&main);
    nav->setProperty("nav", true);
    nav->setCheckable(true);
    nav->setChecked(true);
    auto *pages = new QStackedWidget(&main);
    pages->setObjectName(QStringLiteral("pages"));
    auto *page = new QWidget;
    auto *title = new QLabel(QStringLiteral("拍 卖 信 息 录 入"), page);
    title->setProperty("pageTitle", true);
    auto *priceField = new QLineEdit(page);
    // A 40-pixel font set on the field itself; the last checks confirm that the sheet leaves a
    // widget's own font alone.
    QFont big = priceField->font();
    big.setPixelSize(40);
    priceField->setFont(big);
    pages->addWidget(page);
    auto *layout = new QVBoxLayout(&main);
    for (QWidget *w : {static_cast<QWidget *>(banner), static_cast<QWidget *>(close), static_cast<QWidget *>(nav),
                       static_cast<QWidget *>(pages)})
        layout->addWidget(w);

    // A dialog holding a spread of common controls, so each kind the sheet styles is polished at
    // least once while warnings are being collected.
    QDialog dialog;
    auto *form = new QVBoxLayout(&dialog);
    // Created without a parent; adding it to form reparents it to dialog, which then owns and
    // deletes it.
    auto *table = new QTableWidget(3, 3);
    table->setSortingEnabled(true);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("全部"), QStringLiteral("土地")});
    auto *ok = new QPushButton(QStringLiteral("确认"));
    ok->setDefault(true);
    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("基本资料"));
    auto *group = new QGroupBox(QStringLiteral("选项"));
    new QVBoxLayout(group);
    group->layout()->addWidget(new QCheckBox(QStringLiteral("允许减价拍卖")));
    for (QWidget *w : {static_cast<QWidget *>(table), static_cast<QWidget *>(combo), static_cast<QWidget *>(ok),
                       static_cast<QWidget *>(tabs), static_cast<QWidget *>(group),
                       static_cast<QWidget *>(new QDateEdit), static_cast<QWidget *>(new QSpinBox),
                       static_cast<QWidget *>(new QProgressBar), static_cast<QWidget *>(new QTextEdit)})
        form->addWidget(w);
    QMenu menu;
    menu.addAction(QStringLiteral("系统参数设置"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("数据还原"))->setEnabled(false);

    main.show();
    dialog.show();
    // popup, processEvents and grab make every top-level window show, polish and paint, so
    // warnings that Qt raises only at paint time are also caught before the handler goes back.
    menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    main.grab();
    dialog.grab();
    menu.grab();
    menu.hide();
    // Restored before the checks so that QtTest's own messages go through the usual handler.
    qInstallMessageHandler(previous);

    QVERIFY2(styleWarnings().isEmpty(), qPrintable(styleWarnings().join(QLatin1Char('\n'))));
    // The named parts take the skin's fonts, so Qt parsed the sheet.
    QCOMPARE(banner->font().family(), QStringLiteral("Noto Sans CJK SC"));
    QCOMPARE(banner->font().pointSize(), 26);
    // Only larger than the application font and bold are required, so the skins may pick different
    // title sizes.
    QVERIFY(title->font().pointSize() > QApplication::font().pointSize());
    QVERIFY(title->font().bold());
    // A window's own large type is left alone.
    QCOMPARE(priceField->font().pixelSize(), 40);
    // The default button keeps the application point size: the skin may restyle it but must not
    // resize its text.
    QCOMPARE(ok->font().pointSize(), QApplication::font().pointSize());
}

// Renders the pages area under each skin in turn and samples its centre, then requires all four
// colours to differ and only Skin2 to be dark.
void TestGuiSkins::pageAreaColourDiffersPerSkin()
{
    QList<QColor> colours;
    for (int n = 1; n <= 4; ++n) {
        qApp->setStyleSheet(readSkin(n));
        QWidget main;
        main.setObjectName(QStringLiteral("TfrmMainPM"));
        // Fixed geometry puts the stacked area at 260 by 160, so its centre (130, 80) lies well
        // inside the page, away from any border the sheet draws.
        main.resize(300, 200);
        auto *pages = new QStackedWidget(&main);
        pages->setObjectName(QStringLiteral("pages"));
        pages->addWidget(new QWidget);
        pages->setGeometry(20, 20, 260, 160);
        main.show();
        QCoreApplication::processEvents();
        const QImage shot = pages->grab().toImage();
        // Halves the image size rather than the widget size, so a grab at a higher device pixel
        // ratio still samples the middle.
        colours << shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }
    // Compares each unordered pair once: with four colours, j runs above i, giving 6 comparisons.
    for (int i = 0; i < colours.size(); ++i) {
        for (int j = i + 1; j < colours.size(); ++j)
            QVERIFY2(colours.at(i) != colours.at(j), qPrintable(QStringLiteral("skins %1 and %2").arg(i + 1).arg(j + 1)));
    }
    // "夜色" is the one dark skin.
    QVERIFY(qGray(colours.at(1).rgb()) < 80);
    // Skin1, Skin3 and Skin4 must each be light, with a grey level above 180.
    for (int i : {0, 2, 3})
        QVERIFY(qGray(colours.at(i).rgb()) > 180);
}

void TestGuiSkins::focusedButtonStandsOut()
{
    // The desk is run from the keyboard: the button that Enter or Space
    // would press must look different from its twin, in every skin, and
    // keep its size (the row must not jump as the focus moves).
    QFETCH(int, n);
    qApp->setStyleSheet(readSkin(n));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Each pair shares the same text and settings, so the focus is the only thing that can make
    // the two grabs differ.
    auto *focused = new QPushButton(QStringLiteral("删除最新(Ctrl+D)"));
    auto *other = new QPushButton(QStringLiteral("删除最新(Ctrl+D)"));
    auto *defaultFocused = new QPushButton(QStringLiteral("确认(Enter)"));
    auto *defaultOther = new QPushButton(QStringLiteral("确认(Enter)"));
    // Given StrongFocus, so that the tool buttons take the keyboard focus the way the push buttons
    // do.
    auto *toolFocused = new QToolButton;
    auto *toolOther = new QToolButton;
    for (QToolButton *t : {toolFocused, toolOther}) {
        t->setText(QStringLiteral("…(F3)"));
        t->setFocusPolicy(Qt::StrongFocus);
    }
    for (QPushButton *d : {defaultFocused, defaultOther})
        d->setDefault(true);
    for (QWidget *w : {static_cast<QWidget *>(focused), static_cast<QWidget *>(other),
                       static_cast<QWidget *>(defaultFocused), static_cast<QWidget *>(defaultOther),
                       static_cast<QWidget *>(toolFocused), static_cast<QWidget *>(toolOther)})
        layout->addWidget(w);
    window.show();
    // The focus only shows on an active window, so the test waits for activation before calling
    // setFocus.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QList<QPair<QWidget *, QWidget *>> pairs = {
        {focused, other}, {defaultFocused, defaultOther}, {toolFocused, toolOther}};
    // For each pair, a takes the focus and is then compared with b for size, pixels and size hint.
    for (const auto &[a, b] : pairs) {
        a->setFocus();
        // Polls, because the focus change can arrive through the event loop after setFocus
        // returns.
        QTRY_VERIFY(a->hasFocus());
        // An equal size also keeps the image comparison fair, since grabs of different sizes would
        // differ anyway.
        QCOMPARE(a->size(), b->size());
        QVERIFY2(a->grab().toImage() != b->grab().toImage(),
                 qPrintable(QStringLiteral("%1 looks the same with the focus").arg(QLatin1String(a->metaObject()->className()))));
        // The sheet's focus rule keeps the size hint of the button.
        QCOMPARE(a->sizeHint(), b->sizeHint());
    }
}

QTEST_MAIN(TestGuiSkins)
#include "tst_gui_skins.moc"
