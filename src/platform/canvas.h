// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// A colour: red in the lowest byte, then green, then blue; or, with the high
// bit set, a reference to a system colour that is resolved when used.
using TColor = std::uint32_t;

constexpr TColor clWindowText = 0x80000008;
constexpr TColor clBtnShadow = 0x80000010;

constexpr TColor RGBColor(std::uint8_t ARed, std::uint8_t AGreen, std::uint8_t ABlue)
{
    return TColor(ARed) | TColor(AGreen) << 8 | TColor(ABlue) << 16;
}
constexpr std::uint8_t RedOf(TColor AColor) { return AColor & 0xFF; }
constexpr std::uint8_t GreenOf(TColor AColor) { return (AColor >> 8) & 0xFF; }
constexpr std::uint8_t BlueOf(TColor AColor) { return (AColor >> 16) & 0xFF; }
constexpr bool IsSystemColor(TColor AColor) { return (AColor & 0x80000000u) != 0; }

enum class TFontQuality { Default, ClearTypeNatural };

// The few text operations colour-coded drawing needs, so that the drawing
// itself stays free of any widget library.
class TCanvas
{
public:
    virtual ~TCanvas() = default;

    virtual void SetFontColor(TColor AColor) = 0;
    virtual void SetFontBold(bool ABold) = 0;
    virtual void SetFontQuality(TFontQuality AQuality) = 0;
    // Draws with the text's top-left corner at (AX, AY); the background stays.
    virtual void TextOut(int AX, int AY, const QString& AText) = 0;
    virtual int TextWidth(const QString& AText) const = 0;
    // A plain colour is returned as it is; a system colour as its current value.
    virtual TColor ColorToRGB(TColor AColor) const = 0;
};

} // namespace platform
