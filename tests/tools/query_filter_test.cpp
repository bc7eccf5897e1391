// SPDX-License-Identifier: GPL-2.0-or-later
// The filters of "portolan-query master" against the simulated network. The
// servers each filter must list come from the network the simulator builds for
// the same options, read here from its cvars and player lines.
#include "network.h"

#include "support/run_tool.h"
#include "support/sim_process.h"
#include "support/udp_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// The tool built next to the tests. Every test runs it as a separate process through RunTool.
const QString Query = QStringLiteral(PORTOLAN_BIN_DIR "/portolan-query");

// One game server as the simulator serves it.
struct TServed
{
    // The server's position in BuildNetwork's list, counted from 1. The tests compare it with the
    // "masterId" the tool reports.
    int MasterId = 0;
    bool Silent = false;
    int DelayMs = 0;
    std::map<QString, QString> Cvars;
    QStringList Names; // with colour codes
};

// Removes each ^ together with the character after it. For example, "^1Red^7Fox" becomes "RedFox".
QString Plain(QString AName)
{
    // The simulator colours with ^ and a digit only.
    return AName.remove(QRegularExpression(u"\\^."_s));
}

// Rebuilds in process, with BuildNetwork, the network the simulator serves for the same options.
// The cvar text begins with a backslash, so field 0 is empty and the pairs start at index 1:
// "\a\1\b\2" gives a=1 and b=2. Each player line gives the text between its first two quotes as
// the name.
std::vector<TServed> Served(const TNetworkOptions& AOptions)
{
    std::vector<TServed> out;
    int id = 0;
    for (const TSimServer& server : BuildNetwork(AOptions)) {
        TServed s{++id, server.Silent, server.DelayMs, {}, {}};
        const QStringList fields = QString::fromStdString(server.Cvars).split(u'\\');
        for (qsizetype i = 1; i + 1 < fields.size(); i += 2)
            s.Cvars[fields[i]] = fields[i + 1];
        for (const QString& line : QString::fromStdString(server.PlayerLines).split(u'\n', Qt::SkipEmptyParts))
            s.Names << line.section(u'"', 1, 1);
        out.push_back(s);
    }
    return out;
}

// The simulator's options for the same network.
QStringList SimArgs(const TNetworkOptions& AOptions)
{
    // The delay range is passed as "min-max", for example "0-10". The seed makes both sides build
    // the same network.
    return {u"--servers"_s, QString::number(AOptions.Servers), u"--silent"_s, QString::number(AOptions.SilentPercent),
            u"--delay"_s, u"%1-%2"_s.arg(AOptions.DelayMinMs).arg(AOptions.DelayMaxMs), u"--seed"_s,
            QString::number(AOptions.Seed)};
}

// Collects the masterId of every server in the result's "servers" array. A missing array gives an
// empty set.
std::set<int> Ids(const QJsonObject& AResult)
{
    std::set<int> ids;
    for (const QJsonValue& v : AResult[u"servers"_s].toArray())
        ids.insert(v.toObject()[u"masterId"_s].toInt());
    return ids;
}

class QueryFilter : public testing::Test
{
protected:
    // 80 servers with 20% silent makes 16 silent ones, which the first test checks against the
    // simulator's own line. The fixed seed gives the same network on each run.
    static TNetworkOptions Options()
    {
        TNetworkOptions o;
        o.Servers = 80;
        o.SilentPercent = 20;
        o.DelayMinMs = 0;
        o.DelayMaxMs = 10;
        o.Seed = 19;
        return o;
    }

    // FSim is declared before FServed, so the simulator is started first. Both are built from the
    // same Options().
    QueryFilter() : FSim(SimArgs(Options())), FServed(Served(Options())) {}

    TRun Run(const QStringList& AFilters, bool AJson = true) const
    {
        // Forty query threads for 80 servers with delays of at most 10 ms. Every call adds the
        // filters after these arguments.
        QStringList args{u"master"_s, FSim.Master, u"--threads"_s, u"40"_s};
        if (AJson)
            args << u"--json"_s;
        return RunTool(Query, args + AFilters);
    }

    // The answering servers for which APredicate holds.
    std::set<int> Expected(const std::function<bool(const TServed&)>& APredicate) const
    {
        std::set<int> ids;
        for (const TServed& s : FServed) {
            // Silent servers never answer, so no filter can list them, whatever the predicate
            // says.
            if (!s.Silent && APredicate(s))
                ids.insert(s.MasterId);
        }
        return ids;
    }

    TSim FSim;
    std::vector<TServed> FServed;
};

