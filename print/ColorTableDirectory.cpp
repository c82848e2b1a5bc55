#include "print/ColorTableDirectory.h"

#include "fontfile/ByteReader.h"

namespace Kernova {

bool tableDirectoryListsColour(std::span<const uint8_t> head)
{
    if (head.size() < 12)
        return false;
    const ByteReader reader(head);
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
