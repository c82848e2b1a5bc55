#include "platform/FontconfigChangeNotifier.h"

#include <fontconfig/fontconfig.h>

namespace Kernova::Platform {

FontconfigChangeNotifier::FontconfigChangeNotifier(std::filesystem::path managedFolder)
    : m_folder(std::move(managedFolder))
{
}

void FontconfigChangeNotifier::notifyFontsChanged()
{
    std::error_code ec;
    if (std::filesystem::is_directory(m_folder, ec)) {
        const auto* dir = reinterpret_cast<const FcChar8*>(m_folder.c_str());
        if (FcCache* cache = FcDirCacheRescan(dir, nullptr))
            FcDirCacheUnload(cache);
    }
    FcInitBringUptoDate();
}

}  // namespace Kernova::Platform
