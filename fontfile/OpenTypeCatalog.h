#pragma once

#include "fontfile/SfntTables.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kernova {

// One OpenType layout feature as the details view shows it.
struct OpenTypeFeature {
    std::string tag;          // four tag bytes up to the first NUL byte
    std::string name;         // the font's own UI name, else the built-in title
    std::string category;     // ligatures, capitals, numbers, stylistic, positioning, other
    std::string table;        // GSUB, GPOS, or BOTH
    std::string description;
    std::string sampleText;
    bool isDefaultOn = false; // applied by text engines without being asked for
};

// The layout features a font file offers, one entry per distinct tag, sorted
// by category rank and then by tag.
struct OpenTypeCatalog {
    std::string filePath;
    bool hasGSUB = false;
    bool hasGPOS = false;
    bool hasGDEF = false;
    uint32_t gsubFeatureCount = 0;  // as stated by the table's feature list
    uint32_t gposFeatureCount = 0;
    std::vector<OpenTypeFeature> features;
};

// Reads the feature lists of GSUB and GPOS. True when a feature was found or
// either table is present; false when the file cannot be read or has neither.
bool extractOpenTypeCatalog(const std::string& path, OpenTypeCatalog& catalog);

// The built-in title, category, description, sample and default flag of a
// tag (`table` left empty).
OpenTypeFeature describeOpenTypeFeature(const std::string& tag);

// ligatures 1, capitals 2, numbers 3, stylistic 4, positioning 5, else 6.
int featureCategoryRank(const std::string& category);

// State of one catalogue walk, shared by the GSUB and GPOS passes.
struct LayoutFeatureContext {
    const StreamedFontFile& font;
    const std::map<uint16_t, std::string>& names;  // name ID -> text
    std::map<std::string, std::string> uiNames;    // tag -> the font's own feature name
    std::map<std::string, OpenTypeFeature> features;
};

// Walks the feature list of one layout table (`tableTag` "GSUB" or "GPOS")
// into the context; `featureCount` receives the count the list states.
void collectLayoutFeatures(LayoutFeatureContext& context, uint32_t tag, const std::string& tableTag,
                           uint32_t& featureCount);

}  // namespace Kernova
