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

// Where VS_FIXEDFILEINFO of the version resource starts: right after the key
// "VS_VERSION_INFO" in UTF-16 and its padding, since the program's code and
// constants hold the key and the signature too.
inline qsizetype FixedInfoAt(const QByteArray& AImage)
{
    const QByteArray key(reinterpret_cast<const char*>(u"VS_VERSION_INFO"), 32);
    for (qsizetype at = AImage.indexOf(key); at >= 0; at = AImage.indexOf(key, at + 1)) {
        if (AImage.mid(at + 34, 4) == FixedInfoSignature())
            return at + 34;
    }
    return -1;
}

// A copy of AImage whose file version carries ABuild as its fourth part;
// empty when no version resource is found.
inline QByteArray WithBuild(QByteArray AImage, std::uint16_t ABuild)
{
    const qsizetype at = FixedInfoAt(AImage);
    if (at < 0 || at + 16 > AImage.size())
        return {};
    std::memcpy(AImage.data() + at + 12, &ABuild, sizeof(ABuild)); // low word of dwFileVersionLS
    return AImage;
}

} // namespace pe_stamp_fixture
