// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/canvas.h"

#include <QString>

#include <vector>

// A canvas that records every text it is asked to draw, with the position and
// the font state at that moment. Each code unit is as wide as its value modulo
// 5 plus 6 pixels, so that wrong advances show.
class TRecordingCanvas : public platform::TCanvas
{
public:
    struct TDrawn
    {
        int X;
        int Y;
        QString Text;
        platform::TColor Color;
        bool Bold;
        platform::TFontQuality Quality;

        bool operator==(const TDrawn&) const = default;
    };

    platform::TColor WindowText = platform::RGBColor(0, 0, 0);
    platform::TColor FontColor = platform::clWindowText;
    bool Bold = false;
    platform::TFontQuality Quality = platform::TFontQuality::Default;
    std::vector<TDrawn> Drawn;

    void SetFontColor(platform::TColor AColor) override { FontColor = AColor; }
    void SetFontBold(bool ABold) override { Bold = ABold; }
    void SetFontQuality(platform::TFontQuality AQuality) override { Quality = AQuality; }
    void TextOut(int AX, int AY, const QString& AText) override
    {
        Drawn.push_back({AX, AY, AText, FontColor, Bold, Quality});
    }
    int TextWidth(const QString& AText) const override
    {
        int width = 0;
        for (const QChar c : AText)
            width += GlyphWidth(c);
        return width;
    }
    platform::TColor ColorToRGB(platform::TColor AColor) const override
    {
        return platform::IsSystemColor(AColor) ? WindowText : AColor;
    }

    static int GlyphWidth(QChar AChar) { return 6 + AChar.unicode() % 5; }
};
