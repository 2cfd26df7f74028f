// "广告轮播设置" and the show it starts: the folder chosen and remembered, the
// three messages, the show on this screen and on the second one, its order,
// broken pictures and a folder taken away during the show.
#include "ModalDialog.h"
#include "TwoScreens.h"
#include "UserInput.h"

#include "app/AppPaths.h"
#include "app/ui/MsgBox.h"
#include "display/AdLoop.h"
#include "display/ui/TfrmGGSetup.h"
#include "display/ui/TfrmGGShow.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

template <typename T>
T *child(QWidget *w, const char *name)
{
    // qFatal stops the whole run when a widget lacks the named child, instead of handing back a
    // null pointer for the test to use.
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Collects column 0's text of every row of the fileList model, in model order.
QStringList listed(TfrmGGSetup *d)
{
    QStringList out;
    const QAbstractItemModel *m = child<QListView>(d, "fileList")->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    return out;
}

bool writePicture(const QString &path, QColor colour)
{
    // A solid 400×300 picture in one colour, so the show's centre pixel reveals which file is on
    // screen (green for b.jpg).
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(path, "JPG");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestGuiAdLoop : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void messagesWithoutFolderOrPictures();
    void choosingAFolderListsAndRemembersIt();
    void showOnThisScreenAdvancesAndEndsOnAClick();
    void showOnTheSecondScreen();
    void brokenPicturesAreSkippedSilently();
    void folderTakenAwayDuringTheShow();

private:
    // A folder of pictures named a.jpg, b.jpg, c.jpg (and a subfolder).
    QString makePictures();
    // Queues the folder as the folder browser's answer before pressing chooseButton, since the
    // browser opens during the press. Returns nullptr when the press fails.
    TfrmGGSetup *openWithFolder(const QString &folder);

    // Recreated in init, so each test gets a fresh folder and exe path; cleanup resets it only
    // after the windows are closed.
    std::unique_ptr<QTemporaryDir> m_root;
    // Turns null once the dialog is deleted, which is how the show test sees that the dialog went
    // away.
    QPointer<TfrmGGSetup> m_dialog;
};

void TestGuiAdLoop::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    AppPaths::setExePath(m_root->path() + QLatin1Char('/'));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("Help")));
    // Message boxes are recorded instead of shown, so each test can compare the texts they would
    // have shown.
    MsgBox::setScripted(true);
    MsgBox::clearShown();
}

void TestGuiAdLoop::cleanup()
{
    // Closes any setup dialog or show left open by a failed test. Processing deferred deletions
    // then removes those windows before their folder is deleted.
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (qobject_cast<TfrmGGShow *>(w) || qobject_cast<TfrmGGSetup *>(w))
            w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_root.reset();
}

QString TestGuiAdLoop::makePictures()
{
    // Returns the folder with its trailing slash, or an empty string if anything could not be
    // written. old/z.jpg lies in a subfolder and must never be listed.
    const QString d = m_root->path() + QStringLiteral("/ads/");
    if (!QDir().mkpath(d + QStringLiteral("old")))
        return {};
    if (!writePicture(d + QStringLiteral("a.jpg"), Qt::red) || !writePicture(d + QStringLiteral("b.jpg"), Qt::green)
        || !writePicture(d + QStringLiteral("c.jpg"), Qt::blue)
        || !writePicture(d + QStringLiteral("old/z.jpg"), Qt::yellow))
        return {};
    return d;
}

TfrmGGSetup *TestGuiAdLoop::openWithFolder(const QString &folder)
{
    m_dialog = ShowGGSetup(nullptr);
    FileDialog::queueFileName(folder);
    if (!press(m_dialog, "chooseButton"))
        return nullptr;
    return m_dialog;
}

