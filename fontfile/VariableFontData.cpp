/*
 * Reads the design axes and named instances of a font file's `fvar` table into plain structs. The
 * table is checked first, then the axes are read, and then the instances, whose coordinates are
 * labelled with the tags of the axes already stored, so that order matters. Display names come
 * from the font's own name map, with built-in or numbered names where it has none. A file that
 * cannot be used gives false, and an exception is logged and also gives false.
 */
#include "fontfile/VariableFontData.h"

#include "fontfile/ByteReader.h"
#include "fontfile/FontFileStream.h"
#include "fontfile/SfntTables.h"
#include "platform/Logger.h"

#include <exception>

namespace Kernova {
namespace {

struct AxisNameRow {
    const char* upper;  // nullptr: the registered axes match in lower case only
    const char* lower;
    const char* name;
};

// A tag missing here is still shown, as its own four letters, so a new row changes only the
// wording. Matching is exact: "GRAD" and "grad" both give "Grade", while "WGHT" matches no row.
constexpr AxisNameRow kAxisNames[] = {
    {nullptr, "wght", "Weight"},
    {nullptr, "wdth", "Width"},
    {nullptr, "slnt", "Slant"},
    {nullptr, "ital", "Italic"},
    {nullptr, "opsz", "Optical Size"},
    {"GRAD", "grad", "Grade"},
    {"XTRA", "xtra", "Counter Width"},
    {"XOPQ", "xopq", "Opaque X"},
    {"YOPQ", "yopq", "Opaque Y"},
    {"YTLC", "ytlc", "Lowercase Height"},
    {"YTUC", "ytuc", "Uppercase Height"},
    {"YTAS", "ytas", "Ascender Height"},
    {"YTDE", "ytde", "Descender Depth"},
    {"YTFI", "ytfi", "Figure Height"},
    {"CNTR", "cntr", "Contrast"},
    {"FILL", "fill", "Fill"},
    {"SOFT", "soft", "Softness"},
    {"WONK", "wonk", "Wonky"},
};

// Converts signed 16.16 fixed point: 26214400 / 65536 = 400.0, and 98304 gives 1.5. A double holds
// each such value exactly.
double fixedToDouble(int32_t v) { return double(v) / 65536.0; }

}  // namespace

std::string axisDisplayName(const std::string& tag)
{
    for (const auto& row : kAxisNames) {
        // The null test must come first, since comparing a std::string with a null pointer is
        // undefined.
        if (tag == row.lower || (row.upper && tag == row.upper))
            return row.name;
    }
    return tag;
}

bool extractVariableFontData(const std::string& path, VariableFontData& data)
{
    // Clears results of an earlier call, so a false return never leaves old axes or instances
    // behind; the path stays set even then.
    data = VariableFontData{};
    data.filePath = path;
    try {
        const auto font = openStreamedFontFile(path);
        if (!font)
            return false;
        const auto fvarBytes = font->readTable(makeTag("fvar"));
        if (!fvarBytes)
            return false;
        const auto fvar = FvarTable::from(ByteReader(*fvarBytes));
        // An axis record shorter than the fixed layout would overlap the next one, so the whole
        // table is refused rather than read in part.
        if (!fvar || fvar->axisSize() < FvarTable::kAxisRecordSize || fvar->axisCount() == 0
            || fvar->axesArrayOffset() >= fvarBytes->size())
            return false;
        const auto names = readNameMap(*font);

        auto nameFor = [&names](uint16_t id) -> std::string {
            const auto it = names.find(id);
            return it == names.end() ? std::string() : it->second;
        };

        const uint64_t axisCount = fvar->axisCount();
        for (uint32_t j = 0; j < axisCount; ++j) {
            const auto record = fvar->axis(j);
            // Stops instead of skipping, which keeps data.axes[i] in step with the file's axis i;
            // the instance coordinates below rely on that.
            if (!record)
                break;
            VariationAxis axis;
            axis.tag = sfntTagText(record->tag);
            axis.min = fixedToDouble(record->minValue);
            axis.defaultValue = fixedToDouble(record->defaultValue);
            axis.max = fixedToDouble(record->maxValue);
            axis.flags = record->flags;
            axis.nameId = record->axisNameId;
            axis.name = nameFor(axis.nameId);
            // An ID absent from the name map and an empty name both arrive here as an empty
            // string.
            if (axis.name.empty())
                axis.name = axisDisplayName(axis.tag);
            data.axes.push_back(std::move(axis));
        }

        // A record too small for its own subfamily ID and flags cannot be
        // read without running into the next one; such a list is not read.
        const uint64_t instanceSize = fvar->instanceSize();
        if (instanceSize >= FvarTable::kInstanceHeaderSize) {
            for (uint32_t k = 0; k < fvar->instanceCount(); ++k) {
                const auto record = fvar->instance(k);
                if (!record)
                    break;
                NamedInstance instance;
                instance.name = nameFor(record->subfamilyNameId());
                if (instance.name.empty())
                    instance.name = "Instance " + std::to_string(k + 1);
                // Bounded by the axes really read: if the table states 3 and only 2 could be read,
                // each instance gets at most 2 coordinates.
                for (uint32_t i = 0; i < axisCount && i < data.axes.size(); ++i) {
                    const auto value = record->coordinate(i);
                    if (!value)
                        break;
                    instance.coordinates.emplace_back(data.axes[i].tag, fixedToDouble(*value));
                }
                // The ID is optional in the record, and 0 counts as none; the name then stays
                // empty.
                if (const auto psNameId = record->postScriptNameId(); psNameId && *psNameId != 0)
                    instance.postScriptName = nameFor(*psNameId);
                data.instances.push_back(std::move(instance));
            }
        }

        // Set last, so an exception while reading instances leaves it false even if axes were
        // already stored.
        data.isVariable = !data.axes.empty();
        return data.isVariable;
    } catch (const std::exception& e) {
        Logger::getInstance().log("ERROR", std::string("Exception in extractVariableFontData: ") + e.what());
        return false;
    } catch (...) {
        Logger::getInstance().log("ERROR", "Unknown exception in extractVariableFontData");
        return false;
    }
}

}  // namespace Kernova
