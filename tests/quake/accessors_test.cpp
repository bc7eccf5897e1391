// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/server.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// Two strip-mode sets are used below. As the expectations show, PlainSet drops the ^ colour codes
// from formatted texts, and ConfigSet also collapses spaces in the config name.
constexpr TStripModes PlainSet = TStripModes::FromBits(479);
constexpr TStripModes ConfigSet = TStripModes::FromBits(991);

void SetCvars(TQuakeServer& AServer, std::initializer_list<std::pair<const char*, const char*>> ACvars)
{
    // The cvars are written under the server's write lock, the same lock a query holds when it
    // replaces them.
    platform::TWriteLock lock(AServer.Sync);
    for (const auto& [key, value] : ACvars)
        AServer.Cvars[Text(key)] = Text(value);
}

TQuakePlayer& AddPlayer(TQuakeServer& AServer, std::int32_t APing, std::int32_t ATeam = 0, const char* ATld = "",
                        std::int32_t ATime = 0)
{
    platform::TWriteLock lock(AServer.Sync);
    // The player is owned by the server's list. The returned reference stays valid only while that
    // entry is kept.
    auto player = std::make_unique<TQuakePlayer>(&AServer);
    player->Ping = APing;
    player->Team = ATeam;
    player->Tld = Text(ATld);
    player->Time = ATime;
    AServer.Players.push_back(std::move(player));
    return *AServer.Players.back();
}

void AddPlayers(TQuakeServer& AServer, int AHumans, int ABots)
{
    // Humans get nonzero pings from 40 upward, and bots get ping 0, which BotRules shows marks a
    // bot.
    for (int i = 0; i < AHumans; ++i)
        AddPlayer(AServer, 40 + i);
    for (int i = 0; i < ABots; ++i)
        AddPlayer(AServer, 0);
}

TEST(ServerAccessors, ServerThatNeverAnswered)
{
    TQuakeServer server(QStringLiteral("127.0.0.1"), 27960);
    EXPECT_TRUE(server.IsUninitialized());
    EXPECT_TRUE(server.IsTimeout());
    EXPECT_FALSE(server.IsFavourite());
    EXPECT_EQ(server.GetServerName({}), QStringLiteral("noname"));
    EXPECT_EQ(server.GetSlots(), 0);
    EXPECT_TRUE(server.IsFull());
    EXPECT_EQ(server.GetGameName(), QStringLiteral("baseq3"));
    EXPECT_EQ(server.GetMapName(), QString());
    EXPECT_EQ(server.GetGameType(), QStringLiteral("FFA"));
    // The negative initial ping still grades as good.
    EXPECT_EQ(server.GetFormatedPing({}), QStringLiteral("^2-1.00^7ms"));

    server.Ping = 0.0;
    server.Timeout = 0;
    server.Favourite = true;
    EXPECT_FALSE(server.IsUninitialized());
    EXPECT_FALSE(server.IsTimeout());
    EXPECT_TRUE(server.IsFavourite());
}

TEST(ServerAccessors, NameMapAndGame)
{
    TQuakeServer server;
    // The host name is given under an upper-case key, yet it is still found.
    SetCvars(server, {{"SV_HOSTNAME", "^1Red ^7 Base"}, {"mapname", "Q3DM17\xC3\x84"}, {"gamename", "ThunderStrike"}});
    EXPECT_EQ(server.GetServerName({}), Text("^1Red ^7 Base"));
    // Stripping removes the colour codes and collapses the run of spaces: "^1Red ^7 Base" becomes
    // "Red Base".
    EXPECT_EQ(server.GetServerName(TStripModes::FromBits(2015)), Text("Red Base"));
    // Only A-Z are lowered.
    EXPECT_EQ(server.GetMapName(), Text("q3dm17\xC3\x84"));
    EXPECT_EQ(server.GetGameName(), QStringLiteral("thunderstrike"));

    SetCvars(server, {{"sv_hostname", ""}});
    // A host name that is present but empty gives an empty text, not "noname".
    EXPECT_EQ(server.GetServerName({}), QString());
}