// std::map::at throws when the cvar is absent. Expected calls predicates only for answering
// servers, whose cvars the tests take to hold these keys.
int Number(const TServed& AServer, const QString& AKey)
{
    return AServer.Cvars.at(AKey).toInt();
}

TEST_F(QueryFilter, EachFilterAndTwoTogetherListExactlyTheServersThatQualify)
{
    ASSERT_FALSE(FSim.Master.isEmpty()) << qPrintable(FSim.Line);
    // If the simulator reports a different silent count, it did not build the network that Served
    // rebuilt, and every expectation below would be wrong.
    ASSERT_EQ(FSim.Silent, 16);
    const auto notEmpty = [](const TServed& s) { return !s.Names.isEmpty(); };
    const auto notFull = [](const TServed& s) {
        // A server counts as not full when its players stay below the public slots. For example,
        // sv_maxclients 16 and sv_privateClients 4 leave 12 slots: 11 names qualify, 12 do not.
        return s.Names.size() < Number(s, u"sv_maxclients"_s) - Number(s, u"sv_privateClients"_s);
    };
    const auto noPassword = [](const TServed& s) { return Number(s, u"g_needpass"_s) == 0; };
    // The filter value is given in a different case from the mapname cvar, so these cases expect
    // case-insensitive matching. "TS_BUNKER" must list exactly the servers whose mapname is
    // "ts_Bunker".
    const auto map = [](const QString& AName) { return [AName](const TServed& s) { return s.Cvars.at(u"mapname"_s) == AName; }; };
    const auto ctf = [](const TServed& s) { return Number(s, u"g_gametype"_s) == 4; };
    // Type 6 is named only by the modification; under another game it shows as FFA.
    const auto oneFlag = [](const TServed& s) {
        // The count check keeps at() from throwing on servers without gamename. The comparison
        // ignores case.
        return Number(s, u"g_gametype"_s) == 6 && s.Cvars.count(u"gamename"_s) > 0
               && s.Cvars.at(u"gamename"_s).toLower() == u"thunderstrike"_s;
    };
    // Each case pairs the tool's arguments with the predicate that marks the servers they must
    // list. The last two cases check that two filters must both hold.
    const struct
    {
        QStringList Filters;
        std::function<bool(const TServed&)> Qualifies;
    } cases[] = {
        {{u"--not-empty"_s}, notEmpty},
        {{u"--not-full"_s}, notFull},
        {{u"--no-password"_s}, noPassword},
        {{u"--map"_s, u"TS_BUNKER"_s}, map(u"ts_Bunker"_s)},
        {{u"--map"_s, u"Q3dm17"_s}, map(u"q3dm17"_s)},
        {{u"--gametype"_s, u"ctf"_s}, ctf},
        {{u"--gametype"_s, u"1 FLAG"_s}, oneFlag},
        {{u"--not-empty"_s, u"--no-password"_s}, [&](const TServed& s) { return notEmpty(s) && noPassword(s); }},
        {{u"--not-full"_s, u"--gametype"_s, u"CTF"_s}, [&](const TServed& s) { return notFull(s) && ctf(s); }},
    };
    // Silent servers have no cvars, so no password either: only the answer
    // keeps them out of --no-password.
    const std::set<int> answering = Expected([](const TServed&) { return true; });
    for (const auto& c : cases) {
        const std::set<int> expected = Expected(c.Qualifies);
        // A filter that lets all or none pass would show nothing here.
        ASSERT_FALSE(expected.empty()) << qPrintable(c.Filters.join(u' '));
        ASSERT_NE(expected, answering) << qPrintable(c.Filters.join(u' '));

        // Runs the tool once per case against the same simulator, with --json added by Run.
        const TRun run = Run(c.Filters);
        EXPECT_EQ(run.Exit, 0) << qPrintable(c.Filters.join(u' ')) << run.Err.constData();
        const QJsonObject o = QJsonDocument::fromJson(run.Out).object();
        EXPECT_EQ(Ids(o), expected) << qPrintable(c.Filters.join(u' '));
        // "listed" counts every server the master gave, silent and filtered ones included, so it
        // stays at 80 for every filter.
        EXPECT_EQ(o[u"listed"_s].toInt(), 80);
    }
}

