// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// AText isolated and laid out left to right: addresses and links quoted in a
// sentence, so that no character of theirs can reorder the words around them.
inline QString LeftToRight(const QString& AText)
{
    return QChar(0x2066) + AText + QChar(0x2069);
}
