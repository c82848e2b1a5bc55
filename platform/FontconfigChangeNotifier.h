#pragma once

#include "platform/FontChangeNotifier.h"

#include <filesystem>
#include <functional>

namespace Kernova::Platform {

class FontconfigFamilies;

// Rescans fontconfig's cache of the managed font folder, so applications that
// start later read an up-to-date cache, and brings this process's fontconfig
// configuration up to date. The program's font list, when given, is marked
// stale with each notice; it is reached at the notice, not at construction.
class FontconfigChangeNotifier final : public FontChangeNotifier {
public:
    explicit FontconfigChangeNotifier(std::filesystem::path managedFolder,
                                      std::function<FontconfigFamilies&()> families = {});
    void notifyFontsChanged() override;

private:
    std::filesystem::path m_folder;
    std::function<FontconfigFamilies&()> m_families;
};

}  // namespace Kernova::Platform
