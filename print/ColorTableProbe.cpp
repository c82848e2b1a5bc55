/*
 * Normalises a font path, reads the head of that file and hands the bytes to
 * tableDirectoryListsColour; an empty path or fewer than 12 bytes, the length of an sfnt header,
 * gives false.
 */
#include "print/ColorTableProbe.h"

#include "print/ColorTableDirectory.h"
#include "render/LayoutRasterizer.h"
#include "fontfile/FontFileStream.h"

#include <QFile>

#include <span>

namespace Kernova {

bool hasColorTables(const QString& fontPath)
{
    const QString path = normalizeFontFilePath(fontPath);
    if (path.isEmpty())
        return false;
    const FontFileStream file(QFile::encodeName(path).toStdString());
    const std::vector<uint8_t> head = file.read(0, 2048);
    if (head.size() < 12)
        return false;
    return tableDirectoryListsColour(std::span<const uint8_t>(head));
}

}  // namespace Kernova
