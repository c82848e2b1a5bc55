/*
 * Walks the table records at the start of an sfnt file and stops at the first one whose tag names
 * a colour table; a header that cannot be read counts as no colour.
 */
#include "print/ColorTableDirectory.h"

#include "fontfile/SfntFace.h"

namespace Kernova {

bool tableDirectoryListsColour(std::span<const uint8_t> head)
{
    const ByteReader reader(head);
    const auto header = FaceHeader::at(reader, 0);
    if (!header)
        return false;
    for (uint32_t i = 0; i < header->numTables(); ++i) {
        const auto record = tableRecordAt(reader, 0, i);
        if (!record)
            return false;
        if (record->tag == makeTag("SVG ") || record->tag == makeTag("COLR") || record->tag == makeTag("sbix")
            || record->tag == makeTag("CBDT"))
            return true;
    }
    return false;
}

}  // namespace Kernova
