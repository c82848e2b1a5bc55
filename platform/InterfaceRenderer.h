#pragma once

// How the interface is drawn. With a graphics processor Qt Quick draws
// through OpenGL. Without one, OpenGL is itself a software rasteriser
// (Mesa's llvmpipe) that compiles every shader the first time it is used:
// most of a second before the splash and the first specimens appear. Qt
// Quick's own software renderer draws the same views without that cost,
// the way the Windows program falls back to the WARP driver.

#include <filesystem>
#include <functional>
#include <string>

namespace Kernova::Platform {

// True when this process can open a graphics processor's device under
// `devices` (a DRM node "dri/renderD*" or "dri/card*", or an NVIDIA
// "nvidia<N>" node).
bool canOpenGraphicsDevice(const std::filesystem::path& devices = "/dev");

// True when the interface should use Qt Quick's software renderer: no
// graphics device can be opened and the environment (read through
// `variable`) chooses no scene-graph backend or graphics API of its own
// ("QT_QUICK_BACKEND", "QSG_RHI_BACKEND").
bool interfaceWantsSoftwareRenderer(const std::function<std::string(const char*)>& variable,
                                    const std::filesystem::path& devices = "/dev");

}  // namespace Kernova::Platform
