// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <cstddef>

#include <windows.h>

using platform::TThread;

// The query workers run on a small stack of their own instead of the
// system's default (1 MiB for the programs the toolchain links).
TEST(TThread, RunsOnTheStackSizeItWasGiven)
{
    const auto stackOf = [](std::size_t ARequested) {
        ULONG_PTR low = 0, high = 0;
        TThread worker([&](TThread&) { ::GetCurrentThreadStackLimits(&low, &high); }, ARequested);
        worker.Start();
        worker.WaitFor();
        return static_cast<std::size_t>(high - low);
    };
    constexpr std::size_t Requested = 256 * 1024;
    const std::size_t given = stackOf(Requested);
    EXPECT_GE(given, Requested);
    EXPECT_LT(given, stackOf(0));
}

TEST(TThread, BindsTheCallingThreadToOneProcessor)
{
    bool bound = false;
    DWORD_PTR mask = 0;
    TThread worker([&](TThread&) {
        bound = platform::BindCurrentThreadToProcessor(0);
        // Setting a mask answers with the one in force before.
        mask = ::SetThreadAffinityMask(::GetCurrentThread(), 1);
    });
    worker.Start();
    worker.WaitFor();
    ASSERT_TRUE(bound);
    EXPECT_EQ(mask, DWORD_PTR(1));
    EXPECT_FALSE(platform::BindCurrentThreadToProcessor(sizeof(DWORD_PTR) * 8)) << "no such processor";
}
