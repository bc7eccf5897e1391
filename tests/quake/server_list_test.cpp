// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/server_list.h"

#include "platform/main_thread.h"
#include "support/pump.h"
#include "support/udp_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

// Answers every request with a single copy of AReply and no delay.
TFakeUdpServer::THandler Answer(QByteArray AReply)
{
    return [AReply](const QByteArray&) { return std::vector<TFakeUdpServer::TReply>{{AReply}}; };
}

// A well-formed status reply with two server cvars and one player line.
const QByteArray GoodReply = StatusReply("\\sv_hostname\\Test\\g_gametype\\0\n3 20 \"alpha\"\n");
// A player line whose score is not a number.
const QByteArray MalformedReply = StatusReply("\\sv_hostname\\Bad\nscore 20 \"alpha\"\n");

// A set of game servers on loopback, each in the list under its own port.
struct TNetwork
{
    // Each fake server gets its own loopback port; AddTo creates one list entry per port.
    TNetwork(int ACount, const TFakeUdpServer::THandler& AReply)
    {
        for (int i = 0; i < ACount; ++i)
            Peers.push_back(std::make_unique<TFakeUdpServer>(AReply));
    }
    void AddTo(TQuakeServerList& AList)
    {
        for (const auto& peer : Peers)
            AList.GetServer(Loopback, peer->Port(), true);
    }
    // Sums the requests every peer has seen, to check that no server was queried twice.
    int TotalRequests() const
    {
        int total = 0;
        for (const auto& peer : Peers)
            total += peer->RequestCount();
        return total;
    }
    std::vector<std::unique_ptr<TFakeUdpServer>> Peers;
};

// A record that counts its destruction, to see the list free what it owns.
class TCountedServer : public TQuakeServer
{
public:
    TCountedServer(const QString& AHost, std::uint16_t APort, std::atomic<int>& AFreed)
        : TQuakeServer(AHost, APort), FFreed(AFreed)
    {
    }
    // FFreed refers to a counter outside the record, so the counter must outlive the list that
    // frees it.
    ~TCountedServer() override { ++FFreed; }

private:
    std::atomic<int>& FFreed;
};

TEST(ServerListLookup, ByIndexOutsideTheListGivesNone)
{
    TQuakeServerList list;
    list.GetServer(Loopback, 27960, true);
    // Both -1 and an index equal to the count give nullptr.
    EXPECT_EQ(list.GetServer(-1), nullptr);
    EXPECT_EQ(list.GetServer(1), nullptr);
    EXPECT_NE(list.GetServer(0), nullptr);
}

TEST(ServerListLookup, HostComparesWithoutAsciiCaseAndPortExactly)
{
    TQuakeServerList list;
    // With create false a missing address gives nullptr; with create true the host is stored as
    // written.
    EXPECT_EQ(list.GetServer(QStringLiteral("Example.ORG"), 27960, false), nullptr);
    TQuakeServer* first = list.GetServer(QStringLiteral("Example.ORG"), 27960, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Host, QStringLiteral("Example.ORG"));
    EXPECT_EQ(first->Ping, -1.0);
    EXPECT_EQ(first->Timeout, 1);
    EXPECT_EQ(list.GetServer(QStringLiteral("example.org"), 27960, true), first);
    TQuakeServer* second = list.GetServer(QStringLiteral("example.org"), 27961, true);
    EXPECT_NE(second, first);
    EXPECT_EQ(list.GetServerCount(), 2);
    EXPECT_EQ(list.GetServer(1), second);
}

TEST(ServerListLookup, ByAddressText)
{
    TQuakeServerList list;
    TQuakeServer* known = list.GetServer(QStringLiteral("game.example"), 27960, true);
    EXPECT_EQ(list.GetServer(QStringLiteral("GAME.example:27960"), false), known);
    EXPECT_EQ(list.GetServer(QStringLiteral("game.example:27961"), false), nullptr);

    // A created record carries the address of the text, so the next lookup finds it.
    TQuakeServer* created = list.GetServer(QStringLiteral("other.example:27963"), true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Host, QStringLiteral("other.example"));
    EXPECT_EQ(created->Port, 27963);
    EXPECT_EQ(list.GetServer(QStringLiteral("OTHER.example:27963"), true), created);

    // Rejected even with create true: no port, empty host or port, port 0 or above 65535, a
    // leading zero, a sign, or a non-digit. None of them adds an entry.
    for (const char* text : {"no-port", "host:", ":27960", "host:0", "host:65536", "host:027960", "host:+1", "host:x"})
        EXPECT_EQ(list.GetServer(QString::fromLatin1(text), true), nullptr) << text;
    EXPECT_EQ(list.GetServerCount(), 2);
}

