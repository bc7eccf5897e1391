// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/colors.h"

#include <algorithm>

namespace {

constexpr QChar Caret = QLatin1Char('^');
// 60/256 is about 23% of the way towards the window text colour.
constexpr std::uint8_t SoftenAmount = 60;

// ToggleL and ToggleO are plain colour codes to the stripping and switches to
// the drawing.
enum class TCodeKind { Blink, Fade, Team, Stop, ToggleL, ToggleO, Alpha, ExtColor, Color };

struct TCode
{
    TCodeKind Kind;
    // Examples: "^1" has length 2, "^a5" has length 3, and "^x" with six hex digits has length 8.
    qsizetype Length; // caret included; may run past the end of the text
};

bool IsHexDigit(QChar AChar)
{
    const char16_t c = AChar.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Classifies the code whose caret comes right before AAfter.
TCode ClassifyCode(QStringView AAfter)
{
    // A caret at the very end counts as a plain colour code of length 2, so callers clamp the end
    // to the text size.
    if (AAfter.isEmpty())
        return {TCodeKind::Color, 2};
    switch (AAfter[0].unicode()) {
    case u'b': case u'B': return {TCodeKind::Blink, 2};
    case u'f': case u'F':
    case u'r': case u'R': return {TCodeKind::Fade, 2};
    case u't': case u'T': return {TCodeKind::Team, 2};
    case u's': case u'S': return {TCodeKind::Stop, 2};
    case u'l': case u'L': return {TCodeKind::ToggleL, 2};
    case u'o': case u'O': return {TCodeKind::ToggleO, 2};
    case u'a': case u'A':
        // "^a" without a digit 1-9 after it, or "^x" without six hex digits, is a plain colour
        // code of length 2. Example: "^x12" strips to "12".
        if (AAfter.size() >= 2 && AAfter[1] >= u'1' && AAfter[1] <= u'9')
            return {TCodeKind::Alpha, 3};
        break;
    case u'x': case u'X':
        if (AAfter.size() >= 7 && std::all_of(AAfter.begin() + 1, AAfter.begin() + 7, IsHexDigit))
            return {TCodeKind::ExtColor, 8};
        break;
    }
    return {TCodeKind::Color, 2};
}

// After a colour-like code, the next one is due to set the background. smBackground strips only
// those. Example: "^1^2A" with only smBackground keeps "^1", strips "^2" and gives "^1A".
bool IsStripped(TCodeKind AKind, TStripModes AModes, bool ABackgroundDue)
{
    switch (AKind) {
    case TCodeKind::Blink: return AModes.Contains(smBlink);
    case TCodeKind::Fade: return AModes.Contains(smFade);
    case TCodeKind::Team: return AModes.Contains(smTeam);
    case TCodeKind::Stop: return AModes.Contains(smStop);
    case TCodeKind::Alpha: return AModes.Contains(smAlpha);
    case TCodeKind::ExtColor: return AModes.Contains(smExtColor) || (ABackgroundDue && AModes.Contains(smBackground));
    case TCodeKind::ToggleL:
    case TCodeKind::ToggleO:
    case TCodeKind::Color: return AModes.Contains(smColor) || (ABackgroundDue && AModes.Contains(smBackground));
    }
    return false;
}

bool IsAsciiLetterOrDigit(QChar AChar)
{
    const char16_t c = AChar.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

QString TrimControls(const QString& AText)
{
    qsizetype first = 0;
    qsizetype last = AText.size();
    // Drops code units up to 0x20 (controls and space) at both ends, and returns AText itself when
    // nothing is dropped.
    while (first < last && AText[first].unicode() <= 0x20)
        ++first;
    while (last > first && AText[last - 1].unicode() <= 0x20)
        --last;
    return first == 0 && last == AText.size() ? AText : AText.sliced(first, last - first);
}

struct TDrawState
{
    TColor Foreground = QuakeColors[7];
    TColor Background = QuakeColors[0];
    bool BackgroundDue = false;
    bool ToggleL = false;
    bool ToggleO = false;

    // Colour codes write to the background while one is due, and to the foreground otherwise.
    TColor& Target() { return BackgroundDue ? Background : Foreground; }
};

int DrawGlyph(platform::TCanvas& ACanvas, int AX, int AY, const QString& AGlyph, const TDrawState& AState,
              TColorDrawModes AModes)
{
    if (AModes.Contains(cdBold))
        ACanvas.SetFontBold(!AState.ToggleL);
    if (AModes.Contains(cdShadow)) {
        const TColor back = AModes.Contains(cdColor) ? AState.Background : QuakeColors[0];
        ACanvas.SetFontColor(MixColors(back, platform::clWindowText, SoftenAmount, ACanvas));
        // The shadow is drawn one pixel down and to the right. With the O toggle and cdOutline, it
        // is drawn in all eight neighbouring positions instead.
        if (AModes.Contains(cdOutline) && AState.ToggleO) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx != 0 || dy != 0)
                        ACanvas.TextOut(AX + dx, AY + dy, AGlyph);
        } else {
            ACanvas.TextOut(AX + 1, AY + 1, AGlyph);
        }
    }
    ACanvas.SetFontColor(AModes.Contains(cdColor)
                             ? MixColors(AState.Foreground, platform::clWindowText, SoftenAmount, ACanvas)
                             : platform::clWindowText);
    ACanvas.TextOut(AX, AY, AGlyph);
    // Returns the glyph's width so the caller can advance the pen.
    return ACanvas.TextWidth(AGlyph);
}

} // namespace

