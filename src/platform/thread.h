// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// A background worker. It is started explicitly, never frees itself, and its
// destructor asks it to terminate and waits for it. An exception that escapes
// the task ends the thread quietly.
class TThread
{
public:
    using TTask = std::function<void(TThread& AThread)>;

    // AStackSize: bytes of stack for the thread, rounded up to whole pages;
    // 0 takes the system's default (8 MiB on most systems).
    explicit TThread(TTask ATask, std::size_t AStackSize = 0);
    virtual ~TThread();

    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Throws std::system_error when the system cannot create the thread.
    void Start();
    // Sets the flag that the task polls through Terminated().
    void Terminate();
    bool Terminated() const;
    bool Finished() const;
    // Blocks until the task has ended. On the main thread it keeps running the
    // hand-overs that workers ask for, so a worker blocked in Synchronize can end.
    void WaitFor();

    // Queues AProc for the main thread, tagged with this thread: entries still
    // queued when the thread object is destroyed are dropped.
    void Queue(std::function<void()> AProc);

    // The TThread running the calling code, or nullptr off a worker.
    static TThread* Current();

private:
    // The system's entry point of the thread, one per platform.
    struct TEntry;
    void Execute();
    // Creates and joins the system's thread; each platform has its own.
    void CreateNative();
    void JoinNative();

    TTask FTask;
    const std::size_t FStackSize;
    std::uintptr_t FHandle = 0; // the system's handle of the thread
    bool FJoinable = false;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
};

// Number of logical processors, read once.
unsigned LogicalProcessorCount();
// Binds the calling thread to one processor; false when the system refuses.
bool BindCurrentThreadToProcessor(unsigned AIndex);
// Names the calling thread for debuggers, cut to the system's 15 characters.
void NameCurrentThread(const char* AName);

} // namespace platform