TEST(ServerListLookup, Removals)
{
    TQuakeServerList list;
    std::atomic<int> freed{0};
    {
        platform::TWriteLock lock(list.Sync);
        // Two records of one address can only come from outside the lookups.
        for (std::uint16_t port : {1, 2, 1, 3})
            list.Servers.push_back(std::make_unique<TCountedServer>(QStringLiteral("h"), port, freed));
    }
    list.DeleteServer(-1);
    list.DeleteServer(4);
    EXPECT_EQ(list.GetServerCount(), 4);

    // Both h:1 entries go, leaving ports 2 and 3; freed reaches 2, so the list destroys what it
    // removes.
    list.DeleteServer(QStringLiteral("H"), 1); // every match
    ASSERT_EQ(list.GetServerCount(), 2);
    EXPECT_EQ(list.GetServer(0)->Port, 2);
    EXPECT_EQ(freed, 2);

    // No entry has port 4, so nothing is removed.
    list.DeleteServer(QStringLiteral("h:4"));
    EXPECT_EQ(list.GetServerCount(), 2);
    list.DeleteServer(QStringLiteral("H:3"));
    ASSERT_EQ(list.GetServerCount(), 1);
    list.DeleteServer(0);
    EXPECT_EQ(list.GetServerCount(), 0);
    EXPECT_EQ(freed, 4);
}

TEST(ServerListLookup, ConcurrentCreatesAddEachAddressOnce)
{
    TQuakeServerList list;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&list] {
            for (std::uint16_t port = 1; port <= 50; ++port)
                list.GetServer(Loopback, port, true);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Four threads each create ports 1 to 50, and exactly 50 entries result, so lookup and
    // insertion act as one step.
    EXPECT_EQ(list.GetServerCount(), 50);
}

// Lookups go through an index beside the list; it must follow records put
// into the list directly and positions that move when one is removed.
TEST(ServerListLookup, ByAddressFollowsAppendsAndRemovals)
{
    // Declared first: the list's destructor still counts into it.
    std::atomic<int> freed{0};
    TQuakeServerList list;
    for (std::uint16_t port = 1; port <= 5; ++port)
        list.GetServer(QStringLiteral("h"), port, true);
    EXPECT_EQ(list.GetServer(QStringLiteral("H"), 3, false), list.GetServer(2));
    {
        platform::TWriteLock lock(list.Sync);
        // Appended directly, bypassing GetServer, yet the next lookup finds it at index 5.
        list.Servers.push_back(std::make_unique<TCountedServer>(QStringLiteral("direct"), 9, freed));
    }
    EXPECT_EQ(list.GetServer(QStringLiteral("DIRECT"), 9, false), list.GetServer(5));

    list.DeleteServer(1);
    list.DeleteServer(QStringLiteral("h"), 4);
    // Removing index 1 (port 2) and then port 4 leaves ports 1, 3 and 5 at positions 0 to 2. The
    // direct entry moves to 3, and removed ports give nullptr.
    const std::pair<std::uint16_t, int> expected[] = {{1, 0}, {2, -1}, {3, 1}, {4, -1}, {5, 2}};
    for (const auto& [port, position] : expected) {
        EXPECT_EQ(list.GetServer(QStringLiteral("h"), port, false), position < 0 ? nullptr : list.GetServer(position))
            << port;
    }
    EXPECT_EQ(list.GetServer(QStringLiteral("direct"), 9, false), list.GetServer(3));
    TQuakeServer* again = list.GetServer(QStringLiteral("h"), 2, true);
    EXPECT_EQ(again, list.GetServer(4)) << "added again at the end";
    EXPECT_EQ(list.GetServerCount(), 5);
}

