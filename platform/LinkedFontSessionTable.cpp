#include "platform/LinkedFontSessionTable.h"

#include "platform/Logger.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Kernova::Platform {
namespace {

constexpr long kMaxFaces = 256;

uint64_t fnv1a64(std::string_view bytes)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

bool hasSfntTable(FT_Face face, FT_ULong tag)
{
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// FreeType opens a truncated sfnt file and quietly drops the tables that
// reach past its end, so a face is only usable when its outline (or bitmap)
// tables survived and a glyph actually loads.
bool faceIsUsable(FT_Face face)
{
    if (face->num_glyphs <= 0)
        return false;
    if (FT_IS_SFNT(face)) {
        const bool trueType = hasSfntTable(face, TTAG_glyf) && hasSfntTable(face, TTAG_loca);
        const bool cff = hasSfntTable(face, TTAG_CFF) || hasSfntTable(face, TTAG_CFF2);
        const bool bitmaps = hasSfntTable(face, TTAG_CBDT) || hasSfntTable(face, TTAG_EBDT)
                             || hasSfntTable(face, TTAG_sbix);
        if (!trueType && !cff && !bitmaps)
            return false;
    }
    FT_Int32 flags = FT_LOAD_NO_HINTING;
    if (FT_IS_SCALABLE(face)) {
        flags |= FT_LOAD_NO_SCALE;
    } else if (face->num_fixed_sizes > 0) {
        if (FT_Select_Size(face, 0) != 0)
            return false;
    }
    return FT_Load_Glyph(face, 0, flags) == 0
           && FT_Load_Glyph(face, FT_UInt(face->num_glyphs - 1), flags) == 0;
}

std::string lowerExtension(const std::string& path)
{
    std::string ext = fs::path(path).extension().string();
    std::string clean;
    for (char c : ext) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')
            clean.push_back(c);
    }
    return clean.size() > 1 && clean.size() <= 8 ? clean : std::string(".font");
}

// Links need an absolute target; the path itself stays the caller's.
std::string linkTarget(const std::string& path)
{
    const fs::path p(path);
    if (p.is_absolute())
        return path;
    std::error_code ec;
    const fs::path absolute = fs::absolute(p, ec);
    return ec ? path : absolute.string();
}

bool processFontsAvailable()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

LinkedFontSessionTable::LinkedFontSessionTable(fs::path folder, bool addToProcess)
    : m_folder(std::move(folder)), m_addToProcess(addToProcess)
{
}

fs::path LinkedFontSessionTable::defaultFolder()
{
    const char* value = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (value && value[0] == '/') {
        base = value;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/tmp") / ".local/share";
    }
    return base / "fonts" / "kernova-active";
}

int LinkedFontSessionTable::countLoadableFaces(const std::string& path)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return 0;
    int usable = 0;
    FT_Face probe = nullptr;
    if (FT_New_Face(library, path.c_str(), -1, &probe) == 0) {
        const long faces = probe->num_faces;
        FT_Done_Face(probe);
        if (faces > 0 && faces <= kMaxFaces) {
            for (long i = 0; i < faces; ++i) {
                FT_Face face = nullptr;
                if (FT_New_Face(library, path.c_str(), i, &face) != 0)
                    break;
                const bool ok = faceIsUsable(face);
                FT_Done_Face(face);
                if (!ok)
                    break;
                ++usable;
            }
            if (usable != faces)
                usable = 0;
        }
    }
    FT_Done_FreeType(library);
    return usable;
}

fs::path LinkedFontSessionTable::linkPathFor(const std::string& path) const
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a64(path)));
    return m_folder / ("kn-" + std::string(hex) + lowerExtension(path));
}

bool LinkedFontSessionTable::linkPointsAt(const fs::path& link, const std::string& path) const
{
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(link, ec)))
        return false;
    const fs::path target = fs::read_symlink(link, ec);
    return !ec && target.string() == linkTarget(path);
}

bool LinkedFontSessionTable::ensureLink(const std::string& path)
{
    const fs::path link = linkPathFor(path);
    if (linkPointsAt(link, path))
        return true;
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (fs::exists(fs::symlink_status(link, ec))) {
        // Another file's link under the same hash, or something we did not
        // make: leave it alone.
        logWarn("FontSessionTable: " + link.string() + " is taken; " + path + " not linked");
        return false;
    }
    // Build the link under a private name and rename it into place, so
    // fontconfig never sees a half-made entry.
    static std::atomic<unsigned> counter{0};
    const fs::path temporary = m_folder / (".kn-tmp-" + std::to_string(::getpid()) + "-"
                                           + std::to_string(counter++));
    fs::create_symlink(linkTarget(path), temporary, ec);
    if (ec) {
        logWarn("FontSessionTable: cannot link " + path + ": " + ec.message());
        return false;
    }
    fs::rename(temporary, link, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

void LinkedFontSessionTable::removeLink(const std::string& path)
{
    const fs::path link = linkPathFor(path);
    if (!linkPointsAt(link, path))
        return;
    std::error_code ec;
    fs::remove(link, ec);
    if (ec)
        logWarn("FontSessionTable: cannot remove " + link.string() + ": " + ec.message());
}

int LinkedFontSessionTable::load(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    if (path.empty())
        return 0;
    Entry& entry = m_entries[path];
    if (entry.count == 0) {
        const int faces = countLoadableFaces(path);
        if (faces == 0 || !ensureLink(path)) {
            m_entries.erase(path);
            return 0;
        }
        entry.faces = faces;
        if (m_addToProcess && processFontsAvailable())
            entry.processFontId = QFontDatabase::addApplicationFont(QString::fromStdString(path));
    } else if (!ensureLink(path)) {
        // The link went missing and cannot be made again: count no new load.
        return 0;
    }
    ++entry.count;
    return entry.faces;
}

bool LinkedFontSessionTable::unload(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(path);
    if (it == m_entries.end()) {
        // A link left by an earlier run counts as one load.
        if (!linkPointsAt(linkPathFor(path), path))
            return false;
        removeLink(path);
        return true;
    }
    if (--it->second.count > 0)
        return true;
    removeLink(path);
    if (it->second.processFontId >= 0 && processFontsAvailable())
        QFontDatabase::removeApplicationFont(it->second.processFontId);
    m_entries.erase(it);
    return true;
}

int LinkedFontSessionTable::loadCount(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(path);
    if (it != m_entries.end())
        return it->second.count;
    return linkPointsAt(linkPathFor(path), path) ? 1 : 0;
}

int LinkedFontSessionTable::processFontId(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(path);
    return it == m_entries.end() ? -1 : it->second.processFontId;
}

}  // namespace Kernova::Platform