// One pass that appends what is kept: removing in place would move the tail of
// the text at every removal, which is quadratic on long hostile names.
QString StripColors(const QString& AText, TStripModes AModes)
{
    // An empty mode set returns the text unchanged and untrimmed.
    if (AModes.IsEmpty())
        return AText;

    const QStringView text = AText;
    const qsizetype size = text.size();
    // Every kept character is one of the text's own, so the result never
    // outgrows it: characters are written in place instead of appended.
    QString result(size, Qt::Uninitialized);
    QChar* const begin = result.data();
    QChar* out = begin;

    qsizetype visible = 0;
    bool inBlankRun = false;
    bool backgroundDue = false;
    // The character under examination is text[current]; the working copy goes on
    // with text[next...]. They differ only after a caret pair lost its tail.
    qsizetype current = 0;
    qsizetype next = 1;
    while (current < size) {
        const QChar c = text[current];
        if (c == Caret) {
            // With smDoubleCarrets, the second caret and the character after it are skipped, and
            // the first caret is examined again against what follows. Example: "^^^1" reduces to
            // the code "^1". Without the mode, the first caret is kept as text.
            if (next < size && text[next] == Caret) {
                if (AModes.Contains(smDoubleCarrets)) {
                    next = std::min(next + 2, size);
                    continue;
                }
                *out++ = c;
                ++visible;
                backgroundDue = false;
            } else {
                const TCode code = ClassifyCode(text.sliced(next));
                // The end is clamped, so a code that runs past the text copies only the characters
                // that exist.
                const qsizetype end = std::min(next + code.Length - 1, size);
                if (!IsStripped(code.Kind, AModes, backgroundDue)) {
                    *out++ = c;
                    out = std::copy(text.begin() + next, text.begin() + end, out);
                }
                // Colour-like codes flip whether a background colour is due, and stop clears it.
                // Every kept visible character also clears it.
                if (code.Kind == TCodeKind::Color || code.Kind == TCodeKind::ExtColor
                    || code.Kind == TCodeKind::ToggleL || code.Kind == TCodeKind::ToggleO)
                    backgroundDue = !backgroundDue;
                else if (code.Kind == TCodeKind::Stop)
                    backgroundDue = false;
                current = end;
                next = current + 1;
                continue;
            }
        } else if (c == QLatin1Char(' ') && AModes.Contains(smMultiWhiteSpace)) {
            // Blanks before any visible character are dropped, and each run of blanks becomes one
            // blank.
            if (visible > 0 && !inBlankRun) {
                *out++ = c;
                inBlankRun = true;
                ++visible;
                backgroundDue = false;
            }
        } else if (!AModes.Contains(smSpecialSort) || IsAsciiLetterOrDigit(c)) {
            *out++ = c;
            inBlankRun = false;
            ++visible;
            backgroundDue = false;
        }
        current = next;
        next = current + 1;
    }
    result.truncate(out - begin);
    // Trimming runs after stripping, so blanks left at an end by removed codes are trimmed as
    // well.
    return TrimControls(result);
}

