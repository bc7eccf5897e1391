// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/scheme_registration.h"

#include "support/temp_xdg.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::QuoteExecArgument;
using platform::WithDefaultHandler;

namespace {

platform::TSchemeHandler Handler(const QString& AExecutable)
{
    platform::TSchemeHandler handler;
    handler.Scheme = QStringLiteral("portolan");
    handler.Name = QStringLiteral("Portolan");
    handler.Comment = QStringLiteral("Server browser");
    handler.Executable = AExecutable;
    handler.Switch = QStringLiteral("-url");
    handler.Icon = QStringLiteral("org.portolan.Portolan");
    handler.DesktopFileName = QStringLiteral("portolan-link-handler.desktop");
    return handler;
}

QString ReadText(const QString& AFileName)
{
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

ino_t Inode(const QString& AFileName)
{
    struct stat status {};
    return ::stat(QFile::encodeName(AFileName).constData(), &status) == 0 ? status.st_ino : 0;
}

void WriteText(const QString& AFileName, const QString& AText)
{
    QDir().mkpath(AFileName.left(AFileName.lastIndexOf(QLatin1Char('/'))));
    QFile file(AFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AText.toUtf8());
}

} // namespace

TEST(SchemeRegistration, QuotesAndEscapesTheExecutableByTheDesktopEntryRules)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/portolan", "/usr/bin/portolan"},
        {"/home/ana/build-1.2/bin/portolan_x+y=z,\xc3\xa9", "/home/ana/build-1.2/bin/portolan_x+y=z,\xc3\xa9"},
        {"/100%u/p", "/100%%u/p"},
        {"", R"("")"},
        {"/opt/my games/portolan", R"("/opt/my games/portolan")"},
        {"/tab\there", R"("/tab\there")"},
        {"/a'b", R"("/a'b")"},
        {"/a~b", R"("/a~b")"},
        {"/a#b", R"("/a#b")"},
        {"/a(b)", "\"/a(b)\""},
        {"/a*b?", R"("/a*b?")"},
        {"/a<b>|c&d;e", R"("/a<b>|c&d;e")"},
        {R"(/a "b"/p)", R"("/a \\"b\\"/p")"},
        {"/a$HOME/p", R"("/a\\$HOME/p")"},
        {"/a`id`/p", R"("/a\\`id\\`/p")"},
        {R"(/a\b/p)", R"("/a\\\\b/p")"},
        {"/it's 100%u/p", R"("/it's 100%%u/p")"},
        {"/line\nbreak/p", R"("/line\nbreak/p")"},
    };
    for (const auto& [path, quoted] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(QuoteExecArgument(QString::fromUtf8(path)), QString::fromUtf8(quoted));
    }
}

TEST(SchemeRegistration, WritesTheDesktopEntryAndTheDefault)
{
    TTempXdg home;
    ASSERT_TRUE(platform::RegisterSchemeHandler(Handler(QStringLiteral("/opt/my \"games\"/portolan"))));
    EXPECT_EQ(ReadText(home.DesktopEntry()),
              QStringLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Portolan\n"
                             "Comment=Server browser\n"
                             "Exec=\"/opt/my \\\\\"games\\\\\"/portolan\" -url %u\n"
                             "Icon=org.portolan.Portolan\n"
                             "Terminal=false\n"
                             "NoDisplay=true\n"
                             "MimeType=x-scheme-handler/portolan;\n"));
    EXPECT_EQ(ReadText(home.MimeApps()),
              QStringLiteral("[Default Applications]\nx-scheme-handler/portolan=portolan-link-handler.desktop\n"));

    // A start that changes nothing leaves both files as they are: a rewrite
    // would put a new file in place.
    const ino_t entryNode = Inode(home.DesktopEntry());
    const ino_t mimeAppsNode = Inode(home.MimeApps());
    ASSERT_TRUE(entryNode != 0 && mimeAppsNode != 0);
    ASSERT_TRUE(platform::RegisterSchemeHandler(Handler(QStringLiteral("/opt/my \"games\"/portolan"))));
    EXPECT_EQ(Inode(home.DesktopEntry()), entryNode);
    EXPECT_EQ(Inode(home.MimeApps()), mimeAppsNode);

    // Written again at every start: the entry follows the executable.
    ASSERT_TRUE(platform::RegisterSchemeHandler(Handler(QStringLiteral("/moved/portolan"))));
    EXPECT_TRUE(ReadText(home.DesktopEntry()).contains(QStringLiteral("\nExec=/moved/portolan -url %u\n")));
    EXPECT_NE(Inode(home.DesktopEntry()), entryNode);
    EXPECT_EQ(ReadText(home.MimeApps()),
              QStringLiteral("[Default Applications]\nx-scheme-handler/portolan=portolan-link-handler.desktop\n"));
}

TEST(SchemeRegistration, KeepsEveryOtherLineOfMimeApps)
{
    struct TCase
    {
        const char* Name;
        const char* Before;
        const char* After;
    };
    const TCase cases[] = {
        {"empty", "", "[Default Applications]\nx-scheme-handler/portolan=portolan-link-handler.desktop\n"},
        {"no default group",
         "[Added Associations]\ntext/plain=editor.desktop;\n",
         "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
         "x-scheme-handler/portolan=portolan-link-handler.desktop\n"},
        {"group with other defaults and a following group",
         "# mine\n[Default Applications]\ntext/html=browser.desktop\n\n[Removed Associations]\na/b=c.desktop\n",
         "# mine\n[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/portolan=portolan-link-handler.desktop\n"
         "\n[Removed Associations]\na/b=c.desktop\n"},
        {"an older handler is replaced in place and duplicates go",
         "[Default Applications]\nx-scheme-handler/portolan = other.desktop\ntext/html=b.desktop\n"
         "x-scheme-handler/portolan=third.desktop\n",
         "[Default Applications]\nx-scheme-handler/portolan=portolan-link-handler.desktop\ntext/html=b.desktop\n"},
        {"the same key in another group stays",
         "[Added Associations]\nx-scheme-handler/portolan=old.desktop;\n[Default Applications]\n",
         "[Added Associations]\nx-scheme-handler/portolan=old.desktop;\n[Default Applications]\n"
         "x-scheme-handler/portolan=portolan-link-handler.desktop\n"},
        {"no final line break",
         "[Default Applications]\ntext/html=b.desktop",
         "[Default Applications]\ntext/html=b.desktop\nx-scheme-handler/portolan=portolan-link-handler.desktop\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WithDefaultHandler(QString::fromUtf8(c.Before), QStringLiteral("portolan"),
                                     QStringLiteral("portolan-link-handler.desktop")),
                  QString::fromUtf8(c.After));
    }

