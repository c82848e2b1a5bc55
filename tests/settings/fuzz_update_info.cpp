// libFuzzer target for the update-version reply, which comes from the
// network: a reply is either refused or has a version, trimmed non-empty
// change entries and a normalised hash; the version order never holds both
// ways.

#include "settings/UpdateInfo.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Kernova::Settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<UpdateInfo> info = parseUpdateInfo(bytes);
    const QString text = QString::fromUtf8(bytes);
    const QString half = text.left(text.size() / 2);
    if (isNewerVersion(text, half) && isNewerVersion(half, text))
        std::abort();
    if (isNewerVersion(text, text))
        std::abort();
    if (!info)
        return 0;
    if (info->version.isEmpty() || info->packageSizeHuman.isEmpty())
        std::abort();
    if (info->changelog)
        for (const QString& entry : *info->changelog)
            if (entry.isEmpty() || entry.trimmed() != entry)
                std::abort();
    // A hash that is 64 hexadecimal digits is always in upper case.
    static const QRegularExpression anyHex(QStringLiteral("^[A-Fa-f0-9]{64}$"));
    for (const std::optional<QString>& sha : {info->packageSha256, info->installerSha256})
        if (sha && anyHex.match(*sha).hasMatch() && *sha != sha->toUpper())
            std::abort();
    return 0;
}
