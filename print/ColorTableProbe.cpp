#include "print/ColorTableProbe.h"

#include "fontfile/ByteReader.h"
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
    const ByteReader reader(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(head.constData()),
                                                     std::size_t(head.size())));
    uint64_t count = reader.u16(4).value_or(0);
    if (12 + 16 * count > reader.size())
        count = (reader.size() - 12) / 16;
    for (uint64_t i = 0; i < count; ++i) {
        const auto tag = reader.u32(12 + 16 * i);
        if (!tag)
            return false;
        if (*tag == makeTag("SVG ") || *tag == makeTag("COLR") || *tag == makeTag("sbix") || *tag == makeTag("CBDT"))
            return true;
    }
    return false;
}

}  // namespace Kernova
