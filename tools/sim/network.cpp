// SPDX-License-Identifier: GPL-2.0-or-later
#include "network.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace {

// Each record takes 7 bytes, so a full datagram holds the header plus 196 * 7 = 1372 bytes of
// records, and the last one also holds the end marker.
constexpr std::size_t RecordsPerDatagram = 196;

// Draws from one seeded generator by plain modulo, so a seed gives the same
// network whatever standard library built the program.
class TDice
{
public:
    explicit TDice(std::uint64_t ASeed) : FEngine(ASeed) {}
    // Below(n) lies in [0, n) and is 0 for n <= 0; Between is inclusive, and Between(5, 5) is
    // always 5 but still draws once. Every call advances the engine, so adding, removing or
    // reordering a draw anywhere changes every later server for the same seed.
    int Below(int AUpper) { return AUpper <= 0 ? 0 : static_cast<int>(FEngine() % static_cast<std::uint64_t>(AUpper)); }
    int Between(int ALow, int AHigh) { return ALow + Below(AHigh - ALow + 1); }
    bool Chance(int APercent) { return Below(100) < APercent; }
    template <typename T, std::size_t N>
    const T& Pick(const T (&AItems)[N]) { return AItems[Below(static_cast<int>(N))]; }

private:
    std::mt19937_64 FEngine;
};

const char* const Maps[] = {"q3dm1", "q3dm6", "q3dm7", "q3dm17", "q3tourney2", "q3tourney4", "q3ctf1", "q3ctf4",
                            "ts_harbour", "ts_quarry", "ts_outpost", "ts_Bunker", "ts_canyon2"};
const char* const Words[] = {"Frag", "Rail", "Arena", "Clan", "Chaos", "Night", "Legends", "Camp", "Rocket",
                             "Elite", "Noob", "Fun", "Pro", "Old School", "Euro", "Insta", "Team"};
const char* const Nicks[] = {"Sarge", "Doom", "Visor", "Anarki", "Klesk", "Xaero", "Hunter", "Major", "Slash",
                             "Orbb", "Razor", "Ghost", "Viper", "Nova", "Blaze", "Echo", "Tank", "Pixel"};
const char* const Tlds[] = {"de", "us", "fr", "nl", "pl", "se", "uk", "ru", "br", "fi", "cz", "ca"};
const int GameTypes[] = {0, 0, 1, 3, 3, 4, 4, 5, 6, 7};
const int Slots[] = {8, 10, 12, 16, 16, 20, 24, 32};

// Most significant digit first: 125 = 2 * 62 + 1 gives "21"; zero and negative values give "0".
std::string Base62(int AValue)
{
    static const char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (AValue <= 0)
        return "0";
    std::string out;
    for (; AValue > 0; AValue /= 62)
        out.insert(out.begin(), Digits[AValue % 62]);
    return out;
}

std::string Colored(TDice& ADice, const std::string& AText)
{
    return "^" + std::to_string(ADice.Below(8)) + AText;
}

// One to three words, each colored with a 60% chance, then "^7#" and the 1-based index, so server
// 0 ends in "#1" and names differ even when the words repeat.
std::string HostName(TDice& ADice, int AIndex)
{
    std::string name;
    const int words = ADice.Between(1, 3);
    for (int w = 0; w < words; ++w) {
        const std::string word = ADice.Pick(Words);
        name += (ADice.Chance(60) ? Colored(ADice, word) : word) + " ";
    }
    return name + "^7#" + std::to_string(AIndex + 1);
}

struct TPlayerLine
{
    std::string Name;
    int Score = 0;
    int Ping = 0;
    bool Bot = false;
};

