#pragma once

#include <QString>

struct ParaRow;

// The room screen served on the local network, set for each desk: its
// switch, address and port belong to the installation ([RoomScreen] of its
// own settings, keys Serve, Host and Port), not to the database the desks
// share, so every desk (two on one computer too) serves on a port of its own.
struct WebSettings
{
    bool serve = false;
    QString host = QStringLiteral("0.0.0.0");
    int port = 8090;

    // This desk's values. An installation that has none yet starts from the
    // values the shared parameters row held (webServe, webHost, webPort) and
    // keeps them as its own from then on.
    static WebSettings forThisDesk(const ParaRow &shared);
    // Keeps the values as this desk's; false with the reason when the
    // settings file cannot be written.
    bool saveForThisDesk(QString *error = nullptr) const;

    // A host that cannot be listened on (empty, or not an IP address) is
    // refused with this text; empty when the host is fine.
    static QString checkHost(const QString &host);

    // The address to type on a tablet: http://<address>:<port>/, with this
    // machine's first local network IPv4 address when the server listens on
    // every address, else the host itself.
    static QString tabletAddress(const QString &host, int port);
};
