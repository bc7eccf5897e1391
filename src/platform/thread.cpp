// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/thread.h"

#include "platform/main_thread.h"

#include <thread>

namespace platform {
namespace {
// Set by Execute on each worker thread; it stays nullptr on every other thread.
thread_local TThread* CurrentThread = nullptr;
}

TThread::TThread(TTask ATask, std::size_t AStackSize) : FTask(std::move(ATask)), FStackSize(AStackSize) {}

// The order matters: ask the task to stop, wait for it, then drop its queued main-thread entries
// so none runs against a destroyed object.
TThread::~TThread()
{
    Terminate();
    WaitFor();
    RemoveQueued(this);
}

void TThread::Start()
{
    // A second Start while the thread is joinable does nothing. After WaitFor, Start creates a new
    // system thread that runs the task again.
    if (FJoinable)
        return;
    CreateNative();
    // Set only once CreateNative has succeeded; if it throws, the flag stays false and WaitFor
    // returns at once.
    FJoinable = true;
}

void TThread::Execute()
{
    CurrentThread = this;
    try {
        FTask(*this);
    } catch (...) {
        // The design ends a failing worker quietly; its owner sees it finished.
    }
    // Set even after an exception. The main thread is then woken, so a WaitFor loop sees the flag
    // without waiting out its 50 ms.
    FFinished = true;
    WakeMainThread();
}

void TThread::Terminate()
{
    FTerminated = true;
}

bool TThread::Terminated() const
{
    return FTerminated.load();
}

bool TThread::Finished() const
{
    return FFinished.load();
}

void TThread::WaitFor()
{
    if (!FJoinable)
        return;
    // On the main thread it keeps running queued hand-overs in 50 ms waits until the task ends, so
    // the join below does not block on a worker waiting for the main thread.
    if (IsMainThread()) {
        while (!FFinished.load())
            CheckSynchronize(50);
    }
    JoinNative();
    FJoinable = false;
}

void TThread::Queue(std::function<void()> AProc)
{
    platform::Queue(std::move(AProc), this);
}

TThread* TThread::Current()
{
    return CurrentThread;
}

unsigned LogicalProcessorCount()
{
    // hardware_concurrency may return 0 when the count is unknown; that case is mapped to 1. The
    // static is computed once, even with concurrent callers.
    static const unsigned count = [] {
        const unsigned n = std::thread::hardware_concurrency();
        return n == 0 ? 1u : n;
    }();
    return count;
}

} // namespace platform
