#pragma once

#include <QString>

class TDM;

// The system parameters of the room screen served on the local network:
// TPara.WebServe, WebHost and WebPort of the first row.
struct WebSettings
{
    bool serve = false;
    QString host = QStringLiteral("0.0.0.0");
    int port = 8090;

    // Reads the first row; a table without a row gives the defaults. False
    // and *error when the row cannot be read.
    static bool read(TDM &dm, WebSettings &settings, QString *error = nullptr);
    // Stores them in the row paraId (the row the parameters window saved).
    static bool save(TDM &dm, int paraId, const WebSettings &settings, QString *error = nullptr);

    // A host that cannot be listened on (empty, or not an IP address) is
    // refused with this text; empty when the host is fine.
    static QString checkHost(const QString &host);

    // The address to type on a tablet: http://<address>:<port>/, with this
    // machine's first local network IPv4 address when the server listens on
    // every address, else the host itself.
    static QString tabletAddress(const QString &host, int port);
};
