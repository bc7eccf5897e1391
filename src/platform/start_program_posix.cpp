// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/start_program.h"

#include <QFileInfo>
#include <QProcess>

namespace platform {

TStartOutcome StartProgram(const QString& AProgram, const QString& AParameters, const QString& AWorkingDirectory)
{
    if (AProgram.isEmpty())
        return {TStartResult::NoProgram, {}};
    const QFileInfo file(AProgram);
    if (!file.exists())
        return {TStartResult::NotFound, {}};
    if (!file.isFile() || !file.isExecutable())
        return {TStartResult::NotExecutable, {}};

    QProcess process;
    process.setProgram(file.absoluteFilePath());
    process.setArguments(QProcess::splitCommand(AParameters));
    process.setWorkingDirectory(AWorkingDirectory);
    if (!process.startDetached())
        return {TStartResult::Failed, process.errorString()};
    return {TStartResult::Started, {}};
}

} // namespace platform
