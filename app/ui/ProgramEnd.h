#pragma once

#include <functional>

// Ends the program at once, without the closing steps of the main window
// (no backup on close, nothing saved): after a restore or a rebuild the data
// on disk is no longer what the windows hold. Every event loop returns and
// main() goes on to its end.
void EndProgram();

// Test seam: when set, EndProgram() calls the hook instead.
void setProgramEndHook(std::function<void()> hook);

// Whether EndProgram() has been called in this run.
bool programEnding();
