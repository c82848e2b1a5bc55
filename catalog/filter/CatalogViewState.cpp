/*
 * Holds what the user has chosen for the catalogue view: search, category, mode, collection,
 * property filters, advanced filters, facets, tags and preview text. Setters change this state and
 * several report whether anything changed, so a caller can tell if a reload is due. For a query
 * the state is copied out in two forms: clauseInputs() for building the database condition and
 * snapshot() for the filters applied to rows. A property value below zero means that filter is
 * off.
 */
#include "catalog/filter/CatalogViewState.h"

#include "catalog/filter/FilterState.h"
#include "catalog/filter/ScriptRules.h"
#include "fontfile/SampleTexts.h"

#include <algorithm>

CatalogViewState::CatalogViewState() : m_previewText(QString::fromUtf8(Kernova::kDefaultSampleText)) {}

// Clamping comes before the comparison, so asking for 9 columns when 6 are shown counts as no
// change.
bool CatalogViewState::setGridColumns(int columns)
{
    return assignIfChanged(m_gridColumns, std::clamp(columns, 1, 6));
}

// The mode is compared as well as the id, so returning to the same collection from another view
// still counts as a change.
bool CatalogViewState::showCollection(const QString& id)
{
    if (id == m_activeCollectionId && m_filterMode == CollectionView)
        return false;
    m_activeCollectionId = id;
    m_filterMode = CollectionView;
    return true;
}

// Works on a copy and leaves the active tags as they are. removeAll() returns how many entries it
// took out, so zero means the tag was off and has to be added.
QStringList CatalogViewState::tagsToggling(const QString& tagId) const
{
    QStringList tags = m_activeFilterTags;
    if (tags.removeAll(tagId) == 0)
        tags.append(tagId);
    return tags;
}

// Facets, preview text and grid columns keep their values; clearFacets() resets the facets.
void CatalogViewState::clearAll()
{
    m_searchQuery.clear();
    m_categoryFilter = QStringLiteral("All");
    m_filterMode = 0;
    resetProperties();
    m_advanced = AdvancedFilters();
    m_activeFilterTags.clear();
}

int CatalogViewState::activeFacetCount() const
{
    return int(m_facetVariable) + int(m_facetColor) + int(m_facetOpenType) + int(m_facetMonospace);
}

void CatalogViewState::clearFacets()
{
    m_facetVariable = m_facetColor = m_facetOpenType = m_facetMonospace = false;
}

// The enum value is used directly as the array index, so each Property needs its own slot in
// m_properties.
int& CatalogViewState::propertyRef(Property property)
{
    return m_properties[static_cast<int>(property)];
}

bool CatalogViewState::setProperty(Property property, int value)
{
    return assignIfChanged(propertyRef(property), value);
}

int CatalogViewState::property(Property property) const
{
    return m_properties[static_cast<int>(property)];
}

// Each value is looked at before it is overwritten, so the result tells whether at least one
// property filter was on. Zero is a real choice and counts as on.
bool CatalogViewState::resetProperties()
{
    bool changed = false;
    for (int& v : m_properties) {
        changed = changed || v >= 0;
        v = -1;
    }
    return changed;
}

// A weight, a designer of blanks and both formats count as 2: the weight gives 1, the blank text 0
// and the formats together 1. Facets and tags are not part of this number.
int CatalogViewState::activePropertyFilterCount() const
{
    int n = 0;
    for (int v : m_properties)
        n += v >= 0 ? 1 : 0;
    const AdvancedFilters& a = m_advanced;
    for (const QString* text : {&a.designer, &a.foundry, &a.script, &a.license})
        n += text->trimmed().isEmpty() ? 0 : 1;
    n += a.minGlyphs >= 1 ? 1 : 0;
    n += int(a.isVariable) + int(a.isColor);
    n += a.isOtf || a.isTtf ? 1 : 0;  // the two formats count once
    return n;
}

// The search text is tested untrimmed, so a search of spaces counts as active here, while
// isUnfiltered() trims it first.
bool CatalogViewState::hasActiveFilters() const
{
    return !m_searchQuery.isEmpty() || !m_activeFilterTags.isEmpty() || activeFacetCount() > 0
           || !(m_categoryFilter.isEmpty() || m_categoryFilter == QLatin1String("All")) || m_filterMode != 0
           || activePropertyFilterCount() > 0 || !m_advanced.isEmpty();
}

// Colour can be asked for in three places: the advanced filter, the facet and the tag. One is
// enough.
bool CatalogViewState::asksForColour() const
{
    return m_advanced.isColor || m_facetColor || m_activeFilterTags.contains(QLatin1String("tag-color"));
}

bool CatalogViewState::asksForVariable() const
{
    return m_advanced.isVariable || m_facetVariable || m_activeFilterTags.contains(QLatin1String("tag-variable"));
}

