#pragma once

// The cloud library's inputs that do not come from the service itself: where
// the service is (the "Service/..." settings shared with the update check),
// its base address, how its times are shown, and this computer's device id.
//
// There is no built-in host: with none configured the cloud sends nothing.
// Identity data goes only over https, except to a loopback host (tests).

#include <QString>

#include <filesystem>

namespace Kernova::Backup {

struct CloudServiceAddress {
    QString host;          // "Service/Host", empty by default
    int port = 443;        // "Service/Port"
    bool useTls = true;    // "Service/UseTls"

    static CloudServiceAddress fromSettings();
};

// "https://host" with ":port" unless the port is 0, 80 or 443. Empty when no
// host is set, and (with `refusal` saying why) for plain http to a host that
// is not loopback.
QString cloudApiBaseUrl(const CloudServiceAddress& address, QString* refusal = nullptr);

// An ISO 8601 time (blanks around it allowed; "Z", an offset or local) in
// local time as "MMM d, yyyy h:mm AP" with English month names; `fallback`
// when the text is empty or not a time.
QString formatCloudTimestamp(const QString& isoText, const QString& fallback);

// This computer's id for the service: HMAC-SHA256 of the machine id under a
// fixed application key (never the raw id), else a random id kept in
// `fallbackFile` (created with mode 0600). Lower-case hexadecimal or a UUID
// without braces.
QString cloudDeviceId(const std::filesystem::path& machineIdFile, const std::filesystem::path& fallbackFile);

}  // namespace Kernova::Backup
