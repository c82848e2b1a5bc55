#pragma once

#include "catalog/model/CatalogFilterSnapshot.h"
#include "catalog/model/FontItem.h"

#include <QString>

class WordText;

// What the row builder reads from names and paths where the database holds
// nothing better. Paths keep their case; tests on them ignore it.

// The trimmed family name; when empty, the file name without its extension
// (a name starting with '.' is kept whole).
QString familyFromRecord(const QString& familyName, const QString& path);

// Weight, width, case and spacing from the style name and file path: bold
// and light words, condensed and expanded words, capitals words or an
// "uppercase" casing, monospace words (only when the record did not say).
void inferStyleClasses(FontStyleItem& style, bool recordMonospace);
// The same, with the words of the style's file path already made.
void inferStyleClasses(FontStyleItem& style, bool recordMonospace, const WordText& pathWords);

// The family's classification after the name rules: dingbat and icon
// families are 8, monospaced ones 5; a classified family keeps its code;
// otherwise words of the name decide (slab, blackletter, sans, serif,
// script, hand), with -1 (no class) when none fits.
int familyClassification(const QString& family, int classification, bool isMonospace);

// Fonts that Adobe's font service placed (its font and disabled-font
// folders); compared without regard to case or slash direction.
bool isAdobeFontPath(const QString& path);

// How well a style stands for its family: regular, upright, normal-width
// styles score highest; the view's filters add their weight.
int representativeScore(const FontStyleItem& style, const QString& lowerFamily, bool colorRow,
                        const CatalogFilterSnapshot& filter);
