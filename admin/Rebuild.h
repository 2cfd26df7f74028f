#pragma once

#include <QString>
#include <QStringList>

class TDM;

// Clearing the data for a fresh start: the business data (announcements,
// lots, registrations, bids, deals), optionally the base information
// (paddles, parties and their contacts) too. Templates, fee brackets,
// parameters, ladders, rates, calculated fields and parameter sets stay.
namespace Rebuild {

// The statement list as it is kept: one statement per line, those that clear
// base information prefixed "B_".
QStringList statementLines();

// The statements that run for the choice, in order, prefixes removed.
QStringList statementsFor(bool clearBase);

// The folders emptied by a rebuild, below the DB/ folder, in order.
QStringList documentFolders();

struct Result
{
    QStringList skipped;   // statements that failed and were passed over
    QStringList uncleared; // files or folders that could not be emptied
    bool committed = false;
};

// Runs the statements for the choice in one transaction; a statement that
// fails is passed over (its effects undone through a savepoint) and the next
// one runs. Then, when every statement ran, empties the document folders
// under dbFolder (ending with '/'); a statement passed over leaves every
// file. When the transaction cannot be committed nothing is deleted, neither
// rows nor files.
Result run(TDM &dm, bool clearBase, const QString &dbFolder);

} // namespace Rebuild
