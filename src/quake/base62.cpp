// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/server.h"

#include <array>

namespace {

// Digit values of the compact notation; characters outside the alphabet are -1.
std::array<int, 128> BuildDigits()
{
    std::array<int, 128> digits;
    digits.fill(-1);
    const char* alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$&()*+,-./:<=>?@[]^_{|}";
    int value = 0;
    for (const char* p = alphabet; *p; ++p)
        digits[static_cast<unsigned char>(*p)] = value++;
    for (int c = 1; c <= 0x1F; ++c) {
        if (c != 0x0A && c != 0x0D)
            digits[c] = value++;
    }
    return digits;
}

} // namespace

std::int32_t Base62ToInt(QStringView AToken)
{
    static const std::array<int, 128> digits = BuildDigits();
    // Unsigned arithmetic wraps like the 32-bit original for overlong tokens.
    std::uint32_t value = 0;
    for (QChar c : AToken) {
        const char16_t u = c.unicode();
        const int digit = u < 128 ? digits[u] : -1;
        value = value * 62u + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}
