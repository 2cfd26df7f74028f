#pragma once

class QWidget;

// The on-line update on the window side.

// Arms the update check of the main window: 3 seconds after the window is
// first shown the maker's update list is looked at once, in the background;
// when it names newer files the user is asked whether to run the updater.
// Without a network, or when the list cannot be fetched, nothing is shown.
void armUpdateCheck(QWidget *mainWindow);

// Starts the separate updater program (the "在线升级" button); when it is
// missing or will not start, says so and where the new version can be had.
void runUpdater(QWidget *parent);

// Delay between the window's first showing and the check.
inline constexpr int kUpdateCheckDelayMs = 3000;
