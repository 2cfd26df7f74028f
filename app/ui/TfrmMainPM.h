#pragma once

#include <QWidget>

// Main window (stub).
class TfrmMainPM : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMainPM(QWidget *parent = nullptr);
};
