#pragma once

// The specimen request language of the "fontspecimen" image provider and the
// one set of rules that turns a font and its wishes into the text, axes and
// cache key of a specimen. The warm-up worker builds its keys with the same
// functions, so what it stores is what the cards ask for.

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "fontfile/SampleTexts.h"
#include "render/EmojiFonts.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Kernova {

// One of the stock texts of fontfile/SampleTexts.h as Qt text.
inline QString sampleTextLine(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline const QString kDefaultSpecimenText = sampleTextLine(kDefaultSampleText);
inline const QColor kDefaultSpecimenColour = QColor(0x0f, 0x17, 0x2a);
constexpr double kDefaultLineHeight = 1.35;

// One parsed request id (the part after "image://fontspecimen/").
struct SpecimenQuery {
    int row = 0;
    bool rowValid = false;
    QString text;
    bool namesText = false;  // a `t` or `text` key is present
    bool raw = false;
    QString context;
    int h = 0;
    int s = 0;
    bool hasH = false;
    bool hasS = false;
    QString path;
    QString fam;
    bool hasFam = false;
    QString style;
    QString axes;
    std::optional<double> weight;  // `wt`, else `weight`
    int wrapWidth = 0;
    int align = 0;
    QColor colour = kDefaultSpecimenColour;
    QColor background;  // invalid: none
    double lineHeight = kDefaultLineHeight;
    int tracking = 0;
    bool italic = false;
    // OpenType features to shape with, exactly these (`feat=smcp,tnum`);
    // empty: the shaper's defaults.
    QStringList features;
    // Glyph sheets.
    QString category;
    int cols = 0;
    int cellPx = 0;

    bool isGlyph() const { return context == QLatin1String("glyph"); }
    bool isGlyphSheet() const { return context == QLatin1String("glyphsheet"); }
};

SpecimenQuery parseSpecimenQuery(const QString& id);

// The requested size's height, else `h`, else `s`, else 72.
int specimenTargetHeight(const SpecimenQuery& query, const QSize& requestedSize);

// A weight from a lower-case style name ("semibold" -> 600), if it names one.
std::optional<int> inferWeightFromStyle(const QString& lowerStyle);

// The font's axis values, then the `axes` entries ("wght:700,wdth=80"), then
// the weight (explicit, else inferred from `style`) unless `wght` is set.
QVariantMap specimenAxisMap(const QVariantMap& fontAxes, const QString& axesParam, const QString& style,
                            std::optional<double> weight);

// "tag=value;" per axis in key order, values with six decimals.
QString specimenAxisString(const QVariantMap& axes);

// The key parts of the drawing options that differ from the defaults.
QString specimenVariantSuffix(const QColor& colour, const QColor& background, double lineHeight, int tracking,
                              bool italic, bool raw, bool glyph, const QStringList& features = {});

// The tags of a `feat` value: four characters each (letters, digits,
// spaces), in order, each once, at most 64; anything else is dropped.
QStringList parseFeatureList(const QString& value);

// Emoji fonts get the emoji line unless the text already holds emoji; other
// fonts follow their casing class. Glyph requests only get a dotted circle
// in front of a leading combining mark; raw texts stay as they are.
QString adjustSpecimenText(const QString& text, const QString& family, const QString& filePath,
                           const QString& casing, bool raw, bool glyph);

bool startsWithCombiningMark(const QString& text);

// The path part of a cache key: the file, its axes, its wrapping and the
// variant suffix.
QString specimenCompositePath(const QString& localPath, const QString& axisString, int wrapWidth, int align,
                              const QString& suffix);

// Size and last-write time (milliseconds since the epoch) of a file as keys
// use them; nothing when the file cannot be read.
struct FileStamp {
    int64_t lastWriteTime = 0;
    int64_t size = 0;
};
std::optional<FileStamp> specimenFileStamp(const QString& path);

std::string specimenCacheKey(const QString& compositePath, const FileStamp& stamp, const QString& text, int height);

// A specimen with every drawing option at its default, as the catalogue
// cards ask for it and the warm-up worker renders it.
struct DefaultSpecimen {
    QString text;
    QVariantMap axes;
    std::string key;
    FileStamp stamp;
};
std::optional<DefaultSpecimen> prepareDefaultSpecimen(const QString& localPath, const QString& family,
                                                      const QString& style, const QString& casing,
                                                      const QVariantMap& fontAxes, const QString& text, int height);

}  // namespace Kernova
