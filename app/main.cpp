// Program entry: title, splash, data module, main window, message loop.
#include "admin/CommandLine.h"
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "app/ui/Startup.h"
#include "display/ui/TfrmFaceModelList.h"
#include "display/ui/TfrmModelDesigner.h"
#include "documents/ui/TablePreview.h"
#include "app/ui/TfrmInitSys.h"
#include "app/ui/TfrmMainPM.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QTextStream>

#include <unistd.h>

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void useChineseFont(QApplication &app)
{
    // In the C locale Qt would pick the Japanese variant of the CJK font.
    const QStringList families = QFontDatabase::families();
    for (const QString &f : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")}) {
        if (families.contains(f)) {
            QFont font(f);
            font.setPointSize(10);
            app.setFont(font);
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Commands for scripts (a scheduled backup, say) need no desktop.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (CommandLine::isCommand(args)) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return CommandLine::run(args, AppPaths::ExePath(), out, err);
    }
    if (!hasDisplay()) {
        QTextStream(stderr) << QStringLiteral("Quillon拍卖现场管理系统需要图形桌面才能运行：没有找到显示器 (DISPLAY 未设置)。\n"
                                              "Quillon needs a graphical desktop: no display found (DISPLAY is not set).\n");
        return 2;
    }
#ifdef QUILLON_HAVE_WEBENGINE
    // The SMS window shows the gateway's account pages in a web view, which
    // needs shared GL contexts set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The browser engine's sandbox refuses to start under the root account.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillon拍卖现场管理系统"));
    QApplication::setWindowIcon(QIcon(AppPaths::imgDir() + QStringLiteral("quillon.png")));
    useChineseFont(app);
    // Qt's own dialogs (file and colour choosers, their buttons, dates)
    // speak Chinese like the rest of the program.
    useChineseLocale(app);
    // Every grid's "打印" and "打印列表" goes through the table preview.
    installTablePreview();
    // The template lists open the designer through this.
    TfrmFaceModelList::setDesignerHook(ShowModelDesigner);

    {
        TfrmInitSys splash;
        splash.exec();
    }

    TDM dm;
    QString error;
    if (!openDataModule(dm, &error)) {
        QTextStream(stderr) << "database: " << error << '\n';
        return 1;
    }

    TfrmMainPM mainWindow;
    mainWindow.show();
    return app.exec();
}
