// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>

using platform::TThread;

// The query workers run on a small stack of their own instead of the system's
// (8 MiB on most systems; sanitizers add room of their own to either).
TEST(TThread, RunsOnTheStackSizeItWasGiven)
{
    const auto stackOf = [](std::size_t ARequested) {
        std::size_t size = 0;
        TThread worker(
            [&](TThread&) {
                pthread_attr_t attributes;
                pthread_getattr_np(pthread_self(), &attributes);
                pthread_attr_getstacksize(&attributes, &size);
                pthread_attr_destroy(&attributes);
            },
            ARequested);
        worker.Start();
        worker.WaitFor();
        return size;
    };
    constexpr std::size_t Requested = 256 * 1024;
    const std::size_t given = stackOf(Requested);
    EXPECT_GE(given, Requested);
    EXPECT_LT(given, stackOf(0));
}
