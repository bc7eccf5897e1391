// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <cstring>

// Test helpers around the build stamp of an executable's bytes.
namespace stamp_fixture {

// The note header that precedes the four version numbers: name size 9,
// description size 8, type 1, "Portolan" padded to 12 bytes (little-endian).
inline QByteArray NoteHeader()
{
    const std::uint32_t sizes[3] = {9, 8, 1};
    QByteArray header(reinterpret_cast<const char*>(sizes), sizeof(sizes));
    header.append("Portolan\0\0\0\0", 12);
    return header;
}

// The running test program's bytes; it is stamped by the build.
inline QByteArray OwnExecutable()
{
    QFile file(QCoreApplication::applicationFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of AImage whose stamp carries ABuild; empty when no stamp is found.
inline QByteArray WithBuild(QByteArray AImage, std::uint16_t ABuild)
{
    const qsizetype at = AImage.indexOf(NoteHeader());
    if (at < 0)
        return {};
    std::memcpy(AImage.data() + at + NoteHeader().size() + 6, &ABuild, sizeof(ABuild));
    return AImage;
}

inline bool WriteFile(const QString& AName, const QByteArray& AData)
{
    QFile file(AName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(AData) == AData.size();
}

inline QByteArray ReadFile(const QString& AName)
{
    QFile file(AName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace stamp_fixture
