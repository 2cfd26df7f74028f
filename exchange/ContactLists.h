#pragma once

#include <QString>
#include <QStringList>

class TDM;

// The address and number lists that the group sending windows fill from the
// database or a text file. A query that fails leaves what was read (empty).
namespace ContactLists {

QStringList bidderMobiles(TDM &dm);            // every bidder contact (TBuyLinker) with a mobile
QStringList providerMobiles(TDM &dm);          // every party (TBuy) with a mobile
QStringList pubMobiles(TDM &dm, int pubId);    // contacts of the announcement's registered bidders
QStringList bidderEmails(TDM &dm);
QStringList providerEmails(TDM &dm);
QStringList pubEmails(TDM &dm, int pubId);
QStringList employeeEmails(TDM &dm);          // staff (TEmployee)

// The lines of a text file (UTF-8, or GBK), line ends of any kind; lines
// holding only blanks are dropped, the others kept as they stand. ok is
// false (and *error set) when the file cannot be read.
QStringList readListFile(const QString &path, bool *ok = nullptr, QString *error = nullptr);

} // namespace ContactLists
