/*
 * Empties the business tables, and the base tables on request, then deletes the document files
 * those rows referred to. The statement list is fixed. statementsFor removes the "B_" lines or
 * strips their prefix. run executes the resulting statements in one transaction, each inside its
 * own savepoint, and touches folders only after a clean commit.
 */
#include "admin/Rebuild.h"

#include "app/FileUtil.h"
#include "app/TDM.h"

#include <QDir>

namespace Rebuild {
namespace {
const QString kBasePrefix = QStringLiteral("B_");
} // namespace

QStringList statementLines()
{
    return {
        QStringLiteral("B_Delete from THP"),
        QStringLiteral("B_Delete from TBuy"),
        QStringLiteral("B_Delete from TBuyLinker"),
        QStringLiteral("Delete from TPubMain"),
        QStringLiteral("Delete from TPubModel"),
        QStringLiteral("Delete from TRes"),
        QStringLiteral("Delete from TResFJ"),
        QStringLiteral("Delete from TResHP"),
        QStringLiteral("Delete from TResPara"),
        QStringLiteral("Delete from TSaleDetailed"),
        QStringLiteral("Delete from TSaleSuccess"),
        QStringLiteral("Delete from TRegisterMain"),
        QStringLiteral("Delete from TRegisterResDetail"),
        QStringLiteral("Delete from TRegisterUnionDetail"),
        QStringLiteral("Delete from TShowContent"),
    };
}

// With clearBase the three "B_" lines run first with the prefix cut off ("B_Delete from THP"
// becomes "Delete from THP"); without it they are dropped and the other twelve run in list order.
QStringList statementsFor(bool clearBase)
{
    QStringList out;
    for (const QString &line : statementLines()) {
        if (line.startsWith(kBasePrefix)) {
            if (clearBase)
                out << line.mid(kBasePrefix.size());
        } else {
            out << line;
        }
    }
    return out;
}

QStringList documentFolders()
{
    return {QStringLiteral("ServerCustDoc/"), QStringLiteral("RegisterEnDoc/"), QStringLiteral("SaleEnDoc/"),
            QStringLiteral("FJImage/")};
}

Result run(TDM &dm, bool clearBase, const QString &dbFolder)
{
    Result result;
    {
        // The block ends tx's scope before any folder is touched, so the database work is finished
        // before files go.
        DbTransaction tx(dm);
        for (const QString &sql : statementsFor(clearBase)) {
            // A failed statement aborts a PostgreSQL transaction; the savepoint
            // takes back just that statement on either engine.
            dm.exec(QStringLiteral("SAVEPOINT rebuild_step"));
            if (dm.exec(sql)) {
                dm.exec(QStringLiteral("RELEASE SAVEPOINT rebuild_step"));
            } else {
                result.skipped << sql;
                dm.exec(QStringLiteral("ROLLBACK TO SAVEPOINT rebuild_step"));
                dm.exec(QStringLiteral("RELEASE SAVEPOINT rebuild_step"));
            }
        }
        // The outcome of the commit decides everything after it; skipped statements do not stop
        // the commit of the others.
        result.committed = tx.commit();
    }
    // Rows a failed statement left may still name their documents: the
    // folders are emptied only when every statement ran.
    if (!result.committed || !result.skipped.isEmpty())
        return result;
    for (const QString &sub : documentFolders()) {
        const QString folder = dbFolder + sub;
        if (!QDir(folder).exists())
            continue;
        QString error;
        // A folder that cannot be emptied is recorded by the helper's error text, or by its path
        // when there is none, and the remaining folders are still tried.
        if (!DeleteFilesInTree(folder, &error))
            result.uncleared << (error.isEmpty() ? folder : error);
    }
    return result;
}

} // namespace Rebuild