TEST(ServerAccessors, FlagsReadAsIntegers)
{
    struct TCase
    {
        const char* Value; // nullptr: cvar absent
        bool Expected;
    };
    // Values are parsed as integers, so hex "0x1" and negative ones count. Any nonzero value is
    // true, and text that is not wholly a number, such as "1a", is false.
    const std::vector<TCase> cases = {{"1", true}, {"2", true}, {"-1", true}, {"0x1", true}, {"0", false},
                                      {nullptr, false}, {"yes", false}, {"", false}, {"1a", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value ? c.Value : "(absent)");
        TQuakeServer server;
        if (c.Value)
            SetCvars(server, {{"g_needpass", c.Value}, {"sv_punkbuster", c.Value}});
        EXPECT_EQ(server.IsPassword(), c.Expected);
        EXPECT_EQ(server.IsPunkBuster(), c.Expected);
    }
}

TEST(ServerAccessors, SlotsAndFullness)
{
    TQuakeServer server;
    SetCvars(server, {{"sv_maxclients", "16"}, {"sv_privateClients", "4"}});
    // 16 clients minus 4 private give 12 slots.
    EXPECT_EQ(server.GetSlots(), 12);
    EXPECT_EQ(server.GetPrivateSlots(), 4);
    AddPlayers(server, 9, 2);
    // 9 humans and 2 bots make 11 of 12, so the server is not full yet. The twelfth player fills
    // it.
    EXPECT_FALSE(server.IsFull());
    AddPlayer(server, 0);
    EXPECT_TRUE(server.IsFull());
    EXPECT_EQ(server.GetPlayersTotal(), 12);
    EXPECT_EQ(server.PlayerCount(), 12);
    EXPECT_EQ(server.GetPlayers(), 9);
    EXPECT_EQ(server.GetBots(), 3);

    SetCvars(server, {{"sv_maxclients", "2"}});
    // 2 minus 4 gives -2, so slots are not clamped at 0.
    EXPECT_EQ(server.GetSlots(), -2);
    SetCvars(server, {{"sv_maxclients", "-2147483648"}, {"sv_privateClients", "1"}});
    // -2147483648 minus 1 wraps to 2147483647.
    EXPECT_EQ(server.GetSlots(), 2147483647); // wraps as 32-bit arithmetic does, without a fault
}

TEST(PlayerAccessors, BotRules)
{
    struct TCase
    {
        std::int32_t Ping;
        std::int32_t Team;
        const char* Tld;
        std::int32_t Time;
        bool Bot;
    };
    // As the cases show, ping 0 is a bot, and so is a numeric Tld, even with a leading space or
    // beyond 32 bits. On team 3, time 601 is a bot while 600 is not. "12x" and a value past the
    // 64-bit range are not.
    const std::vector<TCase> cases = {
        {0, 1, "de", 100, true},   {80, 0, "12", 0, true},  {80, 0, " 12", 0, true}, {80, 3, "", 601, true},
        {80, 3, "", 600, false},   {80, 1, "", 601, false}, {80, 0, "", 0, false},   {80, 0, "de", 5000, false},
        {-1, 0, "12x", 0, false},  {80, 0, "4294967296", 0, true}, {80, 0, "9223372036854775808", 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Ping << ' ' << c.Team << " '" << c.Tld << "' " << c.Time);
        TQuakeServer server;
        EXPECT_EQ(AddPlayer(server, c.Ping, c.Team, c.Tld, c.Time).IsBot(), c.Bot);
    }
}

TEST(PlayerAccessors, NameAndPing)
{
    TQuakeServer server;
    TQuakePlayer& player = AddPlayer(server, 50);
    player.Name = Text("  ^1Big   ^xFF0000Bad^7 ");
    EXPECT_EQ(player.GetName({}), player.Name);
    // Stripping removes both ^1 and the six-digit ^x colour code, collapses the inner spaces and
    // trims the ends.
    EXPECT_EQ(player.GetName(TStripModes::FromBits(2015)), QStringLiteral("Big Bad"));

    // Pings up to 50 (negative ones too) are green ^2, 51 to 100 yellow ^3, and above 100 red ^1.
    const std::vector<std::pair<std::int32_t, const char*>> pings = {
        {-5, "^2-5^7ms"}, {50, "^250^7ms"}, {51, "^351^7ms"}, {100, "^3100^7ms"}, {101, "^1101^7ms"}};
    for (const auto& [ping, expected] : pings) {
        player.Ping = ping;
        EXPECT_EQ(player.GetFormatedPing({}), Text(expected));
    }
    EXPECT_EQ(player.GetFormatedPing(PlainSet), QStringLiteral("101ms"));
}

