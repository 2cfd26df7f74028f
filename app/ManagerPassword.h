#pragma once

#include <QString>

// The manager password is only ever compared, so it is kept as a salted
// PBKDF2-SHA256 hash: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
// A value in the older scrambled form is still accepted by verify() so an
// existing database keeps its password until it is next changed.
namespace ManagerPassword {

QString hash(const QString &plain);
bool verify(const QString &plain, const QString &stored);
bool isHashed(const QString &stored);

} // namespace ManagerPassword
