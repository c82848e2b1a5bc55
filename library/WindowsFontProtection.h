#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

class QString;

// Which fonts belong to the operating system and must not be activated,
// deactivated, uninstalled or bulk-changed: the families and file names of
// the core fonts the Windows lists name (a small built-in list, then the
// document `:/Data/windows_protected_fonts.json` or a fallback file beside
// the program), and every font under the root-owned system font folders
// fontconfig reports. Loaded once on first use; thread-safe.
class WindowsFontProtection {
public:
    static WindowsFontProtection& instance();

    // True when the family's key is listed, or begins with a listed key and
    // a space ("Segoe UI Variable Display" by "segoe ui"). False when empty.
    bool isProtectedFamily(const std::string& family) const;
    // True when the file name's key is listed (the folder plays no role), or
    // the file lies in a root-owned system font folder. False when empty.
    bool isProtectedFile(const std::string& path) const;
    bool isProtected(const std::string& familyName, const std::string& path) const;
    bool isProtectedQString(const QString& family, const QString& path) const;

    // ASCII letters lowered, then space, tab, CR and LF trimmed from both ends.
    static std::string normalizeKey(std::string_view text);
    // The key of the last component of a path ("/" or "\" separated).
    static std::string fileKey(std::string_view path);

    std::size_t familyCount() const;
    std::size_t fileCount() const;

    // A protection object with only the built-in lists, then what
    // `loadFromFile` adds; for tests of the document's handling.
    struct BuiltInOnly {};
    explicit WindowsFontProtection(BuiltInOnly);
    // Adds the families and files of a document; false (sets unchanged) when
    // it cannot be read or parsed.
    bool loadFromFile(const std::string& path);

private:
    // With the mutex held.
    bool loadFromText(const std::string& text, const std::string& origin);
    WindowsFontProtection();
    void seedBuiltInLists();
    void loadLists();

    mutable std::mutex mutex;
    bool loaded = false;
    std::unordered_set<std::string> protectedFamilies;
    std::unordered_set<std::string> protectedFiles;
};

// True when `path` lies in one of fontconfig's system font folders that is
// owned by root: the fonts there belong to the system's packages. Canonical
// paths are compared by whole components.
bool isInRootOwnedSystemFontFolder(const std::string& path);
