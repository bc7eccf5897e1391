// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>

// The Windows build's stamp: VS_FIXEDFILEINFO in the version resource.
namespace pe_stamp_fixture {

// dwSignature of VS_FIXEDFILEINFO, little-endian.
inline QByteArray FixedInfoSignature()
{
    return QByteArray("\xBD\x04\xEF\xFE", 4);
}

// A copy of AImage whose file version carries ABuild as its fourth part;
// empty when no version resource is found.
inline QByteArray WithBuild(QByteArray AImage, std::uint16_t ABuild)
{
    const qsizetype at = AImage.indexOf(FixedInfoSignature());
    if (at < 0 || at + 16 > AImage.size())
        return {};
    std::memcpy(AImage.data() + at + 12, &ABuild, sizeof(ABuild)); // low word of dwFileVersionLS
    return AImage;
}

} // namespace pe_stamp_fixture
