// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/run_tool.h"
#include "support/udp_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Only stdout is kept; the exit code and stderr are not checked in this file.
QByteArray Query(const QStringList& AArgs)
{
    return RunTool(QStringLiteral(PORTOLAN_BIN_DIR "/portolan-query"), AArgs, 30000).Out;
}

// Three players: a human, a bot (ping 0) and a spectator whose name looks like
// a placeholder; two public slots, so the server is full.
const QByteArray Reply = StatusReply(
    "\\sv_hostname\\  ^1Fort   ^xFF0000Knox^7 \\mapname\\Q3DM17\\gamename\\ThunderStrike\\g_gametype\\6"
    "\\sv_maxclients\\4\\sv_privateClients\\2\\g_needpass\\1\\sv_punkbuster\\0"
    "\\ts_version\\2.3 cfg7 0123abcd ^3Big   Config"
    "\\Info\\1a\t3\t7 h\t1 2 3\tde us xx\t1 2 3\n"
    "12 34 \"^2Ann  ^7Lee\"\n-1 0 \"Bot\"\n5 50 \"%2\"\n");

// Each test gets a fresh fake game server on a system-chosen port that answers every request with
// Reply.
class QueryReport : public testing::Test
{
protected:
    // The request is ignored; one reply datagram is returned for each.
    QueryReport() : FGame([](const QByteArray&) { return std::vector<TFakeUdpServer::TReply>{{Reply}}; }) {}

    QString Address() const { return u"127.0.0.1:"_s + QString::number(FGame.Port()); }

    TFakeUdpServer FGame;
};

TEST_F(QueryReport, JsonCarriesTheValuesOfTheLists)
{
    const QJsonObject o = QJsonDocument::fromJson(Query({u"status"_s, Address(), u"--json"_s})).object();
    // Color codes such as ^1, ^xFF0000 and ^7 are removed and spaces are collapsed and trimmed, so
    // "  ^1Fort   ^xFF0000Knox^7 " becomes "Fort Knox".
    EXPECT_EQ(o[u"name"_s].toString(), u"Fort Knox"_s);
    // Map and game names are lowercased: Q3DM17 gives q3dm17.
    EXPECT_EQ(o[u"map"_s].toString(), u"q3dm17"_s);
    EXPECT_EQ(o[u"gametype"_s].toString(), u"1 Flag"_s);
    EXPECT_EQ(o[u"game"_s].toString(), u"thunderstrike"_s);
    // Public slots are sv_maxclients 4 minus sv_privateClients 2. The -1 default makes a missing
    // key fail rather than read as 0.
    EXPECT_EQ(o[u"slots"_s].toInt(-1), 2);
    EXPECT_EQ(o[u"privateSlots"_s].toInt(-1), 2);
    // Ann and the "%2" spectator count as humans, and the ping-0 player counts as the bot.
    EXPECT_EQ(o[u"humans"_s].toInt(-1), 2);
    EXPECT_EQ(o[u"bots"_s].toInt(-1), 1);
    EXPECT_TRUE(o[u"password"_s].toBool());
    EXPECT_FALSE(o[u"punkbuster"_s].toBool(true));
    // ts_version splits into version 2.3 and config cfg7. The words after the third give the
    // config name, normalized from "^3Big   Config" the same way as the host name.
    EXPECT_EQ(o[u"version"_s].toDouble(), 2.3);
    EXPECT_EQ(o[u"config"_s].toString(), u"cfg7"_s);
    EXPECT_EQ(o[u"configName"_s].toString(), u"Big Config"_s);
    // Three players against two public slots make the server full.
    EXPECT_TRUE(o[u"full"_s].toBool());

    const QJsonArray players = o[u"players"_s].toArray();
    ASSERT_EQ(players.size(), 3);
    const struct
    {
        QString PlainName;
        bool Bot;
        QString TeamName;
    } expected[] = {{u"Ann Lee"_s, false, u"Red"_s}, {u"Bot"_s, true, u"Blue"_s}, {u"%2"_s, false, u"Spectator"_s}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject p = players[i].toObject();
        EXPECT_EQ(p[u"plainName"_s].toString(), expected[i].PlainName) << i;
        // The default is the opposite of the expected value, so a missing key fails.
        EXPECT_EQ(p[u"bot"_s].toBool(!expected[i].Bot), expected[i].Bot) << i;
        EXPECT_EQ(p[u"teamName"_s].toString(), expected[i].TeamName) << i;
    }
}

TEST_F(QueryReport, TextCarriesTheSameValues)
{
    const QString text = QString::fromUtf8(Query({u"status"_s, Address()}));
    // In the text form, labels are padded to eleven characters. Each player line gives the raw
    // quoted name and its fields, then the derived plain name, bot flag and team name.
    const QString lines[] = {
        u"name       Fort Knox\n"_s,
        u"map        q3dm17\n"_s,
        u"gametype   1 Flag\n"_s,
        u"game       thunderstrike\n"_s,
        u"slots      2, private 2, full yes\n"_s,
        u"humans     2, bots 1\n"_s,
        u"password   yes, punkbuster no\n"_s,
        u"version    2.3, config cfg7, config name \"Big Config\"\n"_s,
        u"\"^2Ann  ^7Lee\" score 12 ping 34 team 1 flags 0 tld de time 1 plain \"Ann Lee\" bot no team name Red\n"_s,
        u"\"Bot\" score -1 ping 0 team 2 flags 0 tld us time 2 plain \"Bot\" bot yes team name Blue\n"_s,
        u"\"%2\" score 0 ping 50 team 3 flags 0 tld xx time 3 plain \"%2\" bot no team name Spectator\n"_s,
    };
    // Only the presence of each line is checked, not their order.
    for (const QString& line : lines)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "in\n" << text.toStdString();
}

} // namespace
