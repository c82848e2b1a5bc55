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
    QString primaryScript;            // the catalogue's script of the font, lower-cased; empty when not known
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
    // Not stored: the class rests on the font's own evidence (fixed pitch,
    // symbols, a class word of its name, its file's classification data)
    // rather than on the network alone or the last fallback.
    bool ownEvidence = false;
};

// Weighs, in this order: fixed-width and symbol evidence; a class word of
// the family name or path and a confident guess from the file's OS/2 and
// PANOSE data, which decide unless the network is far surer of another
// class; then the network; then the fallbacks. A text font of a script
// other than Latin is not a symbol font: its sheet shows no Latin letters,
// so the network is not asked, and without a class word or file data it
// gets no class (-1, decided). Pure: the same evidence always gives the
// same decision.
ClassificationDecision decideClassification(const ClassificationEvidence& evidence);

}  // namespace Kernova
