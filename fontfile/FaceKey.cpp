/*
 * Joins a file path and a face number into one text key and takes it apart again, where a suffix
 * that breaks a rule leaves the whole key as the path of face 0 instead of reporting an error.
 */
#include "fontfile/FaceKey.h"

#include "platform/AsciiText.h"


namespace Kernova {

namespace {

using Text::endsWithIgnoringAsciiCase;

}  // namespace

bool hasCollectionExtension(std::string_view path)
{
    return endsWithIgnoringAsciiCase(path, ".ttc") || endsWithIgnoringAsciiCase(path, ".otc")
           || endsWithIgnoringAsciiCase(path, ".woff2");
}

// Checks neither extension nor limit: "a.ttf" with face 2 gives "a.ttf#2", which splitFaceKey
// reads back as a plain path.
std::string makeFaceKey(std::string_view path, uint32_t faceIndex)
{
    std::string key(path);
    if (faceIndex != 0)
        key += '#' + std::to_string(faceIndex);
    return key;
}

FaceKeyParts splitFaceKey(std::string_view key)
{
    const auto hash = key.rfind('#');
    // Allows '#' and one to three digits, so the sum below cannot overflow: "x.ttc#255" splits,
    // "x.ttc#1000" stays whole.
    if (hash == std::string_view::npos || hash + 1 >= key.size() || key.size() - hash > 4)
        return {std::string(key), 0};
    uint32_t face = 0;
    for (std::size_t i = hash + 1; i < key.size(); ++i) {
        const char c = key[i];
        if (c < '0' || c > '9')
            return {std::string(key), 0};
        face = face * 10 + uint32_t(c - '0');
    }
    const std::string_view path = key.substr(0, hash);
    // "x.ttc#0" and a leading zero are not keys this code writes.
    if (face == 0 || key[hash + 1] == '0' || face >= kMaxCollectionFaces || !hasCollectionExtension(path))
        return {std::string(key), 0};
    return {std::string(path), face};
}

std::string faceKeyPath(std::string_view key)
{
    return splitFaceKey(key).path;
}

}  // namespace Kernova