    TTempXdg home;
    WriteText(home.MimeApps(), QStringLiteral("[Default Applications]\ntext/html=browser.desktop\n"));
    ASSERT_TRUE(platform::RegisterSchemeHandler(Handler(QStringLiteral("/usr/bin/portolan"))));
    EXPECT_EQ(ReadText(home.MimeApps()),
              QStringLiteral("[Default Applications]\ntext/html=browser.desktop\n"
                             "x-scheme-handler/portolan=portolan-link-handler.desktop\n"));
}

// Earlier builds wrote their link entry as portolan.desktop: it goes when it
// is ours, and a file of that name that is someone else's stays as it was.
TEST(SchemeRegistration, RemovesTheFormerEntryOnlyWhenItIsOurs)
{
    struct TFormerCase
    {
        const char* Name;
        const char* Text;
        bool Ours;
    };
    const TFormerCase cases[] = {
        {"an earlier build's entry, quoted path with escapes",
         "[Desktop Entry]\nType=Application\nName=Portolan\nComment=Portolan Thunderstrike Server Browser\n"
         "Exec=\"/home/ana/my \\\\\"games\\\\\"/portolan\" -url %u\nTerminal=false\nNoDisplay=true\n"
         "MimeType=x-scheme-handler/portolan;\n",
         true},
        {"unquoted path, the scheme among others",
         "[Desktop Entry]\nExec=/usr/bin/portolan -url %u\nMimeType=text/plain;x-scheme-handler/portolan;\n", true},
        {"another program for the scheme",
         "[Desktop Entry]\nExec=/usr/bin/firefox %u\nMimeType=x-scheme-handler/portolan;\n", false},
        {"a program whose name only starts alike",
         "[Desktop Entry]\nExec=/usr/bin/portolan-charts %u\nMimeType=x-scheme-handler/portolan;\n", false},
        {"our program without the scheme",
         "[Desktop Entry]\nExec=/usr/bin/portolan\nMimeType=x-scheme-handler/portolan-charts;\n", false},
        {"the keys outside the entry group",
         "[Desktop Entry]\nName=Charts\n[Desktop Action x]\nExec=portolan -url %u\n"
         "MimeType=x-scheme-handler/portolan;\n",
         false},
        {"a quote that never ends",
         "[Desktop Entry]\nExec=\"/usr/bin/portolan -url %u\nMimeType=x-scheme-handler/portolan;\n", false},
    };
    for (const TFormerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempXdg home;
        const QString former = home.DataHome() + QStringLiteral("/applications/portolan.desktop");
        WriteText(former, QString::fromUtf8(c.Text));
        platform::TSchemeHandler handler = Handler(QStringLiteral("/opt/Portolan/portolan"));
        handler.FormerDesktopFileName = QStringLiteral("portolan.desktop");
        ASSERT_TRUE(platform::RegisterSchemeHandler(handler));
        EXPECT_EQ(QFileInfo::exists(former), !c.Ours);
        if (!c.Ours) {
            EXPECT_EQ(ReadText(former), QString::fromUtf8(c.Text));
        }
        EXPECT_TRUE(QFileInfo::exists(home.DesktopEntry()));
    }
}

