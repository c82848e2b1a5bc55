// FontActivator: the faces of a collection. The engine links and unloads
// whole files; a collection's faces are catalogued one by one, so each face
// keeps its own active state over its file's one activation.
#include "activation/FontActivator.h"

#include "fontfile/FaceKey.h"
#include "fontfile/FontFaces.h"

#include <algorithm>

// Clamped to 1..kMaxCollectionFaces: without a face service, or when it reports 0 fonts, the file
// counts as one face, so loops over this count still yield face 0. The upper bound keeps an
// oversized count from inflating the face sets built from it.
uint32_t FontActivator::collectionFaceCount(const std::string& file)
{
    const uint32_t count = services.faces ? services.faces->collectionOffsets(file).numFonts : 0;
    return std::clamp<uint32_t>(count, 1, Kernova::kMaxCollectionFaces);
}

// The first face links the whole file and records a set holding just itself; a later face of the
// same file only joins that set, with no second load. With face 0 active, asking for face 2 turns
// {0} into {0, 2}.
bool FontActivator::activateFont(const std::string& path, std::string& error)
{
    const Kernova::FaceKeyParts face = Kernova::splitFaceKey(path);
    if (!Kernova::hasCollectionExtension(face.path))
        return activateFile(path, error);
    // Keyed by the file without its face index, so that all faces of one file share one set.
    const std::string fileKey = normalizePathKey(face.path);
    if (isFileActive(face.path)) {
        {
            std::lock_guard lock(stateMutex);
            // No entry: every face is active already.
            const auto it = collectionFaces.find(fileKey);
            if (it != collectionFaces.end() && !it->second.count(face.faceIndex)) {
                it->second.insert(face.faceIndex);
                return true;
            }
        }
        // The face was active: loading again, as for any font.
        return activateFile(face.path, error);
    }
    if (!activateFile(face.path, error))
        return false;
    std::lock_guard lock(stateMutex);
    // Written only once the file is linked, and by assignment, so that a set left from an earlier
    // activation cannot make other faces look active.
    collectionFaces[fileKey] = {face.faceIndex};
    return true;
}

bool FontActivator::isFontActive(const std::string& path)
{
    const Kernova::FaceKeyParts face = Kernova::splitFaceKey(path);
    if (!Kernova::hasCollectionExtension(face.path))
        return isFileActive(path);
    // The file's state decides first: a face set counts only while its file is active.
    if (!isFileActive(face.path))
        return false;
    std::lock_guard lock(stateMutex);
    const auto it = collectionFaces.find(normalizePathKey(face.path));
    return it == collectionFaces.end() || it->second.count(face.faceIndex) != 0;
}

bool FontActivator::deactivateFont(const std::string& path, std::string& error)
{
    const Kernova::FaceKeyParts face = Kernova::splitFaceKey(path);
    if (!Kernova::hasCollectionExtension(face.path))
        return deactivateFile(path, error);
    const std::string fileKey = normalizePathKey(face.path);
    if (isFileActive(face.path)) {
        std::set<uint32_t> remaining;
        bool known = false;
        {
            std::lock_guard lock(stateMutex);
            if (const auto it = collectionFaces.find(fileKey); it != collectionFaces.end()) {
                remaining = it->second;
                known = true;
            }
        }
        // No set means every face is active, so the full set is spelled out before one is taken
        // away: dropping face 1 of a three-face file leaves {0, 2}.
        if (!known)
            for (uint32_t i = 0, n = collectionFaceCount(face.path); i < n; ++i)
                remaining.insert(i);
        remaining.erase(face.faceIndex);
        if (!remaining.empty()) {
            // Other faces stay active: the file stays linked.
            std::lock_guard lock(stateMutex);
            collectionFaces[fileKey] = std::move(remaining);
            return true;
        }
    }
    {
        std::lock_guard lock(stateMutex);
        // Reached when no face remains or the file was not active; either way the file is handed
        // to deactivateFile without a face set.
        collectionFaces.erase(fileKey);
    }
    return deactivateFile(face.path, error);
}

std::vector<std::string> FontActivator::expandCollectionFaces(std::vector<std::string> files)
{
    std::vector<std::string> result;
    result.reserve(files.size());
    for (std::string& file : files) {
        if (!Kernova::hasCollectionExtension(file)) {
            result.push_back(std::move(file));
            continue;
        }
        std::set<uint32_t> faces;
        bool known = false;
        {
            std::lock_guard lock(stateMutex);
            if (const auto it = collectionFaces.find(normalizePathKey(file)); it != collectionFaces.end()) {
                faces = it->second;
                known = true;
            }
        }
        if (!known)
            for (uint32_t i = 0, n = collectionFaceCount(file); i < n; ++i)
                faces.insert(i);
        // The set is ordered, so a file's faces come out in ascending index, at the place the file
        // had in the input.
        for (const uint32_t face : faces)
            result.push_back(Kernova::makeFaceKey(file, face));
    }
    return result;
}
