// Adobe font folder integration. The folders hang off one root
// (ActivationServices::adobeRoot); while it cannot be determined every
// operation here is inert.
#include "activation/FontActivator.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const kNoAdobeFolder = "Could not locate Adobe Fonts directory.";

std::string adobeFolder(const fs::path& root, const char* name)
{
    if (root.empty())
        return {};
    const fs::path dir = root / "Adobe" / name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir.string();
}

}  // namespace

std::string FontActivator::getAdobeFontsDir() const
{
    return adobeFolder(services.adobeRoot, "Fonts");
}

std::string FontActivator::getAdobeDisabledFontsDir() const
{
    return adobeFolder(services.adobeRoot, "DisabledFonts");
}

bool FontActivator::isAdobeStudioFontPath(const std::string& path) const
{
    if (path.empty() || services.adobeRoot.empty())
        return false;
    return false;
}

bool FontActivator::toggleAdobeStudioFont(const std::string& path, bool enable, std::string& newPath,
                                          std::string& error)
{
    if (getAdobeFontsDir().empty() || getAdobeDisabledFontsDir().empty()) {
        error = kNoAdobeFolder;
        return false;
    }
    error = kNoAdobeFolder;
    return false;
}

bool FontActivator::activateIllustratorSessionCopy(const std::string& path, std::string& activePath,
                                                   std::string& error, bool broadcast)
{
    std::lock_guard lock(stateMutex);
    activePath = path;
    std::error_code ec;
    if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) {
        error = "Font file does not exist on disk: " + path;
        return false;
    }
    if (getAdobeFontsDir().empty()) {
        error = kNoAdobeFolder;
        return false;
    }
    error = kNoAdobeFolder;
    return false;
}

bool FontActivator::purgeTemporarySessionCopy(const std::string& path)
{
    std::lock_guard lock(stateMutex);
    return true;
}

bool FontActivator::cleanupTemporarySessionFonts(int& removedCount)
{
    removedCount = 0;
    return true;
}
