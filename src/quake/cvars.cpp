// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/cvar_names.h"
#include "quake/integer_text.h"
#include "quake/server.h"

#include <QLocale>

// Splits at single blanks into at most four fields, and the fourth keeps the rest of the text.
// Example: "2.3 cfg abc name x" gives "name x" for index 3; an index beyond the existing fields
// gives an empty string.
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

bool IsNewVersionText(QStringView AValue)
{
    // Comparing the float-rounded value agrees with GetVersion, which returns a float. "2.2" as a
    // float widens to slightly above 2.2, so it passes.
    return static_cast<double>(static_cast<float>(ReadLeadingNumber(AValue))) >= 2.2;
}

const QString* TQuakeServer::FindCvar(const QString& AKey) const
{
    const std::size_t* hash = CvarNames::KnownHash(AKey);
    // Known names are looked up with their precomputed hash; any other key is hashed during the
    // lookup.
    const auto found = hash ? Cvars.find(TCaseComparer::THashedKey{AKey, *hash}) : Cvars.find(AKey);
    return found == Cvars.end() ? nullptr : &found->second;
}

bool TQuakeServer::IsCvar(const QString& AKey)
{
    platform::TReadLock lock(Sync);
    return FindCvar(AKey) != nullptr;
}

QString TQuakeServer::GetCvar(const QString& AKey, const QString& ADefValue)
{
    platform::TReadLock lock(Sync);
    const QString* value = FindCvar(AKey);
    return value ? *value : ADefValue;
}

std::int32_t TQuakeServer::GetCvarInteger(const QString& AKey, std::int32_t ADefValue)
{
    platform::TReadLock lock(Sync);
    const QString* value = FindCvar(AKey);
    // A missing key, or text that ReadInteger32 does not accept, yields ADefValue.
    return ReadInteger32(value ? QStringView(*value) : QStringView()).value_or(ADefValue);
}

double TQuakeServer::GetCvarReal(const QString& AKey, double ADefValue)
{
    bool ok = false;
    // The text must use the system locale's number format; text that the locale rejects yields
    // ADefValue.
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
    platform::TReadLock lock(Sync);
    const QString* value = FindCvar(CvarNames::Version);
    return static_cast<float>(ReadLeadingNumber(value ? QStringView(*value) : QStringView()));
}

bool TQuakeServer::IsNewVersion()
{
    platform::TReadLock lock(Sync);
    const QString* value = FindCvar(CvarNames::Version);
    return IsNewVersionText(value ? QStringView(*value) : QStringView());
}

QString TQuakeServer::GetConfig()
{
    // The config is the second field of ts_version and its MD5 is the third; both are empty below
    // version 2.2.
    return IsNewVersion() ? VersionField(GetCvar(CvarNames::Version), 1) : QString();
}

QString TQuakeServer::GetConfigMD5()
{
    return IsNewVersion() ? VersionField(GetCvar(CvarNames::Version), 2) : QString();
}
