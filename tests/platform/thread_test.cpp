// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/main_thread.h"
#include "platform/thread.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using platform::TThread;

TEST(TThread, SynchronizeRunsOnTheMainThreadWhileTheWorkerWaits)
{
    std::vector<std::string> order;
    bool ranOnMain = false;
    // The main thread is inside WaitFor while the worker blocks in Synchronize. The test can only
    // finish if WaitFor runs the handed-over call meanwhile.
    TThread worker([&](TThread&) {
        platform::Synchronize([&] {
            ranOnMain = platform::IsMainThread();
            order.push_back("sync");
        });
        order.push_back("after");
    });
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(ranOnMain);
    // "sync" before "after" shows that Synchronize returns only once the call has run.
    EXPECT_EQ(order, (std::vector<std::string>{"sync", "after"}));
    EXPECT_TRUE(worker.Finished());
}

// Queue returns at once and Synchronize waits. Entries from both, and from the thread's own Queue,
// run in the order they were made.
TEST(TThread, QueueAndSynchronizeShareOneFifo)
{
    std::vector<int> order;
    TThread worker([&](TThread& self) {
        self.Queue([&] { order.push_back(1); });
        platform::Queue([&] { order.push_back(2); });
        platform::Synchronize([&] { order.push_back(3); });
    });
    worker.Start();
    worker.WaitFor();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(TThread, TheEventLoopDrainsHandOvers)
{
    std::atomic<bool> ran{false};
    TThread worker([&](TThread&) { platform::Synchronize([&] { ran = true; }); });
    worker.Start();
    // This drains through Qt's event loop rather than WaitFor, polling Finished with a 10 ms slice
    // each round.
    while (!worker.Finished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ran);
}

TEST(TThread, DestroyingAWorkerBlockedInSynchronizeDoesNotDeadlock)
{
    std::atomic<bool> started{false};
    bool handedOver = false;
    auto worker = std::make_unique<TThread>([&](TThread& self) {
        started = true;
        // The worker hands over again and again until it is terminated. The destructor must both
        // set Terminated and serve the pending Synchronize, or the worker could never see the
        // flag.
        while (!self.Terminated())
            platform::Synchronize([&] { handedOver = true; });
    });
    worker->Start();
    // Spinning until started makes the reset below hit a running worker, not an unstarted one.
    while (!started)
        std::this_thread::yield();
    worker.reset(); // terminates and waits, serving the hand-over meanwhile
    EXPECT_TRUE(handedOver);
}

TEST(TThread, QueuedEntriesOfAFreedThreadAreDropped)
{
    int ran = 0;
    auto worker = std::make_unique<TThread>([&](TThread& self) {
        for (int i = 0; i < 3; ++i)
            self.Queue([&] { ++ran; });
    });
    worker->Start();
    // Polling with yield serves no hand-overs, so the three queued entries are still pending when
    // the thread is freed.
    while (!worker->Finished())
        std::this_thread::yield();
    worker.reset();
    // CheckSynchronize runs whatever is left in the queue. The entries of the freed thread must
    // not be among them, so ran stays 0.
    platform::CheckSynchronize();
    EXPECT_EQ(ran, 0);
}

TEST(TThread, AnEscapingExceptionEndsTheThreadQuietly)
{
    // An exception escaping the body does not reach the test. The thread still ends up Finished.
    TThread worker([](TThread&) { throw std::runtime_error("boom"); });
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
}

TEST(TThread, SynchronizeRethrowsInTheWorker)
{
    std::string caught;
    TThread worker([&](TThread&) {
        try {
            // The exception thrown on the main thread is carried back and rethrown inside the
            // worker's Synchronize call.
            platform::Synchronize([] { throw std::runtime_error("from main"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    });
    worker.Start();
    worker.WaitFor();
    EXPECT_EQ(caught, "from main");
}

TEST(TThread, DestroyingAnUnstartedThreadReturns)
{
    auto worker = std::make_unique<TThread>([](TThread&) {});
    worker.reset();
    SUCCEED();
}

TEST(ApplicationTerminated, IsAFlagThatCanBeSetAndCleared)
{
    EXPECT_FALSE(platform::ApplicationTerminated());
    platform::SetApplicationTerminated(true);
    EXPECT_TRUE(platform::ApplicationTerminated());
    // The flag is reset, since it outlives this test and later tests in the process expect it
    // clear.
    platform::SetApplicationTerminated(false);
}

// Every worker waits in its own Synchronize; each must be released by its own
// call having run, in the one order of the queue, however many wait at once.
TEST(TThread, ManyWorkersHandOverAtOnceAndEachResumesAfterItsOwnCall)
{
    // 64 workers times 50 calls make 3200 hand-overs, all pending at once in the worst case.
    constexpr int Workers = 64;
    constexpr int Calls = 50;
    // Only the main thread writes these counts, each through the worker's own Synchronize. The
    // worker reads its slot only after that call returns.
    std::vector<int> ran(Workers, 0); // written on the main thread only
    std::atomic<int> mismatches{0};
    std::vector<std::unique_ptr<TThread>> workers;
    for (int w = 0; w < Workers; ++w) {
        workers.push_back(std::make_unique<TThread>([&, w](TThread&) {
            for (int c = 0; c < Calls; ++c) {
                platform::Synchronize([&, w] { ++ran[w]; });
                // Synchronize returns only after the call has run, so the
                // count the main thread wrote is visible and exact here.
                if (ran[w] != c + 1)
                    ++mismatches;
            }
        }));
    }
    for (auto& worker : workers)
        worker->Start();
    for (auto& worker : workers)
        worker->WaitFor();
    // Any mismatch would mean a worker resumed before its own call ran, or after someone else's.
    EXPECT_EQ(mismatches, 0);
    for (int w = 0; w < Workers; ++w)
        EXPECT_EQ(ran[w], Calls) << "worker " << w;
}
