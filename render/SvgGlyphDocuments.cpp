/*
 * Turns one record of a font's SVG table into text that can be merged with other documents.
 * rawDocument() cuts out the bytes, inflates them if needed and passes them through the sanitiser;
 * preparedDocument() then prefixes the ids, gathers the definitions and caches the result by entry
 * index. extractGlyphGroup() works on that prepared text and needs the same entry index, since it
 * searches for the prefixed id. The later steps search for literal spellings such as id=" and rely
 * on the double quotes the XML writer puts around attribute values. An empty string means that a
 * document cannot be used.
 */
#include "render/SvgGlyphDocuments.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <optional>

namespace Kernova {

namespace {

// Elements that load or run something: dropped with their content.
bool isForbiddenElement(QStringView name)
{
    for (const char* forbidden : {"image", "script", "foreignObject", "iframe", "audio", "video"})
        if (name.compare(QLatin1String(forbidden), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A reference attribute (href in any namespace) that points outside the
// document, or an event attribute.
bool isForbiddenAttribute(QStringView name, QStringView value)
{
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    // The prefix is cut off for the href test, so xlink:href="#a" is kept and xlink:href="a.svg"
    // is dropped. The event test looks at the whole name and needs at least one character after
    // "on".
    const QStringView local = colon >= 0 ? name.mid(colon + 1) : name;
    if (local.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0)
        return !value.trimmed().startsWith(QLatin1Char('#'));
    return name.size() > 2 && name.startsWith(QLatin1String("on"), Qt::CaseInsensitive);
}

// Replaces every url(...) that is not a "#fragment" with "none" and removes
// CSS @import rules, in one pass over the text.
QString neutraliseReferences(QStringView text)
{
    // Text with neither spelling is returned unchanged, which spares the copy by single
    // characters.
    if (!text.contains(QLatin1String("url("), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("@import"), Qt::CaseInsensitive))
        return text.toString();
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QStringView rest = text.mid(i);
        if (rest.startsWith(QLatin1String("url("), Qt::CaseInsensitive)) {
            // Without a closing parenthesis the rest of the text counts as the reference.
            // Otherwise "url(a.png) x" becomes "none x", while url('#a') is copied whole: the
            // opening quote is skipped just for the test.
            qsizetype close = text.indexOf(QLatin1Char(')'), i + 4);
            if (close < 0)
                close = n - 1;
            QStringView target = text.mid(i + 4, close - i - 4).trimmed();
            if (target.startsWith(QLatin1Char('"')) || target.startsWith(QLatin1Char('\'')))
                target = target.mid(1);
            if (target.startsWith(QLatin1Char('#')))
                out += text.mid(i, close + 1 - i);
            else
                out += QLatin1String("none");
            i = close + 1;
        } else if (rest.startsWith(QLatin1String("@import"), Qt::CaseInsensitive)) {
            // An @import rule ends at its semicolon. If there is none, everything up to the end is
            // dropped, because it cannot be told where the rule stops.
            const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i + 7);
            i = semicolon < 0 ? n : semicolon + 1;
        } else {
            out += text.at(i);
            ++i;
        }
    }
    return out;
}

// The largest number of attributes any tag of the document carries (a
// linear scan; quoted values are skipped). The XML reader compares each
// attribute with every earlier one of its element, so a tag with very many
// is refused before the reader sees it.
int mostAttributesInOneTag(QStringView document)
{
    int most = 0;
    int count = 0;
    bool inTag = false;
    QChar quote;
    for (const QChar c : document) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (!inTag) {
            if (c == QLatin1Char('<')) {
                inTag = true;
                count = 0;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('=')) {
            // Equals signs outside quotes stand for attributes. <g id="a=b" x="1"> counts 2, since
            // the one inside the value is skipped.
            most = std::max(most, ++count);
        } else if (c == QLatin1Char('>')) {
            inTag = false;
        }
    }
    return most;
}

}  // namespace

QString sanitizeSvgDocument(const QString& document)
{
    // Both limits are tested before the reader is created, so its cost is bounded by them. The
    // length is counted in UTF-16 units here.
    if (document.size() > kMaxSvgDocumentLength || mostAttributesInOneTag(document) > kMaxSvgAttributes)
        return {};
    // One pass of an XML reader that copies only what is allowed: no
    // declarations, processing instructions or comments, no forbidden
    // elements (with their content), no outside references or event
    // attributes. Entities declared in a DOCTYPE are expanded by the reader
    // within its own expansion limit, never copied as declarations. A
    // document that is not well formed, or nests deeper than any glyph does,
    // ends where the reader stops.
    QXmlStreamReader reader(document);
    // Names keep their prefix as written, so xlink:href is copied under that name even if the
    // document never declares the prefix.
    reader.setNamespaceProcessing(false);
    QString out;
    out.reserve(document.size());
    QXmlStreamWriter writer(&out);
    int depth = 0;    // elements open in the reader
    int skipped = 0;  // of those, inside a forbidden element (0: copying)
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The 257th open element ends the copying. What was written before it is kept and
            // closed below.
            if (++depth > kMaxSvgNesting)
                break;
            if (skipped > 0 || isForbiddenElement(reader.qualifiedName())) {
                // Counts the open elements from the forbidden one inwards. For <image><a/></image>
                // it goes 1, 2, 1, 0, and the end tags met on the way are not written, just as
                // their start tags were not.
                ++skipped;
                continue;
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (isForbiddenAttribute(attribute.qualifiedName(), attribute.value()))
                    continue;
                // The reader has already resolved character references in the value, so the check
                // sees the plain text. The writer escapes it again.
                writer.writeAttribute(attribute.qualifiedName().toString(), neutraliseReferences(attribute.value()));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (skipped > 0)
                --skipped;
            else
                writer.writeEndElement();
        } else if (token == QXmlStreamReader::Characters && skipped == 0) {
            // CDATA sections arrive as Characters too, so the style rules in them are filtered
            // like other text and come out escaped.
            writer.writeCharacters(neutraliseReferences(reader.text()));
        }
        // Anything else (DTD, entity references left unresolved, comments,
        // processing instructions, the XML declaration) is dropped.
    }
    // Closes the elements still open, so a document that was cut short is still balanced.
    writer.writeEndDocument();
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);  // the writer's own line end
    return out;
}

