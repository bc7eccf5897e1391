// SPDX-License-Identifier: GPL-2.0-or-later
#include "update/update.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Drives the rate step directly, with a tick count the test sets.
struct TUpdateTestAccess
{
    TUpdate& Update;
    std::uint32_t Tick = 0;

    explicit TUpdateTestAccess(TUpdate& AUpdate) : Update(AUpdate)
    {
        Update.FTickCount = [this] { return Tick; };
    }
    void Begin(std::uint32_t ATick, std::int64_t AMax)
    {
        Tick = ATick;
        Update.HTTPWorkBegin(AMax);
    }
    void Report(std::uint32_t ATick, std::int64_t ACur)
    {
        Tick = ATick;
        Update.FByteCur = ACur;
        Update.DoProgress();
    }
    void SetHandler(TUpdateProgress AHandler) { Update.FOnProgress = std::move(AHandler); }
};

namespace {

struct TReport
{
    std::uint32_t Tick;
    std::int64_t Cur;
    double ExpectedBPS;
};

struct TRateCase
{
    const char* Name;
    std::uint32_t Start;
    std::vector<TReport> Reports;
};

class ProgressRate : public ::testing::TestWithParam<TRateCase>
{};

TEST_P(ProgressRate, FollowsTheSmoothingRule)
{
    const TRateCase& c = GetParam();
    TUpdate update(64, false, QStringLiteral("http://127.0.0.1:9"));
    TUpdateTestAccess access(update);
    std::vector<double> seen;
    access.SetHandler([&](TUpdate*, std::int64_t, std::int64_t, double ABPS) { seen.push_back(ABPS); });
    access.Begin(c.Start, 1'000'000);
    for (const TReport& r : c.Reports)
        access.Report(r.Tick, r.Cur);
    ASSERT_EQ(seen.size(), c.Reports.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_DOUBLE_EQ(seen[i], c.Reports[i].ExpectedBPS) << "report " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressRate,
    ::testing::Values(
        // 50 bytes after 50 ms: the early average since the start, 1000 B/s.
        TRateCase{"FirstFiftyMs", 1000, {{1050, 50, 1000}}},
        // A report at the tick of the previous sample keeps the rate.
        TRateCase{"SameMillisecond", 1000, {{1500, 1000, 2000}, {1500, 1500, 2000}}},
        TRateCase{"AtTheStartTick", 1000, {{1000, 10, 0}}},
        // Between samples and after the first 100 ms the rate stays.
        TRateCase{"BetweenSamples", 0, {{50, 100, 2000}, {300, 400, 2000}, {499, 900, 2000}}},
        // A new sample is averaged with the previous rate.
        TRateCase{"Averaging", 0, {{500, 1000, 2000}, {1000, 3000, 3000}}},
        // Nothing for 500 ms gives 0; the next positive sample replaces it.
        TRateCase{"ZeroRateReplaced", 0, {{600, 0, 0}, {1200, 600, 1000}}},
        // The 32-bit tick count wraps between start and sample.
        TRateCase{"WrapAtSample", 0xFFFFFF00u, {{0x100u, 512, 1000}}},
        TRateCase{"WrapInFirst100Ms", 0xFFFFFFE0u, {{0x12u, 50, 1000}}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(Progress, ReportsSenderCounters)
{
    TUpdate update(64, false, QStringLiteral("http://127.0.0.1:9"));
    TUpdateTestAccess access(update);
    TUpdate* sender = nullptr;
    std::int64_t cur = -1, max = -1;
    access.SetHandler([&](TUpdate* ASender, std::int64_t ACur, std::int64_t AMax, double) {
        sender = ASender;
        cur = ACur;
        max = AMax;
    });
    access.Begin(0, 5'000'000'000);
    access.Report(10, 4'500'000'000);
    EXPECT_EQ(sender, &update);
    EXPECT_EQ(cur, 4'500'000'000);
    EXPECT_EQ(max, 5'000'000'000);
}

} // namespace
