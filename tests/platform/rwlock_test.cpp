// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/rwlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using platform::TSync;

namespace {

// Deadlocks show up as a future that never becomes ready; the bound is generous.
constexpr auto Hang = std::chrono::seconds(20);

// Busy-waits, yielding each time, until AFlag is true. There is no timeout.
void WaitUntil(const std::atomic<bool>& AFlag)
{
    while (!AFlag)
        std::this_thread::yield();
}

} // namespace

// One thread alternates write and read entries four deep and then leaves them in reverse. None of
// the entries may block.
TEST(TSync, WriterMayNestReadAndWrite)
{
    TSync sync;
    auto done = std::async(std::launch::async, [&] {
        sync.BeginWrite();
        sync.BeginRead();
        sync.BeginWrite();
        sync.BeginRead();
        sync.EndRead();
        sync.EndWrite();
        sync.EndRead();
        sync.EndWrite();
    });
    ASSERT_EQ(done.wait_for(Hang), std::future_status::ready);
    // Fully released: another thread can write now.
    auto other = std::async(std::launch::async, [&] {
        platform::TWriteLock lock(sync);
    });
    EXPECT_EQ(other.wait_for(Hang), std::future_status::ready);
}

// The main thread holds a read and the writer queues behind it. A second read by the same thread
// must enter ahead of the writer, or the two would wait on each other.
TEST(TSync, ReaderReentersWhileAWriterWaits)
{
    TSync sync;
    std::atomic<bool> readerIn{false}, writerDone{false};
    sync.BeginRead();
    auto writer = std::async(std::launch::async, [&] {
        platform::TWriteLock lock(sync);
        writerDone = true;
    });
    // Give the writer time to queue up; the re-entry must not wait for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sync.BeginRead();
    readerIn = true;
    // The writer cannot be in while a read is held.
    EXPECT_FALSE(writerDone);
    sync.EndRead();
    sync.EndRead();
    // Only after both reads end does the writer get in.
    ASSERT_EQ(writer.wait_for(Hang), std::future_status::ready);
    EXPECT_TRUE(writerDone);
    EXPECT_TRUE(readerIn);
}

// The main thread's read keeps the writer waiting. A reader on another thread that arrives then
// must queue behind the writer.
TEST(TSync, WaitingWriterHoldsBackNewReaders)
{
    TSync sync;
    std::atomic<bool> writerIn{false}, newReaderIn{false}, writerSawReader{false};
    sync.BeginRead();
    auto writer = std::async(std::launch::async, [&] {
        platform::TWriteLock lock(sync);
        writerIn = true;
        // The pause inside the write lock gives a wrongly admitted reader time to set newReaderIn.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writerSawReader = newReaderIn.load();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto reader = std::async(std::launch::async, [&] {
        platform::TReadLock lock(sync);
        newReaderIn = true;
    });
    // The new reader must still be blocked after 50 ms, while the writer waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(newReaderIn);
    sync.EndRead();
    ASSERT_EQ(writer.wait_for(Hang), std::future_status::ready);
    ASSERT_EQ(reader.wait_for(Hang), std::future_status::ready);
    EXPECT_FALSE(writerSawReader);
}

// Four threads each take a write lock with a nested read and then two nested reads, 2000 times,
// all starting together at go.
TEST(TSync, WritersExcludeEachOtherAndReaders)
{
    TSync sync;
    long counter = 0; // guarded by sync only: ThreadSanitizer reports any gap
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            WaitUntil(go);
            for (int i = 0; i < 2000; ++i) {
                {
                    platform::TWriteLock lock(sync);
                    platform::TReadLock nested(sync);
                    ++counter;
                }
                platform::TReadLock lock(sync);
                platform::TReadLock again(sync);
                EXPECT_GE(counter, 0);
            }
        });
    }
    go = true;
    for (auto& t : threads)
        t.join();
    // 4 threads times 2000 increments is 8000.
    EXPECT_EQ(counter, 4 * 2000);
}

