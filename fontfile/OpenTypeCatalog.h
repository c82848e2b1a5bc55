#pragma once

#include <cstdint>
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
    std::string sampleGlyph;  // the few characters on the feature's tile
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

// The one catalogue of layout features: the inspector report, the details
// view and the feature tiles all read it.

// Reads the feature lists of GSUB and GPOS of face `faceIndex` (a
// collection's faces included). True when a feature was found or either
// table is present; false when the face cannot be read or has neither.
bool extractOpenTypeCatalog(const std::string& path, OpenTypeCatalog& catalog, uint32_t faceIndex = 0);

// The built-in title, category, description, sample, tile glyphs and default
// flag of a tag (`table` left empty).
OpenTypeFeature describeOpenTypeFeature(const std::string& tag);

// ligatures 1, capitals 2, numbers 3, stylistic 4, positioning 5, else 6.
int featureCategoryRank(const std::string& category);

}  // namespace Kernova
