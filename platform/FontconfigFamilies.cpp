/*
 * Answers questions about installed font families from one privately owned fontconfig
 * configuration. Both queries take the mutex, get the configuration from upToDateConfig() and keep
 * the lock until they have finished with it, since a reload destroys the previous one.
 * markChanged() only sets a flag, so the cost of reloading falls on the next query.
 */
#include "platform/FontconfigFamilies.h"

#include "platform/Logger.h"

#include <fontconfig/fontconfig.h>

#include <set>

namespace Kernova::Platform {

FontconfigFamilies& FontconfigFamilies::instance()
{
    static FontconfigFamilies families;
    return families;
}

FontconfigFamilies::~FontconfigFamilies()
{
    if (m_config)
        FcConfigDestroy(m_config);
}

void FontconfigFamilies::markChanged()
{
    const std::lock_guard lock(m_mutex);
    m_stale = true;
}

// The caller must hold m_mutex, and the pointer is good only while it does. Returns null only when
// no configuration has ever loaded.
FcConfig* FontconfigFamilies::upToDateConfig()
{
    // The flag forces a reload after an announced change; FcConfigUptoDate also catches changes on
    // disk that nobody announced.
    if (m_config && !m_stale && FcConfigUptoDate(m_config))
        return m_config;
    FcConfig* fresh = FcInitLoadConfigAndFonts();
    if (!fresh) {
        logWarn("FontconfigFamilies: fontconfig could not load its configuration");
        return m_config;  // the last one, if any, is better than none
    }
    // The old configuration is released only once its replacement exists, so a failed load leaves
    // m_config usable.
    if (m_config)
        FcConfigDestroy(m_config);
    m_config = fresh;
    m_stale = false;
    return m_config;
}

bool FontconfigFamilies::hasFamily(const std::string& family)
{
    if (family.empty())
        return false;
    const std::lock_guard lock(m_mutex);
    FcConfig* config = upToDateConfig();
    if (!config)
        return false;
    FcPattern* pattern = FcPatternCreate();
    // The null that ends the variable argument list is cast, because a bare one might not be
    // passed as a pointer.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
    bool found = false;
    if (pattern && objects
        && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()))) {
        FcFontSet* fonts = FcFontList(config, pattern, objects);
        found = fonts && fonts->nfont > 0;
        if (fonts)
            FcFontSetDestroy(fonts);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return found;
}

std::vector<std::string> FontconfigFamilies::familyNamesIn(const std::vector<std::string>& folders)
{
    std::set<std::string> names;
    const std::lock_guard lock(m_mutex);
    FcConfig* config = upToDateConfig();
    if (!config)
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, static_cast<char*>(nullptr));
    FcFontSet* fonts = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        const std::string path(reinterpret_cast<const char*>(file));
        bool inside = false;
        for (const std::string& folder : folders) {
            // The character after the prefix must be a slash, unless the folder already ends in
            // one. With /home/u/fonts, /home/u/fonts/a.ttf is inside, but /home/u/fonts2/a.ttf has
            // a 2 at index 13 and is not. The comparison is purely textual, so links and ".." are
            // not resolved.
            if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                && (folder.back() == '/' || path[folder.size()] == '/')) {
                inside = true;
                break;
            }
        }
        if (!inside)
            continue;
        FcChar8* family = nullptr;
        // A font can carry several family values, so n rises until fontconfig has no more. The
        // strings belong to the pattern and are copied before the font set is destroyed.
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
            if (family)
                names.emplace(reinterpret_cast<const char*>(family));
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return {names.begin(), names.end()};
}

}  // namespace Kernova::Platform
