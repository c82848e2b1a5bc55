#pragma once

#include "platform/FontChangeNotifier.h"

#include <filesystem>

namespace Kernova::Platform {

// Rescans fontconfig's cache of the managed font folder, so applications that
// start later read an up-to-date cache, and brings this process's fontconfig
// configuration up to date.
class FontconfigChangeNotifier final : public FontChangeNotifier {
public:
    explicit FontconfigChangeNotifier(std::filesystem::path managedFolder);
    void notifyFontsChanged() override;

private:
    std::filesystem::path m_folder;
};

}  // namespace Kernova::Platform
