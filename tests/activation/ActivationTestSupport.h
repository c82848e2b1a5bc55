/*
 * Builds a font activation engine whose font table, registry, face names and change notifier live
 * in memory, while its files are real ones below a temporary home. A test creates a font with
 * FakeEngine::font, which writes the file and enters its face names under the same path, and then
 * drives the engine and inspects the fakes it shares with it. The home is redirected before the
 * engine is built, and the engine is destroyed before the broadcaster it points to. Two helpers
 * run the Qt event loop for tests that wait for queued results.
 */
#pragma once

#include "activation/ActivationServices.h"
#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "platform/FontChangeNotifier.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestLimits.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kernova::Test {

// Processes events until `done` holds or `timeoutMs` has passed.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = Limits::kAnswerMs)
{
    return waitFor(done, timeoutMs);
}

// Delivers every event posted to this thread so far: a marker posted now
// runs after all of them. Once it has run, a check that nothing arrived is
// final for whatever posted before the call (a queued result, a queued
// signal); work still running elsewhere must be known to be over first.
inline bool deliverPostedEvents()
{
    bool reached = false;
    // Declared after the flag and so destroyed before it. If the wait runs out, destroying the
    // marker discards its queued call, and the lambda cannot write to a flag that no longer
    // exists.
    QObject marker;
    QMetaObject::invokeMethod(&marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    return waitUntil([&reached] { return reached; });
}

// Face names by file path, for engine tests that need no real font parsing.
class FakeFaceNames final : public FaceNameSource {
public:
    struct Face {
        std::u16string family;
        std::u16string full;
        bool cff = false;
    };

    // Replaces whatever was stored for the path. The list must hold at least one face, because
    // flavor reads the first one.
    void set(const std::string& path, std::vector<Face> faces) { m_faces[path] = std::move(faces); }

    // An unknown path counts as another file type. More than one face makes the file a collection,
    // whatever the cff flags say; a single face is told apart by its own flag.
    int flavor(const std::string& path) const override
    {
        const auto it = m_faces.find(path);
        if (it == m_faces.end())
            return SfntOther;
        return it->second.size() > 1 ? SfntCollection : (it->second[0].cff ? SfntCff : SfntTrueType);
    }
    // Makes up an offset for each face of a collection: three faces give 100, 101 and 102. A
    // single-face or unknown file gives no offsets and a count of 0.
    TtcHeader collectionOffsets(const std::string& path) const override
    {
        TtcHeader header;
        const auto it = m_faces.find(path);
        if (it != m_faces.end() && it->second.size() > 1)
            for (uint32_t i = 0; i < it->second.size(); ++i)
                header.offsets.push_back(100 + i);
        header.numFonts = uint32_t(header.offsets.size());
        return header;
    }
    // Turns an offset from collectionOffsets back into an index, so 101 is the second face.
    // Anything below 100, such as the 0 of a single-face file, means the first face. An index past
    // the end and an unknown path both give empty names.
    FontFaceNames faceNames(const std::string& path, uint32_t offset) const override
    {
        FontFaceNames names;
        const auto it = m_faces.find(path);
        if (it == m_faces.end())
            return names;
        const std::size_t index = offset >= 100 ? offset - 100 : 0;
        if (index < it->second.size()) {
            names.familyName = it->second[index].family;
            names.fullName = it->second[index].full;
            names.isCff = it->second[index].cff;
        }
        return names;
    }
    // A face called "Foo Bold" becomes "Foo Bold (TrueType)", or "Foo Bold (OpenType)" when it is
    // CFF; an empty full name falls back to "Unnamed Font".
    std::u16string registryName(const FontFaceNames& names) const override
    {
        const std::u16string base = names.fullName.empty() ? u"Unnamed Font" : names.fullName;
        return base + (names.isCff ? u" (OpenType)" : u" (TrueType)");
    }

private:
    std::map<std::string, std::vector<Face>> m_faces;
};

// An engine on in-memory fakes, with its own state folder and broadcaster.
struct FakeEngine {
    std::filesystem::path home;
    std::shared_ptr<Platform::InMemoryFontSessionTable> table =
        std::make_shared<Platform::InMemoryFontSessionTable>();
    std::shared_ptr<Platform::InMemoryUserFontRegistry> registry =
        std::make_shared<Platform::InMemoryUserFontRegistry>();
    std::shared_ptr<FakeFaceNames> faces = std::make_shared<FakeFaceNames>();
    std::shared_ptr<Platform::CountingFontChangeNotifier> notifier =
        std::make_shared<Platform::CountingFontChangeNotifier>();
    std::unique_ptr<FontBroadcaster> broadcaster;
    // The callbacks read this list and the next one at each call, so a test may fill them after
    // the engine has been built.
    std::vector<std::string> osManagedFolders;
    std::vector<std::string> protectedFiles;
    std::vector<std::string> clearedFlags;
    std::vector<std::string> catalogMoves;
    std::unique_ptr<FontActivator> engine;

    explicit FakeEngine(bool withAdobeFolders = false)
    {
        // The state files are located through the environment, so the redirect has to come before
        // the engine can look for them.
        home = makeTempDir("home");
        redirectHome(home);
        broadcaster = std::make_unique<FontBroadcaster>(nullptr, notifier);
        ActivationServices services;
        services.sessionTable = table;
        services.registry = registry;
        services.faces = faces;
        // This is a plain pointer and the struct keeps the ownership, which is why the destructor
        // follows a fixed order.
        services.broadcaster = broadcaster.get();
        services.isOsManagedPath = [this](const std::string& path) {
            for (const auto& folder : osManagedFolders)
                if (path.rfind(folder + "/", 0) == 0)
                    return true;
            return false;
        };
        services.isProtectedFile = [this](const std::string& path) {
            for (const auto& p : protectedFiles)
                if (p == path)
                    return true;
            return false;
        };
        services.clearSystemFlags = [this](const std::string& path) { clearedFlags.push_back(path); };
        // Records each move as one line of text, for example "/a/x.otf -> /b/x.otf off".
        services.catalogFileMoved = [this](const std::string& from, const std::string& to, bool enabled) {
            catalogMoves.push_back(from + " -> " + to + (enabled ? " on" : " off"));
        };
        // Without this root the engine makes no session copies and treats no path as a studio
        // font.
        if (withAdobeFolders)
            services.adobeRoot = home / "appdata";
        engine = std::make_unique<FontActivator>(std::move(services));
    }

    ~FakeEngine()
    {
        // The engine goes first because it holds a plain pointer to the broadcaster and could
        // still use it while being destroyed.
        engine.reset();
        broadcaster.reset();
    }

    // A font file of the engine's own folder, with the given face names.
    std::string font(const std::string& relative, std::vector<FakeFaceNames::Face> names = {},
                     const std::string& content = "font")
    {
        const auto path = home / "fonts" / relative;
        writeTextFile(path, content);
        // Fonts created without names all share one face, so they also share the registry name
        // "Family Regular (TrueType)". A test that has to tell values apart passes its own names.
        if (names.empty())
            names.push_back({u"Family", u"Family Regular", false});
        faces->set(path.string(), names);
        return path.string();
    }

    std::filesystem::path adobeFonts() const { return home / "appdata/Adobe/Fonts"; }
    std::filesystem::path adobeDisabled() const { return home / "appdata/Adobe/DisabledFonts"; }

    // Has to match the folder the engine derives from the redirected home, since tests both plant
    // and read the state files here.
    std::filesystem::path dataDir() const { return home / "home/.local/share/Kernova/ViroRizoduz"; }
};

}  // namespace Kernova::Test
