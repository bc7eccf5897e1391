// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: libFuzzer keeps the input that made it.
inline void Require(bool ACondition, const char* AWhat)
{
    if (ACondition)
        return;
    std::fprintf(stderr, "fuzz: %s\n", AWhat);
    std::abort();
}