TEST(SchemeRegistration, FailsWhenAFileCannotBeWritten)
{
    TTempXdg home;
    // A folder where mimeapps.list belongs.
    QDir().mkpath(home.MimeApps());
    EXPECT_FALSE(platform::RegisterSchemeHandler(Handler(QStringLiteral("/usr/bin/portolan"))));
}

// The desktop's own launcher must start exactly the registered file with the
// switch and the link as two further arguments.
TEST(SchemeRegistration, TheLauncherStartsExactlyThatFile)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";

    TTempXdg home;
    const QString folder = home.Root() + QStringLiteral("/dir with \"quotes\" $HOME `id` \\back 'single'");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString output = home.Root() + QStringLiteral("/arguments");
    const QString program = folder + QStringLiteral("/portolan");
    WriteText(program, QStringLiteral("#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '")
                           + output + QStringLiteral("'\n"));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A decoy that a badly split command line would start instead.
    WriteText(home.Root() + QStringLiteral("/dir"), QStringLiteral("#!/bin/sh\ntouch '") + output
                                                       + QStringLiteral(".decoy'\n"));
    QFile::setPermissions(home.Root() + QStringLiteral("/dir"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_TRUE(platform::RegisterSchemeHandler(Handler(program)));
    const QString link = QStringLiteral("portolan://pw:x@127.0.0.1:27960/a?b");
    QProcess launcher;
    launcher.start(gio, {QStringLiteral("launch"), home.DesktopEntry(), link});
    ASSERT_TRUE(launcher.waitForFinished(10000));
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();

    // gio does not wait for the program it started.
    QStringList arguments;
    for (int i = 0; i < 200 && arguments.size() < 3; ++i) {
        QThread::msleep(25);
        arguments = ReadText(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    EXPECT_EQ(arguments, (QStringList{program, QStringLiteral("-url"), link}));
    EXPECT_FALSE(QFile::exists(output + QStringLiteral(".decoy")));
}
