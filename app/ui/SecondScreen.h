#pragma once

#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// The second screen beside the desk's (projector or the bidders' monitor):
// finding it, placing windows on it, and letting the mouse reach it.
namespace SecondScreen {

// The first screen that is not the primary one; nullptr when there is none.
QScreen *screen();
// Its geometry on the desktop; empty when there is no second screen.
QRect geometry();
// Moves the top-level window to the top left corner of the second screen
// (x = primary screen width, y = 0 when the screens stand side by side) at
// this size. False, leaving the window as it is, without a second screen.
bool place(QWidget *window, const QSize &size);

// The mouse may leave the desk's screen for the second one while widened;
// restoring puts back the desk's confinement.
void widenMouse();
void restoreMouse();
bool mouseWidened();

// The caption and text of the warning UseScreen2 shows.
QString unavailableCaption();
QString unavailableText();

} // namespace SecondScreen

// True when a second screen is attached to the desktop; otherwise shows the
// warning and returns false.
bool UseScreen2(QWidget *parent);

// Sets the second screen to 1024 × 768. The desktop's own display settings
// choose the mode here, so this only records that the step was taken; it
// never fails.
void SetFBL();
// Whether SetFBL has run since the marks were last cleared.
bool SetFBLDone();
// Clears the marks of the preparation steps (at the main window's start).
void ResetScreenPreparation();
