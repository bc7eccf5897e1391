// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/main_thread.h"
#include "quake/server.h"
#include "support/udp_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using TReplies = std::vector<TFakeUdpServer::TReply>;

namespace {

// Four cvars and two player lines; the tests below expect this reply to give MapTime 72 and "de"
// as the first player's Tld.
const QByteArray GoodReply = StatusReply("\\sv_hostname\\^1Test\\ts_version\\2.2\\g_gametype\\0\\Info\\1a\t3\t1 1\tde us\n"
                                         "12 34 \"one\"\n0 0 \"two\"\n");

// Opens the protected query clock and refusal check, so tests can read them and move the clock
// instead of waiting between queries.
class TTestServer : public TQuakeServer
{
public:
    explicit TTestServer(std::uint16_t APort) : TQuakeServer(u"127.0.0.1"_s, APort) {}
    // Moves the last query into the past, so tests need not sleep 2 s.
    void Age(double AMs) { FLastQuery = FLastQuery.load() - AMs / 86400000.0; }
    bool CanQueryNow() const { return CanQuery(); }
    double LastQuery() const { return FLastQuery.load(); }
};

// Handler that answers every request with the same single datagram, with the reply's other fields
// left at their defaults.
TFakeUdpServer::THandler Always(QByteArray AReply)
{
    return [AReply](const QByteArray&) { return TReplies{{AReply}}; };
}

} // namespace

TEST(StatusQuery, ParsesAReplyOnRealSockets)
{
    TFakeUdpServer game(Always(GoodReply));
    TTestServer s(game.Port());
    int received = 0;
    // The callback gets the record twice, as sender and as server, and both must be this record.
    s.SetOnReceived([&](TQuakeServer* ASender, TQuakeServer* AServer) {
        EXPECT_EQ(ASender, &s);
        EXPECT_EQ(AServer, &s);
        ++received;
    });
    EXPECT_TRUE(s.StatusQuery());
    // Checks the exact request bytes the query sends.
    EXPECT_EQ(game.LastRequest(), QByteArray("\xFF\xFF\xFF\xFFgetstatus"));
    EXPECT_EQ(received, 1);
    // An answered query resets Timeout to 0 and gives a ping under a second.
    EXPECT_EQ(s.Timeout, 0);
    EXPECT_GE(s.Ping, 0.0);
    EXPECT_LT(s.Ping, 1000.0);
    EXPECT_EQ(s.GetCvar(u"SV_HOSTNAME"_s), u"^1Test"_s);
    ASSERT_EQ(s.Players.size(), 2u);
    EXPECT_EQ(s.Players[0]->Tld, u"de"_s);
    EXPECT_EQ(s.MapTime, 72);
}

// A query with no answer waits out its time (Ping at least 990) but keeps the cvars and players
// from the earlier reply.
TEST(StatusQuery, TimeOutKeepsTheLastReply)
{
    TFakeUdpServer game(Always(GoodReply));
    TTestServer s(game.Port());
    // A fresh record starts with Ping -1 and Timeout 1.
    EXPECT_EQ(s.Ping, -1.0);
    EXPECT_EQ(s.Timeout, 1);
    ASSERT_TRUE(s.StatusQuery());

    // An empty handler makes the fake server stay silent.
    game.SetHandler({});
    // Moves the last query 2.1 s back, past the two-second refusal tested below.
    s.Age(2100);
    EXPECT_FALSE(s.StatusQuery());
    EXPECT_EQ(game.RequestCount(), 2);
    // Timeout counts misses since the last answer: 0 after the answer, 1 after this miss.
    EXPECT_EQ(s.Timeout, 1);
    EXPECT_GE(s.Ping, 990.0);
    EXPECT_EQ(s.Players.size(), 2u);
    EXPECT_EQ(s.GetCvarCount(), 4);
}

// From the starting Timeout of 1, one miss gives 2; a later answer resets it to 0.
TEST(StatusQuery, NewRecordTimesOutTwiceThenAnswers)
{
    TFakeUdpServer game;
    TTestServer s(game.Port());
    EXPECT_FALSE(s.StatusQuery());
    EXPECT_EQ(s.Timeout, 2);
    game.SetHandler(Always(GoodReply));
    s.Age(2100);
    EXPECT_TRUE(s.StatusQuery());
    EXPECT_EQ(s.Timeout, 0);
}

