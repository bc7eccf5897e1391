// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/server.h"
#include "quake/status_reply.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The parser accepts only this header; its case matters, as NotAStatusReplyLeavesTheRecordEmpty
// shows.
const QByteArray Header("\xFF\xFF\xFF\xFFstatusResponse\n");

// Parses ADatagram the way a query does: inside a zeroed 8192-byte buffer.
TStatusReply Parse(TQuakeServer& AServer, const QByteArray& ADatagram)
{
    // The zeroed tail of the buffer ends the text; a datagram must not be longer than BufferSize
    // to fit the copy.
    std::vector<char> buffer(TQuakeServer::BufferSize, 0);
    std::copy(ADatagram.begin(), ADatagram.end(), buffer.begin());
    // ParseStatusReply is called with the record's Sync held for writing, as a query would hold
    // it.
    platform::TWriteLock lock(AServer.Sync);
    return ParseStatusReply(AServer, buffer.data(), buffer.size());
}

} // namespace

// Cvar names match without regard to case: the second spelling replaces the value, but the stored
// key keeps the first spelling; a key with no value maps to an empty string.
TEST(StatusReply, CvarsAreAddedOrReplacedKeepingTheFirstSpelling)
{
    TQuakeServer s;
    ASSERT_EQ(Parse(s, Header + "\\sv_hostname\\A\\SV_HOSTNAME\\B\\g_needpass\n"), TStatusReply::Parsed);
    ASSERT_EQ(s.Cvars.size(), 2u);
    const auto host = s.Cvars.find(u"sv_hostname"_s);
    ASSERT_NE(host, s.Cvars.end());
    EXPECT_EQ(host->first, u"sv_hostname"_s);
    EXPECT_EQ(host->second, u"B"_s);
    EXPECT_EQ(s.Cvars.at(u"g_needpass"_s), QString());
    EXPECT_TRUE(s.Players.empty());
}

// Text before the first backslash is dropped and the pieces after it pair up as key and value, so
// two backslashes in a row give an empty key.
TEST(StatusReply, OddCvarLines)
{
    TQuakeServer s;
    Parse(s, Header + "no backslashes\n");
    EXPECT_TRUE(s.Cvars.empty());
    Parse(s, Header + "junk\\\\empty key\\k\\v\n");
    EXPECT_EQ(s.Cvars.at(QString()), u"empty key"_s);
    EXPECT_EQ(s.Cvars.at(u"k"_s), u"v"_s);
}

// A player line is score, ping, then a quoted name; a missing closing quote takes the rest of the
// line, and a name without quotes stays empty.
TEST(StatusReply, PlayerLines)
{
    TQuakeServer s;
    ASSERT_EQ(Parse(s, Header + "\\a\\b\n12 34 \"^1Name\"\n-3 0 \"open\n5 6 no quotes\n"), TStatusReply::Parsed);
    ASSERT_EQ(s.Players.size(), 3u);
    EXPECT_EQ(s.Players[0]->Score, 12);
    EXPECT_EQ(s.Players[0]->Ping, 34);
    EXPECT_EQ(s.Players[0]->Name, u"^1Name"_s);
    EXPECT_EQ(s.Players[1]->Score, -3);
    EXPECT_EQ(s.Players[1]->Name, u"open"_s);
    EXPECT_EQ(s.Players[2]->Name, QString());
}

// Bytes decode as Latin-1, one character per byte.
TEST(StatusReply, BytesAreLatin1)
{
    TQuakeServer s;
    Parse(s, Header + "\\n\\\xE9\xFF\n1 2 \"\xC4\"\n");
    EXPECT_EQ(s.Cvars.at(u"n"_s), QString::fromUtf8("\u00e9\u00ff"));
    EXPECT_EQ(s.Players.at(0)->Name, QString::fromUtf8("\u00c4"));
}

// Each datagram without the exact header is rejected as NotStatus and empties what the earlier
// parse filled.
TEST(StatusReply, NotAStatusReplyLeavesTheRecordEmpty)
{
    TQuakeServer s;
    Parse(s, Header + "\\a\\b\n1 2 \"x\"\n");
    for (const QByteArray& datagram : {QByteArray("\xFF\xFF\xFF\xFFstatusresponse\n\\a\\b\n"),
                                      QByteArray("\xFF\xFF\xFF\xFFinfoResponse\n"), QByteArray("x")}) {
        EXPECT_EQ(Parse(s, datagram), TStatusReply::NotStatus);
        EXPECT_TRUE(s.Cvars.empty());
        EXPECT_TRUE(s.Players.empty());
    }
}

