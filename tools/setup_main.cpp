// quillon-setup DIST [EXECUTABLE]: lays out the installation folder DIST.
#include "db/DbConfig.h"
#include "tools/InstallLayout.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    // Pictures are painted with text, which needs a GUI application; the
    // offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        err << "usage: quillon-setup DIST [EXECUTABLE]\n";
        return 2;
    }
    const QString root = QDir(args.at(1)).absolutePath() + QLatin1Char('/');
    const QString exe = args.size() > 2 ? QDir(args.at(2)).absolutePath() : root + QStringLiteral("quillon");
    const InstallLayout::Result r = InstallLayout::layOut(root, QStringLiteral(QUILLON_ASSETS_DIR), exe);
    for (const QString &p : r.problems)
        err << p << '\n';
    QTextStream out(stdout);
    out << (r.createdDatabase ? "fresh database created: " : "database kept: ")
        << DbConfig::forInstallation(root).describe() << '\n';
    return r.ok ? 0 : 1;
}
