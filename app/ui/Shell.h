#pragma once

#include <QString>

#include <functional>

// Opens a file, folder, document or address with the desktop's default
// handler. Returns false when nothing could be started; a local file or
// folder that does not exist is never handed on (so the caller can say so).
bool OpenWithShell(const QString &target, const QString &params = QString());
// Opens an address or a local page in the default web browser, with the same
// rule for local files.
bool OpenInBrowser(const QString &addressOrFile);

// Test seam: when set, both functions hand their target to the hook instead
// of the desktop and return its answer. Missing local files are refused
// before the hook is asked.
void setShellHook(std::function<bool(const QString &)> hook);
