// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/rwlock.h"

#include <stdexcept>

namespace platform {
namespace {

// What the calling thread holds of one lock.
struct THeld
{
    const TSync* Sync;
    int ReadDepth;
    int WriteDepth;
};

// A thread holds a handful of locks at most (the list's and two servers'
// while sorting), so a linear search is the fastest lookup. The records live
// in a plain array: MinGW's emulated thread-local storage frees a thread's
// variables before it runs their destructors, so a thread_local with a
// destructor (a vector) would be destroyed in freed memory at thread exit.
constexpr int MaxHeld = 16;
struct THeldLocks
{
    THeld Items[MaxHeld];
    int Count;
};
thread_local THeldLocks Held;

THeld* FindHeld(const TSync* ASync)
{
    for (int i = 0; i < Held.Count; ++i) {
        if (Held.Items[i].Sync == ASync)
            return &Held.Items[i];
    }
    return nullptr;
}

// Checked before a new lock is taken, so that a full table leaves it untouched.
void EnsureRoom()
{
    if (Held.Count == MaxHeld)
        throw std::length_error("platform::TSync: a thread holds too many locks at once");
}

void Remember(const TSync* ASync, int AReadDepth, int AWriteDepth)
{
    Held.Items[Held.Count++] = {ASync, AReadDepth, AWriteDepth};
}

// Forgets the record once the thread holds neither read nor write.
void ForgetIfFree(THeld* AHeld)
{
    if (AHeld->ReadDepth == 0 && AHeld->WriteDepth == 0)
        *AHeld = Held.Items[--Held.Count];
}

} // namespace

void TSync::WakeAfterRelease(std::unique_lock<std::mutex>& AGuard)
{
    const std::uint32_t state = FState.load();
    if (state & Writing)
        return;
    if (FWaitingWriters == 0) {
        AGuard.unlock();
        FReadersGo.notify_all();
        return;
    }
    // Waiting writers hold new readers back. With no reader left any writer may
    // go, so one is enough; a sole remaining reader may itself be waiting to
    // write, and only that writer can go, so all are asked.
    const std::uint32_t readers = state & ReaderMask;
    AGuard.unlock();
    if (readers == 0)
        FWritersGo.notify_one();
    else if (readers == 1)
        FWritersGo.notify_all();
}

void TSync::BeginRead()
{
    THeld* held = FindHeld(this);
    if (held && held->ReadDepth > 0) {
        ++held->ReadDepth;
        return;
    }
    if (held) {
        // The writer itself reads at once; it stays a reader if it stops writing first.
        FState.fetch_add(1, std::memory_order_acquire);
        held->ReadDepth = 1;
        return;
    }
    EnsureRoom();
    std::uint32_t state = FState.load(std::memory_order_relaxed);
    bool in = false;
    while (!in && (state & (Writing | WritersWait)) == 0)
        in = FState.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed);
    if (!in) {
        std::unique_lock guard(FLock);
        FReadersGo.wait(guard, [&] { return (FState.load() & (Writing | WritersWait)) == 0; });
        FState.fetch_add(1, std::memory_order_acquire);
    }
    Remember(this, 1, 0);
}

void TSync::EndRead()
{
    THeld* held = FindHeld(this);
    if (!held || held->ReadDepth == 0)
        return;
    if (--held->ReadDepth > 0)
        return;
    ForgetIfFree(held);
    const std::uint32_t before = FState.fetch_sub(1, std::memory_order_release);
    // Only a waiting writer can be waiting for a reader to leave.
    if (before & WritersWait) {
        std::unique_lock guard(FLock);
        WakeAfterRelease(guard);
    }
}

void TSync::BeginWrite()
{
    THeld* held = FindHeld(this);
    if (held && held->WriteDepth > 0) {
        ++held->WriteDepth;
        return;
    }
    if (!held)
        EnsureRoom();
    const std::uint32_t ownRead = held ? 1 : 0;
    {
        std::unique_lock guard(FLock);
        // From here on no reader comes in without the lock.
        ++FWaitingWriters;
        FState.fetch_or(WritersWait);
        FWritersGo.wait(guard, [&] {
            const std::uint32_t state = FState.load();
            return (state & Writing) == 0 && (state & ReaderMask) == ownRead;
        });
        const std::uint32_t stillWaiting = --FWaitingWriters > 0 ? WritersWait : 0;
        std::uint32_t state = FState.load();
        while (!FState.compare_exchange_weak(state, (state & ReaderMask) | Writing | stillWaiting))
            ;
    }
    if (held)
        held->WriteDepth = 1;
    else
        Remember(this, 0, 1);
}

void TSync::EndWrite()
{
    THeld* held = FindHeld(this);
    if (!held || held->WriteDepth == 0)
        return;
    if (--held->WriteDepth > 0)
        return;
    ForgetIfFree(held);
    std::unique_lock guard(FLock);
    FState.fetch_and(~Writing);
    WakeAfterRelease(guard);
}

} // namespace platform
