// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

// A regular file opened for reading, for files that may come from a hostile
// source. Opening never blocks (a named pipe is refused, not waited on) and,
// when asked, refuses a symbolic link as the last part of the path. Reads go
// through the descriptor, so a file that shrinks meanwhile gives a short read,
// never a signal.
class TRegularFile
{
public:
    enum class TLinks { Follow, Refuse };

    TRegularFile(const QString& AFileName, TLinks ALinks);
    ~TRegularFile();
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    bool IsOpen() const { return FHandle != -1; }
    // The size when it was opened.
    std::uint64_t Size() const { return FSize; }

    // Exactly ASize bytes from AOffset; false when the file holds fewer.
    bool ReadAt(std::uint64_t AOffset, void* ABuffer, std::size_t ASize) const;
    // Everything up to the end as it is now; nullopt when it is larger than
    // AMaxSize or a read fails.
    std::optional<QByteArray> ReadAll(std::uint64_t AMaxSize) const;

private:
    std::intptr_t FHandle = -1; // the system's handle; -1 when none is open
    std::uint64_t FSize = 0;
};

// Removes whatever holds the name (a link itself, never what it points to) and
// creates a new, empty file there for writing, readable by the owner only.
// The C runtime's descriptor, or -1 when that fails: a folder holds the name, or something
// was planted there in between.
int CreateNewFile(const QString& AFileName);

} // namespace platform
