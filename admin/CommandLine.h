#pragma once

#include <QStringList>

class QTextStream;

// What the program does when started from a script rather than a desk:
//   quillon --backup FILE   writes the backup archive of DB/ to FILE
// Exit codes: 0 done, 1 failed, 2 the command line is wrong.
namespace CommandLine {

// True when the arguments (without the program name) ask for a command.
bool isCommand(const QStringList &args);

// Runs the command for the installation folder (ending with '/'). Messages
// go to out (success) and err (failure, usage).
int run(const QStringList &args, const QString &exePath, QTextStream &out, QTextStream &err);

} // namespace CommandLine
