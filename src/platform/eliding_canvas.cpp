// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/eliding_canvas.h"

namespace platform {

namespace {

const QString Ellipsis = QStringLiteral("\u2026");

} // namespace

TElidingCanvas::TElidingCanvas(TListCanvas& ATarget, int ARight) : FTarget(ATarget), FRight(ARight) {}

void TElidingCanvas::SetFontColor(TColor AColor)
{
    // Each setter records the value for the held-back texts and also passes it on at once, so
    // TextWidth measures in the state just set.
    FState.Color = AColor;
    FTarget.SetFontColor(AColor);
}

void TElidingCanvas::SetFontBold(bool ABold)
{
    FState.Bold = ABold;
    FTarget.SetFontBold(ABold);
}

void TElidingCanvas::SetFontQuality(TFontQuality AQuality)
{
    FState.Quality = AQuality;
    FTarget.SetFontQuality(AQuality);
}

void TElidingCanvas::TextOut(int AX, int AY, const QString& AText)
{
    // Empty texts are not held, so the ellipsis never follows a run that has nothing to show.
    if (!AText.isEmpty())
        FRuns.push_back({AX, AY, AText, FState});
}

int TElidingCanvas::TextWidth(const QString& AText) const
{
    return FTarget.TextWidth(AText);
}

TColor TElidingCanvas::ColorToRGB(TColor AColor) const
{
    return FTarget.ColorToRGB(AColor);
}

void TElidingCanvas::SetFont(const QFont& AFont)
{
    // A new font brings its own weight and quality.
    FState.Font = AFont;
    // The font's own weight and quality replace what was set before, as the target does with a new
    // font.
    FState.Bold = AFont.bold();
    FState.Quality = AFont.styleStrategy() & QFont::PreferAntialias ? TFontQuality::ClearTypeNatural
                                                                   : TFontQuality::Default;
    FTarget.SetFont(AFont);
}

void TElidingCanvas::Draw(int AX, int AY, const QPixmap& APixmap)
{
    FTarget.Draw(AX, AY, APixmap);
}

void TElidingCanvas::Apply(const TState& AState)
{
    // Only fields ever set are put back; the font goes first because it brings a weight and
    // quality that the later fields then override.
    if (AState.Font)
        FTarget.SetFont(*AState.Font);
    if (AState.Color)
        FTarget.SetFontColor(*AState.Color);
    if (AState.Bold)
        FTarget.SetFontBold(*AState.Bold);
    if (AState.Quality)
        FTarget.SetFontQuality(*AState.Quality);
}

void TElidingCanvas::Out(const TRun& ARun)
{
    Apply(ARun.State);
    FTarget.TextOut(ARun.X, ARun.Y, ARun.Text);
}

bool TElidingCanvas::Finish()
{
    // Moving the runs out and clearing leaves the canvas empty for the next cell, whichever way
    // this call ends.
    const std::vector<TRun> runs = std::move(FRuns);
    FRuns.clear();
    bool fits = true;
    for (const TRun& run : runs) {
        Apply(run.State);
        // Each run is measured in its own state, since width depends on font and weight; when all
        // fit they are drawn whole and false is returned.
        fits = fits && run.X + FTarget.TextWidth(run.Text) <= FRight;
    }
    if (fits) {
        for (const TRun& run : runs)
            Out(run);
        return false;
    }

    // The longest run of glyphs, from the first, that leaves room for the
    // ellipsis; a pair of surrogates is one glyph and stays whole.
    std::size_t last = 0; // the run the ellipsis follows
    qsizetype kept = 0;   // glyphs of that run that are shown
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TRun& run = runs[i];
        Apply(run.State);
        // Space left for this run's glyphs once the ellipsis is reserved: at X 10, right edge 100
        // and an ellipsis 8 wide, prefixes up to 82 pixels are kept.
        const int room = FRight - run.X - FTarget.TextWidth(Ellipsis);
        qsizetype length = 0;
        for (qsizetype next = 0; next < run.Text.size();) {
            next += run.Text[next].isHighSurrogate() && next + 1 < run.Text.size() ? 2 : 1;
            if (FTarget.TextWidth(run.Text.left(next)) > room)
                break;
            length = next;
        }
        // When a later run cannot show one glyph, the ellipsis follows the run before, which was
        // shown whole and keeps its colour and weight; only the first run may keep nothing.
        if (length == 0 && i > 0)
            break;
        last = i;
        kept = length;
        // A run cut short ends the search; runs after the chosen one are never drawn.
        if (length < run.Text.size())
            break;
    }
    for (std::size_t i = 0; i < last; ++i)
        Out(runs[i]);
    const TRun& run = runs[last];
    Apply(run.State);
    const QString shown = run.Text.left(kept);
    if (!shown.isEmpty())
        FTarget.TextOut(run.X, run.Y, shown);
    // The ellipsis goes right after the kept glyphs, in the chosen run's state.
    FTarget.TextOut(run.X + FTarget.TextWidth(shown), run.Y, Ellipsis);
    return true;
}

} // namespace platform
