#pragma once

#include "app/IniFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

// This installation's own settings: AppPaths::settingsFile(). What
// belongs to one desk and not to the database that several desks share
// lives here: the desk's identity ([Desk]) and the room screen's switch,
// address and port ([RoomScreen]); the maker's links ([Maker]) too.
namespace LocalSettings {

// The file as it stands (empty when there is none or it cannot be read).
IniFile read();

// Reads the file, lets `change` edit it and writes it back in one step,
// holding a lock beside it so that two programs of one installation do not
// lose each other's change. False (with the reason) when it cannot be
// written, e.g. in a read-only installation folder.
bool update(const std::function<void(IniFile &)> &change, QString *error = nullptr);

// This installation's desk identity, made once and kept in [Desk]. It is
// bound to the computer (its machine id) and to the installation folder:
// a folder copied to another computer or to another folder, or a disk image
// started on several computers, makes an identity of its own the first time
// it runs there; the same installation started again keeps its identity.
// Cached for the running program's installation folder.
QString deskId();

// The identity of the installation in `folder` on the machine `machineId`,
// read from its settings and made (and kept) when missing or bound to
// another machine or folder. When the folder cannot be written the identity
// is derived from the machine and the folder instead: stable across starts
// and still different for every copy, only not random.
QString deskIdOf(const QString &folder, const QByteArray &machineId);

} // namespace LocalSettings
