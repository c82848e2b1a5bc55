#pragma once

#include <QString>

// A copy of the classification and property filters, the advanced format
// flags, the minimum glyph count, the script filter and the native-script
// preview flag, taken once per operation. -1 (or false, 0, empty) means the
// filter is not set.
struct CatalogFilterSnapshot {
    int classification = -1;
    int weight = -1;
    int width = -1;
    int xHeight = -1;
    int contrast = -1;
    int caseFilter = -1;
    int monospace = -1;
    bool isVariable = false;
    bool isColor = false;
    bool isOtf = false;
    bool isTtf = false;
    int minGlyphs = 0;
    QString script;
    bool nativeScriptPreview = false;
};
