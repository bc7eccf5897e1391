// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/server.h"

#include "helper/helper.h"

#include <vector>

namespace {

std::uint32_t Rot(std::uint32_t x, int k)
{
    // k must be 1-31, because a shift by 32 is undefined. The calls here pass only constants from
    // 4 to 25.
    return (x << k) | (x >> (32 - k));
}

// Bob Jenkins' lookup3 hashlittle over a byte string.
std::uint32_t HashLittle(const unsigned char* AKey, std::size_t ALength, std::uint32_t AInit)
{
    std::uint32_t a, b, c;
    a = b = c = 0xdeadbeef + static_cast<std::uint32_t>(ALength) + AInit;
    // Assembles up to four bytes little-endian, so the hash does not depend on the host's byte
    // order. A short word is padded with zeros, so bytes 61 00 62 read as 0x00620061.
    auto word = [&](std::size_t at, std::size_t count) {
        std::uint32_t w = 0;
        for (std::size_t i = 0; i < count; ++i)
            w |= static_cast<std::uint32_t>(AKey[at + i]) << (8 * i);
        return w;
    };
    std::size_t at = 0;
    // The test is "> 12", not ">= 12", so a final full block of 12 bytes goes through the tail
    // mix, not this one.
    while (ALength > 12) {
        a += word(at, 4);
        b += word(at + 4, 4);
        c += word(at + 8, 4);
        a -= c; a ^= Rot(c, 4);  c += b;
        b -= a; b ^= Rot(a, 6);  a += c;
        c -= b; c ^= Rot(b, 8);  b += a;
        a -= c; a ^= Rot(c, 16); c += b;
        b -= a; b ^= Rot(a, 19); a += c;
        c -= b; c ^= Rot(b, 4);  b += a;
        ALength -= 12;
        at += 12;
    }
    // This is reached only for empty input, which returns the seeded c unmixed.
    if (ALength == 0)
        return c;
    a += word(at, ALength < 4 ? ALength : 4);
    if (ALength > 4)
        b += word(at + 4, ALength < 8 ? ALength - 4 : 4);
    if (ALength > 8)
        c += word(at + 8, ALength - 8);
    c ^= b; c -= Rot(b, 14);
    a ^= c; a -= Rot(c, 11);
    b ^= a; b -= Rot(a, 25);
    c ^= b; c -= Rot(b, 16);
    a ^= c; a -= Rot(c, 4);
    b ^= a; b -= Rot(a, 14);
    c ^= b; c -= Rot(b, 24);
    return c;
}

} // namespace

bool TCaseComparer::Equals(const QString& ALeft, const QString& ARight)
{
    if (ALeft.size() != ARight.size())
        return false;
    // Keys stored from one shared text (quake/cvar_names.h) need no reading.
    if (ALeft.constData() == ARight.constData())
        return true;
    for (qsizetype i = 0; i < ALeft.size(); ++i) {
        // The comparison ignores case for ASCII letters only; other characters must match exactly.
        if (AsciiLower(ALeft[i]) != AsciiLower(ARight[i]))
            return false;
    }
    return true;
}

// Hashes the same lower-cased form that Equals compares, so any two keys that Equals finds equal
// get the same hash.
std::int32_t TCaseComparer::GetHashCode(const QString& AValue)
{
    // Cvar names are short: their bytes fit on the stack, and every lookup hashes one.
    const auto size = static_cast<std::size_t>(AValue.size()) * 2;
    unsigned char local[256];
    std::vector<unsigned char> large;
    unsigned char* bytes = local;
    // Text longer than 128 code units moves to the heap buffer, which lives until the hash is
    // done.
    if (size > sizeof(local)) {
        large.resize(size);
        bytes = large.data();
    }
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        const char16_t c = AsciiLower(AValue[i]).unicode();
        // Each UTF-16 unit is stored as two bytes, low byte first.
        bytes[2 * i] = static_cast<unsigned char>(c & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(c >> 8);
    }
    return static_cast<std::int32_t>(HashLittle(bytes, size, 0));
}
