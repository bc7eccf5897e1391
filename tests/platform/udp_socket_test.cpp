// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/udp_socket.h"
#include "support/udp_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using platform::TUdpSocket;

TEST(TUdpSocket, ReceivesOnlyFromThePeerItSentTo)
{
    // The server answers with two replies. Only "peer" may come out of Receive, so the reply
    // flagged true must be discarded as not coming from the address that was sent to.
    TFakeUdpServer server([](const QByteArray&) {
        return std::vector<TFakeUdpServer::TReply>{{"stranger", true}, {"peer"}};
    });
    TUdpSocket socket;
    ASSERT_TRUE(socket.Send(QStringLiteral("127.0.0.1"), server.Port(), "hi", 2));
    char buffer[8192];
    // Receive returns the number of bytes read, and that count builds the compared QByteArray.
    const int n = socket.Receive(buffer, sizeof(buffer), 2000);
    EXPECT_EQ(QByteArray(buffer, n), QByteArray("peer"));
    EXPECT_EQ(server.LastRequest(), QByteArray("hi"));
}

TEST(TUdpSocket, ResolvesHostNames)
{
    TFakeUdpServer server([](const QByteArray&) { return std::vector<TFakeUdpServer::TReply>{{"ok"}}; });
    TUdpSocket socket;
    ASSERT_TRUE(socket.Send(QStringLiteral("localhost"), server.Port(), "x", 1));
    char buffer[64];
    // The result is the byte count of "ok".
    EXPECT_EQ(socket.Receive(buffer, sizeof(buffer), 2000), 2);
}

TEST(TUdpSocket, SilenceIsATimeOutAndAClosedPortAnError)
{
    TFakeUdpServer silent;
    TUdpSocket quiet;
    ASSERT_TRUE(quiet.Send(QStringLiteral("127.0.0.1"), silent.Port(), "x", 1));
    char buffer[64];
    // A peer that never answers gives 0, the time-out result.
    EXPECT_EQ(quiet.Receive(buffer, sizeof(buffer), 100), 0);

    if (!ClosedPortsAreReported())
        GTEST_SKIP() << "this system does not report closed ports";
    TUdpSocket refused;
    ASSERT_TRUE(refused.Send(QStringLiteral("127.0.0.1"), TFakeUdpServer::ClosedPort(), "x", 1));
    // A refused port is reported as -1, distinct from the 0 of silence.
    EXPECT_EQ(refused.Receive(buffer, sizeof(buffer), 5000), -1);
}

TEST(TUdpSocket, SendFailsForBadTargetsAndReceiveThenTimesOut)
{
    TUdpSocket socket;
    // Port 0, an empty host and a name under the reserved .invalid domain are each refused by
    // Send.
    EXPECT_FALSE(socket.Send(QStringLiteral("127.0.0.1"), 0, "x", 1));
    EXPECT_FALSE(socket.Send(QString(), 27960, "x", 1));
    EXPECT_FALSE(socket.Send(QStringLiteral("no-such-host.invalid"), 27960, "x", 1));
    char buffer[64];
    // After only failed sends, Receive still just times out with 0 rather than reporting an error.
    EXPECT_EQ(socket.Receive(buffer, sizeof(buffer), 50), 0);
}
