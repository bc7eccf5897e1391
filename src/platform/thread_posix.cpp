// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/thread.h"

#include <algorithm>
#include <system_error>

#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace platform {

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

struct TThread::TEntry
{
    // Has the signature pthread_create expects; the argument is the TThread passed as this in
    // CreateNative.
    static void* Run(void* AThread)
    {
        static_cast<TThread*>(AThread)->Execute();
        return nullptr;
    }
};

void TThread::CreateNative()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (FStackSize > 0) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // The size is rounded up to whole pages, then raised to at least PTHREAD_STACK_MIN; with
        // 4096-byte pages, 10000 becomes 12288.
        const std::size_t size = std::max<std::size_t>((FStackSize + page - 1) / page * page, PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attributes, size);
    }
    pthread_t handle{};
    const int error = pthread_create(&handle, &attributes, &TEntry::Run, this);
    // The attributes are released before a possible throw, so they are not leaked.
    pthread_attr_destroy(&attributes);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_create");
    // Stored only after a successful create, as the value JoinNative passes to pthread_join.
    FHandle = static_cast<std::uintptr_t>(handle);
}

void TThread::JoinNative()
{
    pthread_join(static_cast<pthread_t>(FHandle), nullptr);
}

bool BindCurrentThreadToProcessor(unsigned AIndex)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The mask holds the single processor AIndex; the result is false when the system refuses it.
    CPU_SET(AIndex, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

void NameCurrentThread(const char* AName)
{
    char name[16] = {}; // the system's limit, with the terminating zero
    // Copies at most 15 characters; the zeroed array supplies the terminator, so a 20-character
    // name keeps its first 15.
    for (int i = 0; i < 15 && AName[i]; ++i)
        name[i] = AName[i];
    pthread_setname_np(pthread_self(), name);
}

} // namespace platform
