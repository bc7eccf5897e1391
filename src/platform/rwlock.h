// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// Many readers or one writer, with re-entry: the writer may take read and write
// again, and a reader may take read again even while a writer waits (waiting
// writers otherwise hold new readers back, so writers are not starved).
// QReadWriteLock cannot take a read under its own write lock, hence this class.
//
// Each thread keeps its own depths, so a re-entry touches no shared state, and
// a first read while no writer holds or waits is one atomic step: the
// accessors nest several locks per call, and sorting thousands of servers
// takes tens of thousands of them.
class TSync
{
public:
    TSync() = default;
    TSync(const TSync&) = delete;
    TSync& operator=(const TSync&) = delete;

    // A thread may hold 16 different locks at once; a 17th throws
    // std::length_error and leaves that lock as it was.
    void BeginRead();
    void EndRead();
    // A thread that holds only a read lock and asks for write waits until the
    // other readers have left; two threads doing so at once would deadlock.
    void BeginWrite();
    void EndWrite();

private:
    // FState: the number of threads holding read, and two flags. The flags
    // change only under FLock; readers count themselves in and out without
    // it while neither flag is set.
    static constexpr std::uint32_t Writing = 1u << 31;
    static constexpr std::uint32_t WritersWait = 1u << 30;
    static constexpr std::uint32_t ReaderMask = WritersWait - 1;

    // After a release, with FLock held: which waiters may now go.
    void WakeAfterRelease(std::unique_lock<std::mutex>& AGuard);

    std::atomic<std::uint32_t> FState{0};
    std::mutex FLock;
    // Readers and writers wait apart, so that a release wakes one writer, or
    // every reader when no writer waits, instead of every waiting thread.
    std::condition_variable FReadersGo;
    std::condition_variable FWritersGo;
    int FWaitingWriters = 0;
};

class TReadLock
{
public:
    explicit TReadLock(TSync& ASync) : FSync(ASync) { FSync.BeginRead(); }
    ~TReadLock() { FSync.EndRead(); }
    TReadLock(const TReadLock&) = delete;
    TReadLock& operator=(const TReadLock&) = delete;

private:
    TSync& FSync;
};

class TWriteLock
{
public:
    explicit TWriteLock(TSync& ASync) : FSync(ASync) { FSync.BeginWrite(); }
    ~TWriteLock() { FSync.EndWrite(); }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

private:
    TSync& FSync;
};

} // namespace platform
