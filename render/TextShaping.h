#pragma once

// Complex-script shaping with HarfBuzz and FriBidi: the text is split into
// runs of one script and one bidi level, each run is shaped with the locale
// of its first unit as HarfBuzz language, and the runs are put in visual
// order. Positions come out in the pixels of the hb_font's scale (26.6).

#include <QString>
#include <QStringList>

#include <hb.h>

#include <cstdint>
#include <vector>

namespace Kernova {

struct ShapedGlyph {
    uint32_t glyphIndex = 0;
    float advance = 0;  // pixels
    float x = 0;        // left edge from the start of the shaped text, offsets applied
    float y = 0;        // vertical offset, positive downwards
    uint32_t cluster = 0;  // UTF-16 position of the glyph's first character
};

// Shapes `text` with `font` (whose scale is in 26.6 pixels). `applyFeatures`
// turns on rlig, liga, clig, calt and ccmp explicitly. Glyphs are returned in
// visual order, left to right, glyph 0 included; widthOut is the total advance
// rounded up. False (widthOut 0) for an empty text, a null font or no glyph.
bool shapeText(const QString& text, hb_font_t* font, bool applyFeatures, std::vector<ShapedGlyph>& glyphsOut,
               int& widthOut);

// While one lives, shapeText on this thread applies `tags` (each on; of the
// defaults liga, clig and calt those not listed are off; kerning stays on)
// instead of its own choice. An empty list changes nothing.
class ScopedShapingFeatures {
public:
    explicit ScopedShapingFeatures(const QStringList& tags);
    ~ScopedShapingFeatures();
    ScopedShapingFeatures(const ScopedShapingFeatures&) = delete;
    ScopedShapingFeatures& operator=(const ScopedShapingFeatures&) = delete;

private:
    const QStringList* m_previous = nullptr;
    bool m_set = false;
};

// Whether a feature list is in force on this thread (text is then shaped
// even where plain layout would do).
bool shapingFeaturesRequested();

// The paragraph direction: the first unit that is not a neutral decides.
bool isRightToLeftParagraph(const QString& text);

// A locale name such as "ar-sa" for a UTF-16 unit, as HarfBuzz language.
// Han characters take `hanLanguage` (the face's region) when given, else
// Japanese in a text with kana and Simplified Chinese otherwise.
const char* localeNameForCodeUnit(char16_t unit, bool textHasKana);
const char* localeNameForCodeUnit(char16_t unit, bool textHasKana, const char* hanLanguage);

// The language a face draws Han characters for ("ja-jp", "ko-kr", "zh-cn",
// "zh-tw", "zh-hk"): the region its family name ends with ("Noto Sans CJK
// KR"), else the one East Asian code page its OS/2 table lists. Nothing for
// a face of no one region.
const char* hanLanguageOfFace(hb_face_t* face);

}  // namespace Kernova
