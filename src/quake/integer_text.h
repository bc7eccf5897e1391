// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

// Reads a whole text as an integer the way cvars and tokens are read: optional
// leading blanks, an optional sign, then decimal digits or hexadecimal digits
// after $, x, X, 0x or 0X. Nothing may follow; the value must fit the type.
std::optional<std::int32_t> ReadInteger32(QStringView AText);
std::optional<std::int64_t> ReadInteger64(QStringView AText);

// A plain decimal integer with an optional sign, as in a player line.
std::optional<std::int32_t> ReadDecimal32(QStringView AText);

// The value of the longest leading part of AText that reads as a decimal number
// (blanks, sign, digits, fraction after a full stop, exponent); 0 when none.
double ReadLeadingNumber(QStringView AText);
