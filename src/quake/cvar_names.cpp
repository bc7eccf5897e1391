// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/cvar_names.h"

#include "quake/server.h"

#include <array>

namespace CvarNames {

const QString HostName = QStringLiteral("sv_hostname");
const QString MapName = QStringLiteral("mapname");
const QString GameType = QStringLiteral("g_gametype");
const QString GameName = QStringLiteral("gamename");
const QString Version = QStringLiteral("ts_version");
const QString NeedPass = QStringLiteral("g_needpass");
const QString PunkBuster = QStringLiteral("sv_punkbuster");
const QString MaxClients = QStringLiteral("sv_maxclients");
const QString PrivateClients = QStringLiteral("sv_privateClients");

namespace {

// Only the index matters: KnownHash stores each name's hash at the same position.
const std::array<const QString*, 9> Names = {&HostName,   &MapName,    &GameType,   &GameName,      &Version,
                                             &NeedPass,   &PunkBuster, &MaxClients, &PrivateClients};

} // namespace

// Matching here is exact and case-sensitive. A key that differs only in case stays its own string
// and misses the address shortcut, though lookups still find it through the case-insensitive
// comparer.
QString Shared(QStringView AKey)
{
    for (const QString* name : Names) {
        if (*name == AKey)
            return *name;
    }
    return AKey.toString();
}

const std::size_t* KnownHash(const QString& AKey)
{
    // Computed once, on the first call, with the same hasher that the cvar map uses.
    static const auto hashes = [] {
        std::array<std::size_t, Names.size()> result{};
        for (std::size_t i = 0; i < Names.size(); ++i)
            result[i] = TCaseComparer::Hash{}(*Names[i]);
        return result;
    }();
    for (std::size_t i = 0; i < Names.size(); ++i) {
        // Matches by data pointer, not by content. Implicitly shared copies of the names match,
        // but equal text built separately returns nullptr.
        if (AKey.constData() == Names[i]->constData())
            return &hashes[i];
    }
    return nullptr;
}

} // namespace CvarNames