void DrawColoredText(platform::TCanvas& ACanvas, int AX, int AY, const QString& AText, TColorDrawModes AModes)
{
    const QStringView text = AText;
    const qsizetype size = text.size();
    const bool replace = AModes.Contains(cdReplace);
    TDrawState state;

    qsizetype p = 0;
    while (p < size) {
        // For "^^" only the first caret is drawn here; the second is examined next, so "^^1" draws
        // "^" and then applies colour 1.
        if (text[p] != Caret || (p + 1 < size && text[p + 1] == Caret)) {
            // A surrogate pair is one glyph; half of one would draw as a box.
            const qsizetype length = text[p].isHighSurrogate() && p + 1 < size && text[p + 1].isLowSurrogate() ? 2 : 1;
            ACanvas.SetFontQuality(platform::TFontQuality::ClearTypeNatural);
            AX += DrawGlyph(ACanvas, AX, AY, text.sliced(p, length).toString(), state, AModes);
            // Drawing any glyph makes the next colour code target the foreground again.
            state.BackgroundDue = false;
            p += length;
            continue;
        }
        const QStringView after = text.sliced(p + 1);
        const TCode code = ClassifyCode(after);
        switch (code.Kind) {
        case TCodeKind::Team:
            // The team colour goes to the current target without changing which target is due.
            state.Target() = QuakeTeamColor;
            break;
        case TCodeKind::Stop:
            // Stop resets the colours, the toggles and the target to their starting state.
            state = TDrawState();
            break;
        case TCodeKind::ToggleL:
            state.ToggleL = !state.ToggleL;
            break;
        case TCodeKind::ToggleO:
            state.ToggleO = !state.ToggleO;
            break;
        case TCodeKind::ExtColor:
            // Reads the six hex digits after the x as one number.
            state.Target() = after.sliced(1, 6).toUInt(nullptr, 16);
            // With cdReplace every colour code sets the foreground; otherwise codes alternate
            // between foreground and background.
            state.BackgroundDue = !replace && !state.BackgroundDue;
            break;
        case TCodeKind::Color:
            // Past the end of the text counts as code unit 0, which selects entry 0.
            state.Target() = QuakeColors[(after.isEmpty() ? 0 : after[0].unicode()) % QuakeColors.size()];
            state.BackgroundDue = !replace && !state.BackgroundDue;
            break;
        case TCodeKind::Blink:
        case TCodeKind::Fade:
        case TCodeKind::Alpha:
            break;
        }
        // The length may reach past the end of the text; p then reaches size and the loop ends.
        p += code.Length;
    }
}

TColor MixColors(TColor AColor1, TColor AColor2, std::uint8_t AAmount, const platform::TCanvas& ACanvas)
{
    const TColor color1 = ACanvas.ColorToRGB(AColor1);
    const TColor color2 = ACanvas.ColorToRGB(AColor2);
    const auto mix = [AAmount](int AChannel1, int AChannel2) {
        // >> on a negative value floors (C++20), as the rounding towards minus infinity requires.
        return static_cast<std::uint8_t>(AChannel1 + (((AChannel2 - AChannel1) * AAmount) >> 8));
    };
    return platform::RGBColor(mix(platform::RedOf(color1), platform::RedOf(color2)),
                              mix(platform::GreenOf(color1), platform::GreenOf(color2)),
                              mix(platform::BlueOf(color1), platform::BlueOf(color2)));
}
