#pragma once

#include <QRect>
#include <QString>

// Converts a bitmap (.bmp) file into a JPEG file of quality 75, replacing an
// existing target. True on success; false on any error (then an existing
// target is left as it was and *error says why).
bool BmpFileToJpeg(const QString &bmpFile, const QString &jpegFile, QString *error = nullptr);

// The rectangle with its corners swapped where needed so that left <= right
// and top <= bottom (a rectangle drawn by dragging up or left).
QRect NormalizeRect(const QRect &rect);
