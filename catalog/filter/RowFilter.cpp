#include "catalog/filter/RowFilter.h"

#include "catalog/filter/RowFilterPass.h"

#include "catalog/filter/FamilyNameRules.h"
#include "catalog/filter/FilterState.h"
#include "catalog/filter/LicenceFilter.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowInference.h"
#include "catalog/filter/ScriptRules.h"
#include "catalog/filter/SortOrders.h"
#include "catalog/model/RowKeys.h"
#include "db/SearchRule.h"

#include <QDir>
#include <QRegularExpression>

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <optional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace RowFilterPass;

namespace {

bool colorStyle(const FontStyleItem& s, const FontItem& row);

// Which facets some style of a row has, as the per-style test sees them.
enum StyleFacet : uint8_t {
    SomeVariable = 1,
    SomeColor = 2,
    SomeOpenType = 4,
    SomeMonospace = 8,
    EveryFacet = 15,
};

uint8_t styleFacets(const FontItem& row)
{
    // A row without styles is tested through a style made from the row;
    // it is never passed over here.
    if (row.styles.isEmpty())
        return EveryFacet;
    uint8_t facets = 0;
    for (const FontStyleItem& s : row.styles) {
        if (s.isVariable || row.isVariable)
            facets |= SomeVariable;
        if (colorStyle(s, row))
            facets |= SomeColor;
        if (s.format == QLatin1String("OTF") || row.format == QLatin1String("OTF") || s.isOpenType || row.isOpenType)
            facets |= SomeOpenType;
        if (s.isMonospace || row.isMonospace || classOf(row.classification) == 5)
            facets |= SomeMonospace;
    }
    return facets;
}

// The lower-cased family, category and style names of every row of a list,
// in one block of bytes, and the facets of its styles: made once per list
// (not per keystroke).
class FoldedRows {
public:
    explicit FoldedRows(const QList<FontItem>& rows)
    {
        m_rows.reserve(static_cast<size_t>(rows.size()));
        for (const FontItem& row : rows) {
            Row r;
            r.family = add(row.family);
            r.category = add(row.category);
            r.designer = add(row.designer);
            r.foundry = add(row.foundry);
            r.despacedFamily = despacedOf(row.family, r.family);
            r.firstStyle = static_cast<uint32_t>(m_styles.size());
            // The styles' names back to back, each ended by a byte no word
            // holds, so that one test of the whole says whether any holds a
            // word: names, the names without blanks, and the PostScript
            // names that are not the usual form (family and style without
            // blanks, joined by a hyphen; a word without a hyphen is in that
            // form only when it is in one of its two halves).
            const std::size_t namesStart = m_text.size();
            bool allAscii = true;
            const auto ended = [&](Span span) {
                if (span.length == UINT32_MAX)
                    allAscii = false;
                else
                    m_text += '\x01';
                return span;
            };
            for (const FontStyleItem& st : row.styles) {
                StyleSpans spans;
                spans.name = ended(add(st.styleName));
                spans.despaced = st.styleName.contains(QLatin1Char(' ')) ? ended(despacedOf(st.styleName, {}))
                                                                          : spans.name;
                spans.usualPostscript = st.postscriptName.isEmpty();
                if (!spans.usualPostscript)
                    spans.postscript = ended(add(st.postscriptName));
                m_styles.push_back(spans);
            }
            if (allAscii && m_text.size() < UINT32_MAX)
                r.styleNames = {static_cast<uint32_t>(namesStart), static_cast<uint32_t>(m_text.size() - namesStart)};
            r.facets = styleFacets(row);
            m_rows.push_back(r);
        }
    }

    uint8_t facets(size_t row) const { return m_rows[row].facets; }

