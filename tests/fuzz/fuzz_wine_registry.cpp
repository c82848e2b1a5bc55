// Wine's registry files over hostile bytes: parsed, then every key's
// subkeys and the values the installed-host scan reads are looked up.
#include "connectors/WineRegistryFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using Kernova::Connectors::WineRegistryFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const WineRegistryFile file = WineRegistryFile::parse(text);
    for (const char* key : {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                            "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths", "Software", "a"}) {
        for (const std::string& subkey : file.subkeys(key)) {
            const std::string path = std::string(key) + '\\' + subkey;
            (void)file.value(path, "");
            (void)file.value(path, "DisplayName");
            (void)file.value(path, "Path");
        }
    }
    return 0;
}
