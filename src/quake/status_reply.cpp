// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/status_reply.h"

#include "quake/cvar_names.h"
#include "quake/integer_text.h"
#include "quake/server.h"

#include <QString>

namespace {

// The text before the first ADelimiter; ARest becomes the text after it.
QStringView TakeField(QStringView& ARest, QChar ADelimiter)
{
    // When ADelimiter is absent the whole of ARest is the field and ARest becomes empty. For
    // example, "a b" split on a space gives "a" with ARest "b", then "b" with ARest empty.
    const qsizetype at = ARest.indexOf(ADelimiter);
    if (at < 0) {
        const QStringView field = ARest;
        ARest = QStringView();
        return field;
    }
    const QStringView field = ARest.first(at);
    ARest = ARest.sliced(at + 1);
    return field;
}

// The first line of a reply must equal this text exactly. Both sides come from fromLatin1, so each
// byte is one character and the comparison is byte for byte.
const QString StatusHeader = QString::fromLatin1("\xFF\xFF\xFF\xFFstatusResponse");

// Walks one per-player field token by token; stops at the end of either.
template <typename TApply>
void ForEachPlayerToken(TQuakeServer& AServer, QStringView AField, TApply AApply)
{
    // Stops at whichever runs out first. Extra tokens are ignored, and players beyond the last
    // token keep the values they already had.
    for (std::size_t i = 0; !AField.isEmpty() && i < AServer.Players.size(); ++i)
        AApply(*AServer.Players[i], TakeField(AField, QLatin1Char(' ')));
}

} // namespace

TStatusReply ParseStatusReply(TQuakeServer& AServer, const char* ABuffer, std::size_t ASize)
{
    // Emptied before the header check, so a NotStatus or Malformed reply never leaves stale data
    // from an earlier reply.
    AServer.Cvars.clear();
    AServer.Players.clear();

    // Latin-1 maps every byte to one character, so the trailing zero bytes of the buffer become
    // '\0' characters that are cut off further down.
    const QString text = QString::fromLatin1(ABuffer, static_cast<qsizetype>(ASize));
    QStringView rest = text;
    if (TakeField(rest, QLatin1Char('\n')) != StatusHeader)
        return TStatusReply::NotStatus;

    // The cvar line starts with a backslash, so the first TakeField below drops the empty text
    // before it. For example, "\a\1\b\2" yields a=1 and b=2.
    QStringView cvarLine = TakeField(rest, QLatin1Char('\n'));
    TakeField(cvarLine, QLatin1Char('\\'));
    while (!cvarLine.isEmpty()) {
        const QString key = CvarNames::Shared(TakeField(cvarLine, QLatin1Char('\\')));
        // A key at the end with no value gets an empty value.
        const QString value = TakeField(cvarLine, QLatin1Char('\\')).toString();
        // For a duplicate key, the later value replaces the earlier one.
        auto found = AServer.Cvars.find(key);
        if (found != AServer.Cvars.end())
            found->second = value;
        else
            AServer.Cvars.emplace(key, value);
    }

    // Drops the zero bytes that follow the datagram in the buffer.
    rest = TakeField(rest, QChar(u'\0'));
    // Each remaining line is one player in the form: score ping "name". For example, 12 50 "Bob"
    // gives Score 12, Ping 50 and Name Bob.
    while (!rest.isEmpty()) {
        QStringView line = TakeField(rest, QLatin1Char('\n'));
        auto player = std::make_unique<TQuakePlayer>(&AServer);
        const auto score = ReadDecimal32(TakeField(line, QLatin1Char(' ')));
        // A bad line stops parsing. The cvars and the players already pushed stay, and the
        // unique_ptr frees the player being built.
        if (!score)
            return TStatusReply::Malformed;
        const auto ping = ReadDecimal32(TakeField(line, QLatin1Char(' ')));
        if (!ping)
            return TStatusReply::Malformed;
        player->Score = *score;
        player->Ping = *ping;
        // Text before the first quote is skipped. A name with no closing quote runs to the end of
        // the line.
        TakeField(line, QLatin1Char('"'));
        player->Name = TakeField(line, QLatin1Char('"')).toString();
        AServer.Players.push_back(std::move(player));
    }

    if (AServer.IsNewVersion())
        ApplyInfoCvar(AServer);
    return TStatusReply::Parsed;
}

void ApplyInfoCvar(TQuakeServer& AServer)
{
    const QString info = AServer.GetCvar(QStringLiteral("Info"));
    QStringView rest = info;
    const QChar tab = QLatin1Char('\t');
    // MapTime and MapStatus are the first two tab-separated fields, each in base 62.
    AServer.MapTime = Base62ToInt(TakeField(rest, tab));
    AServer.MapStatus = Base62ToInt(TakeField(rest, tab));
    // The team score field is present only when the game type is 3 or more; otherwise the next
    // field is already the per-player team tokens.
    if (AServer.GetCvarInteger(CvarNames::GameType, 0) >= 3) {
        QStringView scores = TakeField(rest, tab);
        AServer.ScoreRed = Base62ToInt(TakeField(scores, QLatin1Char(' ')));
        AServer.ScoreBlue = Base62ToInt(TakeField(scores, QLatin1Char(' ')));
    }
    ForEachPlayerToken(AServer, TakeField(rest, tab), [](TQuakePlayer& p, QStringView token) {
        const std::int32_t v = Base62ToInt(token);
        // Team is the value with bits 0x3C cleared, and Flags holds those cleared bits. For
        // example, 0x25 gives Team 0x01 and Flags 0x24.
        p.Team = v & ~0x3C;
        p.Flags = v - p.Team;
        if (p.Team == 3)
            p.Score = 0;
    });
    ForEachPlayerToken(AServer, TakeField(rest, tab),
                       [](TQuakePlayer& p, QStringView token) { p.Tld = token.toString(); });
    ForEachPlayerToken(AServer, TakeField(rest, tab),
                       [](TQuakePlayer& p, QStringView token) { p.Time = Base62ToInt(token); });
}
