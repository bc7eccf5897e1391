// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/server_list.h"

#include "platform/main_thread.h"

#include <optional>
#include <utility>

namespace {

// "host:port" split at its last colon; empty unless the port is written as
// QString::number writes it, so that GetHostName of the record gives the text back.
std::optional<std::pair<QString, std::uint16_t>> SplitHostname(const QString& AHostname)
{
    const qsizetype colon = AHostname.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    const QString portText = AHostname.mid(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    if (!ok || port == 0 || port > 65535 || QString::number(port) != portText)
        return std::nullopt;
    return std::make_pair(AHostname.left(colon), static_cast<std::uint16_t>(port));
}

} // namespace

TQuakeServerList::TQuakeServerList(int AMasterQueryLimitMs) : FMasterQueryLimitMs(AMasterQueryLimitMs) {}

TQuakeServerList::~TQuakeServerList()
{
    // Ask every thread first, so that their last queries overlap instead of
    // adding up; each wait keeps serving hand-overs when on the main thread.
    if (FMasterQueryThread)
        FMasterQueryThread->Terminate();
    for (auto& thread : FQueryAllThreads) {
        if (thread)
            thread->Terminate();
    }
    FMasterQueryThread.reset();
    for (auto& thread : FQueryAllThreads)
        thread.reset();
    FQueryAllThreads.clear();

    std::vector<std::unique_ptr<TQuakeServer>> servers;
    {
        platform::TWriteLock lock(Sync);
        servers.swap(Servers);
    }
    servers.clear();
}

TQuakeServerReceived TQuakeServerList::OnReceived() const
{
    return FReceived.Get();
}

void TQuakeServerList::SetOnReceived(TQuakeServerReceived AHandler)
{
    FReceived.Set(std::move(AHandler));
}

int TQuakeServerList::IndexOf(const QString& AHost, std::uint16_t APort, int AFrom)
{
    if (AFrom == 0)
        return FAddressIndex.Find(Servers, AHost, APort);
    for (int i = AFrom; i < static_cast<int>(Servers.size()); ++i) {
        const TQuakeServer& server = *Servers[i];
        // Host and Port never change after construction: no server lock needed.
        if (server.Port == APort && TCaseComparer::Equals(server.Host, AHost))
            return i;
    }
    return -1;
}

int TQuakeServerList::IndexOf(const QString& AHostname)
{
    for (int i = 0; i < static_cast<int>(Servers.size()); ++i) {
        if (TCaseComparer::Equals(Servers[i]->GetHostName(), AHostname))
            return i;
    }
    return -1;
}

TQuakeServer* TQuakeServerList::GetServer(std::int32_t AIndex)
{
    platform::TReadLock lock(Sync);
    if (AIndex < 0 || AIndex >= static_cast<std::int32_t>(Servers.size()))
        return nullptr;
    return Servers[AIndex].get();
}

TQuakeServer* TQuakeServerList::GetServer(const QString& AHostname, bool ACreate)
{
    {
        platform::TReadLock lock(Sync);
        const int found = IndexOf(AHostname);
        if (found >= 0)
            return Servers[found].get();
    }
    if (!ACreate)
        return nullptr;
    const auto address = SplitHostname(AHostname);
    if (!address)
        return nullptr;
    return Append(std::make_unique<TQuakeServer>(address->first, address->second),
                  [&] { return IndexOf(AHostname); });
}

TQuakeServer* TQuakeServerList::GetServer(const QString& AHost, std::uint16_t APort, bool ACreate)
{
    {
        platform::TReadLock lock(Sync);
        const int found = IndexOf(AHost, APort);
        if (found >= 0)
            return Servers[found].get();
    }
    if (!ACreate)
        return nullptr;
    return Append(std::make_unique<TQuakeServer>(AHost, APort), [&] { return IndexOf(AHost, APort); });
}

TQuakeServer* TQuakeServerList::Append(std::unique_ptr<TQuakeServer> AServer, const std::function<int()>& AFind)
{
    // Another thread may have added the same address since the read lock was
    // released; the list keeps one record per address.
    std::unique_ptr<TQuakeServer> unused;
    TQuakeServer* result;
    {
        platform::TWriteLock lock(Sync);
        const int found = AFind();
        if (found >= 0) {
            unused = std::move(AServer);
            result = Servers[found].get();
        } else {
            result = AServer.get();
            Servers.push_back(std::move(AServer));
        }
    }
    return result;
}

std::int32_t TQuakeServerList::GetServerCount()
{
    platform::TReadLock lock(Sync);
    return static_cast<std::int32_t>(Servers.size());
}

void TQuakeServerList::Remove(const std::function<int()>& AFind, bool AEvery)
{
    // Finding and removing under one hold keeps a position from going stale;
    // the records are freed after the lock, as freeing waits for their queries.
    std::vector<std::unique_ptr<TQuakeServer>> removed;
    {
        platform::TWriteLock lock(Sync);
        for (int at = AFind(); at >= 0; at = AEvery ? AFind() : -1) {
            removed.push_back(std::move(Servers[at]));
            Servers.erase(Servers.begin() + at);
            FAddressIndex.Reset();
        }
    }
    removed.clear();
}

void TQuakeServerList::DeleteServer(std::int32_t AIndex)
{
    Remove([&] { return AIndex >= 0 && AIndex < static_cast<int>(Servers.size()) ? AIndex : -1; }, false);
}

void TQuakeServerList::DeleteServer(const QString& AHostname)
{
    Remove([&] { return IndexOf(AHostname); }, false);
}

void TQuakeServerList::DeleteServer(const QString& AHost, std::uint16_t APort)
{
    Remove([&] { return IndexOf(AHost, APort); }, true);
}

void TQuakeServerList::QueryAll()
{
    const bool mainThread = platform::IsMainThread();
    if (mainThread) {
        platform::TWriteLock lock(Sync);
        FQueryAllIndex = 0;
    }
    platform::TThread* self = mainThread ? nullptr : platform::TThread::Current();
    for (;;) {
        if (self && self->Terminated())
            return;
        TQuakeServer* server;
        {
            platform::TWriteLock lock(Sync);
            const std::int32_t index = FQueryAllIndex;
            if (index >= GetServerCount())
                return;
            server = GetServer(index);
            FQueryAllIndex = index + 1;
        }
        server->SetOnReceived(OnReceived());
        try {
            server->StatusQuery();
        } catch (...) {
            // On a worker only this query fails: the worker goes on, so that the
            // run still reaches its last position and reports completion.
            if (mainThread)
                throw;
        }
    }
}

void TQuakeServerList::QueryAllAsync(std::function<void()> AFinishProc, std::int32_t AThreads)
{
    for (auto& thread : FQueryAllThreads) {
        if (!thread)
            continue;
        if (!thread->Finished())
            return;
        thread.reset();
    }

    if (AThreads == -1)
        AThreads = static_cast<std::int32_t>(4 * platform::LogicalProcessorCount());
    if (AThreads < 0)
        AThreads = 0;
    FQueryAllThreadCount = AThreads;
    FQueryAllThreads.clear();
    FQueryAllThreads.resize(static_cast<std::size_t>(AThreads));
    {
        platform::TWriteLock lock(Sync);
        FQueryAllIndex = 0;
    }

    for (auto& thread : FQueryAllThreads) {
        thread = std::make_unique<platform::TThread>(
            [this, AFinishProc](platform::TThread&) {
                // All workers share the first processor: they mostly wait for replies.
                platform::BindCurrentThreadToProcessor(0);
                QueryAll();
                if (AFinishProc && !platform::ApplicationTerminated() && FQueryAllIndex >= GetServerCount())
                    platform::Synchronize(AFinishProc);
            },
            TQuakeServer::QueryStackSize);
        thread->Start();
    }
}
