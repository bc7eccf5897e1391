// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/eliding_canvas.h"
#include "support/recording_list_canvas.h"

#include <QFont>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>

using platform::RGBColor;
using platform::TElidingCanvas;
using platform::TFontQuality;
using TDrawn = TRecordingCanvas::TDrawn;

// Lets googletest print a recorded text in failure messages: position, quoted text, colour in hex,
// and "bold" when set.
void PrintTo(const TDrawn& ADrawn, std::ostream* AOut)
{
    *AOut << "(" << ADrawn.X << "," << ADrawn.Y << " \"" << ADrawn.Text.toStdString() << "\" " << std::hex
          << ADrawn.Color << std::dec << (ADrawn.Bold ? " bold" : "") << ")";
}

namespace {

constexpr platform::TColor Black = RGBColor(0, 0, 0);
constexpr platform::TColor Red = RGBColor(255, 0, 0);
constexpr platform::TColor Blue = RGBColor(0, 0, 255);
constexpr auto Normal = TFontQuality::Default;
// The single-character horizontal ellipsis U+2026 that marks a cut.
const QString Dots = QStringLiteral("\u2026");
// On the recording canvas "a" is 8 pixels wide and the ellipsis 6.

TEST(ElidingCanvas, CutsWhatPassesTheRightEdgeAndEndsItInAnEllipsisOfTheLastGlyphsColour)
{
    const QString smiley = QStringLiteral("\U0001F600"); // two code units, 16 pixels
    // Draws red "aa" over 0..16, then bold blue "aaa" from 16 to 40.
    const auto twoColours = [](TElidingCanvas& ACanvas) {
        ACanvas.SetFontColor(Red);
        ACanvas.TextOut(0, 0, QStringLiteral("aa"));
        ACanvas.SetFontColor(Blue);
        ACanvas.SetFontBold(true);
        ACanvas.TextOut(16, 0, QStringLiteral("aaa"));
    };
    // Right is the edge given to the canvas, Cut is what Finish must return, and Expected lists
    // the texts the target must receive in order.
    const struct
    {
        const char* Name;
        int Right;
        std::function<void(TElidingCanvas&)> Draw;
        bool Cut;
        std::vector<TDrawn> Expected;
    } cases[] = {
        {"fits to the pixel", 42, [](TElidingCanvas& ACanvas) { ACanvas.TextOut(10, 3, QStringLiteral("aaaa")); },
         false, {{10, 3, QStringLiteral("aaaa"), Black, false, Normal}}},
        {"one pixel short", 41, [](TElidingCanvas& ACanvas) { ACanvas.TextOut(10, 3, QStringLiteral("aaaa")); },
         true, {{10, 3, QStringLiteral("aaa"), Black, false, Normal}, {34, 3, Dots, Black, false, Normal}}},
        {"all of it fits beside the other colour", 40, twoColours, false,
         {{0, 0, QStringLiteral("aa"), Red, false, Normal}, {16, 0, QStringLiteral("aaa"), Blue, true, Normal}}},
        {"cut inside the second colour", 35, twoColours, true,
         {{0, 0, QStringLiteral("aa"), Red, false, Normal},
          {16, 0, QStringLiteral("a"), Blue, true, Normal},
          {24, 0, Dots, Blue, true, Normal}}},
        {"cut where the colour changes", 27, twoColours, true,
         {{0, 0, QStringLiteral("aa"), Red, false, Normal}, {16, 0, Dots, Red, false, Normal}}},
        {"no glyph fits beside the ellipsis", 11, [](TElidingCanvas& ACanvas) { ACanvas.TextOut(5, 0, QStringLiteral("aaa")); },
         true, {{5, 0, Dots, Black, false, Normal}}},
        {"a pair of surrogates stays whole", 36,
         [&](TElidingCanvas& ACanvas) { ACanvas.TextOut(10, 0, QStringLiteral("a") + smiley + QStringLiteral("aa")); },
         true, {{10, 0, QStringLiteral("a"), Black, false, Normal}, {18, 0, Dots, Black, false, Normal}}},
        {"nothing drawn", 5, [](TElidingCanvas& ACanvas) { ACanvas.TextOut(0, 0, QString()); }, false, {}},
    };
    // Worked case "cut inside the second colour", Right 35: red ends at 16. Two blue glyphs plus
    // the ellipsis would end at 16+16+6=38, which is past 35. One glyph gives 24, and the ellipsis
    // then ends at 30, so "a" is kept. In "a pair of surrogates stays whole" (Right 36), the
    // 16-pixel smiley would push the ellipsis to 34..40, so the whole pair is dropped and the
    // ellipsis goes at 18.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingListCanvas target;
        TElidingCanvas canvas(target, c.Right);
        canvas.SetFont(QFont());
        canvas.SetFontColor(Black);
        c.Draw(canvas);
        // Nothing reaches the target before Finish, because the canvas must see the whole line
        // before it knows where to cut.
        EXPECT_TRUE(target.Texts.Drawn.empty()) << "drawn before the end";
        EXPECT_EQ(canvas.Finish(), c.Cut);
        EXPECT_EQ(target.Texts.Drawn, c.Expected);
        // Every piece drawn, ellipsis included, must end at or before Right.
        for (const TDrawn& drawn : target.Texts.Drawn)
            EXPECT_LE(drawn.X + target.TextWidth(drawn.Text), c.Right) << drawn.Text.toStdString();
    }
}

// Widths are measured in the weight a text is drawn in, and the texts held
// back get their own weight and colour back, whatever came after them.
TEST(ElidingCanvas, EachTextKeepsItsOwnStateAndPicturesGoOnAtOnce)
{
    TRecordingListCanvas target;
    TElidingCanvas canvas(target, 100);
    QFont font(QStringLiteral("Sans"), 11);
    canvas.SetFont(font);
    canvas.SetFontColor(Red);
    canvas.TextOut(0, 0, QStringLiteral("a"));
    canvas.SetFontBold(true);
    canvas.SetFontQuality(TFontQuality::ClearTypeNatural);
    // The bold setting is passed to the target at once, so a width measured now is the bold width.
    EXPECT_TRUE(target.Texts.Bold) << "a width asked for now must be the bold one";
    // Pictures are not held back like texts; they reach the target straight away.
    canvas.Draw(40, 2, QPixmap(4, 4));
    EXPECT_EQ(target.Pictures.size(), 1u);
    canvas.SetFontColor(Blue);
    canvas.TextOut(8, 0, QStringLiteral("b"));
    EXPECT_FALSE(canvas.Finish());
    // "a" keeps the red, non-bold, default-quality state it was drawn in, although bold and
    // quality changed before Finish. "b" gets the state that held at its own TextOut.
    const std::vector<TDrawn> expected = {{0, 0, QStringLiteral("a"), Red, false, Normal},
                                          {8, 0, QStringLiteral("b"), Blue, true, TFontQuality::ClearTypeNatural}};
    EXPECT_EQ(target.Texts.Drawn, expected);
    EXPECT_EQ(target.Font, font);
}

} // namespace
