// SPDX-License-Identifier: GPL-2.0-or-later
// A downloaded file's build number and signature, read from the file and from
// its bytes in memory: both readings must agree. The first byte's low bit has
// the file signed first with a fixed key, so the check also sees good blocks.
#include "fuzz/fuzz_check.h"
#include "platform/file_version.h"
#include "platform/signature.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray ReadWhole(const QString& AFile)
{
    QFile in(AFile);
    Require(in.open(QIODevice::ReadOnly), "cannot read the input file back");
    return in.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    static QTemporaryDir dir;
    static const platform::TSecretSeed seed = [] {
        platform::TSecretSeed s{};
        s.fill(7);
        return s;
    }();
    static const platform::TPublicKey key = platform::PublicKeyOf(seed);
    if (ASize == 0)
        return 0;
    const bool sign = AData[0] & 1;
    const QString file = dir.filePath(QStringLiteral("portolan.tmp"));
    {
        QFile out(file);
        Require(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input file");
        out.write(reinterpret_cast<const char*>(AData + 1), qint64(ASize - 1));
    }
    if (sign)
        Require(platform::SignFile(file, seed), "cannot sign the input file");
    const QByteArray bytes = ReadWhole(file);

    const int build = GetFileBuild(file);
    Require(build >= 0 && build <= 0xFFFF, "a build number outside 16 bits");
    Require(build == GetImageBuild(bytes), "the file and its bytes carry different build numbers");
    const bool valid = platform::VerifyFileSignature(file, key);
    Require(valid == platform::VerifySignature(bytes, key), "the file and its bytes disagree on the signature");
    if (sign)
        Require(valid, "a file just signed does not verify");
    if (valid)
        Require(platform::HasSignatureBlock(file), "a valid signature without a signature block");
    return 0;
}
