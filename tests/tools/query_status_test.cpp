// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/run_tool.h"
#include "support/udp_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Returns the whole run, so tests can check the exit code and stderr as well as stdout.
TRun Query(const QStringList& AArgs)
{
    return RunTool(QStringLiteral(PORTOLAN_BIN_DIR "/portolan-query"), AArgs, 30000);
}

// Two players; the Info field lists one team, country code and time per player, in player order.
const QByteArray Reply = StatusReply("\\sv_hostname\\^1Fort\\ts_version\\2.2\\g_gametype\\4\\Info\\1a\t3\t7 h\t1 2\tde us\t1 2\n"
                                     "12 34 \"^2Ann\"\n-1 0 \"Bot\"\n");

QString Address(std::uint16_t APort)
{
    return u"127.0.0.1:"_s + QString::number(APort);
}

} // namespace

// This is the raw record: unlike the report fields, the cvars and player names keep their color
// codes.
TEST(QueryStatus, PrintsTheParsedRecordAsJson)
{
    TFakeUdpServer game([](const QByteArray&) { return std::vector<TFakeUdpServer::TReply>{{Reply}}; });
    const TRun run = Query({u"status"_s, Address(game.Port()), u"--json"_s});
    ASSERT_EQ(run.Exit, 0) << run.Err.constData();
    const QJsonObject o = QJsonDocument::fromJson(run.Out).object();
    // The address is echoed back exactly as it was given.
    EXPECT_EQ(o[u"address"_s].toString(), Address(game.Port()));
    EXPECT_TRUE(o[u"answered"_s].toBool());
    // An answered query reports a timeout of 0.
    EXPECT_EQ(o[u"timeout"_s].toInt(), 0);
    EXPECT_EQ(o[u"mapTime"_s].toInt(), 72);
    EXPECT_EQ(o[u"mapStatus"_s].toInt(), 3);
    EXPECT_EQ(o[u"scoreRed"_s].toInt(), 7);
    EXPECT_EQ(o[u"scoreBlue"_s].toInt(), 17);
    EXPECT_EQ(o[u"cvars"_s].toObject()[u"sv_hostname"_s].toString(), u"^1Fort"_s);
    const QJsonArray players = o[u"players"_s].toArray();
    ASSERT_EQ(players.size(), 2);
    const QJsonObject ann = players[0].toObject();
    EXPECT_EQ(ann[u"name"_s].toString(), u"^2Ann"_s);
    EXPECT_EQ(ann[u"score"_s].toInt(), 12);
    EXPECT_EQ(ann[u"ping"_s].toInt(), 34);
    EXPECT_EQ(ann[u"team"_s].toInt(), 1);
    EXPECT_EQ(ann[u"tld"_s].toString(), u"de"_s);
    EXPECT_EQ(ann[u"time"_s].toInt(), 1);
    // The second entry of the team list "1 2" goes to the second player.
    EXPECT_EQ(players[1].toObject()[u"team"_s].toInt(), 2);
}

TEST(QueryStatus, PrintsTheRecordAsText)
{
    TFakeUdpServer game([](const QByteArray&) { return std::vector<TFakeUdpServer::TReply>{{Reply}}; });
    const TRun run = Query({u"status"_s, Address(game.Port())});
    ASSERT_EQ(run.Exit, 0);
    const QString text = QString::fromUtf8(run.Out);
    EXPECT_TRUE(text.contains(u"answered   yes"_s)) << run.Out.constData();
    EXPECT_TRUE(text.contains(u"sv_hostname = ^1Fort"_s));
    // Player lines start with the quoted raw name, followed by score, ping and team.
    EXPECT_TRUE(text.contains(u"\"^2Ann\" score 12 ping 34 team 1"_s));
}

TEST(QueryStatus, ExitsOneWithoutAStatusReply)
{
    // This reply is not a status reply: the query counts as answered but still gives exit 1.
    TFakeUdpServer other([](const QByteArray&) { return std::vector<TFakeUdpServer::TReply>{{"\xFF\xFF\xFF\xFFprint\n"}}; });
    TRun run = Query({u"status"_s, Address(other.Port()), u"--json"_s});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_TRUE(QJsonDocument::fromJson(run.Out).object()[u"answered"_s].toBool());

    // ClosedPort gives a port nothing listens on, so no reply comes and the record shows a timeout
    // of 2.
    run = Query({u"status"_s, Address(TFakeUdpServer::ClosedPort()), u"--json"_s});
    EXPECT_EQ(run.Exit, 1);
    const QJsonObject o = QJsonDocument::fromJson(run.Out).object();
    EXPECT_FALSE(o[u"answered"_s].toBool());
    EXPECT_EQ(o[u"timeout"_s].toInt(), 2);
}

TEST(QueryStatus, UsageErrorsExitTwoWithOneLine)
{
    // An empty command line, a missing address, an empty host, an empty port, port 0, port 65536,
    // a port with trailing letters, an unknown option, two addresses and an unknown command.
    const QStringList bad[] = {
        {},
        {u"status"_s},
        {u"status"_s, u":27960"_s},
        {u"status"_s, u"host:"_s},
        {u"status"_s, u"host:0"_s},
        {u"status"_s, u"host:65536"_s},
        {u"status"_s, u"host:12x"_s},
        {u"status"_s, u"host"_s, u"--bogus"_s},
        {u"status"_s, u"a"_s, u"b"_s},
        {u"frobnicate"_s},
    };
    for (const QStringList& args : bad) {
        const TRun run = Query(args);
        EXPECT_EQ(run.Exit, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
        // Each error is exactly one stderr line that starts with the program name, while stdout
        // stays empty.
        EXPECT_TRUE(run.Err.startsWith("portolan-query: ")) << run.Err.constData();
        EXPECT_EQ(run.Err.count('\n'), 1);
    }
}
