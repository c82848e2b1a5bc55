#pragma once

#include <QImage>
#include <QString>

class QMimeData;

// How a sample image reaches the matcher: accepted suffixes, reading a
// file, the paths of drops and pasted text, the image formats of pasted
// data. The controller adopts what these hand back.
namespace ImageIntake {

// "jpg", "jpeg", "png" or "webp", trimmed, in any letter case.
bool isSupportedImageSuffix(const QString& suffix);

struct FileResult {
    QImage image;     // null when refused
    QString message;  // the feedback either way
};

// Reads the image file at `path` (regular files only), deciding the format
// from its content. An empty path gives an empty message (nothing to say).
FileResult readImageFile(const QString& path);

// The local path of a dropped "file://" URL or plain path.
QString pathFromDrop(const QString& fileUrlOrPath);

// The path pasted text names, when it is a regular file with an accepted
// suffix (quotes around it dropped); else empty.
QString pathFromClipboardText(const QString& text);

// The first local file of the MIME URLs with an accepted suffix; else empty.
QString pathFromClipboardUrls(const QMimeData& mime);

// The image of the MIME data: its image variant, else the first present of
// "image/png", "image/jpeg", "image/webp", "image/bmp" decoded as that one
// format only.
QImage imageFromMime(const QMimeData& mime);

}  // namespace ImageIntake
