#pragma once

#include <QHBoxLayout>
#include <QWidget>

#include <initializer_list>

// The row of buttons at the foot of a dialog, kept to the right.
inline QHBoxLayout *rightButtonRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *b : buttons)
        row->addWidget(b);
    return row;
}