void TestGuiAdLoop::messagesWithoutFolderOrPictures()
{
    TfrmGGSetup *d = ShowGGSetup(nullptr);
    m_dialog = d;
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(d->windowTitle(), QStringLiteral("广告轮播设置"));
    // Defaults: an interval of 8 within 1 to 30, and a path that can only be set through the
    // browser.
    QCOMPARE(child<QSpinBox>(d, "intervalSpin")->value(), 8);
    QCOMPARE(child<QSpinBox>(d, "intervalSpin")->minimum(), 1);
    QCOMPARE(child<QSpinBox>(d, "intervalSpin")->maximum(), 30);
    QVERIFY(child<QLineEdit>(d, "pathEdit")->isReadOnly());

    // With no folder chosen, both play buttons give the same message and start nothing.
    QVERIFY(press(d, "thisScreenButton"));
    QVERIFY(press(d, "bigScreenButton"));
    QCOMPARE(MsgBox::shownTexts(), (QStringList{QStringLiteral("请指定播放目录！"), QStringLiteral("请指定播放目录！")}));

    // A folder whose pictures all lie in a subfolder holds none.
    MsgBox::clearShown();
    const QString empty = m_root->path() + QStringLiteral("/empty");
    QVERIFY(QDir().mkpath(empty + QStringLiteral("/deeper")));
    QVERIFY(writePicture(empty + QStringLiteral("/deeper/x.jpg"), Qt::red));
    FileDialog::queueFileName(empty);
    QVERIFY(press(d, "chooseButton"));
    // The path is still taken, with a slash added, but it is not remembered because it holds no
    // pictures.
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("没有可以播放的图片文件文件！")});
    QCOMPARE(child<QLineEdit>(d, "pathEdit")->text(), empty + QLatin1Char('/'));
    QVERIFY(!QFile::exists(AdLoop::lastPathFile()));

    MsgBox::clearShown();
    // A folder that is set but holds no pictures gives a different message from having no folder
    // at all.
    QVERIFY(press(d, "thisScreenButton"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("没有可播放的文件！")});
    QVERIFY(!d->runningShow());

    // Cancelling the folder browser changes nothing.
    MsgBox::clearShown();
    // Nothing is queued, so the browser returns as if cancelled.
    QVERIFY(press(d, "chooseButton"));
    QCOMPARE(d->path(), empty + QLatin1Char('/'));
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestGuiAdLoop::choosingAFolderListsAndRemembersIt()
{
    const QString folder = makePictures();
    QVERIFY(!folder.isEmpty());
    TfrmGGSetup *d = ShowGGSetup(nullptr);
    m_dialog = d;
    // A double click on the path field opens the browser as the button does.
    FileDialog::queueFileName(folder.chopped(1));
    QTest::mouseDClick(child<QLineEdit>(d, "pathEdit"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(d, "pathEdit")->text(), folder);
    QCOMPARE(listed(d), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QCOMPARE(AdLoop::readLastPath(), folder);
    d->close();

    // The next opening starts from the remembered folder.
    TfrmGGSetup *again = ShowGGSetup(nullptr);
    m_dialog = again;
    QCOMPARE(child<QLineEdit>(again, "pathEdit")->text(), folder);
    QCOMPARE(listed(again).size(), 3);
}

void TestGuiAdLoop::showOnThisScreenAdvancesAndEndsOnAClick()
{
    const QString folder = makePictures();
    QVERIFY(!folder.isEmpty());
    TfrmGGSetup *d = openWithFolder(folder);
    QVERIFY(d);
    child<QSpinBox>(d, "intervalSpin")->setValue(3);
    NoModalDialog none;
    QVERIFY(press(d, "thisScreenButton"));
    QPointer<TfrmGGShow> show = d->runningShow();
    QVERIFY(show);
    QVERIFY(QTest::qWaitForWindowExposed(show));
    QCOMPARE(show->windowTitle(), QStringLiteral("广告动画循环播放"));
    QVERIFY(show->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(show->windowFlags() & Qt::WindowStaysOnTopHint);
    // Placed at the primary screen's top left, always 1024×768 whatever that screen's size.
    QCOMPARE(show->geometry(), QRect(QGuiApplication::primaryScreen()->geometry().topLeft(), QSize(1024, 768)));
    QCOMPARE(show->interval(), 3);

    // The dialog closes; the show runs on.
    QVERIFY(press(d, "closeButton"));
    QTRY_VERIFY(!m_dialog);
    QVERIFY(show);

    // The first tick comes by itself and shows the second picture.
    QTRY_COMPARE_WITH_TIMEOUT(show->currentFile(), QStringLiteral("b.jpg"), 2000);
    QCOMPARE(show->position(), 1);
    QVERIFY(show->transitionRunning());
    // Ends the transition at once, so the grab shows b.jpg fully and its centre is pure green.
    show->finishTransition();
    QVERIFY(!show->transitionRunning());
    QCOMPARE(show->grab().toImage().pixelColor(512, 384).green(), 255);
    show->tick();
    QCOMPARE(show->currentFile(), QStringLiteral("c.jpg"));
    // The order wraps from the last file back to the first, and the position returns to 0.
    show->tick();
    QCOMPARE(show->currentFile(), QStringLiteral("a.jpg"));
    QCOMPARE(show->position(), 0);

    // A release of any button ends it.
    QTest::mouseRelease(show, Qt::RightButton, {}, QPoint(10, 10));
    QTRY_VERIFY(!show);
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestGuiAdLoop::showOnTheSecondScreen()
{
    const QString folder = makePictures();
    QVERIFY(!folder.isEmpty());
    TfrmGGSetup *d = openWithFolder(folder);
    QVERIFY(d);
    QVERIFY(press(d, "bigScreenButton"));
    QPointer<TfrmGGShow> show = d->runningShow();
    QVERIFY(show);
    QVERIFY(QTest::qWaitForWindowExposed(show));
    const int primaryWidth = QGuiApplication::primaryScreen()->geometry().width();
    // On the second screen's first column, none of it on the desk's screen.
    QCOMPARE(show->geometry(), QRect(primaryWidth, 0, 1024, 768));
    QVERIFY(show->screen() != QGuiApplication::primaryScreen());
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QTest::mouseRelease(show, Qt::LeftButton, {}, QPoint(500, 500));
    QTRY_VERIFY(!show);
}

void TestGuiAdLoop::brokenPicturesAreSkippedSilently()
{
    const QString folder = makePictures();
    QVERIFY(!folder.isEmpty());
    // b.jpg is not a picture at all.
    QVERIFY(writeBytes(folder + QStringLiteral("b.jpg"), QByteArray(5000, 'z')));
    NoModalDialog none;
    // Built directly from the picture list and an interval of 8, without a dialog.
    TfrmGGShow show(folder, AdLoop::pictureFiles(folder), 8);
    show.placeOnThisScreen();
    show.tick();
    QCOMPARE(show.currentFile(), QStringLiteral("c.jpg"));
    QCOMPARE(show.position(), 2);
    show.tick();
    QCOMPARE(show.currentFile(), QStringLiteral("a.jpg"));

    // Nothing left that loads: the last picture stays, the position moves on
    // past the broken ones, and each tick ends.
    QVERIFY(writeBytes(folder + QStringLiteral("a.jpg"), "not a jpeg"));
    QVERIFY(QFile::remove(folder + QStringLiteral("c.jpg")));
    // With a.jpg broken and c.jpg gone, both ticks end without a message, and a.jpg stays on
    // screen.
    show.tick();
    show.tick();
    QCOMPARE(show.currentFile(), QStringLiteral("a.jpg"));
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

void TestGuiAdLoop::folderTakenAwayDuringTheShow()
{
    const QString folder = makePictures();
    QVERIFY(!folder.isEmpty());
    TfrmGGSetup *d = openWithFolder(folder);
    QVERIFY(d);
    NoModalDialog none;
    QVERIFY(press(d, "thisScreenButton"));
    QPointer<TfrmGGShow> show = d->runningShow();
    QVERIFY(show);
    show->tick();
    QCOMPARE(show->currentFile(), QStringLiteral("b.jpg"));
    // After the folder is removed, five ticks leave b.jpg showing.
    QVERIFY(QDir(folder).removeRecursively());
    for (int i = 0; i < 5; ++i)
        show->tick();
    QCOMPARE(show->currentFile(), QStringLiteral("b.jpg"));
    // It paints on, frames included.
    QVERIFY(!show->grab().isNull());
    // The folder comes back: the show goes on from where it was.
    QVERIFY(!makePictures().isEmpty());
    show->tick();
    QVERIFY(!show->currentFile().isEmpty());
    QVERIFY(show->currentFile() != QStringLiteral("b.jpg"));
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    // The two offscreen screens are set up before QApplication is constructed. configDir stays
    // alive until qExec returns, and the run exits with 1 if the setup fails.
    if (!useTwoOffscreenScreens(configDir))
        return 1;
    QApplication app(argc, argv);
    TestGuiAdLoop test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_adloop.moc"
