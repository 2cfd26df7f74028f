#pragma once

#include <QString>

// Copies the whole file; the target is created or overwritten. Returns false
// and sets *error when the copy cannot be made (the target is then removed).
bool CopyFileStream(const QString &source, const QString &target, QString *error = nullptr);
