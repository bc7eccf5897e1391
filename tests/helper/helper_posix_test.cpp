// SPDX-License-Identifier: GPL-2.0-or-later
#include "helper/helper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// XDG_DATA_HOME is pointed at a fresh temporary directory, so each result can be compared with a
// known path. The variable is unset at the end so that later tests see the default again.
TEST(AppDataFolder, FollowsXdgDataHomeAndEndsInDelimiterOnlyWithSubFolder)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    const QString folder = GetAppDataFolder(QStringLiteral("Portolan"), true);
    EXPECT_EQ(folder, home + QStringLiteral("/Portolan/"));
    EXPECT_TRUE(QDir(folder).exists());
    // With an empty sub folder the result is the data home itself, with no trailing delimiter.
    EXPECT_EQ(GetAppDataFolder(QString(), false), home);
    EXPECT_FALSE(GetAppDataFolder(QStringLiteral("Other"), false).isEmpty());
    // When the second argument is false, a path for "Other" comes back but the folder is not
    // created.
    EXPECT_FALSE(QDir(home + QStringLiteral("/Other")).exists());
    EXPECT_TRUE(GetSpecialFolder(5, false).isEmpty());
    qunsetenv("XDG_DATA_HOME");
}

// The stand-in compares digit runs of any length by value.
TEST(CompareNatural, DigitRunsLongerThanAnIntegerCompareByValue)
{
    // The first operand is larger than the biggest signed 64-bit value, so these digit runs cannot
    // be compared after parsing them into a 64-bit signed integer.
    EXPECT_GT(CompareNatural(QStringLiteral("12345678901234567890"), QStringLiteral("9")), 0);
    EXPECT_LT(CompareNatural(QStringLiteral("a9"), QStringLiteral("a12345678901234567890")), 0);
}
