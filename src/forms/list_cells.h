// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/virtual_list.h"
#include "quake/colors.h"

#include <algorithm>
#include <cstdint>

// What the server and player lists' cells share: the strip sets, the drawing
// options and where a cell's content starts.

// Every member except smBackground.
inline constexpr TStripModes SortSet = TStripModes::FromBits(4063);
// Every member except smBackground and smDoubleCarrets.
inline constexpr TStripModes ConfigSortSet = TStripModes::FromBits(3039);
// Every member except smBackground and smSpecialSort.
inline constexpr TStripModes MeasureSet = TStripModes::FromBits(2015);
inline constexpr TStripModes NameDrawSet = {smExtColor, smBlink, smFade, smReplace, smAlpha, smTeam,
                                            smMultiWhiteSpace, smDoubleCarrets};
inline constexpr TStripModes PlainSet = {smColor, smExtColor, smBlink, smFade, smReplace, smAlpha, smTeam, smStop};
inline constexpr TStripModes ConfigSet = PlainSet + TStripModes{smMultiWhiteSpace};

inline constexpr TColorDrawModes CellDrawModes = {cdColor, cdReplace};

inline constexpr int IconWidth = 16;
// Icons sit a little lower than the text of their row.
inline constexpr int IconDrop = 2;

// Half of AValue rounded to the nearest integer, an exact half to the even one.
constexpr int HalfToEven(int AValue)
{
    const int floor = AValue >> 1;
    if ((AValue & 1) == 0)
        return floor;
    return floor % 2 == 0 ? floor : floor + 1;
}

inline int CompareInteger(std::int64_t A, std::int64_t B)
{
    return A < B ? -1 : A > B ? 1 : 0;
}

// Where a cell's content starts, by the column's alignment and the content's width.
inline int CellX(const platform::TPaintInfo& AInfo)
{
    const int left = AInfo.ContentRect.left();
    const int right = left + AInfo.ContentRect.width();
    if (AInfo.Alignment & Qt::AlignRight)
        return std::max(left, right - AInfo.NodeWidth);
    if (AInfo.Alignment & Qt::AlignHCenter)
        return std::max(left, left + HalfToEven(right - left) - HalfToEven(AInfo.NodeWidth));
    return left;
}
