#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kernova {

// One design axis of an `fvar` table.
struct VariationAxis {
    std::string tag;          // four tag bytes up to the first NUL byte
    std::string name;         // the font's name for the axis, else the built-in name
    double min = 0.0;
    double defaultValue = 0.0;  // the axis default ("default" is a C++ keyword)
    double max = 0.0;
    uint16_t flags = 0;
    uint16_t nameId = 0;
};

// One named instance: a style name and its position on every axis read.
struct NamedInstance {
    std::string name;            // subfamily name, else "Instance N" (1-based)
    std::string postScriptName;  // empty when the record carries none
    std::vector<std::pair<std::string, double>> coordinates;  // (axis tag, value), axis order
};

struct VariableFontData {
    std::string filePath;
    bool isVariable = false;  // at least one axis was read
    std::vector<VariationAxis> axes;
    std::vector<NamedInstance> instances;
};

// Reads the axes and named instances of the file's `fvar` table. True exactly
// when at least one axis was read.
bool extractVariableFontData(const std::string& path, VariableFontData& data);

// Readable name of a well-known axis tag; any other tag is returned as is.
std::string axisDisplayName(const std::string& tag);

}  // namespace Kernova
