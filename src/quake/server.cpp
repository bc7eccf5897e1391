// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/server.h"

#include "helper/helper.h"
#include "platform/main_thread.h"
#include "platform/udp_socket.h"
#include "quake/status_reply.h"

#include <cmath>

namespace {
const char StatusRequest[] = "\xFF\xFF\xFF\xFFgetstatus";
}

// The player holds a reference to its server's lock, so it must not outlive the server.
TQuakePlayer::TQuakePlayer(TQuakeServer* AServer) : Sync(AServer->Sync), Server(AServer) {}

TQuakeServer::TQuakeServer() = default;

TQuakeServer::TQuakeServer(const QString& AHost, std::uint16_t APort) : Host(AHost), Port(APort) {}

TQuakeServer::~TQuakeServer()
{
    // Waits for a running query, serving its hand-overs when on the main thread.
    FStatusQueryThread.reset();
}

TQuakeServerReceived TQuakeServer::OnReceived() const
{
    return FReceived.Get();
}

void TQuakeServer::SetOnReceived(TQuakeServerReceived AHandler)
{
    FReceived.Set(std::move(AHandler));
}

bool TQuakeServer::CanQuery() const
{
    // The difference is in days, turned into milliseconds; fabs counts a clock set back like a
    // clock set forward.
    const double elapsedMs = std::fabs(NowDateTime() - FLastQuery.load()) * 86400000.0;
    // Whole seconds must exceed 1: 1999 ms gives 1 and refuses, 2000 ms gives 2 and allows.
    return static_cast<std::int64_t>(elapsedMs) / 1000 > 1;
}

bool TQuakeServer::StatusQuery()
{
    if (!CanQuery())
        return false;

    std::vector<char> buffer(BufferSize, 0);
    platform::TUdpSocket socket;
    {
        platform::TReadLock lock(Sync);
        socket.Send(Host, Port, StatusRequest, sizeof(StatusRequest) - 1);
    }
    // Ping runs from after the send to the end of the wait, so a timeout records about
    // ReplyWaitMs.
    const double start = GetTickCountPrecise();
    const int received = socket.Receive(buffer.data(), buffer.size(), ReplyWaitMs);

    bool result = false;
    {
        platform::TWriteLock lock(Sync);
        Ping = GetTickCountPrecise() - start;
        if (received <= 0) {
            // Timeout counts failures in a row; any reply resets it, even one that does not parse.
            ++Timeout;
        } else {
            Timeout = 0;
            // A malformed player line ends the query as a failed one; a hostile
            // reply must not end the worker that runs it.
            result = ParseStatusReply(*this, buffer.data(), buffer.size()) == TStatusReply::Parsed;
        }
    }
    // Stamped after the query ends, so the two-second spacing of CanQuery counts from the end.
    FLastQuery = NowDateTime();
    // The handler runs after every query, including a timeout.
    CallReceived();
    return result;
}

void TQuakeServer::CallReceived()
{
    // A copy, because the bulk refresh may set the handler from another thread meanwhile.
    const TQuakeServerReceived handler = OnReceived();
    if (!handler)
        return;
    if (platform::IsMainThread()) {
        handler(this, this);
    } else if (!platform::ApplicationTerminated()) {
        // On a worker the handler is handed to the main thread, and is skipped once the
        // application is terminating.
        platform::Synchronize([&] { handler(this, this); });
    }
}

void TQuakeServer::StatusQueryAsync(std::function<void()> AFinishProc)
{
    // Only one status worker runs per record; a finished one is freed before the next starts.
    if (FStatusQueryThread) {
        if (!FStatusQueryThread->Finished())
            return;
        FStatusQueryThread.reset();
    }
    FStatusQueryThread = std::make_unique<platform::TThread>(
        [this, AFinishProc](platform::TThread&) {
            StatusQuery();
            if (AFinishProc && !platform::ApplicationTerminated())
                platform::Synchronize(AFinishProc);
        },
        QueryStackSize);
    FStatusQueryThread->Start();
}
