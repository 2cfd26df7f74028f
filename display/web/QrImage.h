#pragma once

#include <QImage>
#include <QString>

// A QR code of the text (an address to type on a tablet), black modules on
// white with the standard quiet zone of four modules, each module `scale`
// pixels wide. A null image when the text cannot be encoded.
QImage qrImage(const QString &text, int scale = 4);
