// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/start_program.h"

#include "platform/start_program_system.h"

#include <QFileInfo>

namespace platform {

// The checks run in this order: empty, missing, not a regular executable file. Only a path that
// passes all three reaches the platform start.
TStartOutcome StartProgram(const QString& AProgram, const QString& AParameters, const QString& AWorkingDirectory)
{
    if (AProgram.isEmpty())
        return {TStartResult::NoProgram, {}};
    const QFileInfo file(AProgram);
    if (!file.exists())
        return {TStartResult::NotFound, {}};
    if (!file.isFile() || !file.isExecutable())
        return {TStartResult::NotExecutable, {}};
    // A relative AProgram is resolved against the current directory here, not against
    // AWorkingDirectory.
    return StartExecutable(file.absoluteFilePath(), AParameters, AWorkingDirectory);
}

} // namespace platform
