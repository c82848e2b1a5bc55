#pragma once
// The resolver the details invokables hand to the detail-file rules.
#include "catalog/details/DetailFiles.h"
#include "catalog/model/FaceFiles.h"
#include "google/GoogleFontCache.h"

#include <QFileInfo>

namespace Kernova {

// The Google Fonts cache copy of a row's file, or the row's own local file;
// empty when neither exists. Never downloads.
inline QString localFontFile(const QString& path, const QString& remoteUrl, const QString& family,
                             const QString& style)
{
    const QString cached = Google::resolveLocalFontFile(path, remoteUrl, family, style);
    if (!cached.isEmpty())
        return cached;
    if (!path.isEmpty() && !isWebAddress(path) && QFileInfo(faceFilePath(path)).isFile())
        return path;
    return {};
}

}  // namespace Kernova
