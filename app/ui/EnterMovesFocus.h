#pragma once

class QDialog;
class QKeyEvent;
class QWidget;

// The dialog keyboard rule: Enter moves to the next field, except inside a
// multi-line editor (where Ctrl+Enter still moves) and on a push button that
// clicks on Enter. Returns true when the key was consumed.
bool EnterMovesFocus(QWidget *focused, QKeyEvent *event);

// Applies the rule to every key pressed inside the dialog.
void installEnterMovesFocus(QDialog *dialog);

// Exempts a widget that acts on Enter itself, such as the grid of a picker
// where Enter chooses the row: the key then reaches the widget.
void keepEnterFor(QWidget *widget);