void FillReplies(TDice& ADice, int AIndex, TSimServer& AServer)
{
    const int gameType = ADice.Pick(GameTypes);
    const int maxClients = ADice.Pick(Slots);
    const int privateClients = ADice.Chance(20) ? ADice.Between(1, 4) : 0;
    const int open = maxClients - privateClients;
    const bool mod = ADice.Chance(70);
    const bool newVersion = mod && ADice.Chance(75);

    // A share of servers stand empty and a share are full.
    const int occupancy = ADice.Below(100);
    // Occupancy below 20 leaves the server empty, 20 to 34 fills every open slot, and the rest
    // gets 1 to open - 1 players; with 16 slots of which 2 are private, open is 14 and a partly
    // filled server holds 1 to 13.
    const int players = occupancy < 20 ? 0 : occupancy < 35 ? open : ADice.Between(1, std::max(1, open - 1));
    const int bots = players > 0 && ADice.Chance(30) ? ADice.Between(1, std::min(players, 4)) : 0;
    std::vector<TPlayerLine> lines;
    for (int p = 0; p < players; ++p) {
        TPlayerLine line;
        // The first bots entries are the bots: their name is the bare nick, which may repeat, and
        // their ping is 0.
        line.Bot = p < bots;
        const std::string nick = ADice.Pick(Nicks);
        // Humans get their index appended, and half of them a color code before the nick with "^7"
        // after it.
        line.Name = line.Bot ? nick : ADice.Chance(50) ? Colored(ADice, nick) + "^7" + std::to_string(p) : nick + std::to_string(p);
        line.Score = ADice.Between(-3, 45);
        line.Ping = line.Bot ? 0 : ADice.Between(15, 180);
        lines.push_back(line);
    }

    std::string cvars;
    auto add = [&](const std::string& AKey, const std::string& AValue) { cvars += "\\" + AKey + "\\" + AValue; };
    const std::string hostName = HostName(ADice, AIndex);
    const std::string map = ADice.Pick(Maps);
    add("sv_hostname", hostName);
    add("mapname", map);
    add("g_gametype", std::to_string(gameType));
    add("sv_maxclients", std::to_string(maxClients));
    add("sv_privateClients", std::to_string(privateClients));
    add("g_needpass", ADice.Chance(10) ? "1" : "0");
    add("sv_punkbuster", ADice.Chance(25) ? "1" : "0");
    add("protocol", "68");
    add("version", "Q3 1.32e linux-x86_64 Jun  1 2006");
    // Drawn separately from maxClients, so fraglimit is twice some slot count, not twice this
    // server's.
    add("fraglimit", std::to_string(ADice.Pick(Slots) * 2));
    add("timelimit", std::to_string(ADice.Between(1, 4) * 5));
    add("capturelimit", gameType >= 4 ? "8" : "0");
    add("sv_floodProtect", "1");
    // Only modded servers make this draw; baseq3 servers get their gamename further down, so every
    // server reports the key exactly once.
    const std::string gameName = mod ? (ADice.Chance(10) ? "ThunderStrike" : "thunderstrike") : "baseq3";
    if (mod) {
        add("gamename", gameName);
        const std::string version = newVersion ? (ADice.Chance(50) ? "2.2" : "2.3.1") : "2.1";
        add("ts_version", version + " cfg" + std::to_string(ADice.Between(1, 9)) + " " + std::to_string(100000 + ADice.Below(900000)) +
                              (ADice.Chance(50) ? " Public League" : " Standard"));
    }
    // The value is tab-separated; its last three fields are space-separated lists with one entry
    // per player, in the order of lines. A team entry ORs the team (3 with a 10% chance, otherwise
    // 1 or 2 from game type 3 on, otherwise 0) with an optional flag of 4, 8, 16 or 32.
    if (newVersion) {
        std::string info = Base62(ADice.Between(0, 1800)) + "\t" + Base62(ADice.Between(0, 3));
        if (gameType >= 3)
            info += "\t" + Base62(ADice.Between(0, 12)) + " " + Base62(ADice.Between(0, 12));
        std::string teams, tlds, times;
        for (std::size_t p = 0; p < lines.size(); ++p) {
            const char* space = p == 0 ? "" : " ";
            const int team = ADice.Chance(10) ? 3 : gameType >= 3 ? ADice.Between(1, 2) : 0;
            const int flags = ADice.Chance(15) ? 4 << ADice.Below(4) : 0;
            teams += space + Base62(team | flags);
            // Bots get "0" without a draw, so the bot count decides how many numbers this loop
            // takes from the dice.
            tlds += space + std::string(lines[p].Bot ? "0" : ADice.Pick(Tlds));
            times += space + Base62(ADice.Between(0, 3600));
        }
        info += "\t" + teams + "\t" + tlds + "\t" + times;
        add("Info", info);
    } else if (!mod) {
        add("gamename", gameName);
    }
    AServer.Cvars = cvars;
    AServer.PlayerLines.clear();
    for (const TPlayerLine& line : lines)
        AServer.PlayerLines += std::to_string(line.Score) + " " + std::to_string(line.Ping) + " \"" + line.Name + "\"\n";
    AServer.Players = players;

    // Reuses add for the info reply, a shorter set that names the host and player count hostname
    // and clients.
    cvars.clear();
    add("protocol", "68");
    add("hostname", hostName);
    add("mapname", map);
    add("clients", std::to_string(players));
    add("sv_maxclients", std::to_string(maxClients));
    add("gametype", std::to_string(gameType));
    add("pure", "1");
    if (mod)
        add("game", gameName);
    AServer.Info = cvars;
}

} // namespace

