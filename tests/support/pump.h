// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/main_thread.h"

#include <QElapsedTimer>

#include <functional>

// Runs the main thread's hand-overs until ADone holds; false on a hang.
inline bool PumpUntil(const std::function<bool()>& ADone, int ATimeoutMs = 20'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!ADone()) {
        if (timer.hasExpired(ATimeoutMs))
            return false;
        platform::CheckSynchronize(10);
    }
    return true;
}

// Serves the main thread's hand-overs for AMs, giving faulty code time to show itself.
inline void Pump(int AMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!timer.hasExpired(AMs))
        platform::CheckSynchronize(10);
}
