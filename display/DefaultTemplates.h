#pragma once

#include "display/TemplateStore.h"

#include <QImage>
#include <QList>
#include <QString>

class TDM;

// The templates a new installation starts with: one of every kind, on the
// 1024 × 768 design surface, over painted dark-blue and gold backgrounds.
namespace DefaultTemplates {

// The nine templates, kinds 0 to 8 in order, not yet saved (row IDs -1).
QList<DisplayTemplate> build();

// The background of one kind, 1024 × 768.
QImage background(int kind);

// Saves the templates and their files into modelDir when TFaceModel has no
// row yet; all or nothing. True when there was nothing to do.
bool install(TDM &dm, const QString &modelDir, QString *error);

} // namespace DefaultTemplates
