// SPDX-License-Identifier: GPL-2.0-or-later
// portolan-sign: makes the publisher's key pair and signs update executables.
// The secret key file never belongs in the repository.

#include "platform/file_version.h"
#include "platform/signature.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

void Usage()
{
    std::fputs("usage: portolan-sign keygen SECRET-KEY-FILE   make a key pair; prints the public key\n"
               "       portolan-sign public SECRET-KEY-FILE   print the public key of a secret key file\n"
               "       portolan-sign sign SECRET-KEY-FILE FILE  append a signature block to FILE\n"
               "       portolan-sign verify PUBLIC-KEY FILE   check FILE's signature (key in hex)\n"
               "       portolan-sign build FILE               print the build number stamped in FILE\n",
               stderr);
}

// Adds the file name when one is given. It always returns 1, the exit code of every failure past
// the argument check.
int Fail(const char* AMessage, const QString& AFile = QString())
{
    if (AFile.isEmpty())
        std::fprintf(stderr, "portolan-sign: %s\n", AMessage);
    else
        std::fprintf(stderr, "portolan-sign: %s: %s\n", qPrintable(AFile), AMessage);
    return 1;
}

void PrintKey(const platform::TPublicKey& AKey)
{
    std::printf("%s\n", qPrintable(platform::KeyHex(AKey)));
}

// Creates the file only if it does not exist, readable by its owner alone.
// The result is 0 or the system's error number.
int WriteSecretFile(const QString& AFile, const platform::TSecretSeed& ASeed)
{
    const QByteArray name = QFile::encodeName(AFile);
    // O_EXCL makes the call fail with EEXIST when the file is already there, so an existing secret
    // is never overwritten. Mode 0600 leaves reading to the owner.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    QByteArray text = platform::KeyHex(ASeed).toLatin1() + '\n';
    // errno is cleared so that a short write which sets no error can still be reported, as EIO.
    errno = 0;
    int error = ::write(fd, text.constData(), size_t(text.size())) == text.size() ? 0 : (errno != 0 ? errno : EIO);
    // The hex copy of the seed is overwritten before the buffer is released.
    text.fill('\0');
    // A close error counts only if the write succeeded, so the first error is the one returned.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // A partial file would make the next keygen refuse to overwrite it.
    if (error != 0)
        ::unlink(name.constData());
    return error;
}

std::optional<platform::TSecretSeed> ReadSecretFile(const QString& AFile)
{
    QFile file(AFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 256 bytes are read; whatever ReadKeyHex makes of them is returned, and the text is
    // zeroed afterwards.
    QByteArray text = file.read(256);
    auto seed = platform::ReadKeyHex(QString::fromLatin1(text));
    text.fill('\0');
    return seed;
}

// The seed is wiped before the error check, so it is cleared on both paths. The public key is
// printed only once the secret file has been written.
int KeyGen(const QString& AFile)
{
    platform::TKeyPair pair = platform::MakeKeyPair();
    const int error = WriteSecretFile(AFile, pair.Seed);
    platform::Wipe(pair.Seed);
    if (error != 0)
        return Fail(error == EEXIST ? "exists already; not overwritten" : std::strerror(error), AFile);
    PrintKey(pair.Public);
    return 0;
}

int PrintPublic(const QString& AFile)
{
    auto seed = ReadSecretFile(AFile);
    if (!seed)
        return Fail("not a readable secret key file", AFile);
    PrintKey(platform::PublicKeyOf(*seed));
    platform::Wipe(*seed);
    return 0;
}

int Sign(const QString& AKeyFile, const QString& AFile)
{
    // Both file checks run before the secret key is read, so a missing or already signed file
    // never loads the key.
    if (!QFile::exists(AFile))
        return Fail("no such file", AFile);
    // A second block would sign the first one as content: refuse instead.
    if (platform::HasSignatureBlock(AFile))
        return Fail("is signed already", AFile);
    auto seed = ReadSecretFile(AKeyFile);
    if (!seed)
        return Fail("not a readable secret key file", AKeyFile);
    const bool ok = platform::SignFile(AFile, *seed);
    platform::Wipe(*seed);
    return ok ? 0 : Fail("cannot be signed", AFile);
}

int Verify(const QString& AKey, const QString& AFile)
{
    const auto key = platform::ReadKeyHex(AKey);
    if (!key)
        return Fail("the public key must be 64 hexadecimal digits");
    if (!platform::VerifyFileSignature(AFile, *key))
        return Fail("signature not valid", AFile);
    std::printf("%s: signature valid\n", qPrintable(AFile));
    return 0;
}

// The number an update service announces for FILE.
int PrintBuild(const QString& AFile)
{
    // A build of 0 or less is reported as no build number.
    const int build = GetFileBuild(AFile);
    if (build <= 0)
        return Fail("carries no build number", AFile);
    std::printf("%d\n", build);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // decodeName is the counterpart of the encodeName used in WriteSecretFile, so names survive
    // the round trip.
    auto arg = [&](int i) { return QFile::decodeName(argv[i]); };
    const QString command = argc > 1 ? arg(1) : QString();
    // Each command also needs its exact argument count. Any other combination prints usage and
    // returns 2.
    if (command == QLatin1StringView("keygen") && argc == 3)
        return KeyGen(arg(2));
    if (command == QLatin1StringView("public") && argc == 3)
        return PrintPublic(arg(2));
    if (command == QLatin1StringView("sign") && argc == 4)
        return Sign(arg(2), arg(3));
    if (command == QLatin1StringView("verify") && argc == 4)
        return Verify(arg(2), arg(3));
    if (command == QLatin1StringView("build") && argc == 3)
        return PrintBuild(arg(2));
    Usage();
    return 2;
}
