/*
 * Takes the activation away from font files that are gone or going, one path at a time. Each path
 * is first turned into the active keys it stands for, which may be several for a collection, and
 * each key is then deactivated through the engine. Broadcasts are held around the whole batch.
 */
#include "activation/RemovedFileDeactivation.h"

#include "activation/FontActivator.h"
#include "fontfile/FaceKey.h"
#include "platform/Logger.h"

#include <unordered_map>

namespace Kernova {

namespace {

// A collection's file is removed with every face of it: the keys of its
// faces that are active. Any other path stands for itself.
class ActiveKeysOfFiles {
public:
    explicit ActiveKeysOfFiles(FontActivator& engine) : m_engine(engine) {}

    std::vector<std::string> of(const std::string& path)
    {
        const FaceKeyParts face = splitFaceKey(path);
        // A path that already names one face differs from its own file part, so it stands for
        // itself, like a file that is not a collection.
        if (!hasCollectionExtension(face.path) || face.path != path) {
            if (m_engine.isFontActive(path))
                return {path};
            return {};
        }
        if (!m_facesRead) {
            // One listing serves a whole batch of removed files.
            for (const std::string& key : m_engine.getActiveFonts())
                m_faces[FontActivator::normalizePathKey(faceKeyPath(key))].push_back(key);
            m_facesRead = true;
        }
        const auto it = m_faces.find(FontActivator::normalizePathKey(path));
        return it == m_faces.end() ? std::vector<std::string>() : it->second;
    }

private:
    FontActivator& m_engine;
    bool m_facesRead = false;
    std::unordered_map<std::string, std::vector<std::string>> m_faces;
};

}  // namespace

int deactivateRemovedFiles(FontActivator& engine, const std::vector<std::string>& paths)
{
    int deactivated = 0;
    ActiveKeysOfFiles active(engine);
    // Must be paired with releaseBroadcasts below; otherwise the change notice stays held.
    engine.holdBroadcasts();
    for (const std::string& path : paths) {
        const std::vector<std::string> keys = active.of(path);
        bool anyDone = false;
        for (const std::string& key : keys) {
            std::string error;
            if (engine.deactivateFont(key, error))
                anyDone = true;
            else
                logWarn("A removed file could not be deactivated: " + key + ": " + error);
        }
        // Counted per path, not per face: a collection with three active faces adds 1, even if one
        // of them failed.
        if (anyDone) {
            ++deactivated;
            logInfo("Removed file deactivated: " + path);
        }
    }
    engine.releaseBroadcasts();
    return deactivated;
}

}  // namespace Kernova
