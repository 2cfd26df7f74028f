#pragma once

#include <QString>

// The program's own reversible text scrambling: a substitution over digits and
// upper-case letters, then adjacent characters swapped in pairs.
QString ScrambleText(const QString &text);
QString UnscrambleText(const QString &text);
