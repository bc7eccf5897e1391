// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/canvas.h"

#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

using platform::TColor;

// A set of enumeration members held in the bits of TBits (bit i for ordinal i).
template <typename TEnum, typename TBits>
class TEnumSet
{
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<TEnum> AMembers)
    {
        for (const TEnum member : AMembers)
            FBits |= Bit(member);
    }
    static constexpr TEnumSet FromBits(TBits ABits)
    {
        TEnumSet result;
        result.FBits = ABits;
        return result;
    }

    constexpr TBits Bits() const { return FBits; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr bool Contains(TEnum AMember) const { return (FBits & Bit(AMember)) != 0; }

    constexpr TEnumSet operator+(TEnumSet AOther) const { return FromBits(FBits | AOther.FBits); }
    constexpr TEnumSet operator-(TEnumSet AOther) const { return FromBits(FBits & ~AOther.FBits); }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    static constexpr TBits Bit(TEnum AMember) { return static_cast<TBits>(TBits(1) << static_cast<int>(AMember)); }

    TBits FBits = 0;
};

enum TStripMode : std::uint8_t {
    smColor,
    smExtColor,
    smBlink,
    smFade,
    smReplace,
    smBackground,
    smAlpha,
    smTeam,
    smStop,
    smMultiWhiteSpace,
    smDoubleCarrets,
    smSpecialSort,
};
using TStripModes = TEnumSet<TStripMode, std::uint16_t>;

enum TColorDrawMode : std::uint8_t {
    cdColor,
    cdShadow,
    cdBold,
    cdOutline,
    cdReplace,
};
using TColorDrawModes = TEnumSet<TColorDrawMode, std::uint8_t>;

// Colours of the plain codes, selected by the code character modulo 8.
inline constexpr std::array<TColor, 8> QuakeColors = {
    platform::RGBColor(0xC0, 0xC0, 0xC0),
    platform::RGBColor(0xFF, 0x45, 0x00),
    platform::RGBColor(0xAD, 0xFF, 0x2F),
    platform::RGBColor(0xFF, 0xD7, 0x00),
    platform::RGBColor(0x1E, 0x90, 0xFF),
    platform::RGBColor(0x40, 0xE0, 0xD0),
    platform::RGBColor(0xFF, 0x69, 0xB4),
    platform::clWindowText,
};
inline constexpr TColor QuakeTeamColor = platform::RGBColor(0x00, 0x80, 0x80);

// A copy of AText without the kinds of colour codes in AModes; with any mode
// set, also trimmed of control characters and blanks at both ends.
QString StripColors(const QString& AText, TStripModes AModes);

// Draws AText glyph by glyph from its top-left corner (AX, AY) in the colours
// its codes select.
void DrawColoredText(platform::TCanvas& ACanvas, int AX, int AY, const QString& AText, TColorDrawModes AModes);

// AColor1 moved AAmount/256 of the way towards AColor2, channel by channel;
// system colours are resolved through ACanvas.
TColor MixColors(TColor AColor1, TColor AColor2, std::uint8_t AAmount, const platform::TCanvas& ACanvas);
