#include "platform/FontconfigChangeNotifier.h"

#include "platform/FontconfigFamilies.h"

#include <fontconfig/fontconfig.h>

namespace Kernova::Platform {

FontconfigChangeNotifier::FontconfigChangeNotifier(std::filesystem::path managedFolder,
                                                   std::function<FontconfigFamilies&()> families)
    : m_folder(std::move(managedFolder)), m_families(std::move(families))
{
}

void FontconfigChangeNotifier::notifyFontsChanged()
{
    std::error_code ec;
    if (std::filesystem::is_directory(m_folder, ec)) {
        const auto* dir = reinterpret_cast<const FcChar8*>(m_folder.c_str());
        // FcDirCacheRescan only refreshes a cache that exists; the first
        // time the folder's cache is built by a forced read.
        FcCache* cache = FcDirCacheRescan(dir, nullptr);
        if (!cache)
            cache = FcDirCacheRead(dir, FcTrue, nullptr);
        if (cache)
            FcDirCacheUnload(cache);
    }
    FcInitBringUptoDate();
    if (m_families)
        m_families().markChanged();
}

}  // namespace Kernova::Platform
