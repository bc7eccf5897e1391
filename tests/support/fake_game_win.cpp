// SPDX-License-Identifier: GPL-2.0-or-later
// The stand-in game executable of the Windows build. Each start appends one
// record to "<its own path>.log" in fake_game.h's format, UTF-8: the working
// directory and the arguments as the C runtime's rules split the command line.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* AText)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, AText, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string text(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, AText, -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<size_t>(size - 1));
    return text;
}

std::string Escaped(const std::string& AText)
{
    std::string out;
    for (const char c : AText) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

} // namespace

int main()
{
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    wchar_t cwd[MAX_PATH];
    const DWORD cwdLength = ::GetCurrentDirectoryW(MAX_PATH, cwd);
    if (cwdLength == 0 || cwdLength >= MAX_PATH)
        return 2;
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv)
        return 2;

    std::string record = Escaped(Utf8(cwd)) + '\n' + std::to_string(argc - 1) + '\n';
    for (int i = 1; i < argc; ++i)
        record += Escaped(Utf8(argv[i])) + '\n';
    ::LocalFree(argv);

    // One append, so a reader sees whole records and several starts do not mix.
    const std::wstring logPath = std::wstring(self) + L".log";
    const HANDLE log = ::CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return 2;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(log, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    ::CloseHandle(log);
    return ok && written == record.size() ? 0 : 2;
}
