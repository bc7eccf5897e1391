// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/server_list.h"

#include "platform/main_thread.h"
#include "platform/udp_socket.h"
#include "quake/master_reply.h"

#include <algorithm>
#include <chrono>

bool TQuakeServerList::MasterQuery(const QString& AHost, std::uint16_t APort)
{
    using TClock = std::chrono::steady_clock;
    // One deadline bounds the whole query, however many datagrams arrive.
    const auto deadline = TClock::now() + std::chrono::milliseconds(FMasterQueryLimitMs);
    // Starts zeroed because ReadMasterReply reads the whole buffer and stops at the first byte
    // that is not a record separator.
    std::vector<char> buffer(TQuakeServer::BufferSize, 0);
    platform::TUdpSocket socket;
    socket.SetReceiveBufferSize(MasterReceiveBufferSize);
    socket.Send(AHost, APort, MasterRequest, MasterRequestSize);

    // The main thread has no TThread, so there self stays null and the loop never sees a
    // termination request.
    platform::TThread* self = platform::IsMainThread() ? nullptr : platform::TThread::Current();
    const auto terminated = [self] { return self && self->Terminated(); };
    bool answered = false;
    std::int32_t counter = 0;
    int wait = MasterFirstWaitMs;
    // A master that kept sending would otherwise hold a terminating list forever.
    while (!terminated()) {
        // Rounding up keeps a fraction of a millisecond left from becoming 0 and ending the loop
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
        // A timeout or an error ends the query, and so does a deadline that has passed; each wait
        // is cut to the time left.
        if (left <= 0 || socket.Receive(buffer.data(), buffer.size(), static_cast<int>(std::min<long long>(wait, left))) <= 0)
            break;
        wait = MasterNextWaitMs;
        // A datagram without the reply header is skipped but still cleared below.
        if (const auto records = ReadMasterReply(buffer.data(), buffer.size())) {
            answered = true;
            for (const TMasterRecord& record : *records) {
                if (terminated())
                    break;
                // Counted all the same, so every other server keeps its place in the reply.
                ++counter;
                if (!record.Queryable)
                    continue;
                platform::TWriteLock lock(Sync);
                // An address listed twice keeps one record, and its MasterId takes the later
                // position.
                int index = IndexOf(record.Host, record.Port);
                if (index < 0) {
                    Servers.push_back(std::make_unique<TQuakeServer>(record.Host, record.Port));
                    index = static_cast<int>(Servers.size()) - 1;
                }
                // Positions count from 1 in the order the records arrived, across all datagrams.
                Servers[index]->MasterId = counter;
            }
        }
        // Clears the bytes of this datagram, so a shorter next one is not followed by stale
        // records.
        std::fill(buffer.begin(), buffer.end(), 0);
    }
    // True once any datagram carried the header, even one with no records.
    return answered;
}

void TQuakeServerList::MasterQueryAsync(std::function<void()> AFinishProc, const QString& AHost, std::uint16_t APort)
{
    // Only one master worker runs at a time; a finished worker is freed before the next starts.
    if (FMasterQueryThread) {
        if (!FMasterQueryThread->Finished())
            return;
        FMasterQueryThread.reset();
    }
    FMasterQueryThread = std::make_unique<platform::TThread>(
        [this, AFinishProc = std::move(AFinishProc), AHost, APort](platform::TThread&) {
            MasterQuery(AHost, APort);
            if (AFinishProc && !platform::ApplicationTerminated())
                platform::Synchronize(AFinishProc);
        });
    FMasterQueryThread->Start();
}
