// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/thread.h"

#include "platform/main_thread.h"

#include <pthread.h>
#include <sched.h>

namespace platform {
namespace {
thread_local TThread* CurrentThread = nullptr;
}

TThread::TThread(TTask ATask) : FTask(std::move(ATask)) {}

TThread::~TThread()
{
    Terminate();
    WaitFor();
    RemoveQueued(this);
}

void TThread::Start()
{
    if (FThread.joinable())
        return;
    FThread = std::thread([this] { Execute(); });
}

void TThread::Execute()
{
    CurrentThread = this;
    try {
        FTask(*this);
    } catch (...) {
        // The design ends a failing worker quietly; its owner sees it finished.
    }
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
    if (!FThread.joinable())
        return;
    if (IsMainThread()) {
        while (!FFinished.load())
            CheckSynchronize(50);
    }
    FThread.join();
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
    static const unsigned count = [] {
        const unsigned n = std::thread::hardware_concurrency();
        return n == 0 ? 1u : n;
    }();
    return count;
}

bool BindCurrentThreadToProcessor(unsigned AIndex)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(AIndex, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

void NameCurrentThread(const char* AName)
{
    char name[16] = {}; // the system's limit, with the terminating zero
    for (int i = 0; i < 15 && AName[i]; ++i)
        name[i] = AName[i];
    pthread_setname_np(pthread_self(), name);
}

} // namespace platform
