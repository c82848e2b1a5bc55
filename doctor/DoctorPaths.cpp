#include "doctor/DoctorPaths.h"

#include "platform/AsciiText.h"
#include "platform/DataPaths.h"
#include "platform/PathKey.h"
#include "platform/SystemFontDirectories.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace Kernova {

namespace {

constexpr int kMaxLinkHops = 16;

// The Windows rules, kept as substring tests: a state file written on
// Windows names its fonts that way.
bool matchesWindowsRule(const std::string& path)
{
    std::string folded;
    folded.reserve(path.size());
    for (const char c : path) {
        if (c == '\\')
            folded += '/';
        else
            folded += Text::lowerAscii(c);
    }
    return folded.find("windows/fonts") != std::string::npos || folded.find("/appdata/") != std::string::npos
           || folded.rfind("appdata/", 0) == 0;
}

// The folders below which this system keeps what the doctor must not touch,
// as configured now.
std::vector<std::string> protectedRoots()
{
    const std::filesystem::path home = Platform::userHomeFolder();
    std::vector<std::string> roots;
    for (const std::string& folder : {Platform::userDataHome().string(), Platform::userConfigHome().string(),
                                     Platform::userCacheHome().string(),
                                     home.empty() ? std::string() : (home / ".fonts").string()}) {
        if (folder.empty())
            continue;
        roots.push_back(folder);
        const std::string resolved = Platform::fileIdentity(folder);
        if (resolved != folder)
            roots.push_back(resolved);
    }
    return roots;
}

bool insideProtectedFolder(const std::string& path, const std::vector<std::string>& roots)
{
    if (Platform::isOsManagedFontPath(path))
        return true;
    for (const std::string& root : roots)
        if (Platform::isSameOrInside(path, root))
            return true;
    return false;
}

}  // namespace

ProtectedDoctorPaths::ProtectedDoctorPaths()
    : m_roots(protectedRoots())
{
}

std::string ProtectedDoctorPaths::resolved(const std::string& path, bool regularFile) const
{
    // A regular file that is no link resolves to its resolved folder and its
    // own name; anything else (a link, a missing file, "..") is resolved
    // whole.
    const auto slash = path.find_last_of('/');
    if (!regularFile || slash == std::string::npos)
        return Platform::fileIdentity(path);
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    auto it = m_resolvedFolders.find(folder);
    if (it == m_resolvedFolders.end()) {
        std::error_code ec;
        const std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
        if (ec)
            return Platform::fileIdentity(path);
        it = m_resolvedFolders.emplace(folder, canonical.string()).first;
    }
    const std::string& base = it->second;
    return (base.size() > 1 && base.back() != '/' ? base + '/' : base) + path.substr(slash + 1);
}

bool ProtectedDoctorPaths::contains(const std::string& path) const
{
    if (path.empty())
        return false;
    if (matchesWindowsRule(path))
        return true;
    if (path.front() != '/')
        return false;  // a relative or Windows path names nothing on this system
    if (insideProtectedFolder(path, m_roots))
        return true;
    // Every link on the way counts: a link to a packaged font, which may
    // itself be a link into the package's own folder, is still that font.
    struct stat st {};
    const bool found = ::lstat(path.c_str(), &st) == 0;
    if (found && S_ISLNK(st.st_mode)) {
        std::filesystem::path hop = path;
        std::error_code ec;
        for (int step = 0; step < kMaxLinkHops && std::filesystem::is_symlink(hop, ec); ++step) {
            const std::filesystem::path target = std::filesystem::read_symlink(hop, ec);
            if (ec)
                break;
            hop = (target.is_absolute() ? target : hop.parent_path() / target).lexically_normal();
            if (matchesWindowsRule(hop.string()) || insideProtectedFolder(hop.string(), m_roots))
                return true;
        }
    }
    const std::string identity = resolved(path, found && S_ISREG(st.st_mode));
    return identity != path && (matchesWindowsRule(identity) || insideProtectedFolder(identity, m_roots));
}

bool isProtectedDoctorPath(const std::string& path)
{
    return ProtectedDoctorPaths().contains(path);
}

bool isProtectedDoctorPath(const QString& path)
{
    return isProtectedDoctorPath(path.toStdString());
}

}  // namespace Kernova
