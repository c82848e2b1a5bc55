#pragma once

#include <mutex>
#include <string>
#include <vector>

struct _FcConfig;

namespace Kernova::Platform {

// The session's fonts as fontconfig lists them (the system's fonts, the
// user's and our activation links), through one fontconfig configuration
// kept behind a mutex. A font change marks it stale; the next question
// loads a fresh one, so a font just linked into the session is seen.
class FontconfigFamilies {
public:
    static FontconfigFamilies& instance();
    ~FontconfigFamilies();

    // Whether fontconfig lists a face of the family; the whole name is
    // compared as fontconfig compares family names.
    bool hasFamily(const std::string& family);
    // Every family name, in every language fontconfig lists, of the fonts
    // whose files lie in one of the folders.
    std::vector<std::string> familyNamesIn(const std::vector<std::string>& folders);
    // Called when the activation layer announces a font change.
    void markChanged();

private:
    FontconfigFamilies() = default;
    _FcConfig* upToDateConfig();  // under m_mutex

    std::mutex m_mutex;
    _FcConfig* m_config = nullptr;
    bool m_stale = true;
};

}  // namespace Kernova::Platform
