// SPDX-License-Identifier: GPL-2.0-or-later
#include <QCoreApplication>

#include <gtest/gtest.h>

// A core application exists so that workers can hand work to the main thread.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
