#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// "master HOST[:PORT] [--threads N] [--json]": the master query, then the bulk
// refresh of every listed server, then each server as "status" prints it.
// AUsageError reports a usage error and gives the exit code for it.
int RunMaster(const QStringList& AArgs, const std::function<int(const QString&)>& AUsageError);
