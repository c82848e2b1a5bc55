#pragma once

#include "catalog/filter/FilterClause.h"
#include "catalog/model/AssignIfChanged.h"
#include "catalog/model/CatalogFilterSnapshot.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// What the user chose to see: the view, search, sort, facets, property and
// advanced filters, the preview text and the sidebar's maker suggestions
// (catalog/filter/). Each setter answers whether the value changed.
class CatalogViewState {
public:
    // The advanced filters, set together from the filter drawer.
    struct AdvancedFilters {
        QString designer;
        QString foundry;
        QString script;
        int minGlyphs = 0;
        QString license;
        bool isVariable = false;
        bool isColor = false;
        bool isOtf = false;
        bool isTtf = false;
        bool operator==(const AdvancedFilters&) const = default;
        // None of them is set.
        bool isEmpty() const
        {
            return designer.isEmpty() && foundry.isEmpty() && script.isEmpty() && license.isEmpty() && minGlyphs < 1
                   && !isVariable && !isColor && !isOtf && !isTtf;
        }
    };
    // The seven property filters (-1: any).
    enum class Property { Classification, Weight, Width, XHeight, Contrast, Case, Monospace };

    CatalogViewState();

    // --- The view
    bool setSearchQuery(const QString& query) { return assignIfChanged(m_searchQuery, query); }
    QString searchQuery() const { return m_searchQuery; }
    bool setCategoryFilter(const QString& category) { return assignIfChanged(m_categoryFilter, category); }
    QString categoryFilter() const { return m_categoryFilter; }
    bool setFilterMode(int mode) { return assignIfChanged(m_filterMode, mode); }
    int filterMode() const { return m_filterMode; }
    // Between 1 and 6 columns.
    bool setGridColumns(int columns);
    int gridColumns() const { return m_gridColumns; }
    bool setSortMode(int mode) { return assignIfChanged(m_sortMode, mode); }
    int sortMode() const { return m_sortMode; }
    bool setGroupByFamily(bool grouped) { return assignIfChanged(m_groupByFamily, grouped); }
    bool groupByFamily() const { return m_groupByFamily; }
    bool setActiveCollectionId(const QString& id) { return assignIfChanged(m_activeCollectionId, id); }
    QString activeCollectionId() const { return m_activeCollectionId; }
    // Switches to the collection's view; false when it is already shown.
    bool showCollection(const QString& id);
    bool setActiveFolderPath(const QString& path) { return assignIfChanged(m_activeFolderPath, path); }
    QString activeFolderPath() const { return m_activeFolderPath; }
    bool setActiveFilterTags(const QStringList& tags) { return assignIfChanged(m_activeFilterTags, tags); }
    QStringList activeFilterTags() const { return m_activeFilterTags; }
    // The tags with `tagId` added, or taken out when it is among them.
    QStringList tagsToggling(const QString& tagId) const;
    bool setRightBarOpen(bool open) { return assignIfChanged(m_rightBarOpen, open); }
    bool isRightBarOpen() const { return m_rightBarOpen; }
    bool setIncludeSubCollectionFonts(bool include) { return assignIfChanged(m_includeSubCollectionFonts, include); }
    bool includeSubCollectionFonts() const { return m_includeSubCollectionFonts; }
    // The library view as it first shows: no search, category, mode,
    // property or advanced filter, and no tag.
    void clearAll();

    // --- Facets
    bool setFacetVariable(bool on) { return assignIfChanged(m_facetVariable, on); }
    bool setFacetColor(bool on) { return assignIfChanged(m_facetColor, on); }
    bool setFacetOpenType(bool on) { return assignIfChanged(m_facetOpenType, on); }
    bool setFacetMonospace(bool on) { return assignIfChanged(m_facetMonospace, on); }
    bool facetVariable() const { return m_facetVariable; }
    bool facetColor() const { return m_facetColor; }
    bool facetOpenType() const { return m_facetOpenType; }
    bool facetMonospace() const { return m_facetMonospace; }
    int activeFacetCount() const;
    void clearFacets();

    // --- Property and advanced filters
    bool setProperty(Property property, int value);
    int property(Property property) const;
    int classificationFilter() const { return property(Property::Classification); }
    // Sets the seven to "any"; whether one was set.
    bool resetProperties();
    void setAdvanced(const AdvancedFilters& filters) { m_advanced = filters; }
    const AdvancedFilters& advanced() const { return m_advanced; }
    // The property filters, the advanced filters (each text once, the two
    // formats once) that are set.
    int activePropertyFilterCount() const;
    // The colour or variable fonts asked for by an advanced filter, a facet
    // or the tag: the views that merge Google's rows add those.
    bool asksForColour() const;
    bool asksForVariable() const;
    // Anything that narrows the library view.
    bool hasActiveFilters() const;
    // No search, class filter or category: the view holds every row of its source.
    bool isUnfiltered() const;
    // The filters a row is tested against, taken once per operation.
    CatalogFilterSnapshot snapshot() const;
    // The inputs of the view's SQL condition, the watched folders aside.
    FilterClauseInputs clauseInputs(bool googleFontsEnabled) const;

    // --- Preview text
    bool setNativeScriptPreviewEnabled(bool enabled) { return assignIfChanged(m_nativeScriptPreviewEnabled, enabled); }
    bool nativeScriptPreviewEnabled() const { return m_nativeScriptPreviewEnabled; }
    // The text the user typed; the pangram itself, or nothing, means none.
    // False when it is the same.
    bool setCustomPreviewText(const QString& text);
    QString customPreviewText() const { return m_customPreviewText; }
    bool hasCustomPreviewText() const { return !m_customPreviewText.isEmpty(); }
    // The text the cards show: the custom text when one is set, else the
    // sample of the script filter, else the pangram. True when it came from
    // the script or the pangram.
    bool choosePreviewText();
    // The pangram, unless a custom text is set; true when it was chosen.
    bool choosePangramUnlessCustom();
    QString previewText() const { return m_previewText; }

    // --- The designers and foundries of the catalogue
    void setMakers(QStringList designers, QVariantList designerDirectory, QStringList foundries,
                   QVariantList foundryDirectory);
    QStringList designerSuggestions() const { return m_designerSuggestions; }
    QStringList foundrySuggestions() const { return m_foundrySuggestions; }
    const QVariantList& designerDirectory() const { return m_designerDirectory; }
    const QVariantList& foundryDirectory() const { return m_foundryDirectory; }

private:
    int& propertyRef(Property property);

    QString m_searchQuery;
    QString m_categoryFilter = QStringLiteral("All");
    int m_filterMode = 0;
    int m_gridColumns = 1;
    int m_sortMode = 0;
    bool m_groupByFamily = true;
    QString m_previewText;
    QString m_customPreviewText;
    bool m_nativeScriptPreviewEnabled = false;
    QString m_activeCollectionId;
    QString m_activeFolderPath;
    QStringList m_activeFilterTags;
    bool m_rightBarOpen = false;
    bool m_includeSubCollectionFonts = true;
    bool m_facetVariable = false;
    bool m_facetColor = false;
    bool m_facetOpenType = false;
    bool m_facetMonospace = false;
    int m_properties[7] = {-1, -1, -1, -1, -1, -1, -1};
    AdvancedFilters m_advanced;
    QStringList m_designerSuggestions;
    QStringList m_foundrySuggestions;
    QVariantList m_designerDirectory;
    QVariantList m_foundryDirectory;
};