    // Whether the row's family, category or style `style` holds `word`, or
    // nothing when either text is not plain ASCII.
    int familyHas(size_t row, const FoldedText& word) const { return find(m_rows[row].family, word); }
    int categoryHas(size_t row, const FoldedText& word) const { return find(m_rows[row].category, word); }
    int styleHas(size_t row, qsizetype style, const FoldedText& word) const
    {
        return find(m_styles[m_rows[row].firstStyle + static_cast<size_t>(style)].name, word);
    }
    int postscriptHas(size_t row, qsizetype style, const FoldedText& word) const
    {
        const StyleSpans& s = m_styles[m_rows[row].firstStyle + static_cast<size_t>(style)];
        if (!s.usualPostscript)
            return find(s.postscript, word);
        if (!word.ascii || word.lower.find('-') != std::string::npos)
            return -1;
        const int inFamily = find(m_rows[row].despacedFamily, word);
        const int inStyle = find(s.despaced, word);
        return inFamily == 1 || inStyle == 1 ? 1 : (inFamily < 0 || inStyle < 0 ? -1 : 0);
    }
    // Whether any style's name or PostScript name holds `word`.
    int styleNamesHave(size_t row, const FoldedText& word) const
    {
        if (!word.ascii || word.lower.find('-') != std::string::npos)
            return -1;
        const int inFamily = find(m_rows[row].despacedFamily, word);
        const int inStyles = find(m_rows[row].styleNames, word);
        return inFamily == 1 || inStyles == 1 ? 1 : (inFamily < 0 || inStyles < 0 ? -1 : 0);
    }
    // Whether the designer or foundry holds `word` as a whole word.
    int makersHold(size_t row, const FoldedText& word) const
    {
        const Row& r = m_rows[row];
        if (r.designer.length == UINT32_MAX || r.foundry.length == UINT32_MAX || !word.ascii)
            return -1;
        return Kernova::holdsWholeWord(text(r.designer), word.lower)
               || Kernova::holdsWholeWord(text(r.foundry), word.lower);
    }

private:
    struct Span {
        uint32_t offset = 0;
        uint32_t length = UINT32_MAX;  // UINT32_MAX: not plain ASCII
    };
    struct Row {
        Span family;
        Span category;
        Span designer;
        Span foundry;
        Span despacedFamily;
        Span styleNames;  // see the constructor
        uint32_t firstStyle = 0;
        uint8_t facets = 0;
    };

    struct StyleSpans {
        Span name;
        Span despaced;    // the name without blanks
        Span postscript;  // set unless usualPostscript
        bool usualPostscript = true;
    };

    // The folded text without blanks: `folded` itself when it has none.
    Span despacedOf(const QString& text, Span folded)
    {
        if (!text.contains(QLatin1Char(' ')) && folded.length != UINT32_MAX && folded.length == text.size())
            return folded;
        return add(QString(text).remove(QLatin1Char(' ')));
    }

    Span add(const QString& text)
    {
        const FoldedText folded(text);
        if (!folded.ascii || m_text.size() + folded.lower.size() >= UINT32_MAX)
            return {};
        Span span{static_cast<uint32_t>(m_text.size()), static_cast<uint32_t>(folded.lower.size())};
        m_text += folded.lower;
        return span;
    }

    std::string_view text(Span span) const { return {m_text.data() + span.offset, span.length}; }

    // 1 found, 0 not found, -1 cannot tell here.
    int find(Span span, const FoldedText& word) const
    {
        if (span.length == UINT32_MAX || !word.ascii)
            return -1;
        return text(span).find(word.lower) != std::string_view::npos;
    }

