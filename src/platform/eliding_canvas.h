// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/painter_canvas.h"

#include <optional>
#include <vector>

namespace platform {

// A cell's canvas that holds the texts drawn on it back until Finish, then
// hands them on to its target cut at a right edge: a text that does not fit
// ends in "…", in the colour and weight of the last glyph shown, so that a
// cut text never passes for a whole one. Pictures go on at once.
//
// Set the font and the colour before the first text: the texts held back are
// drawn in the state they were given, and the target is left in the last one.
// A font brings its weight and quality, as on TPainterCanvas.
class TElidingCanvas : public TListCanvas
{
public:
    // Texts end before ARight, the first pixel column that is not theirs.
    TElidingCanvas(TListCanvas& ATarget, int ARight);

    void SetFontColor(TColor AColor) override;
    void SetFontBold(bool ABold) override;
    void SetFontQuality(TFontQuality AQuality) override;
    void TextOut(int AX, int AY, const QString& AText) override;
    int TextWidth(const QString& AText) const override;
    TColor ColorToRGB(TColor AColor) const override;
    void SetFont(const QFont& AFont) override;
    void Draw(int AX, int AY, const QPixmap& APixmap) override;

    // Draws the texts held back; true when one of them had to be cut.
    bool Finish();

private:
    struct TState
    {
        std::optional<TColor> Color;
        std::optional<bool> Bold;
        std::optional<TFontQuality> Quality;
        std::optional<QFont> Font;
    };
    struct TRun
    {
        int X;
        int Y;
        QString Text;
        TState State;
    };

    void Apply(const TState& AState);
    void Out(const TRun& ARun);

    TListCanvas& FTarget;
    int FRight;
    TState FState;
    std::vector<TRun> FRuns;
};

} // namespace platform