// Records every OnReceived notification and each completion callback, and checks that both run on
// the main thread. ReceivedAtLastFinish holds how many notifications had arrived when the latest
// completion ran.
struct TRunProbe
{
    void Install(TQuakeServerList& AList)
    {
        AList.SetOnReceived([this](TQuakeServer* ASender, TQuakeServer* AServer) {
            EXPECT_TRUE(platform::IsMainThread());
            EXPECT_EQ(ASender, AServer);
            Received.push_back(AServer);
        });
    }
    std::function<void()> Finish()
    {
        return [this] {
            EXPECT_TRUE(platform::IsMainThread());
            ++Finished;
            ReceivedAtLastFinish = Received.size();
        };
    }
    std::vector<TQuakeServer*> Received;
    int Finished = 0;
    std::size_t ReceivedAtLastFinish = 0;
};

TEST(BulkRefresh, TenServersOverThreeWorkersAreEachQueriedOnce)
{
    TNetwork network(10, Answer(GoodReply));
    TQuakeServerList list;
    network.AddTo(list);
    TRunProbe probe;
    probe.Install(list);

    list.QueryAllAsync(probe.Finish(), 3);
    // Three workers give three completion callbacks, one each.
    ASSERT_TRUE(PumpUntil([&] { return probe.Finished == 3; }));

    for (const auto& peer : network.Peers)
        EXPECT_EQ(peer->RequestCount(), 1);
    EXPECT_EQ(probe.Received.size(), 10u);
    EXPECT_EQ(std::set<TQuakeServer*>(probe.Received.begin(), probe.Received.end()).size(), 10u);
    // All ten notifications arrive before the last completion runs.
    EXPECT_EQ(probe.ReceivedAtLastFinish, 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(list.GetServer(i)->Timeout, 0);
        EXPECT_EQ(list.GetServer(i)->GetCvar(QStringLiteral("sv_hostname")), QStringLiteral("Test"));
    }
}

// A list that tells whether a worker of its last run is still alive.
class TWatchedList : public TQuakeServerList
{
public:
    // Reads FQueryAllThreads, a member inherited from TQuakeServerList. Running is true while any
    // thread exists and has not Finished.
    bool Running() const
    {
        return std::any_of(FQueryAllThreads.begin(), FQueryAllThreads.end(),
                           [](const auto& AThread) { return AThread && !AThread->Finished(); });
    }
};

TEST(BulkRefresh, WorkerCount)
{
    // With nothing to query every worker leaves at once and reports completion.
    TWatchedList list;
    TRunProbe probe;
    // A count of -1 starts 4 × LogicalProcessorCount workers, each reporting once.
    list.QueryAllAsync(probe.Finish(), -1);
    ASSERT_TRUE(PumpUntil([&] { return probe.Finished == static_cast<int>(4 * platform::LogicalProcessorCount()); }));

    // A call while a worker lives would be dropped and prove nothing.
    ASSERT_TRUE(PumpUntil([&] { return !list.Running(); }));
    TRunProbe none;
    list.QueryAllAsync(none.Finish(), 0);
    Pump(50);
    // A count of 0 starts no worker, so no completion is reported.
    EXPECT_EQ(none.Finished, 0);
}

TEST(BulkRefresh, CallDuringARunIsDropped)
{
    // With an empty handler the peer never answers, so the worker stays busy for the full reply
    // wait.
    TNetwork network(1, {}); // silent: the run lasts the full reply wait
    TWatchedList list;
    network.AddTo(list);
    TRunProbe first, second;
    list.QueryAllAsync(first.Finish(), 1);
    ASSERT_TRUE(PumpUntil([&] { return network.TotalRequests() == 1; }));
    list.QueryAllAsync(second.Finish(), 2);
    ASSERT_TRUE(PumpUntil([&] { return first.Finished == 1; }));
    EXPECT_EQ(second.Finished, 0);
    EXPECT_EQ(network.TotalRequests(), 1);

    // Once the worker has ended a new run starts; the server queried moments ago
    // is refused by its own query, gives no notification, but counts as done.
    ASSERT_TRUE(PumpUntil([&] { return !list.Running(); }));
    TRunProbe third;
    third.Install(list);
    list.QueryAllAsync(third.Finish(), 1);
    ASSERT_TRUE(PumpUntil([&] { return third.Finished == 1; }));
    EXPECT_TRUE(third.Received.empty());
    EXPECT_EQ(network.TotalRequests(), 1);
    EXPECT_EQ(second.Finished, 0);
}

