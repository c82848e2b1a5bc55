#pragma once
// The files of a catalogue row as the details readers look them up.
#include "catalog/details/DetailFiles.h"
#include "catalog/model/FontItem.h"

inline Kernova::DetailRowFiles detailFilesOf(const FontItem& item)
{
    Kernova::DetailRowFiles files;
    files.family = item.family;
    files.style = item.subfamily;
    files.filePath = item.filePath;
    files.localPath = item.localPath;
    files.remoteUrl = item.remoteUrl;
    files.isGoogle = item.isGoogle;
    files.primaryScript = item.primaryScript;
    return files;
}