    std::string m_text;
    std::vector<Row> m_rows;
    std::vector<StyleSpans> m_styles;
};

// The folded texts of the list last filtered. The entry holds a reference to
// that list's rows, so they cannot change under it (a change to a shared
// list makes the changing owner a copy) and their storage cannot be reused
// by another list while it lives: equal storage means the same rows. Once
// no one else holds the list, the entry lets it go
// (releaseFoldedTextsOfUnheldLists).
struct FoldedRowsSlot {
    QMutex mutex;
    QList<FontItem> held;
    std::shared_ptr<const FoldedRows> folded;
};

FoldedRowsSlot& foldedRowsSlot()
{
    static FoldedRowsSlot slot;
    return slot;
}

std::shared_ptr<const FoldedRows> foldedRowsOf(const QList<FontItem>& rows)
{
    if (rows.isEmpty())
        return std::make_shared<const FoldedRows>(rows);
    FoldedRowsSlot& slot = foldedRowsSlot();
    QList<FontItem> released;  // freed after the lock is let go
    QMutexLocker lock(&slot.mutex);
    if (!slot.folded || slot.held.constData() != rows.constData() || slot.held.size() != rows.size()) {
        released = std::exchange(slot.held, rows);
        slot.folded = std::make_shared<const FoldedRows>(rows);
    }
    return slot.folded;
}

// A text test answered from the folded texts when they can, else with the
// full case folding.
bool hasFolded(int folded, const QString& text, const QString& part)
{
    return folded >= 0 ? folded == 1 : has(text, part);
}

// Steps of the per-row test that look at the family as a whole.
bool rowPasses(const FontItem& row, size_t index, const FoldedRows& folded, const Prepared& p)
{
    const RowFilterInputs& in = p.in;
    if (p.categoryActive && !hasFolded(folded.categoryHas(index, p.foldedCategory), row.category, p.category))
        return false;
    // The class is the row's, the one its card shows.
    const int wanted = in.snapshot.classification;
    if (wanted >= 0 && !(classOf(row.classification) == wanted || (wanted == 5 && row.isMonospace)))
        return false;
    if (!in.designer.isEmpty() && !has(row.designer, in.designer))
        return false;
    if (!in.foundry.isEmpty() && !has(row.foundry, in.foundry))
        return false;
    // A licence text other than a class is looked for in the licence itself.
    if (p.licenceClass.isEmpty() && !p.licenceText.isEmpty() && !has(row.license, p.licenceText))
        return false;
    if (!p.script.isEmpty() && !matchesScriptFilter(row, p.script))
        return false;
    return true;
}

FontStyleItem fallbackStyle(const FontItem& row, const Prepared& p)
{
    FontStyleItem s;
    s.styleName = row.subfamily.isEmpty() ? QStringLiteral("Regular") : row.subfamily;
    s.filePath = row.filePath;
    s.localPath = row.localPath;
    s.remoteUrl = row.remoteUrl;
    s.format = row.format;
    s.glyphCount = row.glyphCount;
    s.isActivated = row.isActivated;
    s.isFavorite = row.isFavorite;
    s.isVariable = row.isVariable;
    s.isColor = row.isColor;
    s.isOpenType = row.isOpenType;
    s.isGoogle = row.isGoogle;
    s.isDownloaded = row.isDownloaded;
    s.fileSize = row.fileSize;
    s.lastWriteTime = row.lastWriteTime;
    s.casing = row.casing;
    s.axisValues = {};
    s.propWeight = row.propWeight;
    s.propWidth = row.propWidth;
    s.propXHeight = row.propXHeight;
    s.propContrast = row.propContrast;
    s.propCase = row.propCase;
    s.isMonospace = row.isMonospace;
    s.classification = 255;
    s.isSystem = row.isSystem || p.in.filterMode == SystemView || p.systemPath(row.filePath);
    s.isProtected = row.isProtected || p.protectedFont(row.family, row.filePath);
    if (s.isSystem)
        s.isActivated = true;
    return s;
}

bool colorStyle(const FontStyleItem& s, const FontItem& row)
{
    return isColourFont(s.isColor || row.isColor, s.format, row.family, s.filePath)
           || isColourFont(false, row.format, row.family, row.filePath);
}

// The search words (their indices) that neither the family name, the class
// nor the makers hold: each of them must then be in a style's fields.
void wordsMissingFromRow(const FontItem& row, size_t index, const FoldedRows& folded, const Prepared& p,
                         std::vector<int>& missing)
{
    missing.clear();
    for (qsizetype i = 0; i < p.words.size(); ++i) {
        const QString& w = p.words.at(i);
        const FoldedText& f = p.foldedWords[static_cast<size_t>(i)];
        if (hasFolded(folded.familyHas(index, f), row.family, w)
            || hasFolded(folded.categoryHas(index, f), row.category, w))
            continue;
        const int makers = folded.makersHold(index, f);
        if (makers == 1
            || (makers < 0 && (holdsWholeWordText(row.designer, w) || holdsWholeWordText(row.foundry, w))))
            continue;
        missing.push_back(static_cast<int>(i));
    }
}

// Whether style `style` of the row (the row itself when negative, for a row
// without styles) names search word `word` in its style or PostScript name.
bool styleNames(const FontStyleItem& s, qsizetype style, const FontItem& row, size_t index,
                const FoldedRows& folded, const Prepared& p, int word)
{
    const QString& w = p.words.at(word);
    if (style < 0)
        return has(s.styleName, w) || has(postscriptText(row, s), w);
    const FoldedText& f = p.foldedWords[static_cast<size_t>(word)];
    if (hasFolded(folded.styleHas(index, style, f), s.styleName, w))
        return true;
    const int inPostscript = folded.postscriptHas(index, style, f);
    return inPostscript >= 0 ? inPostscript == 1 : has(postscriptText(row, s), w);
}

bool searchPasses(const FontStyleItem& s, qsizetype style, const FontItem& row, size_t index,
                  const FoldedRows& folded, const Prepared& p, const std::vector<int>& missing)
{
    return std::all_of(missing.cbegin(), missing.cend(), [&](int w) {
        return styleNames(s, style, row, index, folded, p, w)
               || (p.wordBeyondFiles[static_cast<size_t>(w)] && styleHoldsWord(row, s, p, w));
    });
}

bool stylePasses(const FontStyleItem& s, qsizetype style, const FontItem& row, size_t index,
                 const FoldedRows& folded, const Prepared& p, const std::vector<int>& missing)
{
    const RowFilterInputs& in = p.in;
    const CatalogFilterSnapshot& f = in.snapshot;
    switch (in.filterMode) {
    case AdobeView:
        if (!isAdobeFontPath(s.filePath))
            return false;
        break;
    case ColorView:
        if (!colorStyle(s, row))
            return false;
        break;
    case VariableView:
        if (!(s.isVariable || row.isVariable))
            return false;
        break;
    case OpenTypeView:
        if (!(s.isOpenType || row.isOpenType))
            return false;
        break;
    case FolderView:
        if (!in.activeFolderPath.isEmpty() && !isPathInsideFolder(s.filePath, in.activeFolderPath))
            return false;
        break;
    case SystemView:
        if (!p.systemPath(s.filePath))
            return false;
        break;
    default:
        break;
    }
    const bool variable = s.isVariable || row.isVariable;
    // The class is the row's, the one its card shows.
    if (f.classification >= 0) {
        if (f.classification == 5) {
            if (!(s.isMonospace || row.isMonospace || classOf(row.classification) == 5))
                return false;
        } else if (classOf(row.classification) != f.classification) {
            return false;
        }
    }
    if (f.weight >= 0 && s.propWeight != f.weight && !variable)
        return false;
    if (f.width >= 0 && s.propWidth != f.width && !variable)
        return false;
    if (f.xHeight >= 0 && s.propXHeight != f.xHeight)
        return false;
    if (f.contrast >= 0 && s.propContrast != f.contrast)
        return false;
    if (f.caseFilter >= 0) {
        if (f.caseFilter == 1) {
            if (s.propCase != 1 || classOf(s.classification) == 8 || classOf(row.classification) == 8)
                return false;
            if (namesDingbatFamily(row.family))
                return false;
            if (s.casing == QLatin1String("mixed")
                && !(holdsAnyWord(s.filePath, capitalsWords()) || holdsAnyWord(s.styleName, capitalsWords())
                     || holdsAnyWord(row.family, capitalsWords())))
                return false;
        } else if (s.propCase != f.caseFilter) {
            return false;
        }
    }
    if (f.monospace >= 0) {
        const bool mono = s.isMonospace || row.isMonospace || classOf(s.classification) == 5
                          || classOf(row.classification) == 5;
        if ((f.monospace == 1) != mono)
            return false;
    }
    if (!p.licenceClass.isEmpty() && !licenceClassPasses(p.licenceClass, s.licenseCategory, s.isGoogle || row.isGoogle))
        return false;
    if ((f.isVariable || in.facetVariable) && !variable)
        return false;
    if ((f.isColor || in.facetColor) && !colorStyle(s, row))
        return false;
    if (in.facetOpenType
        && !(s.format == QLatin1String("OTF") || row.format == QLatin1String("OTF") || s.isOpenType || row.isOpenType))
        return false;
    if (in.facetMonospace && !(s.isMonospace || row.isMonospace || classOf(row.classification) == 5))
        return false;
    if (!formatFiltersPass(s.format, row.format, f.isOtf, f.isTtf))
        return false;
    if (f.minGlyphs > 0 && (s.glyphCount >= 1 ? s.glyphCount : row.glyphCount) < f.minGlyphs)
        return false;
    if (!p.search.isEmpty() && !searchPasses(s, style, row, index, folded, p, missing))
        return false;
    return true;
}

bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// True when groupedRow(row, s) would be `row` itself: the row already
// carries the style's fields.
bool describesStyle(const FontItem& row, const FontStyleItem& s)
{
    return sameText(row.subfamily, s.styleName) && sameText(row.filePath, s.filePath)
           && sameText(row.localPath, s.localPath) && sameText(row.format, s.format)
           && row.propWeight == s.propWeight && row.propWidth == s.propWidth && row.propXHeight == s.propXHeight
           && row.propContrast == s.propContrast && row.propCase == s.propCase && row.isMonospace == s.isMonospace
           && row.glyphCount == (s.glyphCount >= 1 ? s.glyphCount : row.glyphCount);
}

FontItem groupedRow(const FontItem& row, const FontStyleItem& s)
{
    FontItem out = row;
    out.subfamily = s.styleName;
    out.filePath = s.filePath;
    out.localPath = s.localPath;
    out.format = s.format;
    out.propWeight = s.propWeight;
    out.propWidth = s.propWidth;
    out.propXHeight = s.propXHeight;
    out.propContrast = s.propContrast;
    out.propCase = s.propCase;
    out.isMonospace = s.isMonospace;
    out.glyphCount = s.glyphCount >= 1 ? s.glyphCount : row.glyphCount;
    return out;
}

// A folder's view lists that folder's files: the row keeps only the styles
// inside `folder` (its system and protection flags follow them). `row`
// itself when every style is there.
std::optional<FontItem> folderOwnRow(const FontItem& row, const QString& folder)
{
    if (row.styles.isEmpty()
        || std::all_of(row.styles.cbegin(), row.styles.cend(),
                       [&](const FontStyleItem& s) { return isPathInsideFolder(s.filePath, folder); }))
        return std::nullopt;
    FontItem out = row;
    out.styles.clear();
    for (const FontStyleItem& s : row.styles)
        if (isPathInsideFolder(s.filePath, folder))
            out.styles.append(s);
    if (out.styles.isEmpty())
        return std::nullopt;
    out.styleCount = static_cast<int32_t>(out.styles.size());
    const auto all = [&](bool FontStyleItem::*flag) {
        return std::all_of(out.styles.cbegin(), out.styles.cend(), [&](const FontStyleItem& s) { return s.*flag; });
    };
    const auto any = [&](bool FontStyleItem::*flag) {
        return std::any_of(out.styles.cbegin(), out.styles.cend(), [&](const FontStyleItem& s) { return s.*flag; });
    };
    out.isSystem = all(&FontStyleItem::isSystem);
    out.isProtected = all(&FontStyleItem::isProtected);
    out.isActivated = any(&FontStyleItem::isActivated);
    return groupedRow(out, out.styles.first());
}

FontItem styleRow(const FontItem& row, const FontStyleItem& s, const Prepared& p)
{
    FontItem out = row;
    out.family = row.family.trimmed();
    out.subfamily = s.styleName.trimmed();
    out.styleCount = 1;
    out.filePath = s.filePath;
    out.localPath = s.localPath;
    out.remoteUrl = s.remoteUrl;
    out.format = s.format;
    out.isFavorite = s.isFavorite;
    out.isVariable = s.isVariable;
    out.isColor = s.isColor;
    out.isGoogle = s.isGoogle;
    out.propWeight = s.propWeight;
    out.propWidth = s.propWidth;
    out.propXHeight = s.propXHeight;
    out.propContrast = s.propContrast;
    out.propCase = s.propCase;
    out.isMonospace = s.isMonospace;
    out.glyphCount = s.glyphCount >= 1 ? s.glyphCount : row.glyphCount;
    out.fileSize = s.fileSize != 0 ? s.fileSize : row.fileSize;
    const bool system = s.isSystem || row.isSystem || p.in.filterMode == SystemView || p.systemPath(s.filePath);
    out.isSystem = system;
    out.isActivated = system ? true : s.isActivated;
    out.isProtected = s.isProtected || row.isProtected || p.protectedFont(row.family, s.filePath);
    out.styles = {s};
    out.familyId = static_cast<int32_t>(qHash(s.filePath + QLatin1Char('_') + s.styleName, 0) & 0x7fffffffu);
    return out;
}

}  // namespace