// The main thread holds the write, so all 8 readers block on it.
TEST(TSync, AWriterLeavingLetsEveryWaitingReaderIn)
{
    constexpr int Readers = 8;
    TSync sync;
    std::atomic<int> inside{0};
    std::atomic<bool> allInside{false};
    sync.BeginWrite();
    std::vector<std::future<void>> readers;
    for (int i = 0; i < Readers; ++i) {
        readers.push_back(std::async(std::launch::async, [&] {
            platform::TReadLock lock(sync);
            // Each reader stays until all are in at once, which only works
            // when the writer's release woke every one of them.
            if (++inside == Readers)
                allInside = true;
            WaitUntil(allInside);
        }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // No reader is in while the writer holds the lock.
    EXPECT_EQ(inside, 0);
    sync.EndWrite();
    for (auto& reader : readers)
        ASSERT_EQ(reader.wait_for(Hang), std::future_status::ready);
    EXPECT_EQ(inside, Readers);
}

// The last other reader leaving must reach the reader that waits to write,
// even though a plain writer waits too and cannot go yet.
TEST(TSync, AReaderWaitingToWriteGoesWhenTheOtherReadersLeave)
{
    // The other thread reads first. The upgrader then reads and asks to write, and a plain writer
    // queues. When the other reader leaves, the upgrader must go first, since the plain writer
    // also waits on the upgrader's read.
    TSync sync;
    std::atomic<bool> upgraderReading{false}, otherReading{false}, releaseOther{false};
    std::atomic<int> order{0};
    int upgraderTurn = 0, writerTurn = 0;
    auto other = std::async(std::launch::async, [&] {
        platform::TReadLock lock(sync);
        otherReading = true;
        WaitUntil(releaseOther);
    });
    WaitUntil(otherReading);
    auto upgrader = std::async(std::launch::async, [&] {
        platform::TReadLock read(sync);
        upgraderReading = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the plain writer queues first
        platform::TWriteLock write(sync);
        upgraderTurn = ++order;
    });
    WaitUntil(upgraderReading);
    auto writer = std::async(std::launch::async, [&] {
        platform::TWriteLock lock(sync);
        writerTurn = ++order;
    });
    // 150 ms gives both writers time to queue before the other reader leaves.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    releaseOther = true;
    ASSERT_EQ(other.wait_for(Hang), std::future_status::ready);
    ASSERT_EQ(upgrader.wait_for(Hang), std::future_status::ready);
    ASSERT_EQ(writer.wait_for(Hang), std::future_status::ready);
    // The upgrader must be first (1) and the plain writer second (2).
    EXPECT_EQ(upgraderTurn, 1);
    EXPECT_EQ(writerTurn, 2);
}

// 64 threads of 200 steps each. (i + t) % 4 == 0 picks a read on 50 of each thread's 200 steps,
// leaving 150 writes per thread.
TEST(TSync, ManyWritersAllGetTheirTurn)
{
    constexpr int Threads = 64;
    TSync sync;
    long counter = 0;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            WaitUntil(go);
            for (int i = 0; i < 200; ++i) {
                if ((i + t) % 4 == 0) {
                    platform::TReadLock lock(sync);
                    EXPECT_GE(counter, 0);
                } else {
                    platform::TWriteLock lock(sync);
                    ++counter;
                }
            }
        });
    }
    go = true;
    for (auto& t : threads)
        t.join();
    // 64 times 150 is 9600 increments.
    EXPECT_EQ(counter, Threads * 150);
}

// One thread takes 16 different locks, reading the even ones and writing the odd ones, then checks
// that a seventeenth is refused.
TEST(TSync, AThreadHoldsSixteenLocksAndIsRefusedASeventeenth)
{
    std::vector<TSync> syncs(17);
    auto done = std::async(std::launch::async, [&] {
        for (int i = 0; i < 16; ++i) {
            if (i % 2 == 0)
                syncs[i].BeginRead();
            else
                syncs[i].BeginWrite();
        }
        // Re-entering a held lock needs no room.
        syncs[0].BeginRead();
        syncs[1].BeginWrite();
        syncs[1].EndWrite();
        syncs[0].EndRead();
        // A seventeenth different lock throws std::length_error, whether asked for reading or
        // writing.
        EXPECT_THROW(syncs[16].BeginRead(), std::length_error);
        EXPECT_THROW(syncs[16].BeginWrite(), std::length_error);
        // Letting one go makes room again.
        syncs[3].EndWrite();
        // Releasing lock 3 leaves room for lock 16.
        syncs[16].BeginWrite();
        syncs[16].EndWrite();
        for (int i = 0; i < 16; ++i) {
            if (i == 3)
                continue;
            if (i % 2 == 0)
                syncs[i].EndRead();
            else
                syncs[i].EndWrite();
        }
    });
    ASSERT_EQ(done.wait_for(Hang), std::future_status::ready);
    // get() rethrows anything thrown in the thread, so a failure there surfaces here.
    done.get();
    // The refused lock was left free: another thread can write to it.
    auto other = std::async(std::launch::async, [&] { platform::TWriteLock lock(syncs[16]); });
    EXPECT_EQ(other.wait_for(Hang), std::future_status::ready);
}
