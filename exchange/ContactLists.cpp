/*
 * Gathers phone numbers and email addresses from the database, and reads such lists from text
 * files. Each query returns its first column in ID order and skips empty values. Bidder and
 * per-announcement lists come from TBuyLinker, provider lists from TBuy, and employee emails from
 * TEmployee. The per-announcement lists keep only contacts whose MainID matches a DvpID registered
 * under the given PubID.
 */
#include "exchange/ContactLists.h"

#include "app/TDM.h"
#include "app/TextUtil.h"

namespace ContactLists {
namespace {
// The first column of every row; a failing query gives what was read.
QStringList column(TDM &dm, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    dm.GetDataBySQLToItems(sql, out, params);
    return out;
}
} // namespace

QStringList bidderMobiles(TDM &dm)
{
    return column(dm, QStringLiteral("SELECT Mobile FROM TBuyLinker WHERE Mobile <> '' ORDER BY ID"));
}

QStringList providerMobiles(TDM &dm)
{
    return column(dm, QStringLiteral("SELECT Mobile FROM TBuy WHERE Mobile <> '' ORDER BY ID"));
}

QStringList pubMobiles(TDM &dm, int pubId)
{
    return column(dm,
                  QStringLiteral("SELECT Mobile FROM TBuyLinker WHERE Mobile <> '' AND MainID IN"
                                 " (SELECT DvpID FROM TRegisterMain WHERE PubID = ?) ORDER BY ID"),
                  {pubId});
}

QStringList bidderEmails(TDM &dm)
{
    return column(dm, QStringLiteral("SELECT Email FROM TBuyLinker WHERE Email <> '' ORDER BY ID"));
}

QStringList providerEmails(TDM &dm)
{
    return column(dm, QStringLiteral("SELECT Email FROM TBuy WHERE Email <> '' ORDER BY ID"));
}

QStringList pubEmails(TDM &dm, int pubId)
{
    return column(dm,
                  QStringLiteral("SELECT Email FROM TBuyLinker WHERE Email <> '' AND MainID IN"
                                 " (SELECT DvpID FROM TRegisterMain WHERE PubID = ?) ORDER BY ID"),
                  {pubId});
}

QStringList employeeEmails(TDM &dm)
{
    return column(dm, QStringLiteral("SELECT EMail FROM TEmployee WHERE EMail <> '' ORDER BY ID"));
}

QStringList readListFile(const QString &path, bool *ok, QString *error)
{
    bool read = false;
    const QString text = readTextFile(path, &read, error);
    if (ok)
        *ok = read;
    QStringList out;
    if (!read)
        return out;
    QString normalized = text;
    // CRLF is replaced before a lone CR, so that a Windows line end becomes one newline, not two.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : normalized.split(QLatin1Char('\n'))) {
        // Blank and whitespace-only lines are dropped, but the lines that are kept are not
        // trimmed.
        if (!line.trimmed().isEmpty())
            out.append(line);
    }
    return out;
}

} // namespace ContactLists
