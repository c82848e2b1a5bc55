#include "settings/SettingsFiles.h"

#include "platform/AtomicFile.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kernova::Settings {
namespace {

constexpr int kMaxAsideNames = 1000;

}  // namespace

SettingsFileRead readSettingsFile(const QString& path, qint64 limit, bool followLinks)
{
    SettingsFileRead result;
    // Opened without waiting for a writer (and without following a link when
    // asked), then checked on the open file: a pipe or a device is never read.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ENOENT)
            return result;
        result.status = SettingsFileRead::Status::Unreadable;
        result.notRegularFile = errno == ELOOP || errno == ENXIO;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.status = SettingsFileRead::Status::Unreadable;
        result.notRegularFile = true;
        return result;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.status = SettingsFileRead::Status::Unreadable;
        return result;
    }
    result.size = info.st_size;
    if (result.size > limit) {
        result.status = SettingsFileRead::Status::TooLarge;
        return result;
    }
    // The size can change under us: never take more than the limit.
    result.bytes = file.read(limit + 1);
    if (result.bytes.size() > limit) {
        result.bytes.clear();
        result.status = SettingsFileRead::Status::TooLarge;
        return result;
    }
    result.status = file.error() == QFileDevice::NoError ? SettingsFileRead::Status::Read
                                                         : SettingsFileRead::Status::Unreadable;
    return result;
}

QString keepFileAside(const QString& path)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const QString aside = path + QStringLiteral(".broken") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (Platform::renameWithoutReplacing(from.constData(), QFile::encodeName(aside).constData()))
            return aside;
        if (errno != EEXIST)
            break;
    }
    logError(("Settings: could not keep " + path + " aside; it stays where it is.").toStdString());
    return {};
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(bytes));
    return !decoder.hasError();
}

bool looksLikeSettingsStore(const QByteArray& bytes)
{
    if (!isValidUtf8(bytes))
        return false;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7f)
            return false;
    }
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']'))
            continue;
        if (line.indexOf('=') > 0)
            continue;
        return false;
    }
    return true;
}

QString screenSettingsStore(const QString& path)
{
    // The store writes through a link to wherever it points: a link is kept
    // aside like a pipe.
    const SettingsFileRead read = readSettingsFile(path, kSettingsFileLimit, false);
    QString reason;
    switch (read.status) {
    case SettingsFileRead::Status::Missing:
        return {};
    case SettingsFileRead::Status::Unreadable:
        // An unreadable store is left to the store itself; moving it would
        // not help. A link, a pipe or a device is kept aside: the store would
        // block on it or write through it.
        if (!read.notRegularFile)
            return {};
        reason = QStringLiteral("is not a regular file");
        break;
    case SettingsFileRead::Status::TooLarge:
        reason = QStringLiteral("is %1 bytes, far beyond any real settings file").arg(read.size);
        break;
    case SettingsFileRead::Status::Read:
        if (looksLikeSettingsStore(read.bytes))
            return {};
        reason = QStringLiteral("is not readable as settings");
        break;
    }
    const QString aside = keepFileAside(path);
    if (!aside.isEmpty())
        logWarn(("Settings: " + path + " " + reason + "; kept aside as " + aside + ". Default settings are used.")
                    .toStdString());
    return aside;
}

QString settingsStorePath()
{
    return QString::fromStdString((Kernova::Platform::configDirectory() / "Kernova.conf").string());
}

}  // namespace Kernova::Settings