std::optional<QByteArray> inflateGzip(std::span<const uint8_t> compressed, int maxBytes)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)  // gzip wrapper only
        return std::nullopt;
    QByteArray out;
    char chunk[16384];
    // zlib declares the input pointer without const but does not write through it.
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = uInt(std::min<std::size_t>(compressed.size(), UINT_MAX));
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qsizetype produced = qsizetype(sizeof chunk - stream.avail_out);
        // Tested before appending, so the result never exceeds the limit; reaching it exactly is
        // allowed. With maxBytes 20000, a second full chunk would make 32768 bytes and ends the
        // loop as a failure.
        if (out.size() + produced > maxBytes) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(chunk, produced);
        if (rc == Z_OK && produced == 0 && stream.avail_in == 0)
            rc = Z_BUF_ERROR;  // the input ends before the stream does
    }
    // Each way out of the loop passes here, so zlib's state is released on failure as well. Only
    // Z_STREAM_END counts as success, and input after the end of the stream is ignored.
    inflateEnd(&stream);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

QString SvgDocumentList::rawDocument(const SvgDocumentEntry& entry) const
{
    // Added in 64 bits: two large 32-bit offsets could wrap around and pass the bounds test below.
    const uint64_t start = uint64_t(documentListOffset) + entry.documentOffset;
    if (start + entry.documentLength > table.size())
        return {};
    // Applies to the stored bytes, compressed or not. The inflated size is limited separately by
    // inflateGzip().
    if (entry.documentLength > uint32_t(kMaxSvgDocumentLength))
        return {};
    const auto* bytes = table.data() + start;
    QString text;
    // The two bytes that open a gzip stream decide the route; anything else is read as plain
    // UTF-8.
    if (entry.documentLength >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        const std::optional<QByteArray> inflated =
            inflateGzip(std::span<const uint8_t>(bytes, entry.documentLength), kMaxSvgDocumentLength);
        if (!inflated)
            return {};
        text = QString::fromUtf8(*inflated);
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(entry.documentLength));
    }
    if (text.size() >= 4) {
        // Text before the root element, such as an XML declaration or a DOCTYPE, is cut off before
        // the sanitiser runs. Without a "<svg" the text goes on as it is.
        const qsizetype root = text.indexOf(QLatin1String("<svg"));
        if (root > 0)
            text = text.mid(root);
    }
    return sanitizeSvgDocument(text);
}

