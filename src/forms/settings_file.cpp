// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/settings_file.h"

#include "helper/helper.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

// Reads exactly four bytes and decodes them as little-endian, so the value does not depend on the
// host's byte order; a short read, as at the end of the file, returns false and leaves AValue
// untouched.
bool ReadInt32(QFile& AFile, qint32& AValue)
{
    char bytes[4];
    if (AFile.read(bytes, sizeof bytes) != sizeof bytes)
        return false;
    AValue = qFromLittleEndian<qint32>(bytes);
    return true;
}

// Encodes into a local buffer first, so the file receives the same four bytes on any host.
bool WriteInt32(QSaveFile& AFile, qint32 AValue)
{
    char bytes[4];
    qToLittleEndian<qint32>(AValue, bytes);
    return AFile.write(bytes, sizeof bytes) == sizeof bytes;
}

} // namespace

QString SettingsFileName()
{
    return GetAppDataFolder(QStringLiteral("Portolan"), true) + QStringLiteral("settings.dat");
}

bool ReadSettingsFile(const QString& AFileName, QString& APath)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    qint32 version = 0;
    // Any version up to SettingsFileVersion is read with the one layout below; only a higher
    // number is refused.
    if (!ReadInt32(file, version) || version > SettingsFileVersion)
        return false;
    qint32 length = 0;
    if (!ReadInt32(file, length) || length < 0)
        return false;
    // Checked against the file's size first, so a corrupt length cannot make
    // us allocate gigabytes.
    const qint64 bytes = qint64(length) * 2;
    // Example: a length of 10 needs 20 bytes after the 8 header bytes, so a 25-byte file passes
    // and a 27-byte file that ends early fails here.
    if (file.size() - file.pos() < bytes)
        return false;
    const QByteArray text = file.read(bytes);
    if (text.size() != bytes)
        return false;
    // Each pair of bytes becomes one UTF-16 code unit, low byte first.
    QString path(length, Qt::Uninitialized);
    for (qint32 i = 0; i < length; ++i)
        path[i] = QChar(qFromLittleEndian<quint16>(text.constData() + 2 * i));
    APath = path;
    return true;
}

bool WriteSettingsFile(const QString& AFileName, const QString& APath)
{
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text(APath.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < APath.size(); ++i)
        qToLittleEndian<quint16>(APath[i].unicode(), text.data() + 2 * i);
    if (!WriteInt32(file, SettingsFileVersion) || !WriteInt32(file, qint32(APath.size()))
        || file.write(text) != text.size())
        return false;
    // A failed write above returns without commit, so the old file stays as it was; commit then
    // renames the temporary over it.
    return file.commit();
}
