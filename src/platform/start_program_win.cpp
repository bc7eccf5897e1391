// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/start_program_system.h"

#include <QDir>

#include <string>

#include <windows.h>

namespace platform {

TStartOutcome StartExecutable(const QString& AExecutable, const QString& AParameters,
                              const QString& AWorkingDirectory)
{
    const std::wstring program = QDir::toNativeSeparators(AExecutable).toStdWString();
    const std::wstring folder = QDir::toNativeSeparators(AWorkingDirectory).toStdWString();
    // The program reads its own command line, its quoted path first; the
    // parameter text follows as it is, so a quoted password stays one value.
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!AParameters.isEmpty())
        commandLine += L" " + AParameters.toStdWString();

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return {TStartResult::Failed, qt_error_string(static_cast<int>(::GetLastError()))};
    // Not watched: the game runs on its own.
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return {TStartResult::Started, {}};
}

} // namespace platform
