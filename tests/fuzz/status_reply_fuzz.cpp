// SPDX-License-Identifier: GPL-2.0-or-later
// A status reply datagram read into a server record, then every accessor that
// the lists, the sort and the game's command line read from it.
#include "fuzz/fuzz_check.h"
#include "quake/colors.h"
#include "quake/server.h"
#include "quake/status_reply.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

// Parses a fuzzed status reply into a server record, then calls each accessor the program reads
// from it. The run checks that player counts stay consistent.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    FuzzedDataProvider input(AData, ASize);
    // The first two bytes pick the strip modes, and the rest is the datagram.
    const auto modes = TStripModes::FromBits(input.ConsumeIntegral<std::uint16_t>());
    const std::vector<std::uint8_t> datagram = input.ConsumeRemainingBytes<std::uint8_t>();
    // The whole receive buffer, as the query hands it over: zeros after the datagram.
    std::vector<char> buffer(TQuakeServer::BufferSize, 0);
    // Anything beyond BufferSize is dropped, and the rest of the buffer stays zero.
    std::copy_n(datagram.begin(), std::min(datagram.size(), buffer.size()), buffer.begin());

    TQuakeServer server(QStringLiteral("127.0.0.1"), 27960);
    TStatusReply result;
    {
        // The write lock on Sync is held while the reply fills the server record.
        platform::TWriteLock lock(server.Sync);
        result = ParseStatusReply(server, buffer.data(), buffer.size());
    }
    if (result != TStatusReply::Parsed)
        return 0;

    // Results are mostly discarded: these calls are there to run the accessors' code on the parsed
    // data.
    server.GetHostName();
    server.GetVersion();
    server.GetConfig();
    server.GetConfigMD5();
    server.GetCvarInteger(QStringLiteral("sv_maxclients"), 0);
    server.GetCvarReal(QStringLiteral("version"), 0);
    server.IsUninitialized();
    server.IsFull();
    server.IsPassword();
    server.IsPunkBuster();
    server.GetMapName();
    server.GetServerName(modes);
    server.GetGameName();
    server.GetGameType();
    const std::int32_t slots = server.GetSlots();
    server.GetPrivateSlots();
    const std::int32_t total = server.GetPlayersTotal();
    const std::int32_t bots = server.GetBots();
    const std::int32_t players = server.GetPlayers();
    // Bots and players must both be non-negative and add up to the total.
    Require(bots >= 0 && players >= 0 && total >= 0, "a negative player count");
    Require(bots + players == total, "bots and players do not add up to the total");
    (void)slots;
    server.GetFormatedPing(modes);
    server.GetFormatedPlayers(modes);
    server.GetConfigName(modes);
    server.GetCommandParams();
    std::vector<TQuakePlayer*> list;
    {
        // The player pointers are gathered under the read lock, and their accessors are called
        // after it is released.
        platform::TReadLock lock(server.Sync);
        for (const auto& player : server.Players)
            list.push_back(player.get());
    }
    for (TQuakePlayer* player : list) {
        player->IsBot();
        StripColors(player->GetName(modes), modes);
        player->GetFormatedPing(modes);
        player->GetFormatedTeam(modes);
    }
    return 0;
}
