#pragma once

#include "analysis/ClassificationDecision.h"

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Kernova {

class FontClassifier;

// Loads the network from the program's resources, else from the Models
// folders beside the program; false (logged) when neither gives a usable one.
bool loadClassificationNetwork(FontClassifier& classifier, int threads);

// One catalogue font a pass decides.
struct FontToClassify {
    std::string filePath;
    std::string familyName;
    std::string primaryScript;  // as the catalogue stores it; empty when not known
};

// What a decision weighs about one font: the file's style properties, its
// sample sheet and, when `classifier` is given and the sheet shows Latin
// letters, the network's answer. `sheet` is a buffer the caller keeps
// between fonts.
ClassificationEvidence gatherClassificationEvidence(FT_Library library, FontClassifier* classifier,
                                                    const FontToClassify& font, std::vector<uint8_t>& sheet);

// The decisions for the styles of one family, in their order: each style's
// own decision, then a style whose class rests on the network alone takes
// the class its family's styles agree on, so that one family does not show
// as Serif, Slab Serif and Handwritten by style. A style whose own evidence
// (its name, its file's classification data, fixed pitch, symbols) differs
// keeps its class.
std::vector<ClassificationDecision> decideFamilyClassification(const std::vector<ClassificationEvidence>& styles);

}  // namespace Kernova
