// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// A server link split into its parts. The split is a left-to-right search for
// the first occurrence of each delimiter; nothing is decoded or validated, and
// parsing never fails: what a link lacks stays empty, except that the port
// defaults to "27960" and the path to "/".
class TURI
{
public:
    explicit TURI(const QString& AURI = QString());

    // Replaces every part, also those the new text does not mention.
    void SetURI(const QString& Value);

    const QString& Protocol() const { return FProtocol; }
    const QString& Port() const { return FPort; }
    const QString& Path() const { return FPath; }
    const QString& Host() const { return FHost; }
    const QString& Username() const { return FUserName; }
    const QString& Password() const { return FPassword; }
    const QString& Params() const { return FParams; }

private:
    QString FProtocol;
    QString FURI;
    QString FPort;
    QString FPath;
    QString FHost;
    QString FUserName;
    QString FPassword;
    QString FParams;
};