void releaseFoldedTextsOfUnheldLists()
{
    FoldedRowsSlot& slot = foldedRowsSlot();
    QList<FontItem> released;
    std::shared_ptr<const FoldedRows> folded;
    QMutexLocker lock(&slot.mutex);
    if (slot.folded && slot.held.isDetached()) {
        released = std::exchange(slot.held, QList<FontItem>());
        folded = std::exchange(slot.folded, nullptr);
    }
}

QString rowPathKey(const QString& path)
{
    return QString::fromStdString(normalizedPathKey(path));
}

bool isPathInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.trimmed().isEmpty())
        return false;
    QString dir = pathIndexKey(QDir::cleanPath(folder.trimmed()));
    const QString file = pathIndexKey(QDir::cleanPath(path.trimmed()));
    if (file == dir)
        return true;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return file.startsWith(dir);
}

bool searchAndCategoryPass(const FontItem& row, const RowFilterPass::Prepared& p)
{
    return rowAnswersSearch(row, p) && (!p.categoryActive || has(row.category, p.category));
}

ShownRows filterLibraryShown(const QList<FontItem>& source, bool preFiltered, const RowFilterInputs& in,
                             bool hasActiveFilters)
{
    const Prepared p(in);
    const bool filtering = hasActiveFilters || p.categoryActive || !p.search.isEmpty() || in.hasFacets();
    if (preFiltered && !filtering)
        return in.groupByFamily ? ShownRows(source) : ShownRows(flattenFamilyRows(source, in.snapshot));
    const bool perStyle = !in.groupByFamily || p.styleWordsOnly;
    const std::shared_ptr<const FoldedRows> foldedRows = foldedRowsOf(source);
    const FoldedRows& folded = *foldedRows;
    const bool looksBeyondNames = p.namesBeyondFiles;
    // The passing rows and styles are found first and only they are made
    // into rows, in a list allocated once at its size.
    struct Hit {
        qsizetype row;
        qsizetype style;  // -1: the row's own file (a row without styles)
    };
    std::vector<Hit> hits;
    std::vector<int> missing;
    uint8_t neededFacets = 0;
    if (in.filterMode == VariableView || in.snapshot.isVariable || in.facetVariable)
        neededFacets |= SomeVariable;
    if (in.snapshot.isColor || in.facetColor)
        neededFacets |= SomeColor;
    if (in.facetOpenType)
        neededFacets |= SomeOpenType;
    if (in.facetMonospace)
        neededFacets |= SomeMonospace;
    for (qsizetype r = 0; r < source.size(); ++r) {
        const size_t index = static_cast<size_t>(r);
        // A facet that no style has: every style would fail on it. Tested
        // first, from the folded texts, without reading the row.
        if ((folded.facets(index) & neededFacets) != neededFacets)
            continue;
        const FontItem& row = source.at(r);
        if (!rowPasses(row, index, folded, p))
            continue;
        missing.clear();
        if (!p.search.isEmpty())
            wordsMissingFromRow(row, index, folded, p, missing);
        // No style name can supply a missing word that is in no style name
        // at all; a row like that is skipped without looking at its styles.
        if (!missing.empty() && !looksBeyondNames && !row.styles.isEmpty()) {
            const int inSomeStyle = folded.styleNamesHave(index, p.foldedWords[static_cast<size_t>(missing.front())]);
            if (inSomeStyle == 0)
                continue;
            bool named = inSomeStyle > 0;
            for (qsizetype i = 0; i < row.styles.size() && !named; ++i)
                named = styleNames(row.styles.at(i), i, row, index, folded, p, missing.front());
            if (!named)
                continue;
        }
        if (row.styles.isEmpty()) {
            if (stylePasses(fallbackStyle(row, p), -1, row, index, folded, p, missing))
                hits.push_back({r, -1});
            continue;
        }
        for (qsizetype i = 0; i < row.styles.size(); ++i) {
            if (!stylePasses(row.styles.at(i), i, row, index, folded, p, missing))
                continue;
            hits.push_back({r, i});
            if (!perStyle)
                break;  // a family is listed once, with its first passing style
        }
    }
    // A family listed with the style its row already describes is shown as
    // it is held, by its place in the source; only the other rows are made.
    QList<FontItem> made;
    std::vector<uint32_t> order;
    order.reserve(hits.size());
    const auto sourceSize = static_cast<uint32_t>(source.size());
    const bool folderView = in.filterMode == FolderView && !in.activeFolderPath.isEmpty();
    for (const Hit& hit : hits) {
        const FontItem& row = source.at(hit.row);
        if (folderView && !perStyle) {
            if (std::optional<FontItem> own = folderOwnRow(row, in.activeFolderPath)) {
                order.push_back(sourceSize + static_cast<uint32_t>(made.size()));
                made.append(std::move(*own));
                continue;
            }
        }
        if (!perStyle && hit.style >= 0 && describesStyle(row, row.styles.at(hit.style))) {
            order.push_back(static_cast<uint32_t>(hit.row));
            continue;
        }
        const auto make = [&](const FontStyleItem& s) {
            order.push_back(sourceSize + static_cast<uint32_t>(made.size()));
            made.append(perStyle ? styleRow(row, s, p) : groupedRow(row, s));
        };
        if (hit.style < 0)
            make(fallbackStyle(row, p));
        else
            make(row.styles.at(hit.style));
    }
    return ShownRows(source, std::move(made), std::move(order));
}

QList<FontItem> filterLibraryRows(const QList<FontItem>& source, bool preFiltered, const RowFilterInputs& in,
                                  bool hasActiveFilters)
{
    return filterLibraryShown(source, preFiltered, in, hasActiveFilters).toList();
}
