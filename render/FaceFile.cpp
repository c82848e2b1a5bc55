#include "render/FaceFile.h"

#include "fontfile/FaceKey.h"
#include "fontfile/FreeTypeFaceFile.h"

namespace Kernova {

QString faceKeyFile(const QString& key)
{
    if (!key.contains(QLatin1Char('#')))
        return key;
    return QString::fromStdString(faceKeyPath(key.toStdString()));
}

FT_Face openStreamedFace(FT_Library library, const QString& key)
{
    if (!library || key.isEmpty())
        return nullptr;
    // A collection face's key names the file and the face.
    const FaceKeyParts parts = splitFaceKey(key.toStdString());
    return openFreeTypeFace(library, parts.path, long(parts.faceIndex), uint64_t(kWholeReadLimit));
}

}  // namespace Kernova
