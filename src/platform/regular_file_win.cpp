// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/regular_file.h"

#include <QDir>

#include <algorithm>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {
namespace {

// Qt paths use forward slashes; the wide-character Win32 calls get the system's backslashes.
std::wstring NativeName(const QString& AFileName)
{
    return QDir::toNativeSeparators(AFileName).toStdWString();
}

HANDLE Native(std::intptr_t AHandle)
{
    return reinterpret_cast<HANDLE>(AHandle);
}

// One positioned read; the count read, 0 at the end, -1 on an error.
long long ReadSome(HANDLE AFile, std::uint64_t AOffset, void* ABuffer, DWORD ASize)
{
    // The OVERLAPPED structure only carries the 64-bit offset, split into its low and high 32
    // bits; the handle is not opened for overlapped use, so ReadFile completes before returning.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(AOffset);
    at.OffsetHigh = static_cast<DWORD>(AOffset >> 32);
    DWORD read = 0;
    // A read at or past the end fails with ERROR_HANDLE_EOF, which becomes 0 so that callers see
    // the end as on POSIX.
    if (!::ReadFile(AFile, ABuffer, ASize, &read, &at))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return read;
}

} // namespace

TRegularFile::TRegularFile(const QString& AFileName, TLinks ALinks)
{
    if (AFileName.isEmpty())
        return;
    // With the reparse point flag a link is opened itself and shows as one.
    const DWORD flags = ALinks == TLinks::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    // Sharing read, write and delete lets other programs keep using or removing the file while it
    // is open here; OPEN_EXISTING never creates one.
    const HANDLE file = ::CreateFileW(NativeName(AFileName).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info{};
    // FILE_TYPE_DISK rules out pipes, consoles and other devices; the attributes then rule out a
    // folder and, under Refuse, a link opened as itself.
    const bool regular = ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info)
        && !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (!regular) {
        ::CloseHandle(file);
        return;
    }
    FHandle = reinterpret_cast<std::intptr_t>(file);
    // The size comes from the same handle, joined from its two 32-bit halves.
    FSize = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

TRegularFile::~TRegularFile()
{
    if (FHandle != -1)
        ::CloseHandle(Native(FHandle));
}

bool TRegularFile::ReadAt(std::uint64_t AOffset, void* ABuffer, std::size_t ASize) const
{
    auto* out = static_cast<char*>(ABuffer);
    while (ASize > 0) {
        // ReadFile takes a 32-bit count, so a larger request is read in pieces of at most 1 GiB
        // (1u << 30).
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(ASize, 1u << 30));
        const long long n = ReadSome(Native(FHandle), AOffset, out, chunk);
        // Both an error and an early end (0) fail the call, so a file that shrank gives false.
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
    if (FHandle == -1)
        return std::nullopt;
    QByteArray data;
    constexpr qsizetype Chunk = 1 << 16;
    // The reserve works as on POSIX: the smaller of the opened size and the limit, plus one chunk.
    data.reserve(static_cast<qsizetype>(std::min(FSize, AMaxSize)) + Chunk);
    for (;;) {
        const qsizetype at = data.size();
        data.resize(at + Chunk);
        const long long n = ReadSome(Native(FHandle), static_cast<std::uint64_t>(at), data.data() + at, Chunk);
        // Any read error abandons the whole read, with no partial result.
        if (n < 0)
            return std::nullopt;
        data.resize(at + static_cast<qsizetype>(n));
        // The limit is checked after every chunk, so a growing file is read at most one chunk past
        // AMaxSize.
        if (static_cast<std::uint64_t>(data.size()) > AMaxSize)
            return std::nullopt;
        if (n == 0)
            return data;
    }
}

int CreateNewFile(const QString& AFileName)
{
    // DeleteFileW removes a symbolic link itself, not its target; its failure, such as when
    // nothing holds the name, is ignored.
    const std::wstring name = NativeName(AFileName);
    ::DeleteFileW(name.c_str());
    // CREATE_NEW fails if anything holds the name again, and share mode 0 keeps others from
    // opening the file while this handle is open.
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    // Once _open_osfhandle succeeds, the C runtime owns the handle and closes it with the
    // descriptor; only on failure is it closed here.
    const int descriptor = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0)
        ::CloseHandle(file);
    return descriptor;
}

} // namespace platform
