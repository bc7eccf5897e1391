// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/restart.h"

#include <QDir>

#include <cstdlib>
#include <string>

#include <windows.h>
#include <shellapi.h>

namespace platform {

void RestartAs(const QString& AExecutable)
{
    // The open verb, with no parameters or folder, starts the program in a normal window; its
    // result is ignored, so this process exits either way.
    const std::wstring path = QDir::toNativeSeparators(AExecutable).toStdWString();
    ::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    std::_Exit(0);
}

} // namespace platform
