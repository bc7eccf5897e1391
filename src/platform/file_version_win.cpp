// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/file_version.h"

#include "platform/pe_version.h"

#include <QDir>

#include <vector>

#include <windows.h>

namespace {

// The value a valid fixed version block carries in dwSignature.
constexpr DWORD FixedInfoSignature = 0xFEEF04BD;

QString RunningProgram()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // A result equal to the buffer size means the path may have been cut, so the buffer
        // doubles and the call repeats: 260 returned into 260 slots retries with 520.
        if (n < path.size())
            return QString::fromWCharArray(path.data(), static_cast<qsizetype>(n));
        path.resize(path.size() * 2);
    }
}

} // namespace

int GetFileBuild(const QString& AFileName)
{
    const QString name = QDir::toNativeSeparators(AFileName.isEmpty() ? RunningProgram() : AFileName);
    if (name.isEmpty())
        return 0;
    const std::wstring wide = name.toStdWString();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    if (size == 0)
        return 0;
    std::vector<unsigned char> info(size);
    if (!::GetFileVersionInfoW(wide.c_str(), 0, size, info.data()))
        return 0;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The root query "\\" gives the fixed block; it is used only when present, whole, and signed.
    if (!::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed
        || fixedSize < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != FixedInfoSignature)
        return 0;
    return static_cast<int>(fixed->dwFileVersionLS & 0xFFFF);
}

int GetImageBuild(QByteArrayView AImage)
{
    return PeImageBuild(AImage);
}