bool IsLoopback(std::uint32_t AAddress)
{
    return (AAddress >> 24) == 127;
}

std::uint32_t NextServerAddress(std::uint32_t AAddress)
{
    do {
        ++AAddress;
    } while (IsLoopback(AAddress) && ((AAddress & 0xFF) == 0 || (AAddress & 0xFF) == 0xFF));
    return IsLoopback(AAddress) ? AAddress : 0;
}

std::string AddressText(std::uint32_t AAddress)
{
    return std::to_string(AAddress >> 24) + "." + std::to_string((AAddress >> 16) & 0xFF) + "." +
           std::to_string((AAddress >> 8) & 0xFF) + "." + std::to_string(AAddress & 0xFF);
}

// Delays and replies are drawn server by server, and only then is the silent set drawn from the
// same dice, so it depends on every earlier draw.
std::vector<TSimServer> BuildNetwork(const TNetworkOptions& AOptions)
{
    TDice dice(AOptions.Seed);
    std::vector<TSimServer> servers(static_cast<std::size_t>(AOptions.Servers));
    std::uint32_t address = AOptions.FirstAddress;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        TSimServer& server = servers[i];
        server.Address = address;
        server.Port = AOptions.ServerPort;
        server.DelayMs = dice.Between(AOptions.DelayMinMs, AOptions.DelayMaxMs);
        FillReplies(dice, static_cast<int>(i), server);
        address = NextServerAddress(address);
    }

    // Exactly the asked share stays silent, spread over the list.
    const auto silent = static_cast<std::size_t>(std::llround(AOptions.Servers * AOptions.SilentPercent / 100.0));
    std::vector<std::size_t> order(servers.size());
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[static_cast<std::size_t>(dice.Below(static_cast<int>(i)))]);
    for (std::size_t i = 0; i < silent && i < order.size(); ++i)
        servers[order[i]].Silent = true;
    return servers;
}

std::vector<std::string> BuildMasterReply(const std::vector<TSimServer>& AServers)
{
    const std::string header = "\xFF\xFF\xFF\xFFgetserversResponse";
    std::vector<std::string> datagrams;
    std::string current = header;
    std::size_t inCurrent = 0;
    for (const TSimServer& server : AServers) {
        // A datagram is closed only when another record needs room, so 400 servers give 196, 196
        // and 8 records; with no servers, a single datagram holds the header and the end marker.
        if (inCurrent == RecordsPerDatagram) {
            datagrams.push_back(current);
            current = header;
            inCurrent = 0;
        }
        const std::uint32_t a = server.Address;
        // A backslash, then the address and port with the most significant byte first, as network
        // byte order needs.
        current += {'\\', char(a >> 24), char((a >> 16) & 0xFF), char((a >> 8) & 0xFF), char(a & 0xFF),
                    char(server.Port >> 8), char(server.Port & 0xFF)};
        ++inCurrent;
    }
    // The explicit length of 7 keeps the three zero bytes, where a plain C string would stop at
    // the first one.
    current += std::string("\\EOT\0\0\0", 7);
    datagrams.push_back(current);
    return datagrams;
}
