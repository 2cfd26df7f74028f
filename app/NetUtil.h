#pragma once

#include <QString>

// The first IPv4 address of the host as "a.b.c.d", or the empty text when the
// name cannot be resolved (or has no IPv4 address). Blocks while resolving.
QString HostToIPv4(const QString &host);
