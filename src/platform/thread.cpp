// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/thread.h"

#include "platform/main_thread.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace platform {
namespace {
thread_local TThread* CurrentThread = nullptr;
}

TThread::TThread(TTask ATask, std::size_t AStackSize) : FTask(std::move(ATask)), FStackSize(AStackSize) {}

TThread::~TThread()
{
    Terminate();
    WaitFor();
    RemoveQueued(this);
}

void TThread::Start()
{
    if (FJoinable)
        return;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (FStackSize > 0) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t size = std::max<std::size_t>((FStackSize + page - 1) / page * page, PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attributes, size);
    }
    const int error = pthread_create(&FHandle, &attributes, &TThread::Run, this);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_create");
    FJoinable = true;
}

void* TThread::Run(void* AThread)
{
    static_cast<TThread*>(AThread)->Execute();
    return nullptr;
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
    if (!FJoinable)
        return;
    if (IsMainThread()) {
        while (!FFinished.load())
            CheckSynchronize(50);
    }
    pthread_join(FHandle, nullptr);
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
