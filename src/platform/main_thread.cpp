// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Static initialisation runs on the thread that loads the program.
const std::thread::id MainThreadId = std::this_thread::get_id();

// Each waiting worker has its own condition and lock, so that a hand-over that
// has run wakes only the worker that asked for it, and the woken worker does not
// compete for the queue's lock with the main thread and the other workers.
struct TSyncState
{
    std::mutex Lock;
    std::condition_variable Ran;
    bool Done = false;
    std::exception_ptr Error;
};

struct TEntry
{
    std::function<void()> Proc;
    const void* Owner = nullptr;
    std::shared_ptr<TSyncState> Sync; // set for Synchronize: the worker waits on it
};

struct TDispatcher
{
    std::mutex Lock;
    std::condition_variable MainChanged; // queue grew or a wake: only the main thread waits on it
    std::deque<TEntry> Entries;
    std::atomic<bool> EventPosted{false};
    unsigned WakeCount = 0;
};

TDispatcher& Dispatcher()
{
    static TDispatcher d;
    return d;
}

std::atomic<bool> Terminating{false};

void PostToEventLoop()
{
    TDispatcher& d = Dispatcher();
    if (d.EventPosted.exchange(true))
        return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [] { CheckSynchronize(0); }, Qt::QueuedConnection);
    } else {
        d.EventPosted = false;
    }
}

void Push(TEntry AEntry)
{
    TDispatcher& d = Dispatcher();
    {
        std::lock_guard guard(d.Lock);
        d.Entries.push_back(std::move(AEntry));
        // Posting under the lock that CheckSynchronize takes makes the hand-over
        // visible to ThreadSanitizer, which cannot see Qt's own event-queue lock.
        PostToEventLoop();
    }
    d.MainChanged.notify_one();
}

void Run(TEntry& AEntry)
{
    std::exception_ptr error;
    try {
        AEntry.Proc();
    } catch (...) {
        if (!AEntry.Sync)
            throw; // a queued entry has nobody to report to: it is the caller's fault
        error = std::current_exception();
    }
    if (AEntry.Sync) {
        {
            std::lock_guard guard(AEntry.Sync->Lock);
            AEntry.Sync->Done = true;
            AEntry.Sync->Error = error;
        }
        AEntry.Sync->Ran.notify_one();
    }
}

} // namespace

bool IsMainThread()
{
    return std::this_thread::get_id() == MainThreadId;
}

void Synchronize(const std::function<void()>& AProc)
{
    if (IsMainThread()) {
        AProc();
        return;
    }
    auto state = std::make_shared<TSyncState>();
    Push(TEntry{AProc, nullptr, state});
    std::unique_lock guard(state->Lock);
    state->Ran.wait(guard, [&] { return state->Done; });
    if (state->Error)
        std::rethrow_exception(state->Error);
}

void Queue(std::function<void()> AProc, const void* AOwner)
{
    Push(TEntry{std::move(AProc), AOwner, nullptr});
}

void RemoveQueued(const void* AOwner)
{
    TDispatcher& d = Dispatcher();
    std::lock_guard guard(d.Lock);
    std::erase_if(d.Entries, [&](const TEntry& e) { return !e.Sync && e.Owner == AOwner; });
}

bool CheckSynchronize(int ATimeoutMs)
{
    if (!IsMainThread())
        return false;
    TDispatcher& d = Dispatcher();
    d.EventPosted = false;
    std::unique_lock guard(d.Lock);
    if (d.Entries.empty() && ATimeoutMs > 0) {
        const unsigned wakes = d.WakeCount;
        d.MainChanged.wait_for(guard, std::chrono::milliseconds(ATimeoutMs),
                           [&] { return !d.Entries.empty() || d.WakeCount != wakes; });
    }
    // Take one entry at a time: an entry may itself wait and drain the queue.
    bool ran = false;
    while (!d.Entries.empty()) {
        TEntry entry = std::move(d.Entries.front());
        d.Entries.pop_front();
        guard.unlock();
        try {
            Run(entry);
        } catch (...) {
            PostToEventLoop(); // whatever is still queued must not wait for the next push
            throw;
        }
        ran = true;
        guard.lock();
    }
    return ran;
}

void WakeMainThread()
{
    TDispatcher& d = Dispatcher();
    {
        std::lock_guard guard(d.Lock);
        ++d.WakeCount;
    }
    d.MainChanged.notify_one();
}

bool ApplicationTerminated()
{
    return Terminating.load();
}

void SetApplicationTerminated(bool AValue)
{
    Terminating = AValue;
}

} // namespace platform
