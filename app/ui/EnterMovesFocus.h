#pragma once

#include <functional>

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
void keepEnterFor(QWidget *widget, bool keep = true);

// Gives Enter in this widget an action of its own (a filter box runs its
// query) instead of moving on; the key goes no further.
void onEnter(QWidget *widget, std::function<void()> action);
