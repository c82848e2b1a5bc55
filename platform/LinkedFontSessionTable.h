#pragma once

#include "platform/FontSessionTable.h"

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Kernova::Platform {

// The session font table on Linux. Loading a font checks it with FreeType,
// links it into our managed folder (default $XDG_DATA_HOME/fonts/kernova-active,
// which fontconfig scans for every application of the session) under a name
// hashed from its path, and adds it to this process's own font database.
// Loads are counted per file; the link is removed when the count drops to
// zero. A file is known by its canonical path, so every spelling of one file
// ("a.ttf", "./a.ttf", "/x//a.ttf", a symbolic link to it) shares one link
// and one count. Only regular files are loaded: the file is opened without
// blocking and checked before FreeType or Qt read it, and the table's lock is
// never held while a font file is opened or read.
//
// A link outlives the process that made it, as a session font outlives the
// program that loaded it: a link found on disk for a path counts as one load
// that a later unload may drop. Only symbolic links inside the managed folder
// that point at exactly the path are ever removed.
class LinkedFontSessionTable final : public FontSessionTable {
public:
    // addToProcess: also register the font with QFontDatabase (needs a
    // QGuiApplication; skipped when there is none).
    explicit LinkedFontSessionTable(std::filesystem::path folder = defaultFolder(),
                                    bool addToProcess = true);

    int load(const std::string& path) override;
    bool unload(const std::string& path) override;
    int loadCount(const std::string& path) const override;

    // $XDG_DATA_HOME/fonts/kernova-active (~/.local/share/fonts/kernova-active).
    static std::filesystem::path defaultFolder();

    const std::filesystem::path& folder() const { return m_folder; }

    // The link that stands for the file at `path` in the managed folder,
    // whether or not it exists yet.
    std::filesystem::path linkPathFor(const std::string& path) const;

    // The id QFontDatabase gave the loaded file in this process, -1 when it
    // is not loaded (or was not added to the process).
    int processFontId(const std::string& path) const;

    // The number of faces FreeType can open in the file, 0 when any face is
    // unusable (a truncated or damaged file, or not a font).
    static int countLoadableFaces(const std::string& path);

    // Looks at a file's bytes before it is linked for the session or added
    // to QFontDatabase, whose font engine (like every FreeType program of the
    // session) asks FreeType for colour glyphs: false refuses the file, and a
    // link an earlier run made for it is removed. Set once at start; without
    // one every file is taken.
    using ProcessFontScreen = std::function<bool(const QByteArray& bytes)>;
    static void setProcessFontScreen(ProcessFontScreen screen);

private:

    struct Entry {
        int count = 0;
        int faces = 0;
        int processFontId = -1;
    };

    // The canonical path the table knows `path` by (m_mutex held).
    std::string identityLocked(const std::string& path) const;
    std::filesystem::path linkPathForIdentity(const std::string& identity) const;
    bool linkPointsAt(const std::filesystem::path& link, const std::string& identity) const;
    bool ensureLink(const std::string& identity);
    void removeLink(const std::string& identity);

    std::filesystem::path m_folder;
    bool m_addToProcess;
    mutable std::mutex m_mutex;
    // Keyed by the file's canonical path.
    std::unordered_map<std::string, Entry> m_entries;
    // Each path a caller loaded -> the canonical path it resolved to then,
    // so an unload finds the file even after it was moved or deleted.
    std::unordered_map<std::string, std::string> m_identities;
};

}  // namespace Kernova::Platform
