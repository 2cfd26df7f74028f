#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Pictures shipped with every installation, painted at set-up time so the
// repository holds no large bitmaps.
namespace Artwork {

// Background of skin n (1 "沙漠", 2 "夜色", 3 "蓝天", 4 "绿草"), 999 × 656.
QImage mainBackground(int n);
// The program icon, 256 × 256 with transparency.
QImage icon();

// The small pictures the skins name as "skin:<file>": the check mark
// (SkinCheck.png) and, in the arrow colour of skin n, the arrows of drop-down
// lists, spin boxes, sort headers and sub-menus (SkinArrowDown<n>.png,
// SkinArrowUp<n>.png, SkinArrowRight<n>.png).
QList<QPair<QString, QImage>> skinGlyphs();

// The applause the desk plays after a deal: about two seconds of claps,
// 16-bit mono PCM at 22050 Hz, as a complete WAV file.
QByteArray applauseWav();

// Writes MainBack1.BMP … MainBack4.BMP, quillon.png, the skin glyphs and
// CJZS.wav into imgDir.
void writeAll(const QString &imgDir, QStringList &problems);

} // namespace Artwork
