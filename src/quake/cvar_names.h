// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

// The cvars the program itself reads. A status reply's key that is exactly one
// of these is stored as this very text, so that a lookup finds it equal by its
// address instead of reading the stored key's characters: sorting thousands of
// servers reads a few of these keys per comparison.
namespace CvarNames {

extern const QString HostName;       // sv_hostname
extern const QString MapName;        // mapname
extern const QString GameType;       // g_gametype
extern const QString GameName;       // gamename
extern const QString Version;        // ts_version
extern const QString NeedPass;       // g_needpass
extern const QString PunkBuster;     // sv_punkbuster
extern const QString MaxClients;     // sv_maxclients
extern const QString PrivateClients; // sv_privateClients

// AKey itself, or the name above that it equals letter for letter.
QString Shared(QStringView AKey);

// The map hash of AKey when it is one of the names above (the same text, not
// only equal text); nullptr otherwise.
const std::size_t* KnownHash(const QString& AKey);

} // namespace CvarNames
