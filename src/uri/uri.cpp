// SPDX-License-Identifier: GPL-2.0-or-later
#include "uri/uri.h"

namespace {

const QString DefaultPort = QStringLiteral("27960");

} // namespace

TURI::TURI(const QString& AURI)
{
    if (!AURI.isEmpty())
        SetURI(AURI);
}

void TURI::SetURI(const QString& Value)
{
    FURI = Value;
    FHost.clear();
    FProtocol.clear();
    FPath.clear();
    FPort.clear();
    FUserName.clear();
    FPassword.clear();
    FParams.clear();

    QString rest = Value;
    const qsizetype schemeEnd = rest.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return;
    FProtocol = rest.left(schemeEnd);
    rest.remove(0, schemeEnd + 3);

    // The "?" is searched before the "/", so it ends the path as well.
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        FParams = rest.mid(question + 1);
        rest.truncate(question);
    }

    QString server;
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        server = rest;
        FPath = QStringLiteral("/");
    } else {
        server = rest.left(slash);
        FPath = rest.mid(slash);
    }

    const qsizetype at = server.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString user = server.left(at);
        server.remove(0, at + 1);
        // A user part without ":" is dropped as a whole.
        const qsizetype colon = user.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            FUserName = user.left(colon);
            FPassword = user.mid(colon + 1);
        }
    }

    const qsizetype closing = server.indexOf(QLatin1Char(']'));
    if (server.startsWith(QLatin1Char('[')) && closing >= 0) {
        FHost = server.mid(1, closing - 1);
        const QString tail = server.mid(closing + 1);
        const qsizetype colon = tail.indexOf(QLatin1Char(':'));
        FPort = colon >= 0 ? tail.mid(colon + 1) : DefaultPort;
    } else {
        const qsizetype colon = server.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            FHost = server.left(colon);
            FPort = server.mid(colon + 1);
        } else {
            FHost = server;
            FPort = DefaultPort;
        }
    }
}
