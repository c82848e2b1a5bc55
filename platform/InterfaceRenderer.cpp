/*
 * Chooses software rendering for the interface when no graphics device node can be opened for
 * reading and writing. It looks at DRI nodes first, then at numbered NVIDIA ones, and one usable
 * node is enough.
 */
#include "platform/InterfaceRenderer.h"

#include <cctype>
#include <system_error>
#include <unistd.h>

namespace Kernova::Platform {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool isNvidiaDevice(const std::string& name)
{
    // Digits must follow the prefix: nvidia0 passes, while nvidia alone and nvidiactl do not.
    if (!startsWith(name, "nvidia") || name.size() == 6)
        return false;
    for (size_t i = 6; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool canOpen(const std::filesystem::path& node)
{
    return ::access(node.c_str(), R_OK | W_OK) == 0;
}

}  // namespace

bool canOpenGraphicsDevice(const std::filesystem::path& devices)
{
    std::error_code ec;
    // With the error code, a missing dri folder ends this loop instead of throwing, and the NVIDIA
    // scan still runs.
    for (std::filesystem::directory_iterator it(devices / "dri", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if ((startsWith(name, "renderD") || startsWith(name, "card")) && canOpen(it->path()))
            return true;
    }
    ec.clear();
    for (std::filesystem::directory_iterator it(devices, ec), end; !ec && it != end; it.increment(ec))
        if (isNvidiaDevice(it->path().filename().string()) && canOpen(it->path()))
            return true;
    return false;
}

bool interfaceWantsSoftwareRenderer(const std::function<std::string(const char*)>& variable,
                                    const std::filesystem::path& devices)
{
    // A backend already chosen through either variable stands, whatever the devices allow.
    if (!variable("QT_QUICK_BACKEND").empty() || !variable("QSG_RHI_BACKEND").empty())
        return false;
    return !canOpenGraphicsDevice(devices);
}

}  // namespace Kernova::Platform
