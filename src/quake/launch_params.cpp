// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/cvar_names.h"
#include "quake/server.h"

namespace {

QString Without(QString AText, QStringView ARemoved)
{
    AText.removeIf([ARemoved](QChar AChar) { return ARemoved.contains(AChar); });
    return AText;
}

// A quote would end the quoted value early, a plus sign would begin a console
// command of its own, and a line break ends the command.
const QString PasswordUnsafe = QStringLiteral("\"+\r\n");
// The game name comes from the server. The game drops the quotes of a value
// without blanks when it joins its arguments, and a semicolon would then begin
// another console command; no game directory is named with one.
const QString GameUnsafe = QStringLiteral("\"+\r\n;");
// The address is not quoted: a blank would end it, and a semicolon, which no
// host name contains, would begin another console command.
const QString AddressUnsafe = QStringLiteral(" \"+\r\n;");

} // namespace

QString TQuakeServer::GetCommandParams()
{
    const QString quote = QStringLiteral("\"");
    QString result = QStringLiteral("+set fs_game ") + quote
                   + Without(GetCvar(CvarNames::GameName, QStringLiteral("baseq3")), GameUnsafe) + quote;
    result += QStringLiteral(" +set com_hunkMegs 128");
    if (IsPunkBuster())
        result += QStringLiteral(" +set cl_punkbuster 1");
    if (IsPassword() && !Password.isEmpty())
        result += QStringLiteral(" +set password ") + quote + Without(Password, PasswordUnsafe) + quote;
    result += QStringLiteral(" +connect ") + Without(GetHostName(), AddressUnsafe);
    return result;
}