TEST(StatusQuery, IgnoresOtherSendersAndParsesTheServersReply)
{
    // The first datagram carries the true flag and is ignored; the real reply follows 20 ms later,
    // and only its cvars and players are kept.
    TFakeUdpServer game([](const QByteArray&) {
        return TReplies{{StatusReply("\\from\\stranger\n"), true}, {GoodReply, false, 20}};
    });
    TTestServer s(game.Port());
    EXPECT_TRUE(s.StatusQuery());
    EXPECT_EQ(s.GetCvar(u"from"_s, u"none"_s), u"none"_s);
    EXPECT_EQ(s.Players.size(), 2u);
}

// Ignored datagrams alone leave the query unanswered, so it waits the full time and counts a miss.
TEST(StatusQuery, OnlyStrangersMeansUnanswered)
{
    TFakeUdpServer game([](const QByteArray&) { return TReplies{{GoodReply, true}}; });
    TTestServer s(game.Port());
    EXPECT_FALSE(s.StatusQuery());
    EXPECT_EQ(s.Timeout, 2);
    EXPECT_GE(s.Ping, 990.0);
}

// A datagram without the status header clears cvars and players, yet counts as an answer: the
// callback fires and Timeout is 0, although the query returns false.
TEST(StatusQuery, NonStatusDatagramEmptiesTheRecordAndCountsAsAnswer)
{
    TFakeUdpServer game(Always(GoodReply));
    TTestServer s(game.Port());
    ASSERT_TRUE(s.StatusQuery());
    game.SetHandler(Always("\xFF\xFF\xFF\xFFprint\nhello\n"));
    s.Age(2100);
    int received = 0;
    s.SetOnReceived([&](TQuakeServer*, TQuakeServer*) { ++received; });
    EXPECT_FALSE(s.StatusQuery());
    EXPECT_EQ(received, 1);
    EXPECT_EQ(s.Timeout, 0);
    EXPECT_EQ(s.GetCvarCount(), 0);
    EXPECT_TRUE(s.Players.empty());
    EXPECT_EQ(s.MapTime, 72) << "Info values are never reset";
}

// Both cases must end well before the full wait (Ping under 900) while still counting as a miss.
TEST(StatusQuery, EmptyDatagramOrClosedPortEndEarlyAsUnanswered)
{
    TFakeUdpServer empty(Always(QByteArray()));
    for (const std::uint16_t port : {empty.Port(), TFakeUdpServer::ClosedPort()}) {
        // The empty-datagram port comes first in the list, so it is checked even where the
        // closed-port case is skipped.
        if (port != empty.Port() && !ClosedPortsAreReported())
            GTEST_SKIP() << "this system does not report closed ports";
        TTestServer s(port);
        EXPECT_FALSE(s.StatusQuery());
        EXPECT_EQ(s.Timeout, 2);
        EXPECT_GE(s.Ping, 0.0);
        EXPECT_LT(s.Ping, 900.0) << "port " << port;
    }
}

// The reply is exactly BufferSize (8192) bytes, leaving no spare byte in the buffer.
TEST(StatusQuery, ReadsAReplyThatFillsTheWholeBuffer)
{
    QByteArray reply = StatusReply("\\k\\");
    // The filler leaves one byte for the closing line break.
    reply += QByteArray(static_cast<qsizetype>(TQuakeServer::BufferSize) - reply.size() - 1, 'v');
    reply += '\n';
    ASSERT_EQ(reply.size(), 8192);
    TFakeUdpServer game(Always(reply));
    TTestServer s(game.Port());
    EXPECT_TRUE(s.StatusQuery());
    // The value gets every byte except the 23 taken by the header, the key with its backslashes
    // and the line break.
    EXPECT_EQ(s.GetCvar(u"k"_s).size(), 8192 - 23);
}

