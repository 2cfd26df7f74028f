#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// Two screens side by side on the offscreen platform, as at the desk: the
// desk's 1280 x 1024 (primary) and the bidders' or the room's 1024 x 768 to
// its right. Call before the QApplication is made; the folder keeps the
// platform's configuration file and must outlive the application.
inline bool useTwoOffscreenScreens(const QTemporaryDir &configDir)
{
    const QString config = configDir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The offscreen platform orders its screens by name; the first is the primary one.
    f.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false, "screens": [
        {"name": "desk", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "projector", "x": 1280, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    return true;
}
