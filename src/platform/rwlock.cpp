// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/rwlock.h"

#include <algorithm>

namespace platform {

int* TSync::FindReader(std::thread::id AThread)
{
    auto it = std::find_if(FReaders.begin(), FReaders.end(),
                           [&](const auto& r) { return r.first == AThread; });
    return it == FReaders.end() ? nullptr : &it->second;
}

void TSync::WakeAfterRelease(std::unique_lock<std::mutex>& AGuard)
{
    if (FWriter != std::thread::id())
        return;
    if (FWaitingWriters == 0) {
        AGuard.unlock();
        FReadersGo.notify_all();
        return;
    }
    // Waiting writers hold new readers back. With no reader left any writer may
    // go, so one is enough; a sole remaining reader may itself be waiting to
    // write, and only that writer can go, so all are asked.
    const std::size_t readers = FReaders.size();
    AGuard.unlock();
    if (readers == 0)
        FWritersGo.notify_one();
    else if (readers == 1)
        FWritersGo.notify_all();
}

void TSync::BeginRead()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock guard(FLock);
    if (int* depth = FindReader(self)) {
        ++*depth;
        return;
    }
    if (FWriter != self)
        FReadersGo.wait(guard, [&] { return FWriter == std::thread::id() && FWaitingWriters == 0; });
    FReaders.emplace_back(self, 1);
}

void TSync::EndRead()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock guard(FLock);
    int* depth = FindReader(self);
    if (!depth)
        return;
    if (--*depth == 0) {
        std::erase_if(FReaders, [&](const auto& r) { return r.first == self; });
        WakeAfterRelease(guard);
    }
}

void TSync::BeginWrite()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock guard(FLock);
    if (FWriter == self) {
        ++FWriteDepth;
        return;
    }
    ++FWaitingWriters;
    FWritersGo.wait(guard, [&] {
        const bool othersReading = std::any_of(FReaders.begin(), FReaders.end(),
                                               [&](const auto& r) { return r.first != self; });
        return FWriter == std::thread::id() && !othersReading;
    });
    --FWaitingWriters;
    FWriter = self;
    FWriteDepth = 1;
}

void TSync::EndWrite()
{
    std::unique_lock guard(FLock);
    if (FWriter != std::this_thread::get_id())
        return;
    if (--FWriteDepth == 0) {
        FWriter = std::thread::id();
        WakeAfterRelease(guard);
    }
}

} // namespace platform
