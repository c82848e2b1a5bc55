/*
 * Works out where cloud requests may go and how this computer names itself to the service.
 * Settings are read into a CloudServiceAddress, which cloudApiBaseUrl checks and turns into a base
 * address; an empty result means nothing may be sent. The device id and the time text are computed
 * apart from that, from files and strings the caller names. Nothing is cached between calls.
 */
#include "backup/CloudService.h"
#include "platform/ProgramSettings.h"

#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QSettings>
#include <QUuid>

#include <sys/stat.h>

namespace Kernova::Backup {

namespace {

// Judges the text alone: the name "localhost" in either case, or a literal IP address in the
// loopback range. No name is looked up, so another name that resolves to this computer does not
// count.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The application key of the device id. It only keeps the raw machine id
// from leaving this computer; it is no secret of its own.
constexpr char kDeviceIdKey[] = "Kernova cloud library device id v1";

}  // namespace

CloudServiceAddress CloudServiceAddress::fromSettings()
{
    // A port that is not a number becomes 0 through toInt, and cloudApiBaseUrl then writes no port
    // for it.
    const Kernova::Platform::ProgramSettings store;
    CloudServiceAddress a;
    a.host = store.value(QStringLiteral("Service/Host")).toString().trimmed();
    a.port = store.value(QStringLiteral("Service/Port"), 443).toInt();
    a.useTls = store.value(QStringLiteral("Service/UseTls"), true).toBool();
    return a;
}

// `refusal` is written only on a refusal and is not cleared on success, so callers go by the empty
// result. The missing host is tested first, so an unconfigured service is reported as such.
QString cloudApiBaseUrl(const CloudServiceAddress& address, QString* refusal)
{
    const QString host = address.host.trimmed();
    if (host.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("No cloud service is configured.");
        return {};
    }
    if (!address.useTls && !isLoopbackHost(host)) {
        if (refusal)
            *refusal = QStringLiteral("The cloud service must be reached over https.");
        return {};
    }
    if (address.port < 0 || address.port > 65535) {
        if (refusal)
            *refusal = QStringLiteral("The cloud service port is not valid.");
        return {};
    }
    const QString scheme = address.useTls ? QStringLiteral("https") : QStringLiteral("http");
    const bool defaultPort = address.port == 0 || address.port == 80 || address.port == 443;
    const QString port = defaultPort ? QString() : QStringLiteral(":") + QString::number(address.port);
    // An IPv6 literal needs brackets, or its colons would run into the port's. The three-argument
    // arg() below fills all places in one pass, so a "%" in the host is not taken for a place
    // mark.
    const QString bracketed = host.contains(QLatin1Char(':')) ? QStringLiteral("[") + host + QStringLiteral("]") : host;
    return QStringLiteral("%1://%2%3").arg(scheme, bracketed, port);
}

QString formatCloudTimestamp(const QString& isoText, const QString& fallback)
{
    const QString text = isoText.trimmed();
    if (text.isEmpty())
        return fallback;
    // Time with fractional seconds is tried first, then without. The C locale keeps the month
    // names English on every desktop: 14:07 UTC on a computer set to UTC shows as "2:07 PM".
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return fallback;
    return QLocale::c().toString(time.toLocalTime(), QStringLiteral("MMM d, yyyy h:mm AP"));
}

QString cloudDeviceId(const std::filesystem::path& machineIdFile, const std::filesystem::path& fallbackFile)
{
    const auto machineId = Platform::readWholeFile(machineIdFile, 4096);
    if (machineId) {
        // Trimmed before hashing, so a final newline in the file does not change the id. An empty
        // file counts as having no machine id.
        const QByteArray id = QByteArray::fromStdString(*machineId).trimmed();
        if (!id.isEmpty())
            return QString::fromLatin1(
                QMessageAuthenticationCode::hash(id, QByteArray(kDeviceIdKey), QCryptographicHash::Sha256).toHex());
    }
    if (const auto kept = Platform::readWholeFile(fallbackFile, 4096)) {
        // Kept text that does not parse as a UUID is ignored and replaced below.
        const QString text = QString::fromStdString(*kept).trimmed();
        if (!QUuid::fromString(text).isNull())
            return text;
    }
    // The new id is returned even when it cannot be stored; the next call then makes a different
    // one.
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::error_code ec;
    std::filesystem::create_directories(fallbackFile.parent_path(), ec);
    if (Platform::writeFileAtomically(fallbackFile, fresh.toStdString()))
        ::chmod(fallbackFile.c_str(), 0600);
    return fresh;
}

}  // namespace Kernova::Backup
