// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/run_tool.h"
#include "support/sim_process.h"
#include "support/udp_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;

namespace {

// Directory of the built tools, fixed at build time; every tool path in this file is formed from
// it.
const QString Bin = QStringLiteral(PORTOLAN_BIN_DIR);

// Runs the master query against ASim's master with JSON output and any extra options. It expects
// exit 0 and an empty stderr, then returns the parsed top-level object. The expectations do not
// stop the caller, so a failed run still yields an object to check.
QJsonObject QueryMaster(const TSim& ASim, const QStringList& AExtra = {})
{
    const TRun run = RunTool(Bin + u"/portolan-query"_s, QStringList{u"master"_s, ASim.Master, u"--json"_s} + AExtra);
    EXPECT_EQ(run.Exit, 0) << run.Err.constData();
    // Not a terminal: no progress line.
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.constData();
    // Output that is not a JSON object gives an empty object here, so later field checks fail
    // instead of crashing.
    return QJsonDocument::fromJson(run.Out).object();
}

TEST(QueryMaster, ListsAndRefreshesEveryServerOfTheSimulatedNetwork)
{
    // With --silent taken as a percentage, 30% of 300 servers is 90 silent ones, which leaves the
    // 210 answers expected below. The fixed seed makes the network repeatable.
    TSim sim({u"--servers"_s, u"300"_s, u"--silent"_s, u"30"_s, u"--seed"_s, u"3"_s});
    // An empty master means the sim printed no usable start line; the line is shown to explain
    // why.
    ASSERT_FALSE(sim.Master.isEmpty()) << qPrintable(sim.Line);
    EXPECT_TRUE(sim.Line.contains(u"300 servers"_s));
    EXPECT_TRUE(sim.Line.contains(u"90 silent"_s));

    const QJsonObject o = QueryMaster(sim);
    EXPECT_EQ(o[u"master"_s].toString(), sim.Master);
    const QJsonArray servers = o[u"servers"_s].toArray();
    ASSERT_EQ(servers.size(), 300);
    int answered = 0;
    int players = 0;
    std::set<int> ids;
    for (const QJsonValue& v : servers) {
        const QJsonObject server = v.toObject();
        ids.insert(server[u"masterId"_s].toInt());
        // Servers are expected in the 127.1 loopback block, as the text test's 127.1.0.N addresses
        // also show.
        EXPECT_TRUE(server[u"address"_s].toString().startsWith(u"127.1."_s));
        if (server[u"answered"_s].toBool()) {
            ++answered;
            players += server[u"players"_s].toArray().size();
            EXPECT_TRUE(server[u"cvars"_s].toObject().contains(u"sv_hostname"_s));
        } else {
            // Unanswered servers carry a timeout of 2, the same value a closed port gives in the
            // status tests.
            EXPECT_EQ(server[u"timeout"_s].toInt(), 2);
        }
    }
    EXPECT_EQ(answered, 210);
    // Players are counted only on answered servers and must add up to the total the sim announced.
    EXPECT_EQ(players, sim.Players);
    // 300 distinct ids whose lowest is 1 and highest is 300 can only be exactly 1 to 300.
    EXPECT_EQ(ids.size(), 300u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 300);
    // In list order, which is the master's order.
    EXPECT_EQ(servers.first().toObject()[u"masterId"_s].toInt(), 1);
    EXPECT_EQ(servers.last().toObject()[u"masterId"_s].toInt(), 300);
}

// Everything a server tells but its address and ping.
QJsonArray Contents(const QJsonObject& AResult)
{
    // Address and ping are dropped because ports are chosen by the system and ping depends on
    // timing; what remains should follow from the sim's seed alone.
    QJsonArray out;
    for (const QJsonValue& v : AResult[u"servers"_s].toArray()) {
        QJsonObject server = v.toObject();
        server.remove(u"address"_s);
        server.remove(u"ping"_s);
        out.append(server);
    }
    return out;
}

// 100 workers each hold a socket for the 200 ms a reply takes; a soft limit of
// 64 open files must not turn the servers beyond it into silent ones.
TEST(QueryMaster, MoreWorkersThanTheSoftLimitOfOpenFilesAllowsStillQueryEveryServer)
{
    // A delay range of 200-200 makes every reply take exactly 200 ms, so with 100 threads all 100
    // queries are open at the same time.
    TSim sim({u"--servers"_s, u"100"_s, u"--delay"_s, u"200-200"_s});
    ASSERT_FALSE(sim.Master.isEmpty()) << qPrintable(sim.Line);
    // prlimit applies a soft open-file limit of 64 and a hard limit of 4096 to the query tool
    // only; the test passes only if all 100 servers still answer.
    const TRun run = RunTool(u"prlimit"_s, {u"--nofile=64:4096"_s, Bin + u"/portolan-query"_s, u"master"_s, sim.Master,
                                            u"--json"_s, u"--threads"_s, u"100"_s});
    ASSERT_EQ(run.Exit, 0) << run.Err.constData();
    int answered = 0;
    for (const QJsonValue& v : QJsonDocument::fromJson(run.Out).object()[u"servers"_s].toArray())
        answered += v.toObject()[u"answered"_s].toBool();
    EXPECT_EQ(answered, 100);
}

TEST(QueryMaster, SameSeedGivesTheSameNetwork)
{
    // Delay 0 keeps replies immediate; seed 11 is shared by the first two sims.
    const QStringList network{u"--servers"_s, u"12"_s, u"--delay"_s, u"0"_s, u"--seed"_s, u"11"_s};
    TSim first(network);
    TSim second(network);
    // Contents strips addresses, so the other sim's different server address cannot by itself make
    // its result differ; only seed 12 can.
    TSim other({u"--servers"_s, u"12"_s, u"--delay"_s, u"0"_s, u"--seed"_s, u"12"_s,
                u"--server-address"_s, u"127.2.0.1"_s});
    ASSERT_FALSE(first.Master.isEmpty() || second.Master.isEmpty() || other.Master.isEmpty());
    // Two sims on the same addresses differ in their ports, chosen by the system.
    const QJsonArray a = Contents(QueryMaster(first, {u"--threads"_s, u"12"_s}));
    EXPECT_EQ(a.size(), 12);
    EXPECT_EQ(a, Contents(QueryMaster(second, {u"--threads"_s, u"12"_s})));
    EXPECT_NE(a, Contents(QueryMaster(other, {u"--threads"_s, u"12"_s})));
}

TEST(QueryMaster, TextFormListsEachServerWithItsNumber)
{
    TSim sim({u"--servers"_s, u"5"_s, u"--delay"_s, u"0"_s});
    ASSERT_FALSE(sim.Master.isEmpty());
    const TRun run = RunTool(Bin + u"/portolan-query"_s, {u"master"_s, sim.Master});
    ASSERT_EQ(run.Exit, 0);
    const QString text = QString::fromUtf8(run.Out);
    // Labels are padded to eleven characters, e.g. "master" plus five spaces, and the header gives
    // the master address and then the server count.
    EXPECT_TRUE(text.startsWith(u"master     "_s + sim.Master + u"\nservers    5\n"_s)) << qPrintable(text);
    qsizetype at = 0;
    for (int id = 1; id <= 5; ++id) {
        // Each search starts at the previous match, so ids 1 to 5 must appear in ascending order,
        // each followed by its 127.1.0.N address.
        at = text.indexOf(u"\nmaster id  %1\naddress    127.1.0.%1:"_s.arg(id), at);
        EXPECT_GE(at, 0) << id;
    }
    // Without --silent every server answers, as in the soft-limit test.
    EXPECT_EQ(text.count(u"answered   yes"_s), 5);
}

TEST(QueryMaster, ExitCodes)
{
    // The default fake server stands in for a master that sends back no server list.
    TFakeUdpServer silent;
    const TRun noReply = RunTool(Bin + u"/portolan-query"_s, {u"master"_s, u"127.0.0.1:"_s + QString::number(silent.Port()), u"--json"_s});
    // No reply from the master gives exit 1, yet JSON with an empty server list is still printed.
    EXPECT_EQ(noReply.Exit, 1);
    // The exact datagram the tool sends to a master.
    EXPECT_EQ(silent.LastRequest(), QByteArray("\xFF\xFF\xFF\xFFgetservers 68 empty full demo"));
    const QJsonObject o = QJsonDocument::fromJson(noReply.Out).object();
    EXPECT_TRUE(o[u"servers"_s].toArray().isEmpty());

    // Each of these is a usage error: a missing address, two addresses, zero threads, a missing
    // thread count, port 99999 above 65535, and an unknown option. Each must exit 2 with nothing
    // on stdout.
    for (const QStringList& args : {QStringList{u"master"_s}, QStringList{u"master"_s, u"a"_s, u"b"_s},
                                    QStringList{u"master"_s, u"127.0.0.1"_s, u"--threads"_s, u"0"_s},
                                    QStringList{u"master"_s, u"127.0.0.1"_s, u"--threads"_s},
                                    QStringList{u"master"_s, u"127.0.0.1:99999"_s},
                                    QStringList{u"master"_s, u"127.0.0.1"_s, u"--fast"_s}}) {
        const TRun usage = RunTool(Bin + u"/portolan-query"_s, args);
        EXPECT_EQ(usage.Exit, 2) << qPrintable(args.join(u' '));
        EXPECT_TRUE(usage.Out.isEmpty());
    }
}

TEST(Sim, RefusesAddressesOutsideLoopback)
{
    for (const QStringList& args : {QStringList{u"--address"_s, u"10.0.0.1"_s},
                                    QStringList{u"--server-address"_s, u"192.168.0.1"_s},
                                    QStringList{u"--address"_s, u"0.0.0.0"_s},
                                    QStringList{u"--servers"_s, u"-1"_s},
                                    QStringList{u"--silent"_s, u"101"_s}}) {
        const TRun run = RunTool(Bin + u"/portolan-sim"_s, args, 10000);
        EXPECT_EQ(run.Exit, 2) << qPrintable(args.join(u' '));
        EXPECT_TRUE(run.Out.isEmpty());
    }
}

} // namespace
