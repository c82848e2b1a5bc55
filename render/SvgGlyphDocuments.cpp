#include "render/SvgGlyphDocuments.h"

#include <QRegularExpression>

namespace Kernova {

QString sanitizeSvgDocument(const QString& document)
{
    if (document.size() > kMaxSvgDocumentLength)
        return {};
    QString s = document;
    // Declarations and processing instructions: DOCTYPE with its internal
    // subset (entities), ENTITY, xml-stylesheet and the like.
    static const QRegularExpression doctype(QStringLiteral("<!DOCTYPE(?:[^\\[>]*\\[.*?\\])?[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression declaration(QStringLiteral("<![A-Z][^>]*>"));
    static const QRegularExpression instruction(QStringLiteral("<\\?.*?\\?>"),
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression entityReference(QStringLiteral("&(?!(?:lt|gt|amp|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);)"));
    // Elements that load or run something, with their content.
    static const QRegularExpression paired(
        QStringLiteral("<(image|script|foreignObject|iframe|audio|video)\\b[^>]*?(?:/>|>.*?</\\1\\s*>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression unpaired(QStringLiteral("<(image|script|foreignObject|iframe|audio|video)\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression externalHref(
        QStringLiteral("\\s(?:[A-Za-z_][\\w.-]*:)?href\\s*=\\s*(?:\"(?!#)[^\"]*\"|'(?!#)[^']*')"));
    static const QRegularExpression externalUrl(QStringLiteral("url\\(\\s*(?![\"']?#)[^)]*\\)"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression eventAttribute(QStringLiteral("\\son[a-zA-Z]+\\s*=\\s*(?:\"[^\"]*\"|'[^']*')"));
    static const QRegularExpression import(QStringLiteral("@import[^;]*;?"), QRegularExpression::CaseInsensitiveOption);
    s.remove(doctype);
    s.remove(declaration);
    s.remove(instruction);
    s.replace(entityReference, QStringLiteral("&amp;"));
    s.remove(paired);
    s.remove(unpaired);
    s.remove(externalHref);
    s.replace(externalUrl, QStringLiteral("none"));
    s.remove(eventAttribute);
    s.remove(import);
    return s;
}

QString SvgDocumentList::rawDocument(const SvgDocumentEntry& entry) const
{
    const uint64_t start = uint64_t(documentListOffset) + entry.documentOffset;
    if (start + entry.documentLength > table.size())
        return {};
    if (entry.documentLength > uint32_t(kMaxSvgDocumentLength))
        return {};
    const auto* bytes = table.data() + start;
    if (entry.documentLength >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(entry.documentLength));
    if (text.size() >= 4) {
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
    bool appended = false;
    if (s.size() > 4 && s.contains(QLatin1String("<defs"))) {
        qsizetype at = s.indexOf(QLatin1String("<defs"));
        while (at >= 0) {
            const qsizetype close = s.indexOf(QLatin1String("</defs>"), at);
            if (close < 0)
                break;
            const qsizetype gt = s.indexOf(QLatin1Char('>'), at);
            if (gt >= 0 && gt < close) {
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
                const qsizetype q = s.indexOf(QLatin1String("/>"), p);
                const qsizetype r = s.indexOf(QLatin1Char('<'), p + 1);
                if (q >= 0 && (r < 0 || r > q)) {
                    element = s.mid(p, q + 2 - p);
                    next = q + 2;
                } else {
                    break;
                }
            }
            if (!element.isEmpty() && !definitions.contains(element))
                definitions += element + QLatin1Char('\n');
            p = s.indexOf(start, next);
        }
    }
}

QString extractGlyphGroup(const QString& document, uint64_t entryIndex, uint32_t glyphId)
{
    const QString target = QStringLiteral("<g id=\"d%1_glyph%2\"").arg(entryIndex).arg(glyphId);
    const qsizetype t = document.indexOf(target);
    if (t >= 0) {
        const qsizetype gt = document.indexOf(QLatin1Char('>'), t);
        if (gt >= 0 && gt + 1 < document.size()) {
            const qsizetype contentStart = gt + 1;
            qsizetype at = contentStart;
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
    const auto it = m_documents.constFind(entry.entryIndex);
    if (it != m_documents.constEnd())
        return *it;
    const QString raw = m_list.rawDocument(entry);
    if (raw.isEmpty())
        return m_empty;
    QString prepared = prefixSvgIds(raw, entry.entryIndex);
    collectSvgDefinitions(m_definitions, prepared);
    return *m_documents.insert(entry.entryIndex, std::move(prepared));
}

}  // namespace Kernova
