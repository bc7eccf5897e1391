// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/start_program_system.h"

#include <QProcess>

namespace platform {

TStartOutcome StartExecutable(const QString& AExecutable, const QString& AParameters,
                              const QString& AWorkingDirectory)
{
    QProcess process;
    process.setProgram(AExecutable);
    // Blanks split arguments except inside double quotes, e.g. -a "b c" becomes the two arguments
    // -a and b c.
    process.setArguments(QProcess::splitCommand(AParameters));
    process.setWorkingDirectory(AWorkingDirectory);
    // A detached start leaves the child independent of this QProcess, which ends with the
    // function.
    if (!process.startDetached())
        return {TStartResult::Failed, process.errorString()};
    return {TStartResult::Started, {}};
}

} // namespace platform
