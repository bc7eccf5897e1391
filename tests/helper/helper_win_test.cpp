// SPDX-License-Identifier: GPL-2.0-or-later
#include "helper/helper.h"

#include <QDir>

#include <gtest/gtest.h>

// The expected folder is LOCALAPPDATA with forward slashes. Both sides are lower-cased because
// Windows paths ignore case. A sub folder asked for with false still gets its trailing delimiter,
// but the folder is not created.
TEST(AppDataFolder, IsTheLocalApplicationDataFolderAndEndsInDelimiterOnlyWithSubFolder)
{
    const QString local = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    ASSERT_FALSE(local.isEmpty());
    const QString folder = GetAppDataFolder(QStringLiteral("Portolan"), true);
    EXPECT_EQ(folder.toLower(), (local + QStringLiteral("/Portolan/")).toLower());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(GetAppDataFolder(QString(), false).toLower(), local.toLower());
    const QString other = GetAppDataFolder(QStringLiteral("Portolan-other"), false);
    EXPECT_TRUE(other.endsWith(QStringLiteral("/Portolan-other/")));
    EXPECT_FALSE(QDir(other).exists()) << "made only when asked";
}
