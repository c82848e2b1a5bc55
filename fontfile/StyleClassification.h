#pragma once

#include <cstdint>

namespace Kernova {

// A face's style category and property buckets, as the classifier or the
// user decided them: the seven fields every record of a face carries (the
// parsed file, the catalogue row, a classification update, a manual
// override and its backup copy, a family being built).
struct StyleClassification {
    int32_t classification = -1;  // FontClassificationCode, -1 unclassified
    int32_t propWeight = 1;
    int32_t propWidth = 1;
    int32_t propXHeight = 1;
    int32_t propContrast = 1;
    int32_t propCase = 0;
    bool isMonospace = false;
};

// Copies the seven fields from one record of a face to another.
inline void copyClassification(StyleClassification& to, const StyleClassification& from)
{
    to = from;
}

}  // namespace Kernova