TEST(BulkRefresh, RecentlyQueriedServerIsHandedOutWithoutNotification)
{
    TNetwork network(3, Answer(GoodReply));
    TQuakeServerList list;
    network.AddTo(list);
    // Server 0 is queried just before the run, so the run sends it no request and gives it no
    // notification.
    list.GetServer(0)->StatusQuery();
    TRunProbe probe;
    probe.Install(list);
    list.QueryAllAsync(probe.Finish(), 1);
    ASSERT_TRUE(PumpUntil([&] { return probe.Finished == 1; }));
    // Notifications follow list order with one worker; each peer gets exactly one request in
    // total.
    EXPECT_EQ(probe.Received, (std::vector<TQuakeServer*>{list.GetServer(1), list.GetServer(2)}));
    for (const auto& peer : network.Peers)
        EXPECT_EQ(peer->RequestCount(), 1);
}

TEST(BulkRefresh, QueryAllOnTheMainThreadStartsFromTheFirstServer)
{
    TNetwork network(2, Answer(GoodReply));
    TQuakeServerList list;
    network.AddTo(list);
    TRunProbe probe;
    probe.Install(list);
    // Synchronous: by the time it returns, every notification has arrived, in list order.
    list.QueryAll();
    EXPECT_EQ(probe.Received, (std::vector<TQuakeServer*>{list.GetServer(0), list.GetServer(1)}));
}

// A run completes and reports its completion whatever its queries run into.
TEST(BulkRefresh, FailingQueriesEndOnlyThemselves)
{
    struct TCase
    {
        const char* Name;
        QByteArray Reply;
        bool ThrowingHandler;
    };
    // Malformed replies and a throwing handler both still yield five requests and five
    // notifications, and both workers report completion.
    for (const TCase& c : {TCase{"malformed player lines", MalformedReply, false},
                           TCase{"handler that throws", GoodReply, true}}) {
        SCOPED_TRACE(c.Name);
        TNetwork network(5, Answer(c.Reply));
        TQuakeServerList list;
        network.AddTo(list);
        int received = 0;
        list.SetOnReceived([&](TQuakeServer*, TQuakeServer*) {
            ++received;
            if (c.ThrowingHandler)
                throw std::runtime_error("handler fault");
        });
        int finished = 0;
        list.QueryAllAsync([&] { ++finished; }, 2);
        ASSERT_TRUE(PumpUntil([&] { return finished == 2; }));
        EXPECT_EQ(received, 5);
        EXPECT_EQ(network.TotalRequests(), 5);
    }
}

TEST(BulkRefresh, OnTheMainThreadAFaultReachesTheCaller)
{
    TNetwork network(2, Answer(GoodReply));
    TQuakeServerList list;
    network.AddTo(list);
    list.SetOnReceived([](TQuakeServer*, TQuakeServer*) { throw std::runtime_error("handler fault"); });
    // The exception leaves QueryAll at the first server, so only one request is sent.
    EXPECT_THROW(list.QueryAll(), std::runtime_error);
    EXPECT_EQ(network.TotalRequests(), 1);
}

TEST(BulkRefresh, DestroyingTheListWaitsForTheWorkersAndFreesEveryServer)
{
    // Silent peers keep each of the three workers waiting on one reply when the list is destroyed.
    TNetwork network(6, {});
    std::atomic<int> freed{0};
    int received = 0;
    int finished = 0;
    auto list = std::make_unique<TQuakeServerList>();
    for (const auto& peer : network.Peers)
        list->Servers.push_back(std::make_unique<TCountedServer>(Loopback, peer->Port(), freed));
    list->SetOnReceived([&](TQuakeServer*, TQuakeServer*) { ++received; });
    list->QueryAllAsync([&] { ++finished; }, 3);
    ASSERT_TRUE(PumpUntil([&] { return network.TotalRequests() == 3; }));

    // The destructor must serve the workers' notifications or it never returns.
    list.reset();
    // All six records are freed, the three pending queries still notify, and no completion
    // callback runs.
    EXPECT_EQ(freed, 6);
    EXPECT_EQ(received, 3);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(network.TotalRequests(), 3);
}

} // namespace
