// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/scheme_registration.h"

#include <QDir>

#include <windows.h>

namespace platform {

namespace {

// Returns a pointer into AText's own UTF-16 buffer, so it stays valid only while that QString
// lives unchanged; each caller passes a string that outlives the registry call it feeds.
const wchar_t* Wide(const QString& AText)
{
    // The cast below only holds where wchar_t is 16 bits wide, as on Windows.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(AText.utf16());
}

// The key AName under HKEY_CURRENT_USER, created when missing.
class TKey
{
public:
    explicit TKey(const QString& AName)
    {
        // Opens the key with write access only, or creates it if missing. On failure FKey is reset
        // to nullptr, so IsOpen and Write report failure and the destructor closes nothing.
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(AName), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, &FKey, nullptr)
            != ERROR_SUCCESS)
            FKey = nullptr;
    }
    ~TKey()
    {
        if (FKey)
            ::RegCloseKey(FKey);
    }
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;

    bool IsOpen() const { return FKey != nullptr; }

    // An empty AName is the key's default value.
    bool Write(const QString& AName, const QString& AValue)
    {
        if (!FKey)
            return false;
        // The size counts the terminating NUL, which utf16() carries.
        const DWORD bytes = static_cast<DWORD>((AValue.size() + 1) * sizeof(wchar_t));
        // A null value name makes the registry write the key's default value.
        return ::RegSetValueExW(FKey, AName.isEmpty() ? nullptr : Wide(AName), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(Wide(AValue)), bytes)
            == ERROR_SUCCESS;
    }

private:
    HKEY FKey = nullptr;
};

} // namespace

// For an executable C:/Games/p.exe and switch --open, this yields "C:\Games\p.exe" --open "%1",
// where the shell puts the URL in place of %1.
QString OpenCommand(const QString& AExecutable, const QString& ASwitch)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(AExecutable) + QStringLiteral("\" ") + ASwitch
        + QStringLiteral(" \"%1\"");
}

bool RegisterSchemeHandler(const TSchemeHandler& AHandler)
{
    // Keys under HKEY_CURRENT_USER\Software\Classes register the scheme for the current user only.
    const QString root = QStringLiteral("Software\\Classes\\") + AHandler.Scheme;
    bool written = false;
    {
        TKey scheme(root);
        // If the scheme key itself cannot be created, no subkey is attempted.
        if (!scheme.IsOpen())
            return false;
        // The empty "URL Protocol" value marks the key as a URL scheme handler; the default value
        // holds its description.
        written = scheme.Write({}, QStringLiteral("URL:") + AHandler.Comment)
            && scheme.Write(QStringLiteral("URL Protocol"), {});
    }
    {
        // The program's own first icon, which its resources carry.
        TKey icon(root + QStringLiteral("\\DefaultIcon"));
        // The write comes before "&& written", so it still runs after an earlier failure, while
        // the result stays false if any write failed.
        written = icon.Write({}, QDir::toNativeSeparators(AHandler.Executable) + QStringLiteral(",0")) && written;
    }
    TKey command(root + QStringLiteral("\\shell\\open\\command"));
    // As above: the command is written even if an earlier write failed, and the result reports any
    // failure.
    return command.Write({}, OpenCommand(AHandler.Executable, AHandler.Switch)) && written;
}

} // namespace platform
