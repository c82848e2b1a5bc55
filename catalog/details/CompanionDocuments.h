#pragma once

// Licence, read-me and information documents lying next to a font file.

#include <QString>
#include <QVariantList>

#include <functional>

namespace Kernova {

// "license", "readme", "info" or "general" for a (lower-cased) file name.
QString companionDocumentType(const QString& lowerFileName);
// "%1 B" up to 1023 bytes, else "%1 KB" rounded half up.
QString companionSizeText(qint64 bytes);
// The first 50000 bytes of the file as text: UTF-8 when the bytes are valid
// UTF-8, else Latin-1. Empty when the file cannot be opened.
QString readCompanionText(const QString& path);

// The documents beside `fontPath`, in its listed subfolders and, when none
// are found there, in the folder above; licence first. Empty when the font
// path is empty or `isSystemFontPath` holds for it.
QVariantList folderCompanionDocuments(const QString& fontPath,
                                      const std::function<bool(const QString&)>& isSystemFontPath);

}  // namespace Kernova
