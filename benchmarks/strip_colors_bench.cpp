// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/colors.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const TStripModes MeasureSet = TStripModes::FromBits(2015);
const TStripModes PlainSet = TStripModes::FromBits(479);

const std::vector<QString>& TypicalNames()
{
    // A function-local static, built on the first call only, so the timed loop below never
    // rebuilds these strings.
    static const std::vector<QString> names = {
        QStringLiteral("^1Red^7Team"),
        QStringLiteral("^xFF8800Sunset ^7| ^3CTF ^7| ^2Europe"),
        QStringLiteral("  ^4Blue^^Cat  ^s[^1TS^7] Public   Server #2 "),
        QStringLiteral("Player"),
        QStringLiteral("^a5^bFancy^B ^fName^F"),
        QStringLiteral("^1^4Two^7^0Tone ^tTeam"),
        QStringLiteral("UnnamedPlayer^"),
        QStringLiteral("^7[^1CLAN^7] ^2Someone With A Longer Name"),
    };
    return names;
}

void StripTypicalNames(benchmark::State& AState, TStripModes AModes)
{
    std::int64_t chars = 0;
    for (auto _ : AState) {
        for (const QString& name : TypicalNames()) {
            benchmark::DoNotOptimize(StripColors(name, AModes));
            // Counts input characters rather than names, so the reported items per second are
            // characters per second; each pass adds the lengths of all eight names.
            chars += name.size();
        }
    }
    AState.SetItemsProcessed(chars);
    AState.SetLabel("items = characters");
}
BENCHMARK_CAPTURE(StripTypicalNames, measure_set, MeasureSet);
BENCHMARK_CAPTURE(StripTypicalNames, plain_set, PlainSet);

// Hostile texts: a code or blank to remove after every kept character, so that
// removing in place would move the rest of the text each time.
enum class THostile { ColorCodes, Blanks, CaretPairs, ExtColorCodes };

// Repeats the unit only while a whole copy still fits, so the text never ends mid-code; with ASize
// 1024 and the three-character "a^1", 341 units give 1023 characters.
QString HostileText(THostile AKind, qsizetype ASize)
{
    const QString unit = AKind == THostile::ColorCodes ? QStringLiteral("a^1")
                       : AKind == THostile::Blanks     ? QStringLiteral("a ")
                       : AKind == THostile::CaretPairs ? QStringLiteral("^^")
                                                       : QStringLiteral("a^x00FF00");
    QString text;
    text.reserve(ASize);
    while (text.size() + unit.size() <= ASize)
        text += unit;
    // Turns every "a " into two blanks and puts one 'a' in front, leaving a single kept character
    // followed by one long blank run; with ASize 1024 that is 1025 characters.
    if (AKind == THostile::Blanks)
        text.replace(QStringLiteral("a "), QStringLiteral("  ")).prepend(QLatin1Char('a'));
    return text;
}

TStripModes HostileModes(THostile AKind)
{
    switch (AKind) {
    case THostile::ColorCodes: return {smColor};
    case THostile::Blanks: return {smMultiWhiteSpace};
    case THostile::CaretPairs: return {smDoubleCarrets};
    case THostile::ExtColorCodes: return {smExtColor};
    }
    // Reached only for a value outside the four enumerators, which gives an empty mode set.
    return {};
}

void StripHostile(benchmark::State& AState, THostile AKind)
{
    const QString text = HostileText(AKind, AState.range(0));
    const TStripModes modes = HostileModes(AKind);
    for (auto _ : AState)
        benchmark::DoNotOptimize(StripColors(text, modes));
    AState.SetItemsProcessed(AState.iterations() * text.size());
    // Lets Complexity() fit the time against the text length over 1024, 4096, 16384 and 65536, the
    // sizes that RangeMultiplier(4) and Range produce.
    AState.SetComplexityN(text.size());
}
BENCHMARK_CAPTURE(StripHostile, color_codes, THostile::ColorCodes)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();
BENCHMARK_CAPTURE(StripHostile, blanks, THostile::Blanks)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();
BENCHMARK_CAPTURE(StripHostile, caret_pairs, THostile::CaretPairs)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();
BENCHMARK_CAPTURE(StripHostile, ext_color_codes, THostile::ExtColorCodes)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

// For comparison only: the same colour-code removal done in place, one removal
// at a time, which is what the single pass avoids.
void RemoveInPlace(benchmark::State& AState)
{
    const QString text = HostileText(THostile::ColorCodes, AState.range(0));
    for (auto _ : AState) {
        // Copied on each iteration so every run starts from the full text; the copy is inside the
        // timed part.
        QString copy = text;
        // p advances only past kept characters, and each remove shifts the whole tail, so a text
        // of n characters costs time on the order of n squared; with "a^1" units, p always lands
        // on the next 'a'.
        for (qsizetype p = 0; p < copy.size();) {
            if (copy[p] == QLatin1Char('^'))
                copy.remove(p, 2);
            else
                ++p;
        }
        benchmark::DoNotOptimize(copy);
    }
    AState.SetItemsProcessed(AState.iterations() * text.size());
    AState.SetComplexityN(text.size());
}
BENCHMARK(RemoveInPlace)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

} // namespace

// Google Benchmark's own main runs every benchmark registered above.
BENCHMARK_MAIN();
