// SPDX-License-Identifier: GPL-2.0-or-later
// portolan-query: the query engine from the command line, for scripts and testers.
#include "master.h"
#include "report.h"
#include "usage.h"

#include "quake/address.h"
#include "quake/server.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStringList>

namespace {

// Arguments are handled in order, so an unknown option before --help is reported, while one after
// it is never reached.
int RunStatus(const QStringList& AArgs)
{
    bool json = false;
    QStringList positional;
    for (const QString& arg : AArgs) {
        if (arg == QLatin1String("--json"))
            json = true;
        else if (IsHelpOption(arg))
            return PrintHelp();
        else if (arg.startsWith(QLatin1Char('-')))
            return UsageError(QStringLiteral("unknown option %1").arg(arg));
        else
            positional << arg;
    }
    if (positional.size() != 1)
        return UsageError(QStringLiteral("status takes one HOST[:PORT]"));
    // 27960 is the default game server port the help text names.
    const auto address = ParseServerAddress(positional.front(), 27960);
    if (!address)
        return UsageError(QStringLiteral("bad address '%1'").arg(positional.front()));

    TQuakeServer server(address->Host, address->Port);
    // The record is printed whether or not the query parsed, so a silent server still shows its
    // address. Only the exit code tells the two cases apart.
    const bool parsed = server.StatusQuery();
    if (json)
        Print(QJsonDocument(ServerToJson(server)).toJson(QJsonDocument::Indented));
    else
        Print(ServerToText(server).toUtf8());
    return parsed ? ExitAnswered : ExitNoReply;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program path; the first remaining argument is the command.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return UsageError(QStringLiteral("no command"));
    const QString command = args.takeFirst();
    if (IsHelpOption(command))
        return PrintHelp();
    if (command == QLatin1String("status"))
        return RunStatus(args);
    if (command == QLatin1String("master"))
        return RunMaster(args);
    return UsageError(QStringLiteral("unknown command %1").arg(command));
}
