#pragma once

#include <QDialog>

// Start-up splash (stub, replaced by the real fading window).
class TfrmInitSys : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInitSys(QWidget *parent = nullptr);
};
