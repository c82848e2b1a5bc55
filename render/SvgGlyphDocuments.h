#pragma once

// Preparing a font's SVG glyph documents for merging into one specimen
// document: cut out of the table, made safe, ids prefixed per document,
// definitions gathered, one glyph's content extracted. The sanitiser is one
// pass of an XML reader; the other steps are plain text rules.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace Kernova {

// Documents longer than this are not used at all.
inline constexpr int kMaxSvgDocumentLength = 4 * 1024 * 1024;

// Elements nested deeper than this end a document: no glyph comes near it,
// and the XML reader slows down with every level.
inline constexpr int kMaxSvgNesting = 256;
// A tag with more attributes than this makes a document unusable: real
// glyph documents carry a handful per element.
inline constexpr int kMaxSvgAttributes = 64;

// Removes from an SVG document everything that could reach outside it or
// blow up a parser: declarations (DOCTYPE, ENTITY), processing instructions,
// <image>, <script>, and <foreignObject> elements, references that
// are not "#fragment" (href, url(...)), and event attributes. Empty when the
// document is longer than kMaxSvgDocumentLength or has a tag with more than
// kMaxSvgAttributes attributes. One linear pass of an XML
// reader that copies only what is allowed; a document that is not well
// formed or nests deeper than kMaxSvgNesting is cut where that shows.
QString sanitizeSvgDocument(const QString& document);

struct SvgDocumentEntry {
    uint16_t firstGlyph = 0;
    uint16_t lastGlyph = 0;
    uint32_t documentOffset = 0;
    uint32_t documentLength = 0;
    uint64_t entryIndex = 0;
};

struct SvgDocumentList {
    std::span<const uint8_t> table;
    uint32_t documentListOffset = 0;

    // The entry's document (sanitised; inflated when gzip-compressed), or
    // empty when it lies outside the table or inflates past
    // kMaxSvgDocumentLength.
    QString rawDocument(const SvgDocumentEntry& entry) const;
};

// A gzip stream inflated, or nothing when it is damaged, ends early or
// would grow past `maxBytes`.
std::optional<QByteArray> inflateGzip(std::span<const uint8_t> compressed, int maxBytes);

QString prefixSvgIds(const QString& document, uint64_t entryIndex);
void collectSvgDefinitions(QString& definitions, const QString& document);
QString extractGlyphGroup(const QString& document, uint64_t entryIndex, uint32_t glyphId);

class SvgGlyphDocumentSet {
public:
    explicit SvgGlyphDocumentSet(SvgDocumentList list) : m_list(list) {}

    const QString& preparedDocument(const SvgDocumentEntry& entry);
    const QString& definitions() const { return m_definitions; }

private:
    SvgDocumentList m_list;
    QHash<uint64_t, QString> m_documents;
    QString m_definitions;
    QString m_empty;
};

}  // namespace Kernova
