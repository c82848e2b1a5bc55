#pragma once

#include "analysis/FontClassifier.h"
#include "fontfile/FontPropertyExtractor.h"

#include <QString>

namespace Kernova {

// Everything known about one font when its class is settled.
struct ClassificationEvidence {
    ClassificationResult network;     // the empty result when the network did not run
    bool rendered = false;            // a sample sheet was drawn
    bool hasLatinLetters = false;     // the sheet's font maps 'A', 'a', 'R' or 'e'
    bool monospaceByAdvance = false;  // i, w and m advance alike on the sheet
    bool propertiesOk = false;        // the file's style properties were read
    FontProperties properties;
    QString family;                   // lower-cased family name
    QString path;                     // lower-cased file path
};

// What is stored for the font.
struct ClassificationDecision {
    int classification = -1;  // FontClassificationCode, 0..8
    float categoryConf = 0.0f;
    int categorySource = 0;   // 2 from the font itself, 3 from the name rules' fallback
    int propWeight = 1;
    int propWidth = 1;
    int propXHeight = 1;
    int propContrast = 1;
    int propCase = 0;
    bool isMonospace = false;
};

// Weighs fixed-width and symbol evidence, the network's probabilities, words
// of the family name and path, and the file's own properties, in that order.
// Pure: the same evidence always gives the same decision.
ClassificationDecision decideClassification(const ClassificationEvidence& evidence);

}  // namespace Kernova
