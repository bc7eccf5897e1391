// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows services behind helper.h.
#include "helper/helper.h"

#include <QDir>

// After helper.h: the shell's headers define CSIDL_LOCAL_APPDATA as a macro.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

// Views the string's UTF-16 buffer as a wide-character pointer without copying, so the pointer
// holds only while AText lives unchanged; the assertion keeps the two character types the same
// width.
const wchar_t* Wide(const QString& AText)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(AText.utf16());
}

} // namespace

// Answers whether a new file can be made in AFolder: CREATE_NEW fails when "chk.tmp" already
// exists there, so that case reads as not writable too, and the delete-on-close flag removes the
// file when the handle is closed.
bool IsDirectoryWritable(const QString& AFolder)
{
    QString path = QDir::toNativeSeparators(AFolder);
    // Adds the separator only when missing, so "C:\dir" becomes "C:\dir\chk.tmp" and "C:\" stays
    // "C:\chk.tmp".
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    path += QStringLiteral("chk.tmp");
    const HANDLE file = ::CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

QString GetSpecialFolder(int AFolder, bool ACreate)
{
    wchar_t path[MAX_PATH] = {};
    // With ACreate the shell is asked to create the folder as well; any result other than S_OK
    // gives an empty string.
    if (::SHGetFolderPathW(nullptr, AFolder | (ACreate ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, path)
        != S_OK)
        return {};
    // Qt's own separators, like every other path the program builds.
    return QDir::fromNativeSeparators(QString::fromWCharArray(path));
}

double GetTickCountPrecise()
{
    // Counts per second, read once on the first call and kept for the life of the program.
    static const double frequency = [] {
        LARGE_INTEGER f{};
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    // Ticks times 1000 over the frequency gives milliseconds: 25,000,000 ticks at 10,000,000 per
    // second give 2500.0.
    return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

int CompareNatural(const QString& A, const QString& B)
{
    // Runs of digits compare as numbers, so "file2" sorts before "file10"; the sign of the result
    // gives the order.
    return ::StrCmpLogicalW(Wide(A), Wide(B));
}

QString FormatByteSize(std::int64_t ASize)
{
    char text[21] = {};
    // Failure gives an empty string; the text comes back in the ANSI code page, hence the local
    // 8-bit conversion.
    if (!::StrFormatByteSize64A(ASize, text, sizeof(text)))
        return {};
    return QString::fromLocal8Bit(text);
}
