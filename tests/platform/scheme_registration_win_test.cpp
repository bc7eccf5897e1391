// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/scheme_registration.h"

#include <QCoreApplication>

#include <optional>

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Reinterprets the QString's UTF-16 buffer as wchar_t, which is 16 bits on Windows, so no copy is
// made. The pointer is usable only while AText lives unchanged.
const wchar_t* Wide(const QString& AText)
{
    return reinterpret_cast<const wchar_t*>(AText.utf16());
}

// The string value AName (empty: the default) of HKEY_CURRENT_USER\AKey, or
// nothing when the key or value is missing.
std::optional<QString> ReadValue(const QString& AKey, const QString& AName)
{
    // The buffer holds 1024 wide characters, zero-filled. RegGetValueW takes its size in bytes
    // (2048 here), and a longer value fails, which reads as nullopt.
    wchar_t data[1024] = {};
    DWORD size = sizeof(data);
    // An empty AName passes nullptr so that the key's default value is read. RRF_RT_REG_SZ accepts
    // only string values, so a value of any other type also gives nullopt.
    if (::RegGetValueW(HKEY_CURRENT_USER, Wide(AKey), AName.isEmpty() ? nullptr : Wide(AName), RRF_RT_REG_SZ,
                       nullptr, data, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return QString::fromWCharArray(data);
}

// A scheme of the test's own, removed with all its keys afterwards.
class SchemeRegistration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps the scheme, and so Root, apart from any other run at the same time.
        // TearDown deletes nothing but that run's own tree.
        Handler.Scheme = QStringLiteral("portolan-test-%1").arg(QCoreApplication::applicationPid());
        Handler.Comment = QStringLiteral("Portolan Thunderstrike Server Browser");
        Handler.Switch = QStringLiteral("-url");
        // Root is relative to HKEY_CURRENT_USER, so registering needs no rights beyond the user's
        // own.
        Root = QStringLiteral("Software\\Classes\\") + Handler.Scheme;
    }
    // RegDeleteTreeW removes the key with all its subkeys, so each test starts with nothing left
    // behind.
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, Wide(Root)); }

    platform::TSchemeHandler Handler;
    QString Root;
};

} // namespace

TEST(OpenCommand, QuotesThePathWithTheSystemsSeparatorsAndThePlaceholder)
{
    struct TCase
    {
        const char* Executable;
        const char* Command;
    };
    // The cases show three things. Forward slashes come out as backslashes, spaces, '&' and '%' in
    // the path stay as they are inside the quotes, and the switch and a quoted "%1" always follow.
    const TCase cases[] = {
        {"C:/Portolan/portolan.exe", R"("C:\Portolan\portolan.exe" -url "%1")"},
        {"C:/Users/A B/AppData/Local/Programs/Portolan/portolan.exe",
         R"("C:\Users\A B\AppData\Local\Programs\Portolan\portolan.exe" -url "%1")"},
        {R"(D:\Spiele & Co\100%\portolan.exe)", R"("D:\Spiele & Co\100%\portolan.exe" -url "%1")"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(platform::OpenCommand(QString::fromUtf8(c.Executable), QStringLiteral("-url")),
                  QString::fromUtf8(c.Command));
}

TEST_F(SchemeRegistration, WritesTheSchemesKeysAndFollowsAMovedProgram)
{
    Handler.Executable = QStringLiteral("C:/Program Files/Portolan/portolan.exe");
    ASSERT_TRUE(platform::RegisterSchemeHandler(Handler));
    // The default value is "URL:" followed by the handler's Comment.
    EXPECT_EQ(ReadValue(Root, {}), QStringLiteral("URL:Portolan Thunderstrike Server Browser"));
    // An empty QString differs from nullopt, so this checks that "URL Protocol" exists with an
    // empty string value.
    EXPECT_EQ(ReadValue(Root, QStringLiteral("URL Protocol")), QString());
    // The icon entry is the native path followed by ",0".
    EXPECT_EQ(ReadValue(Root + QStringLiteral("\\DefaultIcon"), {}),
              QStringLiteral(R"(C:\Program Files\Portolan\portolan.exe,0)"));
    EXPECT_EQ(ReadValue(Root + QStringLiteral("\\shell\\open\\command"), {}),
              QStringLiteral(R"("C:\Program Files\Portolan\portolan.exe" -url "%1")"));

    // Written at every start, so the keys name the program where it is now.
    Handler.Executable = QStringLiteral("C:/Games/Portolan/portolan.exe");
    // Registering again overwrites the command, which then names the new path.
    ASSERT_TRUE(platform::RegisterSchemeHandler(Handler));
    EXPECT_EQ(ReadValue(Root + QStringLiteral("\\shell\\open\\command"), {}),
              QStringLiteral(R"("C:\Games\Portolan\portolan.exe" -url "%1")"));
}
