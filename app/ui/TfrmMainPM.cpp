#include "app/ui/TfrmMainPM.h"

TfrmMainPM::TfrmMainPM(QWidget *parent) : QWidget(parent) {}