// Each bad line (non-numeric score or ping, empty line, leading space, fraction) stops parsing
// with Malformed: the cvars and the first player stay, and later players are dropped.
TEST(StatusReply, AMalformedPlayerLineKeepsWhatCameBefore)
{
    const char* badLines[] = {"x 1 \"bad\"\n", "1 x \"bad\"\n", "\n", " 1 2 \"bad\"\n", "1.5 2 \"bad\"\n"};
    for (const char* bad : badLines) {
        TQuakeServer s;
        const QByteArray datagram = Header + "\\ts_version\\2.2\\Info\\1a\t3\t1 1\n1 2 \"good\"\n" + bad + "3 4 \"later\"\n";
        EXPECT_EQ(Parse(s, datagram), TStatusReply::Malformed) << bad;
        EXPECT_EQ(s.Cvars.size(), 2u);
        ASSERT_EQ(s.Players.size(), 1u) << bad;
        EXPECT_EQ(s.Players[0]->Name, u"good"_s);
        EXPECT_EQ(s.MapTime, 0) << "the Info step must not run";
    }
}

// Info's tab-separated fields set map values and per-player values in player order; with
// g_gametype 2 no team scores are read, and Time stays 0 when there are only four fields.
TEST(StatusReply, InfoFieldsWithoutTeamScores)
{
    TQuakeServer s;
    Parse(s, Header + "\\ts_version\\2.2\\g_gametype\\2\\Info\\1a\t3\t7 h\tde us\n1 2 \"a\"\n5 6 \"b\"\n");
    EXPECT_EQ(s.MapTime, 72);
    EXPECT_EQ(s.MapStatus, 3);
    ASSERT_EQ(s.Players.size(), 2u);
    EXPECT_EQ(s.Players[0]->Team, 3);
    EXPECT_EQ(s.Players[0]->Flags, 4);
    EXPECT_EQ(s.Players[0]->Score, 0);
    EXPECT_EQ(s.Players[1]->Team, 1);
    EXPECT_EQ(s.Players[1]->Flags, 16);
    EXPECT_EQ(s.Players[1]->Score, 5);
    EXPECT_EQ(s.Players[0]->Tld, u"de"_s);
    EXPECT_EQ(s.Players[1]->Tld, u"us"_s);
    EXPECT_EQ(s.Players[0]->Time, 0);
    EXPECT_EQ(s.Players[1]->Time, 0);
}

// With g_gametype 4 the same fields also yield ScoreRed and ScoreBlue and give different Team and
// Flags values, and the fourth field sets no Tld.
TEST(StatusReply, InfoFieldsWithTeamScores)
{
    TQuakeServer s;
    Parse(s, Header + "\\ts_version\\2.2\\g_gametype\\4\\Info\\1a\t3\t7 h\tde us\n1 2 \"a\"\n5 6 \"b\"\n");
    EXPECT_EQ(s.ScoreRed, 7);
    EXPECT_EQ(s.ScoreBlue, 17);
    EXPECT_EQ(s.Players[0]->Team, 768);
    EXPECT_EQ(s.Players[0]->Flags, 52);
    EXPECT_EQ(s.Players[1]->Team, 1856);
    EXPECT_EQ(s.Players[1]->Flags, 32);
    EXPECT_EQ(s.Players[0]->Tld, QString());
}

// Each space-separated list is walked only as far as both it and the player list go; an empty
// token counts as 0, and missing tokens leave the defaults.
TEST(StatusReply, InfoWalksStopAtTheShorterOfTokensAndPlayers)
{
    TQuakeServer s;
    Parse(s, Header + "\\ts_version\\2.3\\Info\\1\t2\t1  2 2\tab\t1 2 3 4\n1 2 \"a\"\n1 2 \"b\"\n1 2 \"c\"\n");
    ASSERT_EQ(s.Players.size(), 3u);
    EXPECT_EQ(s.Players[0]->Team, 1);
    EXPECT_EQ(s.Players[1]->Team, 0) << "two spaces give an empty token";
    EXPECT_EQ(s.Players[2]->Team, 2);
    EXPECT_EQ(s.Players[0]->Tld, u"ab"_s);
    EXPECT_EQ(s.Players[1]->Tld, QString());
    EXPECT_EQ(s.Players[2]->Time, 3);
}

// ts_version 2.19 counts as older than 2.2, so its Info field is skipped: the map values from the
// first parse remain, while the new player keeps its defaults.
TEST(StatusReply, OldVersionsKeepTheInfoValues)
{
    TQuakeServer s;
    Parse(s, Header + "\\ts_version\\2.2\\g_gametype\\4\\Info\\1a\t3\t7 h\tde\n1 2 \"a\"\n");
    Parse(s, Header + "\\ts_version\\2.19\\g_gametype\\4\\Info\\1\t1\t1 1\t1\n1 2 \"a\"\n");
    EXPECT_EQ(s.MapTime, 72);
    EXPECT_EQ(s.MapStatus, 3);
    EXPECT_EQ(s.ScoreRed, 7);
    EXPECT_EQ(s.ScoreBlue, 17);
    EXPECT_EQ(s.Players[0]->Team, 0);
    EXPECT_EQ(s.Players[0]->Tld, QString());
}
