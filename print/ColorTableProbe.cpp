#include "print/ColorTableProbe.h"

#include "print/ColorTableDirectory.h"
#include "render/LayoutRasterizer.h"

#include <QFile>

#include <span>

namespace Kernova {

bool hasColorTables(const QString& fontPath)
{
    const QString path = normalizeFontFilePath(fontPath);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(2048);
    if (head.size() < 12)
        return false;
    return tableDirectoryListsColour(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(head.constData()), std::size_t(head.size())));
}

}  // namespace Kernova