TEST(PlayerAccessors, TeamTextsOnlyOnNewVersions)
{
    const std::vector<std::pair<std::int32_t, const char*>> teams = {
        {1, "^1Red"}, {2, "^4Blue"}, {3, "^3Spectator"}, {0, "Free"}, {4, "Free"}, {-1, "Free"}};
    TQuakeServer server;
    TQuakePlayer& player = AddPlayer(server, 30);
    // Empty, "2.1" and unparsable versions give no team text at all.
    for (const char* version : {"", "2.1 a b c", "junk"}) {
        SetCvars(server, {{"ts_version", version}});
        for (const auto& [team, text] : teams) {
            player.Team = team;
            EXPECT_EQ(player.GetFormatedTeam({}), QString()) << version << ' ' << team;
        }
    }
    SetCvars(server, {{"ts_version", "2.2"}});
    // From "2.2", teams 1 to 3 are named, and any other number reads "Free".
    for (const auto& [team, text] : teams) {
        player.Team = team;
        EXPECT_EQ(player.GetFormatedTeam({}), Text(text));
    }
    player.Team = 2;
    EXPECT_EQ(player.GetFormatedTeam(PlainSet), QStringLiteral("Blue"));
}

TEST(ServerAccessors, ConfigName)
{
    struct TCase
    {
        const char* Version;
        TStripModes Mode;
        const char* Expected;
    };
    // Only "2.3" here yields a config name, taken from the fourth space-separated field to the
    // end. "2.2" without that field, "2.1" and a non-numeric version all give empty.
    const std::vector<TCase> cases = {
        {"2.3 cfg1 abcdef ^1Two  Words", {}, "^1Two  Words"},
        {"2.3 cfg1 abcdef ^1Two  Words", ConfigSet, "Two Words"},
        {"2.2 cfg1 abcdef", ConfigSet, ""},
        {"2.2 cfg1 abcdef ", ConfigSet, ""},
        {"2.2", ConfigSet, ""},
        {"2.1 cfg1 abcdef Name", ConfigSet, ""},
        {"beta cfg1 abcdef Name", ConfigSet, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Version);
        TQuakeServer server;
        SetCvars(server, {{"ts_version", c.Version}});
        EXPECT_EQ(server.GetConfigName(c.Mode), Text(c.Expected));
    }
    // With no ts_version at all, the config name is empty.
    EXPECT_EQ(TQuakeServer().GetConfigName({}), QString());
}

TEST(ServerAccessors, GameTypeTable)
{
    // The table's ten names cover types 0 to 9.
    const char* const full[] = {"FFA", "Duel", "SP", "TDM", "CTF", "RTF", "1 Flag", "CA", "TAG", "PTL"};
    for (const char* game : {"thunderstrike", "ThunderStrike", "THUNDERSTRIKE", "baseq3", "thunderstrike2", ""}) {
        const bool own = QString::fromUtf8(game).compare(QStringLiteral("thunderstrike"), Qt::CaseInsensitive) == 0;
        for (int type = -1; type <= 11; ++type) {
            TQuakeServer server;
            const QByteArray number = QByteArray::number(type);
            SetCvars(server, {{"gamename", game}, {"g_gametype", number.constData()}});
            // Only a game name equal to "thunderstrike" ignoring case may use types 5 to 9. Other
            // games stop at 4, and anything out of range reads "FFA". For example "baseq3" with 6
            // gives "FFA".
            const char* expected = type < 0 || type > 9 || (!own && type > 4) ? "FFA" : full[type];
            EXPECT_EQ(server.GetGameType(), Text(expected)) << game << ' ' << type;
        }
    }
    TQuakeServer server;
    // A type that is not a number also reads "FFA".
    SetCvars(server, {{"g_gametype", "four"}});
    EXPECT_EQ(server.GetGameType(), QStringLiteral("FFA"));
}

TEST(ServerAccessors, PingGrades)
{
    // The server ping is shown with two decimals. 50.01 is already yellow, 100.5 red, 0.004 rounds
    // to 0.00, and 1234.567 to 1234.57.
    const std::vector<std::pair<double, const char*>> cases = {
        {50.0, "^250.00^7ms"}, {50.01, "^350.01^7ms"}, {100.0, "^3100.00^7ms"}, {100.5, "^1100.50^7ms"},
        {0.004, "^20.00^7ms"}, {1234.567, "^11234.57^7ms"}};
    TQuakeServer server;
    for (const auto& [ping, expected] : cases) {
        server.Ping = ping;
        EXPECT_EQ(server.GetFormatedPing({}), Text(expected)) << ping;
    }
    server.Ping = 100.5;
    EXPECT_EQ(server.GetFormatedPing(PlainSet), QStringLiteral("100.50ms"));
}

