#pragma once

#include <QString>

#include <optional>

// Where account passwords are kept: the desktop's keyring (Secret Service)
// when one runs, otherwise scrambled in the settings file that the caller
// keeps readable by its owner only.
namespace SecretStore {

// True when the program was built with keyring support and a keyring answers
// on the session bus. QUILLON_NO_KEYRING=1 in the environment turns it off.
bool keyringAvailable();
// Stores, reads and removes the secret under the key (service "Quillon").
// Each waits for the keyring's answer; false or nullopt (and *error) on failure.
bool writeKeyring(const QString &key, const QString &secret, QString *error = nullptr);
std::optional<QString> readKeyring(const QString &key, QString *error = nullptr);
bool removeKeyring(const QString &key, QString *error = nullptr);

// The scrambled form used in settings files: ScrambleText over BytesToHex
// of the text's bytes (UTF-8). unscramble() reads it back, also from files
// written by the Windows program (GBK bytes).
QString scramble(const QString &secret);
QString unscramble(const QString &stored);

} // namespace SecretStore
