// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>

// Hand-over of work from background threads to the main thread. Synchronize and
// Queue share one first-in first-out queue, drained by the Qt event loop and by
// CheckSynchronize, which every main-thread wait for a worker must call.
namespace platform {

bool IsMainThread();

// Runs AProc on the main thread and blocks until it has run; runs it directly
// when called on the main thread. An exception thrown by AProc is rethrown here.
void Synchronize(const std::function<void()>& AProc);

// Appends AProc to the queue without waiting. AOwner tags the entry so that
// RemoveQueued can drop what an object still had pending when it is freed.
void Queue(std::function<void()> AProc, const void* AOwner = nullptr);
void RemoveQueued(const void* AOwner);

// Main thread only: runs every queued hand-over. When none is pending, waits up
// to ATimeoutMs for one to arrive (or for WakeMainThread). True when any ran.
bool CheckSynchronize(int ATimeoutMs = 0);

// Ends a CheckSynchronize wait early, e.g. when a worker has finished.
void WakeMainThread();

// Once set, completions of background work are no longer handed over.
bool ApplicationTerminated();
void SetApplicationTerminated(bool AValue);

} // namespace platform
