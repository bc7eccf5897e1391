// SPDX-License-Identifier: GPL-2.0-or-later
// The integer and number readers of cvars, tokens and player lines.
#include "fuzz/fuzz_check.h"
#include "quake/integer_text.h"

#include <QString>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    // Raw UTF-16 reaches what UTF-8 decoding cannot: lone surrogates, any code unit.
    QString units(qsizetype(ASize / 2), Qt::Uninitialized);
    std::memcpy(units.data(), AData, ASize / 2 * 2);
    const QString texts[] = {QString::fromUtf8(reinterpret_cast<const char*>(AData), qsizetype(ASize)), units};
    for (const QString& text : texts) {
        // Hexadecimal wraps to the type's width, so only decimal values must agree.
        const auto narrow = ReadInteger32(text);
        const auto wide = ReadInteger64(text);
        if (const auto decimal = ReadDecimal32(text)) {
            Require(narrow && *narrow == *decimal, "a decimal integer reads otherwise as a 32-bit integer");
            Require(wide && *wide == *decimal, "a decimal integer reads otherwise as a 64-bit integer");
        }
        ReadLeadingNumber(text);
    }
    return 0;
}