// A bad player line makes the query return false, but it still counts as answered, keeps what came
// before it and skips the Info step.
TEST(StatusQuery, MalformedPlayerLineEndsAsAFailedQuery)
{
    TFakeUdpServer game(Always(StatusReply("\\a\\b\\ts_version\\2.2\\Info\\1\t1\n1 2 \"ok\"\nbad line\n3 4 \"x\"\n")));
    TTestServer s(game.Port());
    int received = 0;
    s.SetOnReceived([&](TQuakeServer*, TQuakeServer*) { ++received; });
    bool result = true;
    EXPECT_NO_THROW(result = s.StatusQuery());
    EXPECT_FALSE(result);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(s.Timeout, 0);
    EXPECT_LT(s.Ping, 1000.0);
    EXPECT_EQ(s.GetCvar(u"a"_s), u"b"_s);
    ASSERT_EQ(s.Players.size(), 1u);
    // MapTime stays 0 because the Info step does not run after a bad player line.
    EXPECT_EQ(s.MapTime, 0);
    EXPECT_FALSE(s.CanQueryNow()) << "the query counts as performed";
}

// Within about two seconds of the last query, a query is refused: nothing is sent, the callback
// stays silent and the query time is unchanged.
TEST(StatusQuery, RefusedWithinTwoSecondsOfTheLastQuery)
{
    TFakeUdpServer game(Always(GoodReply));
    TTestServer s(game.Port());
    EXPECT_TRUE(s.CanQueryNow());
    ASSERT_TRUE(s.StatusQuery());
    const double last = s.LastQuery();
    int received = 0;
    s.SetOnReceived([&](TQuakeServer*, TQuakeServer*) { ++received; });
    EXPECT_FALSE(s.StatusQuery());
    EXPECT_EQ(game.RequestCount(), 1);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(s.LastQuery(), last);
    // 1.9 s after the last query is still too soon; 2.1 s is enough.
    s.Age(1900);
    EXPECT_FALSE(s.CanQueryNow());
    s.Age(200);
    EXPECT_TRUE(s.CanQueryNow());
    EXPECT_TRUE(s.StatusQuery());
    EXPECT_EQ(received, 1);
}

// Both the received callback and the finish callback run on the main thread, received first.
TEST(StatusQueryAsync, NotifiesThenFinishesOnTheMainThread)
{
    TFakeUdpServer game(Always(GoodReply));
    TTestServer s(game.Port());
    std::vector<std::string> order;
    s.SetOnReceived([&](TQuakeServer*, TQuakeServer*) {
        EXPECT_TRUE(platform::IsMainThread());
        order.push_back("received");
    });
    bool finished = false;
    s.StatusQueryAsync([&] {
        EXPECT_TRUE(platform::IsMainThread());
        order.push_back("finish");
        finished = true;
    });
    // Spins the event loop so the queued callbacks can be delivered.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(order, (std::vector<std::string>{"received", "finish"}));
}

// The reply is held for 300 ms, so the second call arrives while the first query runs and is
// dropped, finish callback included.
TEST(StatusQueryAsync, ASecondCallWhileRunningIsDropped)
{
    TFakeUdpServer game([](const QByteArray&) { return TReplies{{GoodReply, false, 300}}; });
    TTestServer s(game.Port());
    int first = 0, second = 0;
    s.StatusQueryAsync([&] { ++first; });
    s.StatusQueryAsync([&] { ++second; });
    while (first == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // About 200 ms more of event processing gives any second finish a chance to show up.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(game.RequestCount(), 1);
}

// The blocking query before it puts this one inside the refusal window; its finish callback still
// runs.
TEST(StatusQueryAsync, ARefusedQueryStillFinishesButDoesNotNotify)
{
    TFakeUdpServer game(Always(GoodReply));
    TTestServer s(game.Port());
    ASSERT_TRUE(s.StatusQuery());
    int received = 0, finished = 0;
    s.SetOnReceived([&](TQuakeServer*, TQuakeServer*) { ++received; });
    s.StatusQueryAsync([&] { ++finished; });
    while (finished == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(game.RequestCount(), 1);
}

// Destroying the record while a delayed query runs still delivers the received callback before the
// destructor returns.
TEST(StatusQueryAsync, DestroyingTheRecordWaitsAndServesTheHandOver)
{
    TFakeUdpServer game([](const QByteArray&) { return TReplies{{GoodReply, false, 100}}; });
    int received = 0;
    {
        TTestServer s(game.Port());
        s.SetOnReceived([&](TQuakeServer*, TQuakeServer*) { ++received; });
        s.StatusQueryAsync();
    }
    EXPECT_EQ(received, 1);
}
