// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/rwlock.h"
#include "platform/thread.h"
#include "quake/server.h"
#include "quake/server_index.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The ordered, owning list of known game servers, with the master query that
// fills it and the bulk refresh that queries every server on a pool of workers.
// Sync guards Servers and FQueryAllIndex; it comes before any server's lock.
class TQuakeServerList
{
public:
    static constexpr std::uint16_t DefaultMasterPort = 27950;
    static constexpr int MasterFirstWaitMs = 1000;
    static constexpr int MasterNextWaitMs = 100;
    // A master sends its whole list in well under a second; one that never
    // stops must not hold the query for ever.
    static constexpr int MasterLimitMs = 30000;
    // Room in the kernel for a master's burst while the records are being
    // added: 100,000 addresses sent back to back take about 1.2 MB as the
    // kernel counts it. The system's net.core.rmem_max may grant less.
    static constexpr int MasterReceiveBufferSize = 4 << 20;

    // AMasterQueryLimitMs: the longest a master query goes on receiving.
    explicit TQuakeServerList(int AMasterQueryLimitMs = MasterLimitMs);
    virtual ~TQuakeServerList();

    TQuakeServerList(const TQuakeServerList&) = delete;
    TQuakeServerList& operator=(const TQuakeServerList&) = delete;

    // nullptr when AIndex is outside 0 … count − 1.
    TQuakeServer* GetServer(std::int32_t AIndex);
    // AHostname is "host:port". With ACreate a missing server is appended, but
    // only when the text names a port, so that the new record matches it again.
    TQuakeServer* GetServer(const QString& AHostname, bool ACreate);
    TQuakeServer* GetServer(const QString& AHost, std::uint16_t APort, bool ACreate);
    std::int32_t GetServerCount();
    std::int32_t ServerCount() { return GetServerCount(); }

    void DeleteServer(std::int32_t AIndex);
    void DeleteServer(const QString& AHostname);
    void DeleteServer(const QString& AHost, std::uint16_t APort);

    // Asks the master at AHost:APort for the game servers and adds or numbers
    // each one. Addresses no game server can have are numbered but not added.
    // True when a master reply arrived.
    bool MasterQuery(const QString& AHost, std::uint16_t APort);
    // MasterQuery on the list's master thread, then AFinishProc on the main
    // thread. Does nothing while the previous master query still runs.
    void MasterQueryAsync(std::function<void()> AFinishProc, const QString& AHost, std::uint16_t APort);

    // The bulk-refresh loop: takes servers one by one from the shared position
    // and queries each. On the main thread it starts from the first server.
    void QueryAll();
    // QueryAll on AThreads workers (-1: four per logical processor), each
    // running AFinishProc on the main thread once it leaves after the last
    // position. Does nothing while the previous run still has a worker.
    void QueryAllAsync(std::function<void()> AFinishProc, std::int32_t AThreads);

    TQuakeServerReceived OnReceived() const;
    void SetOnReceived(TQuakeServerReceived AHandler);

    platform::TSync Sync;
    std::vector<std::unique_ptr<TQuakeServer>> Servers;

protected:
    // Positions of matches; the caller holds Sync.
    int IndexOf(const QString& AHost, std::uint16_t APort, int AFrom = 0);
    int IndexOf(const QString& AHostname);
    TQuakeServer* Append(std::unique_ptr<TQuakeServer> AServer, const std::function<int()>& AFind);
    void Remove(const std::function<int()>& AFind, bool AEvery);

    // Lookups by host and port, beside Servers; the order of Servers is its own.
    TServerAddressIndex FAddressIndex;
    platform::TGuarded<TQuakeServerReceived> FReceived; // set on the main thread, copied by the workers
    std::unique_ptr<platform::TThread> FMasterQueryThread;
    const int FMasterQueryLimitMs;
    // Advanced under the write lock; the workers' finish test reads it without.
    std::atomic<std::int32_t> FQueryAllIndex{0};
    std::vector<std::unique_ptr<platform::TThread>> FQueryAllThreads;
    std::int32_t FQueryAllThreadCount = 0;
};
