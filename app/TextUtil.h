#pragma once

#include <QString>

// Text of a masked number field made safe to convert: spaces removed, a lone
// point becomes "0.0", a trailing point is dropped, empty becomes "0".
QString NormalizeNumberText(const QString &text);
