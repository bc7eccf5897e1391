#include "platform/rwlock.h"

#include <algorithm>

namespace platform {

int* TSync::FindReader(std::thread::id AThread)
{
    auto it = std::find_if(FReaders.begin(), FReaders.end(),
                           [&](const auto& r) { return r.first == AThread; });
    return it == FReaders.end() ? nullptr : &it->second;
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
        FChanged.wait(guard, [&] { return FWriter == std::thread::id() && FWaitingWriters == 0; });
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
        guard.unlock();
        FChanged.notify_all();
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
    FChanged.wait(guard, [&] {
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
        guard.unlock();
        FChanged.notify_all();
    }
}

} // namespace platform