QString prefixSvgIds(const QString& document, uint64_t entryIndex)
{
    if (document.isEmpty())
        return {};
    // For entry 3, id="a" becomes id="d3_a", and url(#a) and href="#a" become url(#d3_a) and
    // href="#d3_a". Definitions and references must change together, or gradients lose their
    // users. The prefix keeps equal ids of two documents apart once they are merged.
    const QString prefix = QStringLiteral("d%1_").arg(entryIndex);
    QString out;
    out.reserve(document.size() + 1024);
    const qsizetype n = document.size();
    for (qsizetype i = 0; i < n;) {
        const QStringView rest = QStringView(document).mid(i);
        if (rest.startsWith(QLatin1String("id=\""))) {
            out += QLatin1String("id=\"") + prefix;
            i += 4;
        } else if (rest.startsWith(QLatin1String("url(#"))) {
            out += QLatin1String("url(#") + prefix;
            i += 5;
        } else if (rest.startsWith(QLatin1String("href=\"#"))) {
            out += QLatin1String("href=\"#") + prefix;
            i += 7;
        } else {
            out += document.at(i);
            ++i;
        }
    }
    return out;
}

void collectSvgDefinitions(QString& definitions, const QString& s)
{
    if (s.isEmpty())
        return;
    // Stays false when the <defs> blocks are missing or empty. Only then does the second half look
    // for loose definition elements.
    bool appended = false;
    if (s.size() > 4 && s.contains(QLatin1String("<defs"))) {
        qsizetype at = s.indexOf(QLatin1String("<defs"));
        while (at >= 0) {
            const qsizetype close = s.indexOf(QLatin1String("</defs>"), at);
            if (close < 0)
                break;
            const qsizetype gt = s.indexOf(QLatin1Char('>'), at);
            if (gt >= 0 && gt < close) {
                // Just the inside of the block is taken, because the caller wraps the collected
                // text in a <defs> of its own.
                const QString content = s.mid(gt + 1, close - gt - 1);
                if (!content.isEmpty()) {
                    definitions += content + QLatin1Char('\n');
                    appended = true;
                }
            }
            at = s.indexOf(QLatin1String("<defs"), close + 7);
        }
    }
    if (appended)
        return;
    for (const char* name : {"linearGradient", "radialGradient", "pattern", "filter", "clipPath", "mask"}) {
        const QString start = QStringLiteral("<") + QLatin1String(name);
        const QString end = QStringLiteral("</") + QLatin1String(name) + QLatin1Char('>');
        qsizetype p = s.indexOf(start);
        while (p >= 0) {
            QString element;
            qsizetype next = -1;
            const qsizetype e = s.indexOf(end, p);
            if (e >= 0) {
                element = s.mid(p, e + end.size() - p);
                next = e + end.size();
            } else {
                // No end tag follows, so the element must close itself: "/>" has to come before
                // the next "<". <pattern id="a"/> passes; an element left open ends the search for
                // this name.
                const qsizetype q = s.indexOf(QLatin1String("/>"), p);
                const qsizetype r = s.indexOf(QLatin1Char('<'), p + 1);
                if (q >= 0 && (r < 0 || r > q)) {
                    element = s.mid(p, q + 2 - p);
                    next = q + 2;
                } else {
                    break;
                }
            }
            // The same text is not added twice, whether it came from this document or an earlier
            // one.
            if (!element.isEmpty() && !definitions.contains(element))
                definitions += element + QLatin1Char('\n');
            p = s.indexOf(start, next);
        }
    }
}

