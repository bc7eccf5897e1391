// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/signature.h"

#include "platform/regular_file.h"

#include <QFile>

#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

// The magic is the first 8 bytes of the block; the checks below tie the 72-byte block to 8 magic
// bytes plus the 64-byte signature.
constexpr char Magic[8] = {'P', 'T', 'L', 'N', 'S', 'I', 'G', '1'};
static_assert(sizeof(Magic) + crypto_sign_BYTES == SignatureBlockSize);
static_assert(crypto_sign_PUBLICKEYBYTES == sizeof(TPublicKey));
static_assert(crypto_sign_SEEDBYTES == sizeof(TSecretSeed));

// sodium_init returns 0 on first success and 1 when already initialised, so repeated calls are
// harmless; only a negative result throws.
void InitSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

// Owns the expanded secret key and wipes it when done.
struct TSecretKey
{
    // The 64-byte expanded secret key that crypto_sign_detached needs.
    unsigned char Bytes[crypto_sign_SECRETKEYBYTES];
    TPublicKey Public{};

    explicit TSecretKey(const TSecretSeed& ASeed)
    {
        InitSodium();
        // Derivation is deterministic: the same seed always gives the same pair.
        crypto_sign_seed_keypair(Public.data(), Bytes, ASeed.data());
    }
    // Runs on every exit path, including SignFile's early returns.
    ~TSecretKey() { sodium_memzero(Bytes, sizeof(Bytes)); }
    TSecretKey(const TSecretKey&) = delete;
    TSecretKey& operator=(const TSecretKey&) = delete;
};

} // namespace

std::optional<TPublicKey> ReadKeyHex(QStringView AHex)
{
    const QByteArray hex = AHex.trimmed().toLatin1();
    // Exactly 64 digits after trimming; a 62- or 66-digit text fails here.
    if (hex.size() != 2 * qsizetype(sizeof(TPublicKey)))
        return std::nullopt;
    TPublicKey key{};
    size_t length = 0;
    // With no ignore characters, sodium_hex2bin stops at the first non-hex byte, so a partial
    // decode shows up as a short length.
    if (sodium_hex2bin(key.data(), key.size(), hex.constData(), size_t(hex.size()), nullptr, &length, nullptr) != 0
        || length != key.size())
        return std::nullopt;
    return key;
}

QString KeyHex(const TPublicKey& AKey)
{
    // 64 digits plus the NUL that sodium_bin2hex writes.
    char hex[2 * sizeof(TPublicKey) + 1];
    sodium_bin2hex(hex, sizeof(hex), AKey.data(), AKey.size());
    return QString::fromLatin1(hex);
}

std::optional<TPublicKey> PublisherKey()
{
    // The build-time text is parsed like any key text, so anything other than 64 hex digits yields
    // nullopt.
    return ReadKeyHex(QString::fromLatin1(PORTOLAN_PUBLISHER_KEY));
}

bool HasSignatureBlock(const QString& AFileName)
{
    const TRegularFile file(AFileName, TRegularFile::TLinks::Follow);
    char magic[sizeof(Magic)];
    // Only the 8 magic bytes at Size() - 72 are read. No signature is checked, and a file shorter
    // than the block or one that cannot be opened gives false.
    return file.IsOpen() && file.Size() >= SignatureBlockSize
        && file.ReadAt(file.Size() - SignatureBlockSize, magic, sizeof(magic))
        && std::memcmp(magic, Magic, sizeof(Magic)) == 0;
}

bool VerifySignature(QByteArrayView ASigned, const TPublicKey& AKey)
{
    InitSodium();
    // Rejected before any pointer arithmetic on a too-short input.
    if (ASigned.size() < SignatureBlockSize)
        return false;
    const auto* data = reinterpret_cast<const unsigned char*>(ASigned.data());
    // For a 1000-byte input, bytes 0..927 are signed, the magic starts at 928 and the signature at
    // 936.
    const qsizetype signedSize = ASigned.size() - SignatureBlockSize;
    const unsigned char* block = data + signedSize;
    return std::memcmp(block, Magic, sizeof(Magic)) == 0
        && crypto_sign_verify_detached(block + sizeof(Magic), data, static_cast<unsigned long long>(signedSize),
                                       AKey.data()) == 0;
}

bool VerifyFileSignature(const QString& AFileName, const TPublicKey& AKey)
{
    // Ed25519 reads the message twice, so the whole file is read into memory.
    const TRegularFile file(AFileName, TRegularFile::TLinks::Follow);
    // The header sets the rule that a file above MaxSignedFileSize fails the check; an empty
    // optional makes the result false.
    const std::optional<QByteArray> data = file.ReadAll(MaxSignedFileSize);
    return data && VerifySignature(*data, AKey);
}

TKeyPair MakeKeyPair()
{
    InitSodium();
    TKeyPair pair;
    // The seed alone is the secret; the public key is derived from it next.
    randombytes_buf(pair.Seed.data(), pair.Seed.size());
    pair.Public = PublicKeyOf(pair.Seed);
    return pair;
}

TPublicKey PublicKeyOf(const TSecretSeed& ASeed)
{
    // The temporary expands the seed, its public key is copied out, and its secret bytes are wiped
    // at the end of the statement.
    return TSecretKey(ASeed).Public;
}

void Wipe(TSecretSeed& ASeed)
{
    sodium_memzero(ASeed.data(), ASeed.size());
}

bool SignFile(const QString& AFileName, const TSecretSeed& ASeed)
{
    const TSecretKey key(ASeed);
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // Everything currently in the file is signed. A file that already has a block gets a second
    // one over the first, and verification only checks the last block.
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()), key.Bytes);
    // Positions the block directly after the signed bytes.
    if (!file.seek(data.size()))
        return false;
    // False on any short write or failed flush.
    return file.write(Magic, sizeof(Magic)) == qint64(sizeof(Magic))
        && file.write(reinterpret_cast<const char*>(signature), sizeof(signature)) == qint64(sizeof(signature))
        && file.flush();
}

} // namespace platform
