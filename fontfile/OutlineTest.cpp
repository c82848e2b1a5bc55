/*
 * Answers from two neighbouring `loca` offsets whether a glyph has any outline bytes: equal
 * offsets mean an empty glyph.
 */
#include "fontfile/OutlineTest.h"

#include "fontfile/ByteReader.h"

namespace Kernova {

bool OutlineTest::glyphHasOutline(uint16_t glyph) const
{
    if (glyph == 0)
        return false;
    if (indexToLocFormat < 0 || loca.empty())
        return true;
    const ByteReader r(loca);
    const uint64_t g = glyph;
    if (indexToLocFormat == 0) {
        const auto here = r.u16(2 * g);
        const auto next = r.u16(2 * g + 2);
        // One entry past the glyph is needed too, because it marks where the glyph's data ends.
        if (!here || !next)
            return true;
        return uint32_t(*next) * 2 > uint32_t(*here) * 2;
    }
    if (indexToLocFormat == 1) {
        const auto here = r.u32(4 * g);
        const auto next = r.u32(4 * g + 4);
        if (!here || !next)
            return true;
        return *next > *here;
    }
    return true;
}

}  // namespace Kernova
