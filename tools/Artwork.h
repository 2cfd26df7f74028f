#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Pictures shipped with every installation, painted at set-up time so the
// repository holds no large bitmaps.
namespace Artwork {

// Background of skin n (1 "沙漠", 2 "夜色", 3 "蓝天", 4 "绿草"), 999 × 656.
QImage mainBackground(int n);
// The program icon, 256 × 256 with transparency.
QImage icon();

// Writes MainBack1.BMP … MainBack4.BMP and quillon.png into imgDir.
void writeAll(const QString &imgDir, QStringList &problems);

} // namespace Artwork
