// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/painter_canvas.h"
#include "support/recording_canvas.h"

#include <QFont>
#include <QPixmap>

#include <vector>

// A list cell's canvas that records texts as TRecordingCanvas does, and also
// the pictures drawn and the font last set.
class TRecordingListCanvas : public platform::TListCanvas
{
public:
    struct TPicture
    {
        int X;
        int Y;
        qint64 Key; // QPixmap::cacheKey of the picture
    };

    TRecordingCanvas Texts;
    std::vector<TPicture> Pictures;
    QFont Font;

    void SetFontColor(platform::TColor AColor) override { Texts.SetFontColor(AColor); }
    void SetFontBold(bool ABold) override { Texts.SetFontBold(ABold); }
    void SetFontQuality(platform::TFontQuality AQuality) override { Texts.SetFontQuality(AQuality); }
    void TextOut(int AX, int AY, const QString& AText) override { Texts.TextOut(AX, AY, AText); }
    int TextWidth(const QString& AText) const override { return Texts.TextWidth(AText); }
    platform::TColor ColorToRGB(platform::TColor AColor) const override { return Texts.ColorToRGB(AColor); }
    void SetFont(const QFont& AFont) override { Font = AFont; }
    void Draw(int AX, int AY, const QPixmap& APixmap) override { Pictures.push_back({AX, AY, APixmap.cacheKey()}); }
};
