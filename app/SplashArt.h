#pragma once

#include <QImage>

// Pictures the program paints itself, so an installation works without any
// bitmap of ours. Painting text needs a QGuiApplication.

// The built-in start picture, 500 × 320: the program name, "企业形象展示终端"
// and the version. No pixel is pure white, because the splash window treats
// white as transparent.
QImage splashPicture();

// The program emblem (an auction paddle marked "Q") on a transparent
// background, size × size pixels; used for the start picture and the icon.
QImage quillonEmblem(int size);
