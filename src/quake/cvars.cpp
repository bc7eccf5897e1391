// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/integer_text.h"
#include "quake/server.h"

#include <QLocale>

namespace {

const QString VersionCvar = QStringLiteral("ts_version");

} // namespace

QString VersionField(const QString& AValue, int AIndex)
{
    QStringView rest = AValue;
    for (int i = 0; i < 4; ++i) {
        const qsizetype blank = i < 3 ? rest.indexOf(QLatin1Char(' ')) : -1;
        const QStringView field = blank < 0 ? rest : rest.first(blank);
        if (i == AIndex)
            return field.toString();
        rest = blank < 0 ? QStringView() : rest.sliced(blank + 1);
    }
    return {};
}

bool TQuakeServer::IsCvar(const QString& AKey)
{
    platform::TReadLock lock(Sync);
    return Cvars.find(AKey) != Cvars.end();
}

QString TQuakeServer::GetCvar(const QString& AKey, const QString& ADefValue)
{
    platform::TReadLock lock(Sync);
    const auto found = Cvars.find(AKey);
    return found == Cvars.end() ? ADefValue : found->second;
}

std::int32_t TQuakeServer::GetCvarInteger(const QString& AKey, std::int32_t ADefValue)
{
    return ReadInteger32(GetCvar(AKey)).value_or(ADefValue);
}

double TQuakeServer::GetCvarReal(const QString& AKey, double ADefValue)
{
    bool ok = false;
    const double value = QLocale::system().toDouble(GetCvar(AKey), &ok);
    return ok ? value : ADefValue;
}

std::int32_t TQuakeServer::GetCvarCount()
{
    platform::TReadLock lock(Sync);
    return static_cast<std::int32_t>(Cvars.size());
}

QString TQuakeServer::GetHostName()
{
    platform::TReadLock lock(Sync);
    return Host + QLatin1Char(':') + QString::number(Port);
}

float TQuakeServer::GetVersion()
{
    return static_cast<float>(ReadLeadingNumber(GetCvar(VersionCvar)));
}

bool TQuakeServer::IsNewVersion()
{
    return static_cast<double>(GetVersion()) >= 2.2;
}

QString TQuakeServer::GetConfig()
{
    return IsNewVersion() ? VersionField(GetCvar(VersionCvar), 1) : QString();
}

QString TQuakeServer::GetConfigMD5()
{
    return IsNewVersion() ? VersionField(GetCvar(VersionCvar), 2) : QString();
}
