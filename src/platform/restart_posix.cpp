// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/restart.h"

#include <QProcess>

#include <cstdlib>

namespace platform {

void RestartAs(const QString& AExecutable)
{
    // Whether the start succeeded is not checked; the process exits regardless.
    QProcess::startDetached(AExecutable, {});
    std::_Exit(0);
}

} // namespace platform
