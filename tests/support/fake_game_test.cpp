// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/fake_game.h"
#include "support/run_tool.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FakeGame, RecordsEachStartWithItsFolderAndArguments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFakeGame game(dir.path());
    ASSERT_TRUE(game.Ready());
    EXPECT_TRUE(game.Starts().empty());

    // These arguments exercise the log escaping: an empty one, spaces, backslashes, a literal
    // backslash-n and a real line break.
    const QStringList odd = {QStringLiteral("+connect"), QStringLiteral("1.2.3.4:27960"), QString(),
                             QStringLiteral("two words"), QStringLiteral("back\\slash\\n"),
                             QStringLiteral("line\nbreak")};
    QProcess first;
    first.setWorkingDirectory(dir.path());
    first.start(game.Path(), odd);
    ASSERT_TRUE(first.waitForFinished());
    ASSERT_EQ(first.exitCode(), 0);
    // A second start with no arguments, run from the test's own working directory.
    EXPECT_EQ(RunTool(game.Path(), {}).Exit, 0);

    ASSERT_TRUE(game.WaitForStarts(2));
    const auto starts = game.Starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].WorkingDir, QDir(dir.path()).canonicalPath());
    EXPECT_EQ(starts[0].Args, odd);
    EXPECT_EQ(starts[1].WorkingDir, QDir::currentPath());
    EXPECT_TRUE(starts[1].Args.isEmpty());
}
