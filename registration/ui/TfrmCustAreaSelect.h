#pragma once

#include <QString>

class QWidget;

// The province/city chooser "全国区县选择": returns province + "\" + city, or
// an empty text when cancelled or when the region lists cannot be read.
QString SelectArea(QWidget *parent);
