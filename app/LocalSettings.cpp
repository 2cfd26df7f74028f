#include "app/LocalSettings.h"

#include "app/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSysInfo>
#include <QUuid>

namespace LocalSettings {
namespace {

const QString kDesk = QStringLiteral("Desk");

// How long a program waits for another one of the same installation that is
// writing the file; a lock left by a program that died is taken over.
constexpr int kLockWaitMs = 3000;

bool updateFile(const QString &path, const std::function<void(IniFile &)> &change, QString *error)
{
    // The lock is a courtesy between programs of one installation: in a
    // folder where it cannot be made, the save below fails as well.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.tryLock(kLockWaitMs);
    IniFile ini;
    if (!ini.load(path) && QFile::exists(path)) {
        // Never replace a file we could not read with one that lacks its lines.
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    change(ini);
    return ini.save(path, false, error);
}

// The machine id is not written down as it is (it is meant to stay on the
// machine); a keyed digest of it tells machines apart just as well.
QString machineKey(const QByteArray &machineId)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayLiteral("quillon-desk:") + machineId.trimmed(), QCryptographicHash::Sha256)
            .toHex()
            .left(32));
}

// The installation folder as it really is (links resolved), in the form a
// settings value keeps.
QString folderKey(const QString &folder)
{
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    path.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return path;
}

} // namespace

IniFile read()
{
    IniFile ini;
    ini.load(AppPaths::settingsFile());
    return ini;
}

bool update(const std::function<void(IniFile &)> &change, QString *error)
{
    return updateFile(AppPaths::settingsFile(), change, error);
}

QString deskIdOf(const QString &folder, const QByteArray &machineId)
{
    QString dir = QDir::fromNativeSeparators(folder);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString path = dir + QStringLiteral("Quillon.ini");
    const QString machine = machineKey(machineId);
    const QString where = folderKey(dir);

    // The identity counts only on the machine and in the folder it was made
    // for: a copy elsewhere makes its own.
    auto stored = [&](const IniFile &ini) {
        const QString id = ini.value(kDesk, QStringLiteral("Id")).trimmed();
        if (id.isEmpty() || ini.value(kDesk, QStringLiteral("Machine")).trimmed() != machine
            || ini.value(kDesk, QStringLiteral("Folder")).trimmed() != where)
            return QString();
        return id;
    };

    IniFile ini;
    ini.load(path);
    if (const QString id = stored(ini); !id.isEmpty())
        return id;

    QString made;
    const bool saved = updateFile(
        path,
        [&](IniFile &file) {
            // Another program of this installation may have made it meanwhile.
            made = stored(file);
            if (!made.isEmpty())
                return;
            made = QUuid::createUuid().toString(QUuid::WithoutBraces);
            file.setValue(kDesk, QStringLiteral("Id"), made);
            file.setValue(kDesk, QStringLiteral("Machine"), machine);
            file.setValue(kDesk, QStringLiteral("Folder"), where);
        },
        nullptr);
    if (saved)
        return made;

    // A folder we cannot write (installed read-only, or on a read-only
    // medium): derive the identity from what binds it. It stays the same at
    // every start and differs between machines and folders; two programs
    // run from this one folder still differ by their desk names.
    return QStringLiteral("fixed-")
           + QString::fromLatin1(QCryptographicHash::hash((machine + QLatin1Char('\n') + where).toUtf8(),
                                                          QCryptographicHash::Sha256)
                                     .toHex()
                                     .left(32));
}

QString deskId()
{
    static QMutex mutex;
    static QString folder;
    static QString id;
    const QString here = AppPaths::ExePath();
    QMutexLocker lock(&mutex);
    if (id.isEmpty() || folder != here) {
        id = deskIdOf(here, QSysInfo::machineUniqueId());
        folder = here;
    }
    return id;
}

} // namespace LocalSettings
