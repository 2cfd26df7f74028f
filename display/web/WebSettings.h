#pragma once

#include <QString>

struct ParaRow;

// The system parameters of the room screen served on the local network:
// webServe, webHost and webPort of the TPara row (read and written with the
// rest of it by SysParamsStore).
struct WebSettings
{
    bool serve = false;
    QString host = QStringLiteral("0.0.0.0");
    int port = 8090;

    static WebSettings of(const ParaRow &row);

    // A host that cannot be listened on (empty, or not an IP address) is
    // refused with this text; empty when the host is fine.
    static QString checkHost(const QString &host);

    // The address to type on a tablet: http://<address>:<port>/, with this
    // machine's first local network IPv4 address when the server listens on
    // every address, else the host itself.
    static QString tabletAddress(const QString &host, int port);
};
