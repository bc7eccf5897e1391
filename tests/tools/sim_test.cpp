// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/udp_socket.h"
#include "quake/master_reply.h"
#include "support/run_tool.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// Path of the sim tool.
const QString Sim = QStringLiteral(PORTOLAN_BIN_DIR) + u"/portolan-sim"_s;
// System-chosen ports, one server and a lifetime of 1, so an accepted command line runs to its own
// exit.
const QStringList Quick{u"--port"_s, u"0"_s, u"--server-port"_s, u"0"_s, u"--servers"_s, u"1"_s, u"--lifetime"_s, u"1"_s};

TEST(Sim, RefusesValuesThatAreNoNumberInRange)
{
    // --silent must refuse NaN, infinity, a fraction above 100, negative values and trailing
    // letters; --max-pending must be a positive number.
    const QStringList cases[] = {
        {u"--silent"_s, u"nan"_s},       {u"--silent"_s, u"-nan"_s},    {u"--silent"_s, u"inf"_s},
        {u"--silent"_s, u"100.5"_s},     {u"--silent"_s, u"-1"_s},      {u"--silent"_s, u"5x"_s},
        {u"--max-pending"_s, u"0"_s},    {u"--max-pending"_s, u"ten"_s},
    };
    for (const QStringList& option : cases) {
        const TRun run = RunTool(Sim, Quick + option, 20000);
        EXPECT_EQ(run.Exit, 2) << option.join(u' ').toStdString();
        EXPECT_TRUE(run.Err.contains("bad value")) << run.Err.constData();
    }
    // A fractional --silent within range, such as 12.5, is accepted.
    const TRun fine = RunTool(Sim, Quick + QStringList{u"--silent"_s, u"12.5"_s, u"--max-pending"_s, u"10"_s}, 20000);
    EXPECT_EQ(fine.Exit, 0) << fine.Err.constData();
}

// Requests for a server whose replies wait 2 s pile up; only as many as the
// limit are kept, the rest are dropped.
TEST(Sim, HeldBackRepliesAreBounded)
{
    constexpr int Limit = 20;
    QProcess sim;
    sim.start(Sim, QStringList{u"--port"_s, u"0"_s, u"--server-port"_s, u"0"_s, u"--servers"_s, u"1"_s, u"--delay"_s,
                               u"2000"_s, u"--max-pending"_s, QString::number(Limit), u"--lifetime"_s, u"60"_s});
    // Waits up to 10 s per read until the sim's first whole line is ready; the loop body is empty
    // because the condition does the waiting.
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QString line = QString::fromUtf8(sim.readLine());
    // The master port is taken from the start line.
    const auto match = QRegularExpression(u"master 127\\.0\\.0\\.1:(\\d+),"_s).match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();

    platform::TUdpSocket master;
    // Asks the master for its list; the single record is the one server.
    ASSERT_TRUE(master.Send(u"127.0.0.1"_s, std::uint16_t(match.captured(1).toUInt()), MasterRequest, MasterRequestSize));
    std::vector<char> buffer(8192, 0);
    ASSERT_GT(master.Receive(buffer.data(), buffer.size(), 5000), 0);
    const auto records = ReadMasterReply(buffer.data(), buffer.size());
    ASSERT_TRUE(records && records->size() == 1);

    platform::TUdpSocket server;
    // All 200 requests, each with its own suffix, reach the server long before any 2 s reply is
    // due.
    for (int i = 0; i < 10 * Limit; ++i) {
        const std::string request = "\xFF\xFF\xFF\xFFgetstatus c" + std::to_string(i);
        ASSERT_TRUE(server.Send(records->front().Host, records->front().Port, request.data(), request.size()));
    }
    int replies = 0;
    // A 4 s window covers the 2 s delay with room to spare, and 100 ms receive timeouts keep the
    // loop checking the clock.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4000);
    while (std::chrono::steady_clock::now() < until) {
        if (server.Receive(buffer.data(), buffer.size(), 100) > 0)
            ++replies;
    }
    EXPECT_EQ(replies, Limit);
    // The sim would otherwise live for 60 s, so it is killed and reaped here.
    sim.kill();
    sim.waitForFinished();
}

} // namespace
