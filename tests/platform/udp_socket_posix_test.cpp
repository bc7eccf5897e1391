// SPDX-License-Identifier: GPL-2.0-or-later
// Linux only: Windows sets no limit on open sockets that a program could raise.
#include "platform/udp_socket.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

TEST(AllowOpenFiles, RaisesTheSoftLimitUpToTheHardOne)
{
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The test needs a hard limit of at least 256 so that both 64 and 200 fit under it.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 256)
        GTEST_SKIP() << "the hard limit leaves no room to test in";
    rlimit low = saved;
    // The soft limit is lowered to 64 as a known starting point.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    // 40 is within 64, so the call succeeds without touching the limit.
    EXPECT_TRUE(platform::AllowOpenFiles(40)) << "already allowed";
    rlimit now{};
    ::getrlimit(RLIMIT_NOFILE, &now);
    EXPECT_EQ(now.rlim_cur, rlim_t(64)) << "a limit that suffices is left alone";

    // 200 is above 64, so the soft limit is raised to exactly the count asked for.
    EXPECT_TRUE(platform::AllowOpenFiles(200));
    ::getrlimit(RLIMIT_NOFILE, &now);
    EXPECT_EQ(now.rlim_cur, rlim_t(200));

    if (saved.rlim_max != RLIM_INFINITY) {
        // Asking one above the hard limit fails, but the soft limit is still raised as far as the
        // hard one.
        EXPECT_FALSE(platform::AllowOpenFiles(std::uint64_t(saved.rlim_max) + 1));
        ::getrlimit(RLIMIT_NOFILE, &now);
        EXPECT_EQ(now.rlim_cur, saved.rlim_max) << "as far as the hard limit goes";
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
}
