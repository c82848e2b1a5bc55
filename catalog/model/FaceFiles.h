#pragma once

// A catalogue row's key names one face of a file: the path for a plain font
// or a collection's first face, "<path>#N" for face N (fontfile/FaceKey.h).
// Whatever touches the file itself (exists, link, reveal, size) goes
// through the file these give.

#include "fontfile/FaceKey.h"

#include <QString>

#include <cstdint>

inline QString faceFilePath(const QString& key)
{
    if (!key.contains(QLatin1Char('#')))
        return key;
    return QString::fromStdString(Kernova::faceKeyPath(key.toStdString()));
}

inline uint32_t faceIndexOf(const QString& key)
{
    if (!key.contains(QLatin1Char('#')))
        return 0;
    return Kernova::splitFaceKey(key.toStdString()).faceIndex;
}
