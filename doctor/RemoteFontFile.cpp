// Local copies of remote font files for the diagnosis: a Google Fonts file
// address is fetched once into the GoogleFonts folder of the per-user data
// folder and examined there.
#include "doctor/FontDoctorEngine.h"
#include "doctor/FontDoctorImage.h"
#include "doctor/RepairFileWriter.h"

#include "google/GoogleEndpoints.h"
#include "google/HttpTransfer.h"
#include "google/TargetLocks.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"

#include <QString>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace Kernova::FontDoctorEngine {

namespace {

constexpr int kDownloadTimeoutMs = 30000;
// A cached copy counts once it is over this size.
constexpr uintmax_t kMinCachedBytes = 100;

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Only letters, digits, ".", "_" and "-" stay in a cache name; every other
// byte becomes "_", so no name can leave the cache folder or hide a path.
std::string cleanName(const std::string& text)
{
    std::string name = text;
    for (char& c : name) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'
                       || c == '_' || c == '-';
        if (!kept)
            c = '_';
    }
    return name;
}

// The family folder of a Google Fonts file address ("/s/<family>/..."), or
// "gfont".
std::string slugOf(const std::string& url)
{
    const auto marker = url.find("/s/");
    if (marker != std::string::npos) {
        const auto start = marker + 3;
        const auto end = url.find('/', start);
        if (end != std::string::npos)
            return cleanName(url.substr(start, end - start));
    }
    return "gfont";
}

// A regular file (not a link) of more than kMinCachedBytes inside the folder.
bool usableCopy(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uintmax_t(st.st_size) > kMinCachedBytes;
}

// Whether `path` names an entry directly inside `folder`.
bool directlyInside(const fs::path& path, const fs::path& folder)
{
    const fs::path normal = path.lexically_normal();
    return normal.parent_path() == folder.lexically_normal() && normal.filename() != ".."
        && normal.filename() != ".";
}

Google::TargetLocks& downloadLocks()
{
    static Google::TargetLocks locks;
    return locks;
}

// Stores a fetched body as `target` (through a temporary dot-file in the
// cache folder) once its header reads as a font.
bool storeDownload(const fs::path& target, const QByteArray& body, const std::string& url)
{
    SfntHeaderScan scan;
    std::string error;
    if (!readSfntImage(FontImageBytes(body.begin(), body.end()), target.string(), scan, error)) {
        logWarn("FontDoctorEngine: the file at " + url + " is not a font (" + error + ")");
        return false;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(body.constData());
    if (!storeNewFile(target.string(), std::span<const uint8_t>(data, std::size_t(body.size())), error)) {
        logWarn("FontDoctorEngine: cannot store the download of " + url + " as " + target.string() + " (" + error
                + ")");
        return false;
    }
    return true;
}

}  // namespace

std::string resolveRemoteFontFile(const std::string& filePath)
{
    if (!startsWith(filePath, "http://") && !startsWith(filePath, "https://"))
        return filePath;
    const fs::path data = Platform::ensureDefaultDataDirectory();
    if (data.empty())
        return filePath;
    const fs::path folder = data / "GoogleFonts";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return filePath;

    const std::string slug = slugOf(filePath);
    std::string fileName = filePath.substr(filePath.rfind('/') + 1);
    if (fileName.find('.') == std::string::npos)
        fileName += ".ttf";
    const fs::path familyCopy = folder / (slug + ".ttf");
    const fs::path fileCopy = folder / (slug + "_" + cleanName(fileName));
    if (!directlyInside(familyCopy, folder) || !directlyInside(fileCopy, folder))
        return filePath;

    Google::TargetLocks::Guard guard(downloadLocks(), QString::fromStdString(fileCopy.filename().string()));
    if (usableCopy(familyCopy))
        return familyCopy.string();
    if (usableCopy(fileCopy))
        return fileCopy.string();

    // Only https addresses on the configured Google hosts are fetched.
    const QUrl url(QString::fromStdString(filePath), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https")
        || !Google::GoogleEndpoints::current().isAllowed(url)) {
        logWarn("FontDoctorEngine: not fetching " + filePath + ": only https addresses on the Google Fonts hosts");
        return filePath;
    }
    const QByteArray body =
        Google::httpGet(QString::fromStdString(filePath), kDownloadTimeoutMs, qint64(kMaxFontImageBytes));
    if (body.size() <= qsizetype(kMinCachedBytes)) {
        logWarn("FontDoctorEngine: download of " + filePath + " failed");
        return filePath;
    }
    if (!storeDownload(fileCopy, body, filePath))
        return filePath;
    logInfo("FontDoctorEngine: downloaded " + filePath + " to " + fileCopy.string());
    return fileCopy.string();
}

}  // namespace Kernova::FontDoctorEngine
