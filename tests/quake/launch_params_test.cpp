// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/server.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

struct TCase
{
    const char* Host;
    std::vector<std::pair<const char*, const char*>> Cvars;
    const char* Password;
    const char* Expected;
};

// Each row's expectation shows one rule. The game folder comes from gamename, and "GameName" shows
// the key is matched without case; baseq3 is used when it is absent. cl_punkbuster is added only
// for sv_punkbuster 1. The password is added only when g_needpass is 1 and the stored password is
// not empty.
TEST(GetCommandParams, BuildsTheGameCommandLine)
{
    // The last two rows put quotes, plus signs, CR and LF into a cvar, the password and the host,
    // and expect them removed. The host also loses its spaces and semicolon, so "myhostxquit" is
    // all that survives.
    const std::vector<TCase> cases = {
        {"10.0.0.1", {{"gamename", "thunderstrike"}}, "",
         "+set fs_game \"thunderstrike\" +set com_hunkMegs 128 +connect 10.0.0.1:27960"},
        {"10.0.0.1", {}, "", "+set fs_game \"baseq3\" +set com_hunkMegs 128 +connect 10.0.0.1:27960"},
        {"10.0.0.1", {{"GameName", "ThunderStrike"}}, "",
         "+set fs_game \"ThunderStrike\" +set com_hunkMegs 128 +connect 10.0.0.1:27960"},
        {"10.0.0.1", {{"sv_punkbuster", "1"}}, "",
         "+set fs_game \"baseq3\" +set com_hunkMegs 128 +set cl_punkbuster 1 +connect 10.0.0.1:27960"},
        {"10.0.0.1", {{"sv_punkbuster", "0"}}, "", "+set fs_game \"baseq3\" +set com_hunkMegs 128 +connect 10.0.0.1:27960"},
        {"10.0.0.1", {{"g_needpass", "1"}}, "secret",
         "+set fs_game \"baseq3\" +set com_hunkMegs 128 +set password \"secret\" +connect 10.0.0.1:27960"},
        {"10.0.0.1", {{"g_needpass", "0"}}, "secret", "+set fs_game \"baseq3\" +set com_hunkMegs 128 +connect 10.0.0.1:27960"},
        {"10.0.0.1", {{"g_needpass", "1"}}, "", "+set fs_game \"baseq3\" +set com_hunkMegs 128 +connect 10.0.0.1:27960"},
        {"10.0.0.1", {{"g_needpass", "1"}, {"sv_punkbuster", "1"}, {"gamename", "ts"}}, "two words; ok",
         "+set fs_game \"ts\" +set com_hunkMegs 128 +set cl_punkbuster 1 +set password \"two words; ok\" +connect "
         "10.0.0.1:27960"},
        // Nothing may end a value or begin another command.
        {"10.0.0.1", {{"g_needpass", "1"}, {"gamename", "ev\"il +quit\r\n;x"}}, "p\"a+s\r\ns",
         "+set fs_game \"evil quitx\" +set com_hunkMegs 128 +set password \"pass\" +connect 10.0.0.1:27960"},
        {" my host+\"x\r\n;quit", {}, "", "+set fs_game \"baseq3\" +set com_hunkMegs 128 +connect myhostxquit:27960"},
    };
    for (const TCase& c : cases) {
        // Tags any failure with the expected line, so a failing row can be told apart from the
        // others in the loop.
        SCOPED_TRACE(c.Expected);
        TQuakeServer server(Text(c.Host), 27960);
        // Cvars is filled directly, as a parsed status reply would leave it, so no network is
        // involved.
        for (const auto& [key, value] : c.Cvars)
            server.Cvars[Text(key)] = Text(value);
        server.Password = Text(c.Password);
        const QString line = server.GetCommandParams();
        EXPECT_EQ(line.toStdString(), c.Expected);
        // Holds even when the optional cl_punkbuster and password parts are left out.
        EXPECT_FALSE(line.endsWith(QLatin1Char(' ')));
    }
}

} // namespace