TEST_F(QueryFilter, FindListsTheServersOfAPlayerGivenInOtherCaseWithoutColours)
{
    ASSERT_FALSE(FSim.Master.isEmpty()) << qPrintable(FSim.Line);
    // A coloured human name served by at least one answering server.
    QString name;
    // Picks the first coloured name on an answering server, with its colour codes removed, so that
    // --find must ignore colour codes to match it.
    for (const TServed& s : FServed) {
        for (const QString& n : s.Names) {
            if (!s.Silent && name.isEmpty() && n.contains(u'^'))
                name = Plain(n);
        }
    }
    ASSERT_FALSE(name.isEmpty());
    // Asks in the other case. An all-lowercase name is asked in upper case and any other name in
    // lower case, for example "RedFox" as "redfox".
    const QString asked = name.toLower() == name ? name.toUpper() : name.toLower();
    // A substring match that ignores case, so a player whose plain name merely contains the chosen
    // name also counts as found.
    const auto holds = [&](const QString& ARaw) { return Plain(ARaw).contains(name, Qt::CaseInsensitive); };
    const std::set<int> expected = Expected([&](const TServed& s) { return std::any_of(s.Names.begin(), s.Names.end(), holds); });

    const TRun run = Run({u"--find"_s, asked});
    ASSERT_EQ(run.Exit, 0) << run.Err.constData();
    const QJsonObject o = QJsonDocument::fromJson(run.Out).object();
    EXPECT_EQ(Ids(o), expected);
    for (const QJsonValue& v : o[u"servers"_s].toArray()) {
        for (const QJsonValue& p : v.toObject()[u"players"_s].toArray()) {
            const QJsonObject player = p.toObject();
            ASSERT_TRUE(player.contains(u"found"_s));
            // Every listed player carries "found", and it must be true exactly when its plain name
            // holds the asked name.
            EXPECT_EQ(player[u"found"_s].toBool(), holds(player[u"name"_s].toString())) << qPrintable(player[u"name"_s].toString());
        }
    }

    // The text names the matching players of each server, in their order.
    const QString text = QString::fromUtf8(Run({u"--find"_s, asked}, false).Out);
    // The text output reports the number of matched servers on its own padded line.
    EXPECT_TRUE(text.contains(u"\nmatched    %1\n"_s.arg(expected.size()))) << qPrintable(text);
    for (const int id : expected) {
        QStringList found;
        // Ids count from 1 in network order, so id - 1 indexes FServed.
        for (const QString& n : FServed[static_cast<std::size_t>(id - 1)].Names) {
            if (holds(n))
                found << u'"' + Plain(n) + u'"';
        }
        // Each server's block gives its id and then its found players quoted and comma-separated,
        // in the server's own order.
        EXPECT_TRUE(text.contains(u"\nmaster id  %1\nfound      %2\n"_s.arg(id).arg(found.join(u", "_s)))) << id;
    }
}

TEST_F(QueryFilter, NothingMatchedExitsOne)
{
    ASSERT_FALSE(FSim.Master.isEmpty()) << qPrintable(FSim.Line);
    // None of these matches any server. "CT" is expected to exit 1 like the others, not with the
    // usage code 2.
    for (const QStringList& filters : {QStringList{u"--map"_s, u"nowhere"_s}, QStringList{u"--find"_s, u"nobody here"_s},
                                       QStringList{u"--gametype"_s, u"CT"_s}}) {
        const TRun run = Run(filters);
        EXPECT_EQ(run.Exit, 1) << qPrintable(filters.join(u' '));
        const QJsonObject o = QJsonDocument::fromJson(run.Out).object();
        EXPECT_TRUE(o[u"servers"_s].toArray().isEmpty()) << qPrintable(filters.join(u' '));
        EXPECT_EQ(o[u"listed"_s].toInt(), 80);
    }
    const TRun text = Run({u"--map"_s, u"nowhere"_s}, false);
    EXPECT_EQ(text.Exit, 1);
    // Even with no match, the text ends with the listed count and a zero matched count.
    EXPECT_TRUE(text.Out.endsWith("servers    80\nmatched    0\n")) << text.Out.constData();
}