// Looks at the search, the classification and the category alone. Mode, facets, tags and the other
// filters can be set and this still answers true, so it does not serve as the opposite of
// hasActiveFilters().
bool CatalogViewState::isUnfiltered() const
{
    return m_searchQuery.trimmed().isEmpty() && property(Property::Classification) < 0
           && (m_categoryFilter.isEmpty() || m_categoryFilter.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0);
}

// A copy by value, so later changes to the view do not reach a load already using it. Facets, tags
// and the maker and licence texts are left out; they travel in clauseInputs().
CatalogFilterSnapshot CatalogViewState::snapshot() const
{
    CatalogFilterSnapshot f;
    f.classification = property(Property::Classification);
    f.weight = property(Property::Weight);
    f.width = property(Property::Width);
    f.xHeight = property(Property::XHeight);
    f.contrast = property(Property::Contrast);
    f.caseFilter = property(Property::Case);
    f.monospace = property(Property::Monospace);
    f.isVariable = m_advanced.isVariable;
    f.isColor = m_advanced.isColor;
    f.isOtf = m_advanced.isOtf;
    f.isTtf = m_advanced.isTtf;
    f.minGlyphs = m_advanced.minGlyphs;
    f.script = m_advanced.script;
    f.nativeScriptPreview = m_nativeScriptPreviewEnabled;
    return f;
}

// The Google Fonts switch is not part of this state, so the caller supplies it. Advanced filters
// and facets are passed as separate fields even where they concern the same trait, such as
// isVariable and facetVariable.
FilterClauseInputs CatalogViewState::clauseInputs(bool googleFontsEnabled) const
{
    FilterClauseInputs in;
    in.filterMode = m_filterMode;
    in.googleFontsEnabled = googleFontsEnabled;
    in.activeFolderPath = m_activeFolderPath;
    in.classification = property(Property::Classification);
    in.categoryFilter = m_categoryFilter;
    in.weight = property(Property::Weight);
    in.width = property(Property::Width);
    in.xHeight = property(Property::XHeight);
    in.contrast = property(Property::Contrast);
    in.caseFilter = property(Property::Case);
    in.monospace = property(Property::Monospace);
    in.designer = m_advanced.designer;
    in.foundry = m_advanced.foundry;
    in.license = m_advanced.license;
    in.script = m_advanced.script;
    in.minGlyphs = m_advanced.minGlyphs;
    in.isVariable = m_advanced.isVariable;
    in.isColor = m_advanced.isColor;
    in.isOtf = m_advanced.isOtf;
    in.isTtf = m_advanced.isTtf;
    in.facetVariable = m_facetVariable;
    in.facetColor = m_facetColor;
    in.facetOpenType = m_facetOpenType;
    in.facetMonospace = m_facetMonospace;
    in.tags = m_activeFilterTags;
    return in;
}

// Typing the default sample is stored as no custom text, so the preview can still follow the
// chosen script.
bool CatalogViewState::setCustomPreviewText(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString custom = trimmed == QString::fromUtf8(Kernova::kDefaultSampleText) ? QString() : trimmed;
    return assignIfChanged(m_customPreviewText, custom);
}

// Custom text wins, then the sample of the chosen script, then the default sample. The result
// tells whether the text was chosen automatically, not whether it changed.
bool CatalogViewState::choosePreviewText()
{
    if (!m_customPreviewText.trimmed().isEmpty()) {
        m_previewText = m_customPreviewText;
        return false;
    }
    const QString id = normalizeScriptName(m_advanced.script);
    QString sample;
    // No script chosen, or one without a sample, leaves this empty and leads to the default text
    // below.
    if (!id.isEmpty())
        sample = QString::fromStdString(Kernova::sampleTextForScript(id.toStdString()));
    m_previewText = sample.isEmpty() ? QString::fromUtf8(Kernova::kDefaultSampleText) : sample;
    return true;
}

// Unlike choosePreviewText(), this ignores the chosen script and goes straight to the default
// sample.
bool CatalogViewState::choosePangramUnlessCustom()
{
    if (!m_customPreviewText.isEmpty())
        return false;
    m_previewText = QString::fromUtf8(Kernova::kDefaultSampleText);
    return true;
}

// The four lists are replaced together, so suggestions and directories come from the same read.
// They are taken by value and moved, which spares a copy when the caller moves them in.
void CatalogViewState::setMakers(QStringList designers, QVariantList designerDirectory, QStringList foundries,
                                 QVariantList foundryDirectory)
{
    m_designerSuggestions = std::move(designers);
    m_designerDirectory = std::move(designerDirectory);
    m_foundrySuggestions = std::move(foundries);
    m_foundryDirectory = std::move(foundryDirectory);
}
