#include "platform/AtomicFile.h"

#include "platform/Logger.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace Kernova::Platform {

bool writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    // QSaveFile writes "<name>.XXXXXX" in the same folder, fsyncs it on
    // commit and renames it over the target.
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

std::optional<std::string> readWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

fs::path keepFileAside(const fs::path& path, std::string_view reason)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);

    fs::path aside = path;
    aside += std::string(".unreadable-") + stamp;
    std::error_code ec;
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = path;
        aside += std::string(".unreadable-") + stamp + "-" + std::to_string(n);
    }
    fs::copy_file(path, aside, fs::copy_options::none, ec);
    if (ec) {
        logWarn("AtomicFile: " + path.string() + " " + std::string(reason)
                + "; it could not be kept aside: " + ec.message());
        return {};
    }
    logWarn("AtomicFile: " + path.string() + " " + std::string(reason) + "; kept aside as "
            + aside.string());
    return aside;
}

}  // namespace Kernova::Platform