// A reply waits for its server's delay, so a server slower than the limit
// can never pass; one far below it always does unless the machine stalls.
TEST(QueryFilterPing, MaxPingKeepsTheFastServers)
{
    // Delays of 0 to 700 ms against a limit of 400 make some servers too slow by design. Seed 4 is
    // expected to produce both kinds, which the checks below confirm.
    TNetworkOptions options;
    options.Servers = 30;
    options.DelayMinMs = 0;
    options.DelayMaxMs = 700;
    options.Seed = 4;
    TSim sim(SimArgs(options));
    ASSERT_FALSE(sim.Master.isEmpty()) << qPrintable(sim.Line);
    constexpr int Limit = 400;
    const TRun run = RunTool(Query, {u"master"_s, sim.Master, u"--threads"_s, u"30"_s, u"--json"_s, u"--max-ping"_s,
                                     QString::number(Limit)});
    ASSERT_EQ(run.Exit, 0) << run.Err.constData();
    const QJsonObject o = QJsonDocument::fromJson(run.Out).object();
    const std::set<int> ids = Ids(o);
    int fast = 0;
    int slow = 0;
    for (const TServed& s : Served(options)) {
        // Servers between 200 and 400 ms are not checked either way, because scheduling can push
        // their ping to either side of the limit.
        if (s.DelayMs > Limit) {
            ++slow;
            EXPECT_FALSE(ids.count(s.MasterId)) << s.MasterId << " waits " << s.DelayMs << " ms";
        } else if (s.DelayMs < Limit / 2) {
            ++fast;
            EXPECT_TRUE(ids.count(s.MasterId)) << s.MasterId << " waits " << s.DelayMs << " ms";
        }
    }
    // Both groups must be non-empty, or one of the checks above would have tested nothing.
    EXPECT_GT(fast, 0);
    EXPECT_GT(slow, 0);
    // Every server the tool lists must also report a ping within the limit.
    for (const QJsonValue& v : o[u"servers"_s].toArray())
        EXPECT_LE(v.toObject()[u"ping"_s].toDouble(), Limit);
}

TEST(QueryFilterUsage, BadFilterValuesExitTwoWithAMessage)
{
    // Covers non-numbers, negative and too-large pings, missing and empty values, repeated filters
    // and --nearby. Each case names the option the message must mention.
    const struct
    {
        QStringList Args;
        const char* Says;
    } cases[] = {
        {{u"--max-ping"_s, u"fast"_s}, "--max-ping"},
        {{u"--max-ping"_s, u"-1"_s}, "--max-ping"},
        {{u"--max-ping"_s, u"99999999999"_s}, "--max-ping"},
        {{u"--max-ping"_s}, "--max-ping"},
        {{u"--find"_s}, "--find"},
        {{u"--find"_s, u""_s}, "--find"},
        {{u"--map"_s, u""_s}, "--map"},
        {{u"--gametype"_s}, "--gametype"},
        {{u"--not-full"_s, u"--not-full"_s}, "--not-full"},
        {{u"--map"_s, u"q3dm1"_s, u"--map"_s, u"q3dm6"_s}, "--map"},
        {{u"--nearby"_s}, "--nearby"},
    };
    for (const auto& c : cases) {
        // No master listens there: a usage error must come before any query.
        const TRun run = RunTool(Query, QStringList{u"master"_s, u"127.0.0.1:"_s + QString::number(TFakeUdpServer::ClosedPort())} + c.Args);
        EXPECT_EQ(run.Exit, 2) << qPrintable(c.Args.join(u' '));
        EXPECT_TRUE(run.Out.isEmpty());
        EXPECT_TRUE(run.Err.startsWith("portolan-query: ")) << run.Err.constData();
        EXPECT_TRUE(run.Err.contains(c.Says)) << run.Err.constData();
    }
}

TEST(QueryFilterUsage, AFilterExitsOneWhenTheMasterDoesNotAnswer)
{
    // With no handler, the server records requests but never replies, so the master stays silent.
    TFakeUdpServer silent;
    const TRun run = RunTool(Query, {u"master"_s, u"127.0.0.1:"_s + QString::number(silent.Port()), u"--not-empty"_s});
    EXPECT_EQ(run.Exit, 1);
    // Even with no answer, the text output still reports zero matches.
    EXPECT_TRUE(run.Out.contains("matched    0\n")) << run.Out.constData();
}

TEST(QueryFilterUsage, HelpShowsEveryFilterWithAnExample)
{
    const TRun run = RunTool(Query, {u"--help"_s});
    ASSERT_EQ(run.Exit, 0);
    // "master --help" must print the same text as the plain --help.
    EXPECT_EQ(RunTool(Query, {u"master"_s, u"--help"_s}).Out, run.Out);
    const QString help = QString::fromUtf8(run.Out);
    QStringList examples;
    for (const QString& line : help.split(u'\n')) {
        // Example lines are indented by two spaces and start with the master command.
        if (line.startsWith(u"  portolan-query master "_s))
            examples << line;
    }
    for (const char* filter : {"--find", "--not-empty", "--not-full", "--no-password", "--max-ping", "--gametype", "--map"}) {
        const QString option = QLatin1String(filter);
        EXPECT_TRUE(help.contains(u"\n  "_s + option + u' ')) << filter;
        // Requiring a space before the option and a space or the line end after it counts only
        // whole options, not the start of a longer option name.
        EXPECT_TRUE(std::any_of(examples.begin(), examples.end(), [&](const QString& e) { return e.contains(u' ' + option + u' ') || e.endsWith(u' ' + option); }))
            << filter;
    }
}

} // namespace