TEST(ServerAccessors, PingUsesTheLocaleDecimalSeparatorWithoutGrouping)
{
    const QLocale previous;
    // The German locale uses a comma as decimal separator, and 1234 must come out without a
    // grouping dot.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TQuakeServer server;
    server.Ping = 1234.5;
    const QString text = server.GetFormatedPing({});
    // The default is restored before checking, so a failed expectation cannot leave the locale
    // changed for later tests.
    QLocale::setDefault(previous);
    EXPECT_EQ(text, QStringLiteral("^11234,50^7ms"));
}

TEST(ServerAccessors, PlayerCountTexts)
{
    struct TCase
    {
        int Humans;
        int Bots;
        const char* MaxClients;
        const char* PrivateClients;
        const char* Expected;
    };
    // The text is the humans, then "^0+bots" if there are any, then " ^s/ ", the free slots and
    // "+private" if any. Both numbers are yellow with no humans, red when the total reaches the
    // slots, and green otherwise. For example, 12+4 against 12 slots is red.
    const std::vector<TCase> cases = {
        {8, 2, "16", "2", "^28^0+2 ^s/ ^214"},
        {14, 0, "16", "2", "^114 ^s/ ^114+2"},
        {0, 0, "16", "0", "^30 ^s/ ^316"},
        {0, 3, "16", "0", "^30^0+3 ^s/ ^316"},
        {1, 0, "0", "0", "^11 ^s/ ^10"},
        {12, 4, "16", "4", "^112^0+4 ^s/ ^112+4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        TQuakeServer server;
        SetCvars(server, {{"sv_maxclients", c.MaxClients}, {"sv_privateClients", c.PrivateClients}});
        AddPlayers(server, c.Humans, c.Bots);
        EXPECT_EQ(server.GetFormatedPlayers({}), Text(c.Expected));
    }
    TQuakeServer server;
    SetCvars(server, {{"sv_maxclients", "16"}, {"sv_privateClients", "2"}});
    AddPlayers(server, 8, 2);
    // PlainSet leaves the same text without its colour codes.
    EXPECT_EQ(server.GetFormatedPlayers(PlainSet), QStringLiteral("8+2 / 14"));
}

// A status query replaces cvars and players under the write lock while the
// lists read; each composed text must come from one state, never a mix.
TEST(ServerAccessors, ReadsAreConsistentWhileAQueryWrites)
{
    TQuakeServer server;
    // Each call replaces the whole state under one write lock, switching between a full
    // thunderstrike server and a quiet baseq3 one.
    const auto fill = [&server](bool AFull) {
        platform::TWriteLock lock(server.Sync);
        server.Cvars.clear();
        server.Players.clear();
        server.Cvars[QStringLiteral("sv_maxclients")] = AFull ? QStringLiteral("16") : QStringLiteral("8");
        server.Cvars[QStringLiteral("sv_privateClients")] = QStringLiteral("2");
        server.Cvars[QStringLiteral("g_gametype")] = AFull ? QStringLiteral("6") : QStringLiteral("4");
        server.Cvars[QStringLiteral("gamename")] = AFull ? QStringLiteral("thunderstrike") : QStringLiteral("baseq3");
        for (int i = 0; i < (AFull ? 14 : 3); ++i) {
            auto player = std::make_unique<TQuakePlayer>(&server);
            player->Ping = AFull ? 30 : 0;
            server.Players.push_back(std::move(player));
        }
    };
    fill(false);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            fill(i % 2 == 0);
    });
    // Full: 14 humans against 16-2=14 slots, red. Quiet: 3 bots against 8-2=6 slots, yellow.
    const QString full = QStringLiteral("^114 ^s/ ^114+2");
    const QString quiet = QStringLiteral("^30^0+3 ^s/ ^36");
    int mixed = 0;
    for (int i = 0; i < 3000; ++i) {
        const QString players = server.GetFormatedPlayers({});
        const QString type = server.GetGameType();
        // A text matching neither state, such as 14 players against 6 slots, or "FFA" from type 6
        // read with baseq3, counts as mixed.
        mixed += (players != full && players != quiet) + (type != QStringLiteral("1 Flag") && type != QStringLiteral("CTF"));
    }
    stop = true;
    // The writer is joined before checking so that it never outlives the server it fills.
    writer.join();
    EXPECT_EQ(mixed, 0);
}

} // namespace
