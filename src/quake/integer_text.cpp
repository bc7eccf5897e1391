// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/integer_text.h"

#include <QString>

#include <limits>

namespace {

// Returns the value 0 to 9 of a decimal digit, and 10 to 15 for a hex letter of either case only
// when AHex is set; -1 marks any other character, and every caller treats -1 as the end or a
// failure.
int DigitValue(QChar c, bool AHex)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (AHex && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (AHex && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A number of the form [sign]digits[.digits] with at most 15 digits, as
// version texts are: the digits as an integer are exact in a double, and so is
// the power of ten, so their quotient is the correctly rounded value that the
// general conversion gives, without its cost. Empty for any other text.
std::optional<double> ReadShortDecimal(QStringView AText)
{
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype i = 0;
    // A sign is skipped here but only a minus flips the result, so "-0" gives -0.0.
    const bool negative = !AText.isEmpty() && AText[0] == QLatin1Char('-');
    if (!AText.isEmpty() && (AText[0] == QLatin1Char('-') || AText[0] == QLatin1Char('+')))
        ++i;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = -1; // digits after the point; -1 before any point
    for (; i < AText.size(); ++i) {
        const char16_t u = AText[i].unicode();
        // Only the first point starts the fraction; a second point falls through to the digit test
        // below and fails it.
        if (u == u'.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        // Counting before adding keeps the mantissa at no more than 15 digits, below 2^53, so it
        // is exact in a double; an exponent letter also fails here and leaves the text to the
        // general conversion.
        if (u < u'0' || u > u'9' || ++digits > 15)
            return std::nullopt;
        mantissa = mantissa * 10 + (u - u'0');
        if (fraction >= 0)
            ++fraction;
    }
    if (digits == 0)
        return std::nullopt;
    // "2.25" gives mantissa 225 and fraction 2, so 225 / 1e2; "1." gives fraction 0 and divides by
    // 1e0.
    const double value = static_cast<double>(mantissa) / Powers[fraction < 0 ? 0 : fraction];
    return negative ? -value : value;
}

// Decimal text must fit the signed type; hexadecimal text may use the type's
// full unsigned width and wraps into it ($FFFFFFFF is -1 for 32 bits).
std::optional<std::int64_t> ReadInteger(QStringView AText, int ABits)
{
    qsizetype i = 0;
    while (i < AText.size() && AText[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < AText.size() && (AText[i] == QLatin1Char('+') || AText[i] == QLatin1Char('-'))) {
        negative = AText[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < AText.size() && (AText[i] == QLatin1Char('$') || AText[i] == QLatin1Char('x') || AText[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < AText.size() && AText[i] == QLatin1Char('0')
               && (AText[i + 1] == QLatin1Char('x') || AText[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= AText.size())
        return std::nullopt;
    const std::uint64_t signedMax = ABits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    // A negative decimal may reach one past the signed maximum, so that -2147483648 fits 32 bits;
    // hex takes the whole unsigned width instead.
    const std::uint64_t limit = hex ? (ABits == 32 ? 0xFFFFFFFFull : ~0ull) : signedMax + (negative ? 1 : 0);
    const unsigned base = hex ? 16 : 10;
    std::uint64_t value = 0;
    for (; i < AText.size(); ++i) {
        const int d = DigitValue(AText[i], hex);
        if (d < 0)
            return std::nullopt;
        // Rejects before multiplying, so value never wraps: for 32-bit positive decimal, value
        // 214748364 with d = 8 tests against (2147483647 - 8) / 10 = 214748363 and fails, while d
        // = 7 passes and gives 2147483647.
        if (value > (limit - static_cast<std::uint64_t>(d)) / base)
            return std::nullopt;
        value = value * base + static_cast<std::uint64_t>(d);
    }
    if (ABits == 32 && hex)
        value = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
    // Two's complement negation in unsigned arithmetic, which cannot overflow even for the most
    // negative value.
    std::uint64_t result = negative ? (~value + 1) : value;
    return static_cast<std::int64_t>(result);
}

} // namespace

std::optional<std::int32_t> ReadInteger32(QStringView AText)
{
    if (auto v = ReadInteger(AText, 32))
        return static_cast<std::int32_t>(*v);
    return std::nullopt;
}

std::optional<std::int64_t> ReadInteger64(QStringView AText)
{
    return ReadInteger(AText, 64);
}

std::optional<std::int32_t> ReadDecimal32(QStringView AText)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < AText.size() && (AText[i] == QLatin1Char('+') || AText[i] == QLatin1Char('-'))) {
        negative = AText[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= AText.size())
        return std::nullopt;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; i < AText.size(); ++i) {
        const int d = DigitValue(AText[i], false);
        if (d < 0)
            return std::nullopt;
        value = value * 10 + d;
        // The check after each digit stops the value before it can pass 2147483648, so the int64
        // never overflows.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

double ReadLeadingNumber(QStringView AText)
{
    auto isDigit = [&](qsizetype k) { return k < AText.size() && DigitValue(AText[k], false) >= 0; };
    qsizetype i = 0;
    while (i < AText.size() && AText[i] == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (i < AText.size() && (AText[i] == QLatin1Char('+') || AText[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    // Text that holds only blanks or a sign keeps end at start, so nothing is read.
    qsizetype end = digits ? i : start;
    if (i < AText.size() && AText[i] == QLatin1Char('.')) {
        qsizetype k = i + 1;
        qsizetype fraction = 0;
        while (isDigit(k)) {
            ++k;
            ++fraction;
        }
        // A fraction is taken only when a digit stands on either side of the point: ".5" and "5."
        // are read, a lone "." is not.
        if (digits + fraction > 0) {
            i = k;
            end = i;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0.0;
    if (i < AText.size() && (AText[i] == QLatin1Char('e') || AText[i] == QLatin1Char('E'))) {
        qsizetype k = i + 1;
        if (k < AText.size() && (AText[k] == QLatin1Char('+') || AText[k] == QLatin1Char('-')))
            ++k;
        // An exponent counts only with at least one digit after it, so "1e" and "1e+" end before
        // the letter.
        if (isDigit(k)) {
            while (isDigit(k))
                ++k;
            end = k;
        }
    }
    if (const std::optional<double> exact = ReadShortDecimal(AText.sliced(start, end - start)))
        return *exact;
    bool ok = false;
    const double value = AText.mid(start, end - start).toString().toDouble(&ok);
    // A conversion that fails gives 0.0, the same as text with no number.
    return ok ? value : 0.0;
}
