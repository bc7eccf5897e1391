// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/guarded.h"
#include "platform/rwlock.h"
#include "platform/thread.h"
#include "quake/colors.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TQuakeServer;

// Key comparer of a server's cvars: ASCII letters compare without case.
class TCaseComparer
{
public:
    static bool Equals(const QString& ALeft, const QString& ARight);
    static std::int32_t GetHashCode(const QString& AValue);

    // A key whose hash is known beforehand (quake/cvar_names.h): the program's
    // own cvar names are looked up thousands of times in a sort.
    struct THashedKey
    {
        const QString& Text;
        std::size_t Hash;
    };

    // Adapters for the standard hash map.
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(const QString& AValue) const { return static_cast<std::uint32_t>(GetHashCode(AValue)); }
        std::size_t operator()(const THashedKey& AKey) const { return AKey.Hash; }
    };
    struct Equal
    {
        using is_transparent = void;
        bool operator()(const QString& A, const QString& B) const { return Equals(A, B); }
        bool operator()(const THashedKey& A, const QString& B) const { return Equals(A.Text, B); }
        bool operator()(const QString& A, const THashedKey& B) const { return Equals(A, B.Text); }
    };
};

// A stored key keeps the letter case in which it was first stored.
using TCvarMap = std::unordered_map<QString, QString, TCaseComparer::Hash, TCaseComparer::Equal>;

// Value of a token in the modification's compact number notation.
std::int32_t Base62ToInt(QStringView AToken);

// Field AIndex (0-based) of the version cvar, split blank by blank; the fourth
// field is the rest of the text. Empty when the text has fewer fields.
QString VersionField(const QString& AValue, int AIndex);

// Whether the version cvar's text names version 2.2 or later.
bool IsNewVersionText(QStringView AValue);

// Notification that a status query of AServer has been performed (main thread).
using TQuakeServerReceived = std::function<void(TQuakeServer* ASender, TQuakeServer* AServer)>;

// One player line of a status reply. Lives inside its server's Players and
// shares the server's lock.
class TQuakePlayer
{
public:
    explicit TQuakePlayer(TQuakeServer* AServer);

    // --- Player accessors (quake/accessors.cpp) ---
    bool IsBot();
    QString GetName(TStripModes AMode);
    QString GetFormatedPing(TStripModes AMode);
    QString GetFormatedTeam(TStripModes AMode);
    // --- end of player accessors ---

    QString Name;
    std::int32_t Score = 0;
    std::int32_t Ping = 0;
    std::int32_t Team = 0;
    std::int32_t Flags = 0;
    QString Tld;
    std::int32_t Time = 0;

protected:
    // For the server's counts, which hold the shared lock already: taking it
    // again for every player made the player count the slowest sort key.
    bool IsBotUnlocked() const;
    friend class TQuakeServer;

    platform::TSync& Sync;
    TQuakeServer* Server;
};

// One game server: its address, the cvars and players of its last status reply,
// the measured ping and the user's own marks. Its fields are guarded by Sync,
// except Host and Port, which never change, and MasterId, which is guarded by
// the owning list's lock.
class alignas(64) TQuakeServer
{
public:
    static constexpr std::size_t BufferSize = 8192;
    static constexpr int ReplyWaitMs = 1000;
    // Stack of a thread that runs status queries. One query of a full reply
    // used 9 KiB, by address and by a name from the hosts file alike
    // (bench_workers); the rest is room for what that does not reach, such as a
    // name resolved through DNS. The system's 8 MiB made starting a thousand
    // workers the main thread's largest cost in a bulk refresh.
    static constexpr std::size_t QueryStackSize = 256 * 1024;

    TQuakeServer();
    TQuakeServer(const QString& AHost, std::uint16_t APort);
    virtual ~TQuakeServer();

    TQuakeServer(const TQuakeServer&) = delete;
    TQuakeServer& operator=(const TQuakeServer&) = delete;

    // One status query on the calling thread; blocks for up to about 1000 ms.
    // True only when a status reply arrived and was parsed.
    bool StatusQuery();
    // StatusQuery on the record's own worker, then AFinishProc on the main
    // thread. Does nothing while the previous worker still runs.
    void StatusQueryAsync(std::function<void()> AFinishProc = {});

    // False until two whole seconds have passed since the last query ended:
    // StatusQuery then returns at once without asking.
    bool CanQuery() const;

    TQuakeServerReceived OnReceived() const;
    void SetOnReceived(TQuakeServerReceived AHandler);

    // Cvar access and version values.
    bool IsCvar(const QString& AKey);
    QString GetCvar(const QString& AKey, const QString& ADefValue = QString());
    std::int32_t GetCvarInteger(const QString& AKey, std::int32_t ADefValue);
    double GetCvarReal(const QString& AKey, double ADefValue);
    std::int32_t GetCvarCount();
    std::int32_t CvarCount() { return GetCvarCount(); }
    QString GetHostName();
    float GetVersion();
    bool IsNewVersion();
    QString GetConfig();
    QString GetConfigMD5();

    // --- Server accessors (quake/accessors.cpp) and the game's command line
    // (quake/launch_params.cpp) ---
    bool IsUninitialized();
    bool IsTimeout();
    bool IsFavourite();
    bool IsFull();
    bool IsPassword();
    bool IsPunkBuster();
    QString GetMapName();
    QString GetServerName(TStripModes AMode);
    QString GetGameName();
    QString GetGameType();
    std::int32_t GetSlots();
    std::int32_t GetPrivateSlots();
    std::int32_t GetPlayersTotal();
    std::int32_t PlayerCount() { return GetPlayersTotal(); }
    std::int32_t GetBots();
    std::int32_t GetPlayers();
    QString GetFormatedPing(TStripModes AMode);
    QString GetFormatedPlayers(TStripModes AMode);
    QString GetConfigName(TStripModes AMode);
    QString GetCommandParams();
    // --- end of server accessors ---

    // What every comparison of a sort reads first, kept in the record's first
    // two cache lines: a sort of thousands of servers waits on memory more
    // than it computes.
    double Ping = -1.0;
    bool Favourite = false;
    std::int32_t Timeout = 1;
    TCvarMap Cvars;
    platform::TSync Sync;
    std::vector<std::unique_ptr<TQuakePlayer>> Players;

    const QString Host;
    const std::uint16_t Port = 0;
    std::int32_t MasterId = 0;
    QString Password;
    QString RconPassword;
    std::int32_t ScoreBlue = 0;
    std::int32_t ScoreRed = 0;
    std::int32_t MapStatus = 0;
    std::int32_t MapTime = 0;

protected:
    void CallReceived();
    // The stored value of AKey, or nullptr; the caller holds Sync. Spares the
    // accessors a copy of the value for every key they read.
    const QString* FindCvar(const QString& AKey) const;

    std::atomic<double> FLastQuery{0.0};
    std::unique_ptr<platform::TThread> FStatusQueryThread;

private:
    platform::TGuarded<TQuakeServerReceived> FReceived; // the bulk refresh sets it from its workers
};
