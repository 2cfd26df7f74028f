/*
 * Builds or refreshes an installation folder in a fixed order: the folder layout, copies of the
 * shipped Help and Img trees, the generated pictures, the default skin and background, report
 * templates and blank workbooks, a desktop entry, and then the database with its display
 * templates. Each step appends its failures to the one problems list and carries on, so a single
 * failure does not stop later steps. ok is decided only at the end, when that list is empty.
 */
#include "tools/InstallLayout.h"

#include "app/AppPaths.h"
#include "app/TDM.h"
#include "display/DefaultTemplates.h"
#include "db/Schema.h"
#include "exchange/BasicExcel.h"
#include "tools/Artwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace InstallLayout {
namespace {

bool copyOver(const QString &from, const QString &to, QStringList &problems)
{
    // QFile::copy refuses to overwrite an existing file, so removing it first makes a rerun
    // replace the shipped copy.
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        problems << QStringLiteral("cannot copy %1 to %2").arg(from, to);
        return false;
    }
    // The copy takes the source's permissions, so the owner is given write access even when the
    // shipped file was read-only.
    QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
    return true;
}

// to must end with '/', since names are appended to it directly; subfolders recurse with a
// trailing slash kept. A missing source folder yields no entries, so nothing is copied and nothing
// is reported.
void copyFolder(const QString &from, const QString &to, QStringList &problems)
{
    QDir src(from);
    QDir().mkpath(to);
    for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir())
            copyFolder(fi.absoluteFilePath(), to + fi.fileName() + QLatin1Char('/'), problems);
        else
            copyOver(fi.absoluteFilePath(), to + fi.fileName(), problems);
    }
}

void writeDesktopEntry(const QString &root, const QString &executable, QStringList &problems)
{
    QFile f(root + QStringLiteral("quillon.desktop"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        problems << QStringLiteral("cannot write %1").arg(f.fileName());
        return;
    }
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash added for each quote. For example, a"b becomes "a\"b".
    auto quoted = [](QString s) {
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    };
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Version=1.0\n"
                             "Name=Quillon拍卖现场管理系统\n"
                             "Name[zh_CN]=Quillon拍卖现场管理系统\n"
                             "Comment=拍卖现场管理：拍品、报名、现场竞价、成交结算\n"
                             "Exec=%1\n"
                             "Path=%2\n"
                             "Icon=%3\n"
                             "Terminal=false\n"
                             "Categories=Office;Finance;\n")
                             .arg(quoted(executable), root, root + QStringLiteral("Img/quillon.png"));
    f.write(text.toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

} // namespace

Result layOut(const QString &root, const QString &assetsDir, const QString &executable)
{
    Result r;
    // ensureLayout returns the folders it could not create, relative to root; root already ends
    // with '/'.
    const QStringList failed = AppPaths::ensureLayout(root);
    for (const QString &f : failed)
        r.problems << QStringLiteral("cannot create folder %1%2").arg(root, f);

    copyFolder(assetsDir + QStringLiteral("/Help/"), root + QStringLiteral("Help/"), r.problems);
    copyFolder(assetsDir + QStringLiteral("/Img/"), root + QStringLiteral("Img/"), r.problems);
    // This runs after the Img copy, so generated files replace any shipped files with the same
    // name, and MainBack1.BMP exists before the check below.
    Artwork::writeAll(root + QStringLiteral("Img/"), r.problems);

    // The first installation starts with skin 1; a skin chosen later is kept.
    const QString img = root + QStringLiteral("Img/");
    if (!QFileInfo::exists(img + QStringLiteral("Skin.Skn")))
        copyOver(img + QStringLiteral("Skin1.skn"), img + QStringLiteral("Skin.Skn"), r.problems);
    if (!QFileInfo::exists(img + QStringLiteral("MainBack.bmp")))
        copyOver(img + QStringLiteral("MainBack1.BMP"), img + QStringLiteral("MainBack.bmp"), r.problems);

    // The settlement report templates and the blank import workbooks: an
    // operator may have edited one, so only a missing one is put in place.
    const QString reports = root + QStringLiteral("BasicExcel/");
    QDir().mkpath(reports);
    const QDir shippedReports(assetsDir + QStringLiteral("/BasicExcel/"));
    for (const QFileInfo &fi :
         shippedReports.entryInfoList({QStringLiteral("*.xml"), QStringLiteral("*.xls")}, QDir::Files)) {
        if (!QFileInfo::exists(reports + fi.fileName()))
            copyOver(fi.absoluteFilePath(), reports + fi.fileName(), r.problems);
    }
    for (const QString &name : BasicExcel::templateNames()) {
        const QString xlsx = reports + name + QStringLiteral(".xlsx");
        QString error;
        // The && short-circuits, so an existing workbook is never rewritten, and error is read
        // only after a failed write.
        if (!QFileInfo::exists(xlsx) && !BasicExcel::writeXlsx(name, xlsx, &error))
            r.problems << QStringLiteral("cannot write %1: %2").arg(xlsx, error);
    }

    writeDesktopEntry(root, executable, r.problems);

    // The SQLite file, or the server that DBConnect.ini names.
    const DbConfig config = DbConfig::forInstallation(root);
    QString error;
    // createdDatabase is set by ensureDatabase; main uses it to report whether a fresh database
    // was made or an existing one was kept.
    if (!Schema::ensureDatabase(config, &r.createdDatabase, &error)) {
        r.problems << QStringLiteral("cannot create the database %1: %2").arg(config.describe(), error);
    } else {
        // A new installation can open the display at once: it starts with
        // one template of every kind (a database that has any keeps its own).
        TDM dm;
        if (!dm.open(config, &error))
            r.problems << QStringLiteral("cannot open the database %1: %2").arg(config.describe(), error);
        else if (!DefaultTemplates::install(dm, root + QStringLiteral("DB/ModelFile/"), &error))
            r.problems << QStringLiteral("cannot install the display templates: %1").arg(error);
        // Closed on every path, including after a failed open.
        dm.close();
    }
    r.ok = r.problems.isEmpty();
    return r;
}

} // namespace InstallLayout
