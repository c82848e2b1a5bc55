#pragma once

#include "render/SpecimenRequest.h"

#include <QString>

namespace Kernova {

// The print options and the current target. A plain value: multi-font jobs
// save it whole around each page and put it back afterwards.
struct PrintJobState {
    int printScope = 0;    // 0 style, 1 family, 2 glyphs, 3 catalogue
    int layoutPreset = 0;  // 0 standard, 1 waterfall, 2 dense glyph matrix
    int paperSize = 0;     // 0 A4, 1 Letter, 2 A3
    int orientation = 0;   // 1 landscape
    int marginPreset = 0;  // 0 51 pt, 1 34 pt, 2 71 pt
    QString previewText = Kernova::kDefaultSpecimenText;
    // The user chose the sample (typed it, or picked a preset): it carries
    // over to the next target. An automatic sample belongs to its font.
    bool sampleChosen = false;
    bool showMetrics = true;
    bool showCharacterSnippet = true;
    bool showWatermark = true;
    QString glyphCategory = QStringLiteral("All Glyphs");
    int row = -1;
    int styleIndex = -1;
    QString familyName;
    QString styleName;
    QString filePath;
    QString collectionId;
    QString collectionName;
    QString axisQuery;
    bool isColor = false;
    bool isSymbolFont = false;
    bool isEmojiFont = false;
    QString primaryScript;
    QString nativeSampleText;
    QString designer;
    QString foundry;
    QString category;
    QString version;
};

}  // namespace Kernova
