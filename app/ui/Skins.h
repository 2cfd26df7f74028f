#pragma once

#include <QString>

// The four selectable looks of the program. A skin is a Qt style sheet
// (Img/Skin<n>.skn) paired with a main-window background (Img/MainBack<n>.BMP);
// the chosen pair is copied over Img/Skin.Skn and Img/MainBack.bmp, which
// is what every start loads.
namespace Skins {

constexpr int kCount = 4;

// "沙漠", "夜色", "蓝天", "绿草" for 1 to 4.
QString name(int n);

QString currentSkinFile();       // Img/Skin.Skn
QString currentBackgroundFile(); // Img/MainBack.bmp
QString skinFile(int n);         // Img/Skin<n>.skn
QString backgroundFile(int n);   // Img/MainBack<n>.BMP

// Makes skin n the current one and applies its style sheet. Both files are
// copied to temporaries first, so a missing or unreadable file leaves the
// current skin untouched; returns false and *error then. The caller reloads
// its background picture.
bool applySkin(int n, QString *error = nullptr);

// Applies Img/Skin.Skn to the whole application, with the "skin:" search
// path pointing at Img/ for the pictures it names; without the file (or
// with an unreadable one) the program runs unskinned. Returns whether a
// sheet was applied.
bool loadCurrentSkin();

// Replaces target with a copy of source through a temporary beside it, so a
// failed copy keeps the old target. Copying a file onto itself is a no-op.
bool replaceFile(const QString &source, const QString &target, QString *error = nullptr);

} // namespace Skins
