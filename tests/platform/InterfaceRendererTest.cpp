#include "platform/InterfaceRenderer.h"
#include "tests/support/TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace fs = std::filesystem;
using Kernova::Platform::canOpenGraphicsDevice;
using Kernova::Platform::interfaceWantsSoftwareRenderer;

namespace {

// A device folder holding `nodes` (plain files stand in for device nodes).
fs::path deviceFolder(const std::vector<std::string>& nodes)
{
    const fs::path root = Kernova::Test::makeTempDir("dev");
    for (const auto& node : nodes) {
        fs::create_directories((root / node).parent_path());
        std::ofstream(root / node).put('\0');
    }
    return root;
}

}  // namespace

TEST(InterfaceRenderer, GraphicsDevicesAreFoundByTheirNodes)
{
    struct Case { const char* name; std::vector<std::string> nodes; bool found; };
    const Case cases[] = {
        {"no device folder at all", {}, false},
        {"a render node", {"dri/renderD128"}, true},
        {"a card node only", {"dri/card0"}, true},
        {"other dri entries", {"dri/by-path/pci-0000:00:02.0-card-link", "dri/controlD64"}, false},
        {"an NVIDIA device", {"nvidia0"}, true},
        {"NVIDIA's control nodes only", {"nvidiactl", "nvidia-modeset", "nvidia-uvm"}, false},
        {"unrelated nodes", {"null", "tty0", "fb0"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canOpenGraphicsDevice(deviceFolder(c.nodes)), c.found) << c.name;
}

TEST(InterfaceRenderer, SoftwareRendererOnlyWithoutDeviceAndWithoutUsersChoice)
{
    const fs::path none = deviceFolder({"null"});
    const fs::path gpu = deviceFolder({"dri/renderD128"});
    struct Case { const char* name; std::map<std::string, std::string> env; fs::path devices; bool software; };
    const Case cases[] = {
        {"no device, no choice", {}, none, true},
        {"a device", {}, gpu, false},
        {"no device, backend chosen", {{"QT_QUICK_BACKEND", "software"}}, none, false},
        {"no device, graphics API chosen", {{"QSG_RHI_BACKEND", "opengl"}}, none, false},
        {"no device, empty variables", {{"QT_QUICK_BACKEND", ""}, {"QSG_RHI_BACKEND", ""}}, none, true},
    };
    for (const auto& c : cases) {
        const auto variable = [&](const char* name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        };
        EXPECT_EQ(interfaceWantsSoftwareRenderer(variable, c.devices), c.software) << c.name;
    }
}
