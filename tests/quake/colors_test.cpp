// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/colors.h"
#include "support/recording_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using platform::RGBColor;

namespace {

// Sets the twelve low bits, the same range the generated-text test covers by counting mode bits
// from 0 to 4095.
constexpr TStripModes AllModes = TStripModes::FromBits(0x0FFF);

// The literals are decoded as UTF-8, so a two-byte sequence such as "\xC3\xA9" becomes one QString
// character and is removed as a whole by the special sort.
QString Text(const char* AUtf8) { return QString::fromUtf8(AUtf8); }

// One input, the mode set to strip with, and the expected result, compared as UTF-8 through
// toStdString.
struct TStripCase
{
    const char* Text;
    TStripModes Modes;
    const char* Expected;
};

// SCOPED_TRACE tags each failure with the input and the mode bits, and EXPECT_EQ keeps going after
// a failure, so one run reports every broken case in the table.
void CheckStripCases(const std::vector<TStripCase>& ACases)
{
    for (const TStripCase& c : ACases) {
        SCOPED_TRACE(testing::Message() << '"' << c.Text << "\" modes " << c.Modes.Bits());
        EXPECT_EQ(StripColors(Text(c.Text), c.Modes).toStdString(), c.Expected);
    }
}

// An empty set returns the text untouched, blanks included, while any other set, even smReplace
// alone which removes no code, trims characters up to 0x20 from both ends after stripping; "  ^1
// " with smColor therefore ends empty.
TEST(StripColors, EmptySetChangesNothingAndAnyOtherSetTrims)
{
    CheckStripCases({
        {"  ^1a^^  \t", {}, "  ^1a^^  \t"},
        {"  ^1a  \t", {smReplace}, "^1a"},
        {"\x01\x1F x \n", {smReplace}, "x"},
        {"  ^1  ", {smColor}, ""},
        {"", AllModes, ""},
    });
}

// Code letters match in either case; ^l, ^O, ^z and ^! have no kind of their own and fall to plain
// colour codes, ^r goes with smFade, and ^a counts as alpha only when a digit from 1 to 9 follows.
TEST(StripColors, EachKindIsRemovedOnlyByItsOwnMode)
{
    CheckStripCases({
        {"^1Red^7Team", {smColor}, "RedTeam"},
        {"^xFF8800Name", {smColor}, "^xFF8800Name"},
        {"^xFF8800Name", {smExtColor}, "Name"},
        {"^Xab12CDName", {smExtColor}, "Name"},
        {"^bA^BB", {smBlink}, "AB"},
        {"^fA^FB", {smFade}, "AB"},
        {"^tA^TB", {smTeam}, "AB"},
        {"^tA^TB", {smColor}, "^tA^TB"},
        {"^sA^SB", {smStop}, "AB"},
        {"^lA^OB", {smColor}, "AB"},
        {"^a5Name", {smAlpha}, "Name"},
        {"^A9Name", {smAlpha, smColor}, "Name"},
        {"^a5Name", {smColor}, "^a5Name"},
        {"^zName^!", {smColor}, "Name"},
        {"^r^RName", {smFade}, "Name"},
        {"^r^RName", AllModes - TStripModes{smFade}, "^r^RName"},
        {"^1A^bB", {smReplace}, "^1A^bB"},
    });
}

// Lookahead past the end fails every test, so a short code falls back to the two-character plain
// colour code, and removing two characters at the last position removes only the caret.
TEST(StripColors, CodesCutShortByTheEnd)
{
    CheckStripCases({
        // ^a0 and ^a without a digit are plain colour codes of two characters.
        {"^a0Name", {smColor}, "0Name"},
        {"^a0Name", {smAlpha}, "^a0Name"},
        {"Name^a", {smColor}, "Name"},
        {"Name^a", {smAlpha}, "Name^a"},
        // ^x needs six hexadecimal digits, otherwise it is a plain colour code.
        {"^xFF88Name", {smColor}, "FF88Name"},
        {"^xFF88Name", {smExtColor}, "^xFF88Name"},
        {"^xFF880G", {smColor}, "FF880G"},
        {"N^xFF880", {smColor}, "NFF880"},
        {"N^xFF8800", {smExtColor}, "N"},
        // A trailing caret is a colour code of which only the caret exists.
        {"Name^", {smColor}, "Name"},
        {"Name^", {smExtColor}, "Name^"},
        {"^", {smColor}, ""},
    });
}

// Without smDoubleCarrets the first caret of a pair is kept and the second starts a code, so "^^^"
// with smColor keeps two carets and removes the lone trailing one.
TEST(StripColors, CaretPairs)
{
    CheckStripCases({
        {"^^1x", {smColor}, "^x"},
        {"^^1x", {smDoubleCarrets}, "^x"},
        {"a^^b", {smDoubleCarrets}, "a^"},
        {"a^^", {smDoubleCarrets}, "a^"},
        {"a^^", {smDoubleCarrets, smColor}, "a"},
        // The first caret meets the third after the pair's tail is gone.
        {"^^^1x", {smDoubleCarrets, smColor}, "x"},
        {"^^^^b", {smDoubleCarrets}, "^"},
        {"^^^", {smColor}, "^^"},
        {"a^^-b", {smSpecialSort}, "a^^-b"},
    });
}

// Only ' ' counts as a blank here; a tab falls to the general branch and is kept unless the
// special sort removes it. Blanks before the first visible character and every blank after a kept
// blank are removed.
TEST(StripColors, BlanksAndSpecialSort)
{
    CheckStripCases({
        {"   a   b  c ", {smMultiWhiteSpace}, "a b c"},
        {"a\t\tb", {smMultiWhiteSpace}, "a\t\tb"},
        {"^1 a", {smMultiWhiteSpace}, "^1a"},
        // A kept code neither counts as visible nor ends a run of blanks.
        {"a ^1 b", {smMultiWhiteSpace}, "a ^1b"},
        {"a ^1 b", {smMultiWhiteSpace, smColor}, "a b"},
        // A kept first caret counts as visible but leaves the run as it was.
        {"a ^^1 b", {smMultiWhiteSpace}, "a ^^1b"},
        {"[ABC] x-y", {smSpecialSort}, "ABCxy"},
        {"[ABC] x-y", {smSpecialSort, smMultiWhiteSpace}, "ABC xy"},
        {"\xC3\xA9t\xC3\xA9 1_2", {smSpecialSort}, "t12"},
        // Code characters are not subject to the special sort.
        {"^1[a]^^b", {smSpecialSort, smColor}, "a^^b"},
        {"^1-x", {smSpecialSort}, "^1x"},
    });
}

// Each colour code, kept or removed, flips the pairing, and a colour code met while the pairing is
// due is removed: in "^1^4^2^3x", ^1 is kept, ^4 removed, ^2 kept and ^3 removed, giving "^1^2x".
TEST(StripColors, BackgroundPairing)
{
    CheckStripCases({
        {"^1^4Name", {smBackground}, "^1Name"},
        {"^1N^4ame", {smBackground}, "^1N^4ame"},
        {"^1^4^2^3x", {smBackground}, "^1^2x"},
        {"^xFF0000^x00FF00x", {smBackground}, "^xFF0000x"},
        {"^1^x00FF00x", {smBackground}, "^1x"},
        // ^t neither flips nor clears the pairing; ^s clears it.
        {"^1^t^4x", {smBackground}, "^1^tx"},
        {"^1^s^4x", {smBackground}, "^1^s^4x"},
        // ^l and ^o pair like colour codes when stripping.
        {"^l^4x", {smBackground}, "^lx"},
        // A kept blank or first caret of a pair clears the pairing.
        {"a^1 ^4x", {smBackground, smMultiWhiteSpace}, "a^1 ^4x"},
        {"^1^^4x", {smBackground}, "^1^^4x"},
        // The pairing runs the same whether the colour codes are stripped or not.
        {"^1^4Name", {smBackground, smColor}, "Name"},
        {"^1^4Name", {smBackground, smReplace}, "^1Name"},
    });
}

// The algorithm as the design states it: remove in place, leaving the position
// where it is. Deliberately simple and slow; only the tests use it.
QString ReferenceStrip(QString AText, TStripModes AModes)
{
    // Returning here also skips the trim at the end, which every other set applies.
    if (AModes.IsEmpty())
        return AText;
    // Reading past the end yields -1, which no comparison below accepts, so a code cut short by
    // the end is never read out of range.
    const auto at = [&AText](qsizetype AIndex) { return AIndex < AText.size() ? int(AText[AIndex].unicode()) : -1; };
    const auto isHex = [](int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    // visible counts kept characters that are not codes, blankRun is 1 while the last such
    // character was a kept blank, and due is true right after an odd colour code in the current
    // run of codes.
    int visible = 0;
    int blankRun = 0;
    bool due = false;
    qsizetype p = 0;
    while (p < AText.size()) {
        const int c = at(p);
        // A double caret is tested before any single-caret code, so "^^1" never reads as a colour
        // code at its first caret.
        if (c == '^' && at(p + 1) == '^') {
            if (AModes.Contains(smDoubleCarrets)) {
                // Removes the second caret and the character after it, then stays on the first
                // caret so it can pair again: "^^^^b" becomes "^^b" and then "^".
                AText.remove(p + 1, 2);
                continue;
            }
            // The kept first caret counts as visible and clears the pairing but leaves blankRun as
            // it was; stepping one character lets the second caret begin a code of its own.
            ++visible;
            due = false;
            ++p;
        } else if (c == '^') {
            const int n = at(p + 1);
            // Two characters is the default length, which covers plain colour codes and every code
            // cut short by the end.
            qsizetype length = 2;
            bool color = false;
            bool remove = false;
            if (n == 'b' || n == 'B') {
                remove = AModes.Contains(smBlink);
            } else if (n == 'f' || n == 'F' || n == 'r' || n == 'R') {
                remove = AModes.Contains(smFade);
            } else if (n == 't' || n == 'T') {
                remove = AModes.Contains(smTeam);
            } else if (n == 's' || n == 'S') {
                remove = AModes.Contains(smStop);
            } else if ((n == 'a' || n == 'A') && at(p + 2) >= '1' && at(p + 2) <= '9') {
                length = 3;
                remove = AModes.Contains(smAlpha);
            } else if ((n == 'x' || n == 'X') && isHex(at(p + 2)) && isHex(at(p + 3)) && isHex(at(p + 4))
                       && isHex(at(p + 5)) && isHex(at(p + 6)) && isHex(at(p + 7))) {
                length = 8;
                color = true;
                // Either its own mode or the pairing removes an extended colour code, exactly as
                // for plain colour codes below.
                remove = AModes.Contains(smExtColor) || (due && AModes.Contains(smBackground));
            } else {
                color = true;
                remove = AModes.Contains(smColor) || (due && AModes.Contains(smBackground));
            }
            if (remove)
                AText.remove(p, length);
            else
                p += length;
            // Colour codes flip the pairing whether they were removed or kept; ^s ends it, and ^b,
            // ^f, ^r, ^t and ^a leave it unchanged.
            if (color)
                due = !due;
            else if (n == 's' || n == 'S')
                due = false;
        } else if (c == ' ' && AModes.Contains(smMultiWhiteSpace)) {
            // Leading blanks, and every blank after a kept blank, are removed without advancing,
            // so the next character is examined at the same position.
            if (visible == 0 || blankRun > 0) {
                AText.remove(p, 1);
                continue;
            }
            blankRun = 1;
            ++visible;
            due = false;
            ++p;
        } else {
            // Only ASCII letters and digits count, so accented letters and '_' are removed by the
            // special sort.
            const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            // When smMultiWhiteSpace is off, blanks reach this branch and the special sort removes
            // them too.
            if (AModes.Contains(smSpecialSort) && !alnum) {
                AText.remove(p, 1);
                continue;
            }
            blankRun = 0;
            ++visible;
            due = false;
            ++p;
        }
    }
    // Trimming runs after all removals, so blanks uncovered by removed codes at either end are
    // trimmed as well.
    while (!AText.isEmpty() && AText.front().unicode() <= 0x20)
        AText.remove(0, 1);
    while (!AText.isEmpty() && AText.back().unicode() <= 0x20)
        AText.chop(1);
    return AText;
}

// Compares StripColors with ReferenceStrip for every mode set on a fixed list of edge texts and on
// random texts built from code fragments.
TEST(StripColors, AgreesWithTheLiteralAlgorithmOnGeneratedTexts)
{
    // '^' is listed three times so that carets come up more often; truncated codes such as
    // "^x12345" and "^a0" are included on purpose.
    const std::vector<const char*> pieces = {
        "^", "^", "^", "^^", "1", "4", "7", "0", "9", "a", "A", "x", "X", "F", "e", "b", "B", "f", "r", "R", "t",
        "T", "s", "S", "l", "o", "O", " ", " ", "  ", "\t", "-", "[", "\xC3\xA9", "^xFF00aa", "^x12345", "^a5",
        "^a0", "\n"};
    // A fixed seed makes every run generate the same texts, so a failure can be reproduced.
    std::mt19937 random(20240611);
    // The empty text and the lone caret, blank and caret runs are tested before the random ones.
    std::vector<QString> texts = {QString(), Text("^"), Text(" "), Text("^^"), Text("^^^")};
    while (texts.size() < 300) {
        QString text;
        const int count = std::uniform_int_distribution<int>(1, 14)(random);
        for (int i = 0; i < count; ++i)
            text += Text(pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)]);
        texts.push_back(text);
    }
    int mismatches = 0;
    for (const QString& text : texts) {
        // 4096 covers every combination of the twelve mode bits, including the empty set.
        for (std::uint32_t bits = 0; bits < 4096; ++bits) {
            const TStripModes modes = TStripModes::FromBits(static_cast<std::uint16_t>(bits));
            const QString expected = ReferenceStrip(text, modes);
            const QString actual = StripColors(text, modes);
            // Only the first ten mismatches are printed, to keep the log short; the count still
            // checks all of them.
            if (actual != expected && ++mismatches <= 10)
                ADD_FAILURE() << '"' << text.toStdString() << "\" modes " << bits << ": got \""
                              << actual.toStdString() << "\", expected \"" << expected.toStdString() << '"';
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The expected values fit the floor of c1 + (c2 − c1)·amount/256 per channel: from (0,10,255) to
// (255,10,0) with 60, red is 255·60/256 = 59.76 → 59 and blue is 255 − 59.76 = 195.24 → 195.
TEST(MixColors, MovesEachChannelTowardsTheSecondColourRoundingDown)
{
    TRecordingCanvas canvas;
    struct TCase
    {
        TColor Color1;
        TColor Color2;
        std::uint8_t Amount;
        TColor Expected;
    };
    const std::vector<TCase> cases = {
        {QuakeColors[1], RGBColor(0, 0, 0), 60, RGBColor(195, 52, 0)},
        {QuakeColors[0], RGBColor(0, 0, 0), 60, RGBColor(147, 147, 147)},
        {QuakeColors[1], platform::clWindowText, 60, RGBColor(195, 52, 0)},
        {RGBColor(0, 10, 255), RGBColor(255, 10, 0), 60, RGBColor(59, 10, 195)},
        {RGBColor(0, 100, 200), RGBColor(255, 0, 0), 0, RGBColor(0, 100, 200)},
        {RGBColor(0, 100, 200), RGBColor(255, 0, 0), 255, RGBColor(254, 0, 0)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MixColors(c.Color1, c.Color2, c.Amount, canvas), c.Expected) << std::hex << c.Color1 << ' ' << c.Color2;

    // clWindowText is resolved through the canvas, so setting the canvas's window text to white
    // changes the first colour: 255 − 255·60/256 gives 195 in each channel.
    canvas.WindowText = RGBColor(255, 255, 255);
    EXPECT_EQ(MixColors(platform::clWindowText, RGBColor(0, 0, 0), 60, canvas), RGBColor(195, 195, 195));
}

// Colour of an entry as drawn with cdColor against the black window text.
TColor Softened(TColor AColor)
{
    TRecordingCanvas black;
    // A default canvas resolves clWindowText to black, as the MixColors cases show, so each colour
    // moves 60/256 of the way towards black.
    return MixColors(AColor, platform::clWindowText, 60, black);
}

// Reduces each recorded draw call to its text and colour, so cases can compare whole sequences
// with one EXPECT_EQ.
std::vector<std::pair<QString, TColor>> Glyphs(const TRecordingCanvas& ACanvas)
{
    std::vector<std::pair<QString, TColor>> result;
    for (const auto& drawn : ACanvas.Drawn)
        result.emplace_back(drawn.Text, drawn.Color);
    return result;
}

// The DrawColoredText test below fixes this set's bits at 17.
const TColorDrawModes ListModes = {cdColor, cdReplace};

// Pins the numeric values of the mode sets, so a change in the order of the mode enumerators fails
// here.
TEST(DrawColoredText, ListOptionsAreByteSeventeen)
{
    EXPECT_EQ(ListModes.Bits(), 17);
    EXPECT_EQ(TStripModes({smColor, smSpecialSort}).Bits(), 2049);
}

// Each glyph is drawn as its own call at an x that advances by the widths of the glyphs before it;
// codes draw nothing, the first caret of "^^" is drawn, and the trailing lone caret draws nothing.
TEST(DrawColoredText, GlyphsAdvanceByTheirOwnWidths)
{
    TRecordingCanvas canvas;
    DrawColoredText(canvas, 10, 20, Text("^1ab^^9c^"), ListModes);
    const std::vector<QString> texts = {Text("a"), Text("b"), Text("^"), Text("c")};
    ASSERT_EQ(canvas.Drawn.size(), texts.size());
    int x = 10;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(canvas.Drawn[i].Text, texts[i]);
        EXPECT_EQ(canvas.Drawn[i].X, x);
        EXPECT_EQ(canvas.Drawn[i].Y, 20);
        EXPECT_EQ(canvas.Drawn[i].Quality, platform::TFontQuality::ClearTypeNatural);
        x += TRecordingCanvas::GlyphWidth(texts[i][0]);
    }
}

// Colours come out mixed through Softened, while a glyph outside any colour code has the softened
// window-text colour; ^s returns to that default.
TEST(DrawColoredText, ColoursOfCodes)
{
    const TColor white = Softened(platform::clWindowText);
    struct TCase
    {
        const char* Text;
        TColorDrawModes Modes;
        std::vector<std::pair<const char*, TColor>> Expected;
    };
    // With cdReplace the later code of "^1^4" colours the glyph, while with cdColor alone the
    // first one does.
    const std::vector<TCase> cases = {
        {"a^1b^7c", ListModes, {{"a", white}, {"b", Softened(QuakeColors[1])}, {"c", white}}},
        {"^1^4x", ListModes, {{"x", Softened(QuakeColors[4])}}},
        {"^1^4x", {cdColor}, {{"x", Softened(QuakeColors[1])}}},
        {"^9a^8b^Ac^Xd", ListModes,
         {{"a", Softened(QuakeColors[1])}, {"b", Softened(QuakeColors[0])}, {"c", Softened(QuakeColors[1])},
          {"d", Softened(QuakeColors[0])}}},
        // The six digits are blue, green and red.
        {"^x0000FFa^xFF0000b", ListModes, {{"a", Softened(RGBColor(255, 0, 0))}, {"b", Softened(RGBColor(0, 0, 255))}}},
        {"^x0000Fz", ListModes, {{"0", Softened(QuakeColors[0])}, {"0", Softened(QuakeColors[0])},
                                 {"0", Softened(QuakeColors[0])}, {"0", Softened(QuakeColors[0])},
                                 {"F", Softened(QuakeColors[0])}, {"z", Softened(QuakeColors[0])}}},
        {"^tx", ListModes, {{"x", Softened(QuakeTeamColor)}}},
        {"^1^b^f^r^a5x", ListModes, {{"x", Softened(QuakeColors[1])}}},
        {"^a0x", ListModes, {{"0", Softened(QuakeColors[1])}, {"x", Softened(QuakeColors[1])}}},
        {"^1a^sb", ListModes, {{"a", Softened(QuakeColors[1])}, {"b", white}}},
        {"^^1x", ListModes, {{"^", white}, {"x", Softened(QuakeColors[1])}}},
        // Without cdColor every glyph takes the window-text colour itself.
        {"^1a^x00FF00b", {cdReplace}, {{"a", platform::clWindowText}, {"b", platform::clWindowText}}},
        {"x^", ListModes, {{"x", white}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TRecordingCanvas canvas;
        DrawColoredText(canvas, 0, 0, Text(c.Text), c.Modes);
        std::vector<std::pair<QString, TColor>> expected;
        for (const auto& [text, color] : c.Expected)
            expected.emplace_back(Text(text), color);
        EXPECT_EQ(Glyphs(canvas), expected);
    }
}

// The shadow copy comes just before its glyph, one pixel right and one down; it takes the
// pairing's background colour, and with cdReplace it stays QuakeColors[0].
TEST(DrawColoredText, ShadowShowsTheBackgroundOfThePairing)
{
    struct TCase
    {
        const char* Text;
        TColorDrawModes Modes;
        TColor Shadow;
        TColor Glyph;
    };
    const TColorDrawModes shadow = {cdColor, cdShadow};
    const std::vector<TCase> cases = {
        {"x", shadow, QuakeColors[0], QuakeColors[7]},
        {"^1^4x", shadow, QuakeColors[4], QuakeColors[1]},
        {"^1^4x", shadow + TColorDrawModes{cdReplace}, QuakeColors[0], QuakeColors[4]},
        // ^t takes the pairing's turn without taking it over.
        {"^1^tx", shadow, QuakeTeamColor, QuakeColors[1]},
        {"^1^t^2x", shadow, QuakeColors[2], QuakeColors[1]},
        {"^1^4^5x", shadow, QuakeColors[4], QuakeColors[5]},
        {"^1^4a^5b", shadow, QuakeColors[4], QuakeColors[5]},
        {"^1^4^sx", shadow, QuakeColors[0], QuakeColors[7]},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TRecordingCanvas canvas;
        DrawColoredText(canvas, 5, 5, Text(c.Text), c.Modes);
        ASSERT_GE(canvas.Drawn.size(), 2u);
        const auto& shadowCopy = canvas.Drawn[canvas.Drawn.size() - 2];
        const auto& glyph = canvas.Drawn.back();
        EXPECT_EQ(shadowCopy.Color, Softened(c.Shadow));
        EXPECT_EQ(glyph.Color, Softened(c.Glyph));
        EXPECT_EQ(glyph.X - shadowCopy.X, -1);
        EXPECT_EQ(glyph.Y - shadowCopy.Y, -1);
    }

    // Without cdColor the shadow is still softened QuakeColors[0], while the glyph keeps the
    // unmixed window-text colour.
    TRecordingCanvas canvas;
    DrawColoredText(canvas, 0, 0, Text("^1^4x"), {cdShadow});
    ASSERT_EQ(canvas.Drawn.size(), 2u);
    EXPECT_EQ(canvas.Drawn[0].Color, Softened(QuakeColors[0]));
    EXPECT_EQ(canvas.Drawn[1].Color, platform::clWindowText);
}

// The expected draws fit a start that is bold through cdBold and without outline, with ^l and ^o
// each flipping one of the two and ^s returning both to the start; the outline ring takes the
// place of the shadow.
TEST(DrawColoredText, BoldOutlineTogglesAndStop)
{
    TRecordingCanvas canvas;
    const TColorDrawModes modes = {cdColor, cdShadow, cdBold, cdOutline, cdReplace};
    DrawColoredText(canvas, 100, 50, Text("^1^l^oa^sb"), modes);
    // a: eight outline copies and the glyph, not bold; b: one shadow copy and the glyph, bold.
    ASSERT_EQ(canvas.Drawn.size(), 11u);
    std::vector<std::pair<int, int>> offsets;
    for (int i = 0; i < 8; ++i) {
        offsets.emplace_back(canvas.Drawn[i].X - 100, canvas.Drawn[i].Y - 50);
        EXPECT_FALSE(canvas.Drawn[i].Bold);
        EXPECT_EQ(canvas.Drawn[i].Color, Softened(QuakeColors[0]));
    }
    std::sort(offsets.begin(), offsets.end());
    const std::vector<std::pair<int, int>> ring = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    EXPECT_EQ(offsets, ring);
    EXPECT_EQ(canvas.Drawn[8].Color, Softened(QuakeColors[1]));
    EXPECT_FALSE(canvas.Drawn[8].Bold);

    // b starts right after a's width, and its shadow copy sits one pixel to the right of it.
    const int bx = 100 + TRecordingCanvas::GlyphWidth(QLatin1Char('a'));
    EXPECT_EQ(canvas.Drawn[9].X, bx + 1);
    EXPECT_TRUE(canvas.Drawn[9].Bold);
    EXPECT_EQ(canvas.Drawn[10].X, bx);
    EXPECT_EQ(canvas.Drawn[10].Color, Softened(QuakeColors[7]));
    EXPECT_TRUE(canvas.Drawn[10].Bold);

    // Without cdOutline the ^o toggle changes nothing.
    TRecordingCanvas plain;
    // One shadow copy and the glyph make two draws, so no outline ring was drawn.
    DrawColoredText(plain, 0, 0, Text("^ox"), {cdShadow});
    EXPECT_EQ(plain.Drawn.size(), 2u);
}

// The emoji is two UTF-16 code units, drawn as one two-unit text, and the next glyph advances by
// both units' widths.
TEST(DrawColoredText, SurrogatePairIsOneGlyph)
{
    TRecordingCanvas canvas;
    DrawColoredText(canvas, 0, 0, Text("\xF0\x9F\x98\x80!"), ListModes);
    ASSERT_EQ(canvas.Drawn.size(), 2u);
    EXPECT_EQ(canvas.Drawn[0].Text.size(), 2);
    EXPECT_EQ(canvas.Drawn[1].X, TRecordingCanvas::GlyphWidth(canvas.Drawn[0].Text[0])
                                     + TRecordingCanvas::GlyphWidth(canvas.Drawn[0].Text[1]));
}

} // namespace
