// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

class TQuakeServer;

// The filters of "master", combined with AND; each one not given lets every
// server pass.
struct TServerFilter
{
    std::optional<QString> Find; // part of a player's plain name, any letter case
    bool NotEmpty = false;
    bool NotFull = false;
    bool NoPassword = false;
    std::optional<int> MaxPingMs;
    std::optional<QString> GameType; // as GetGameType names it, any letter case
    std::optional<QString> Map;      // any letter case

    bool IsSet() const;
    // A server that did not answer never matches, whatever the filters: its
    // record holds no values to test.
    bool Matches(TQuakeServer& AServer) const;
    // Positions in the server's Players of those Find names; none without Find.
    std::vector<std::size_t> FoundPlayers(TQuakeServer& AServer) const;
};

// Reads the filter at AArgs[AIndex] into AFilter, moving AIndex onto its value
// when it takes one. False when AArgs[AIndex] is no filter; AError tells a
// filter given twice or with a missing or bad value.
bool ReadFilterOption(const QStringList& AArgs, int& AIndex, TServerFilter& AFilter, QString& AError);
