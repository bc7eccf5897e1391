// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// A signed file is the file followed by one signature block: a magic text and
// an Ed25519 signature over every byte before the block.
namespace platform {

using TPublicKey = std::array<unsigned char, 32>;
// The seed from which Ed25519 derives the key pair; it is the secret.
using TSecretSeed = std::array<unsigned char, 32>;

inline constexpr int SignatureBlockSize = 72;
// A signed file is checked whole in memory; a larger one fails the check.
inline constexpr std::uint64_t MaxSignedFileSize = std::uint64_t(1) << 30;

// 64 hexadecimal digits as a key or seed (surrounding blanks allowed); nullopt
// for anything else.
std::optional<TPublicKey> ReadKeyHex(QStringView AHex);
QString KeyHex(const TPublicKey& AKey);

// The publisher's key set at build time; nullopt when none is set, so that no
// update verifies.
std::optional<TPublicKey> PublisherKey();

// True when the file ends in a signature block made by AKey over the rest.
// The file is read, not mapped, so one that shrinks meanwhile simply fails.
bool VerifyFileSignature(const QString& AFileName, const TPublicKey& AKey);
// The same for the bytes of a whole signed file.
bool VerifySignature(QByteArrayView ASigned, const TPublicKey& AKey);
// True when the file ends in something that looks like a signature block.
bool HasSignatureBlock(const QString& AFileName);

// Signing side, for the signing tool and the tests.
struct TKeyPair
{
    TPublicKey Public{};
    TSecretSeed Seed{};
};
TKeyPair MakeKeyPair();
TPublicKey PublicKeyOf(const TSecretSeed& ASeed);
// Overwrites a secret in a way the compiler does not optimise away.
void Wipe(TSecretSeed& ASeed);
// Appends a signature block over the file's current content.
bool SignFile(const QString& AFileName, const TSecretSeed& ASeed);

} // namespace platform
