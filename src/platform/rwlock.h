// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// Many readers or one writer, with re-entry: the writer may take read and write
// again, and a reader may take read again even while a writer waits (waiting
// writers otherwise hold new readers back, so writers are not starved).
// QReadWriteLock cannot take a read under its own write lock, hence this class.
class TSync
{
public:
    TSync() = default;
    TSync(const TSync&) = delete;
    TSync& operator=(const TSync&) = delete;

    void BeginRead();
    void EndRead();
    // A thread that holds only a read lock and asks for write waits until the
    // other readers have left; two threads doing so at once would deadlock.
    void BeginWrite();
    void EndWrite();

private:
    int* FindReader(std::thread::id AThread);
    // After a release, with FLock held: which waiters may now go.
    void WakeAfterRelease(std::unique_lock<std::mutex>& AGuard);

    std::mutex FLock;
    // Readers and writers wait apart, so that a release wakes one writer, or
    // every reader when no writer waits, instead of every waiting thread.
    std::condition_variable FReadersGo;
    std::condition_variable FWritersGo;
    std::vector<std::pair<std::thread::id, int>> FReaders; // read depth per thread
    std::thread::id FWriter;
    int FWriteDepth = 0;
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