QString extractGlyphGroup(const QString& document, uint64_t entryIndex, uint32_t glyphId)
{
    // The closing quote is part of the pattern, so glyph 1 does not match glyph 12. The id has to
    // be the first attribute of the group.
    const QString target = QStringLiteral("<g id=\"d%1_glyph%2\"").arg(entryIndex).arg(glyphId);
    const qsizetype t = document.indexOf(target);
    if (t >= 0) {
        const qsizetype gt = document.indexOf(QLatin1Char('>'), t);
        if (gt >= 0 && gt + 1 < document.size()) {
            const qsizetype contentStart = gt + 1;
            qsizetype at = contentStart;
            // The group found counts as the first level. In <g id="..."><g><path/></g></g> the
            // depth goes 1, 2, 1, 0, and the text before the last end tag is returned without the
            // group's own tag.
            int depth = 1;
            while (true) {
                const qsizetype lt = document.indexOf(QLatin1Char('<'), at);
                if (lt < 0)
                    break;
                const QStringView tail = QStringView(document).mid(lt);
                if (tail.startsWith(QLatin1String("</g"))) {
                    const qsizetype close = document.indexOf(QLatin1Char('>'), lt + 3);
                    if (close < 0)
                        break;
                    if (--depth == 0)
                        return document.mid(contentStart, lt - contentStart);
                    at = close + 1;
                } else if (tail.startsWith(QLatin1String("<g ")) || tail.startsWith(QLatin1String("<g>"))) {
                    const qsizetype close = document.indexOf(QLatin1Char('>'), lt + 2);
                    if (close < 0)
                        break;
                    // A self-closed <g .../> has no end tag and must not raise the depth.
                    if (document.at(close - 1) != QLatin1Char('/'))
                        ++depth;
                    at = close + 1;
                } else {
                    const qsizetype close = document.indexOf(QLatin1Char('>'), lt);
                    if (close < 0)
                        break;
                    at = close + 1;
                }
            }
        }
    }
    // Without a complete group for the glyph, the whole content of the root element stands for it,
    // as in a document that holds one glyph without an id.
    if (document.size() >= 6 && document.contains(QLatin1String("<svg"))) {
        const qsizetype a = document.indexOf(QLatin1Char('>'), document.indexOf(QLatin1String("<svg")));
        const qsizetype b = document.lastIndexOf(QLatin1String("</svg>"));
        if (a >= 0 && b >= 0 && a < b)
            return document.mid(a + 1, b - a - 1);
    }
    return {};
}

const QString& SvgGlyphDocumentSet::preparedDocument(const SvgDocumentEntry& entry)
{
    // The cache also keeps definitions single: they are gathered when a document is first
    // prepared. The returned reference points into the hash, so use it before the next call, which
    // may insert and move the entries.
    const auto it = m_documents.constFind(entry.entryIndex);
    if (it != m_documents.constEnd())
        return *it;
    const QString raw = m_list.rawDocument(entry);
    if (raw.isEmpty())
        return m_empty;
    QString prepared = prefixSvgIds(raw, entry.entryIndex);
    // Must follow the prefixing, so that the gathered ids match the references in the document.
    collectSvgDefinitions(m_definitions, prepared);
    return *m_documents.insert(entry.entryIndex, std::move(prepared));
}

}  // namespace Kernova
