// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/regular_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

TRegularFile::TRegularFile(const QString& AFileName, TLinks ALinks)
{
    if (AFileName.isEmpty())
        return;
    // O_NONBLOCK keeps open from waiting on a named pipe that has no writer, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal; the S_ISREG check below then refuses
    // either.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // With O_NOFOLLOW, open fails when the last part of the path is a symbolic link.
    if (ALinks == TLinks::Refuse)
        flags |= O_NOFOLLOW;
    const int handle = ::open(QFile::encodeName(AFileName).constData(), flags);
    if (handle < 0)
        return;
    struct stat status {};
    // The type is checked on the opened descriptor, not on the name, so the object checked is the
    // one later read.
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(handle);
        return;
    }
    FHandle = handle;
    FSize = static_cast<std::uint64_t>(status.st_size);
}

TRegularFile::~TRegularFile()
{
    if (FHandle >= 0)
        ::close(static_cast<int>(FHandle));
}

bool TRegularFile::ReadAt(std::uint64_t AOffset, void* ABuffer, std::size_t ASize) const
{
    auto* out = static_cast<char*>(ABuffer);
    while (ASize > 0) {
        // pread carries its own offset and leaves the descriptor's position alone, so reads do not
        // depend on each other's position.
        const ssize_t n = ::pread(static_cast<int>(FHandle), out, ASize, static_cast<off_t>(AOffset));
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means the end came before ASize bytes arrived, which is how a file that shrank shows
        // up.
        if (n <= 0)
            return false;
        out += n;
        AOffset += static_cast<std::uint64_t>(n);
        ASize -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<QByteArray> TRegularFile::ReadAll(std::uint64_t AMaxSize) const
{
    if (FHandle < 0)
        return std::nullopt;
    QByteArray data;
    constexpr qsizetype Chunk = 1 << 16;
    // Reserving the smaller of the opened size and the limit, plus one chunk, reads an unchanged
    // file without reallocating: a 100000-byte file reserves 165536.
    data.reserve(static_cast<qsizetype>(std::min(FSize, AMaxSize)) + Chunk);
    for (;;) {
        const qsizetype at = data.size();
        // Each pass appends one 65536-byte chunk, reads into it, then trims it to what arrived.
        data.resize(at + Chunk);
        const ssize_t n = ::pread(static_cast<int>(FHandle), data.data() + at, Chunk, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            data.resize(at);
            continue;
        }
        if (n < 0)
            return std::nullopt;
        data.resize(at + n);
        // The limit is checked after every chunk, so a file that grows past AMaxSize is read at
        // most one chunk beyond it.
        if (static_cast<std::uint64_t>(data.size()) > AMaxSize)
            return std::nullopt;
        if (n == 0)
            return data;
    }
}

int CreateNewFile(const QString& AFileName)
{
    // unlink removes a link itself, not its target; O_EXCL with O_NOFOLLOW then makes open fail if
    // anything, a link included, holds the name again.
    const QByteArray name = QFile::encodeName(AFileName);
    ::unlink(name.constData());
    return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

} // namespace platform
