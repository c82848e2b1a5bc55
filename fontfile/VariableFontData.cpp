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

double fixedToDouble(int32_t v) { return double(v) / 65536.0; }

// The smallest instance record that holds its subfamily ID and flags word.
constexpr uint64_t kInstanceHeaderSize = 4;

}  // namespace

std::string axisDisplayName(const std::string& tag)
{
    for (const auto& row : kAxisNames) {
        if (tag == row.lower || (row.upper && tag == row.upper))
            return row.name;
    }
    return tag;
}

bool extractVariableFontData(const std::string& path, VariableFontData& data)
{
    data = VariableFontData{};
    data.filePath = path;
    try {
        const auto font = openLayoutFontFile(path);
        if (!font)
            return false;
        const auto fvarEntry = font->tables.find(makeTag("fvar"));
        if (fvarEntry == font->tables.end())
            return false;
        const SfntTableRange fvarRange = fvarEntry->second;
        if (fvarRange.length < 16 || uint64_t(fvarRange.offset) + fvarRange.length > font->size)
            return false;

        const auto names = readNameMap(font->file, font->size, font->tables);
        const auto fvarBytes = font->file.readExact(fvarRange.offset, fvarRange.length);
        if (!fvarBytes)
            return false;
        const ByteReader fvar(*fvarBytes);

        const uint64_t axesOffset = *fvar.u16(4);
        const uint64_t axisCount = *fvar.u16(8);
        const uint64_t axisSize = *fvar.u16(10);
        const uint64_t instanceCount = *fvar.u16(12);
        const uint64_t instanceSize = *fvar.u16(14);
        if (axisSize < 20 || axisCount == 0 || axesOffset >= fvar.size())
            return false;

        auto nameFor = [&names](uint16_t id) -> std::string {
            const auto it = names.find(id);
            return it == names.end() ? std::string() : it->second;
        };

        for (uint64_t j = 0; j < axisCount; ++j) {
            const auto record = fvar.sub(axesOffset + j * axisSize, 20);
            if (!record)
                break;
            VariationAxis axis;
            axis.tag = sfntTagText(*record->u32(0));
            axis.min = fixedToDouble(*record->i32(4));
            axis.defaultValue = fixedToDouble(*record->i32(8));
            axis.max = fixedToDouble(*record->i32(12));
            axis.flags = *record->u16(16);
            axis.nameId = *record->u16(18);
            axis.name = nameFor(axis.nameId);
            if (axis.name.empty())
                axis.name = axisDisplayName(axis.tag);
            data.axes.push_back(std::move(axis));
        }

        // A record too small for its own subfamily ID and flags cannot be
        // read without running into the next one; such a list is not read.
        const uint64_t instancesOffset = axesOffset + axisCount * axisSize;
        if (instanceSize >= kInstanceHeaderSize) {
            for (uint64_t k = 0; k < instanceCount; ++k) {
                const auto record = fvar.sub(instancesOffset + k * instanceSize, instanceSize);
                if (!record)
                    break;
                NamedInstance instance;
                instance.name = nameFor(*record->u16(0));
                if (instance.name.empty())
                    instance.name = "Instance " + std::to_string(k + 1);
                for (uint64_t i = 0; i < axisCount && i < data.axes.size() && 4 + 4 * (i + 1) <= instanceSize; ++i)
                    instance.coordinates.emplace_back(data.axes[i].tag, fixedToDouble(*record->i32(4 + 4 * i)));
                if (instanceSize >= 4 * axisCount + 6) {
                    const uint16_t psNameId = *record->u16(4 + 4 * axisCount);
                    if (psNameId != 0)
                        instance.postScriptName = nameFor(psNameId);
                }
                data.instances.push_back(std::move(instance));
            }
        }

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
