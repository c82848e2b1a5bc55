// The filters of the views other than the library's (Google, system fonts,
// collections, favourites, cached views), the tag and facet passes they
// share with it, and the keys and SQL pieces of the view caches.
#include "catalog/filter/RowFilter.h"

#include "catalog/filter/FilterState.h"
#include "catalog/filter/RowFilterPass.h"
#include "catalog/filter/ScriptRules.h"
#include "catalog/filter/SortOrders.h"
#include "catalog/model/RowKeys.h"

#include <algorithm>

using namespace RowFilterPass;

// Tests the flag, the search and the category, but neither tags nor facets: a caller that wants
// those applied to the added rows has to run their passes after this one. The matches are gathered
// first and join the shown rows in a single append.
void appendGoogleFlagRows(ShownRows& rows, const QList<FontItem>& googleRows, const RowFilterInputs& in)
{
    const Prepared p(in);
    // Only the Color and Variable views show Google's rows: the library's
    // own facets and filters list the fonts that are here.
    const bool color = in.filterMode == ColorView;
    const bool variable = in.filterMode == VariableView;
    if (!color && !variable)
        return;
    QList<FontItem> added;
    for (const FontItem& row : googleRows) {
        if (!(color ? row.isColor : row.isVariable))
            continue;
        if (!searchAndCategoryPass(row, p))
            continue;
        added.append(row);
    }
    rows.append(added);
}

namespace {

// Each tag may be met by a different file of the family: with Regular tagged "a" and Bold tagged
// "b", the family row passes a filter on both. An empty list of sets lets the row pass.
bool carriesTags(const FontItem& row, const QList<const QSet<QString>*>& sets)
{
    // The keys are built once for the row and then tried against each set. They must come from
    // rowPathKey, the form in which the sets are searched, since a raw path could miss its own
    // entry.
    QStringList keys;
    if (!row.filePath.isEmpty())
        keys.append(rowPathKey(row.filePath));
    for (const FontStyleItem& s : std::as_const(row.styles)) {
        if (!s.filePath.isEmpty())
            keys.append(rowPathKey(s.filePath));
        if (!s.remoteUrl.isEmpty())
            keys.append(rowPathKey(s.remoteUrl));
    }
    return std::all_of(sets.cbegin(), sets.cend(), [&](const QSet<QString>* set) {
        return std::any_of(keys.cbegin(), keys.cend(), [&](const QString& k) { return set->contains(k); });
    });
}

// The tag sets of `tags`; false when a tag no font carries is among them.
bool tagSets(const QStringList& tags, const QHash<QString, QSet<QString>>& tagPathKeys,
             QList<const QSet<QString>*>& sets)
{
    for (const QString& tag : tags) {
        const auto it = tagPathKeys.constFind(tag);
        if (it == tagPathKeys.cend())
            return false;
        // The list holds addresses of values inside tagPathKeys, so that hash must stay alive and
        // unchanged until the filtering is done.
        sets.append(&*it);
    }
    return true;
}

}  // namespace

// Rows must carry all the given tags to stay. Without tags the rows are left as they are.
void applyTagFilter(ShownRows& rows, const QStringList& tags, const QHash<QString, QSet<QString>>& tagPathKeys)
{
    if (tags.isEmpty() || rows.isEmpty())
        return;
    QList<const QSet<QString>*> sets;
    if (!tagSets(tags, tagPathKeys, sets)) {
        // A tag missing from the hash is carried by no font, so no row can meet the whole list.
        rows = ShownRows();
        return;
    }
    rows.keepIf([&](const FontItem& row) { return carriesTags(row, sets); });
}

// Same choice of rows as the overload for ShownRows, but each match is appended at once. The two
// lists must therefore be different objects, or the loop would walk a list that is growing under
// it.
void appendGoogleFlagRows(QList<FontItem>& rows, const QList<FontItem>& googleRows, const RowFilterInputs& in)
{
    const Prepared p(in);
    // Only the Color and Variable views show Google's rows: the library's
    // own facets and filters list the fonts that are here.
    const bool color = in.filterMode == ColorView;
    const bool variable = in.filterMode == VariableView;
    if (!color && !variable)
        return;
    for (const FontItem& row : googleRows) {
        if (!(color ? row.isColor : row.isVariable))
            continue;
        if (!searchAndCategoryPass(row, p))
            continue;
        rows.append(row);
    }
}

void applyTagFilter(QList<FontItem>& rows, const QStringList& tags, const QHash<QString, QSet<QString>>& tagPathKeys)
{
    if (tags.isEmpty() || rows.isEmpty())
        return;
    QList<const QSet<QString>*> sets;
    if (!tagSets(tags, tagPathKeys, sets)) {
        rows.clear();  // a tag no font carries
        return;
    }
    // removeIf drops what its test accepts, hence the negation that the keepIf of the other
    // overload does without.
    rows.removeIf([&](const FontItem& row) { return !carriesTags(row, sets); });
}

void applyFacetPass(QList<FontItem>& rows, const RowFilterInputs& in)
{
    if (!in.hasFacets())
        return;
    rows.removeIf([&](const FontItem& row) { return !facetsPass(row, in); });
}

namespace {

// The property filters a whole row is held to in the views filtered row by
// row (Google, System): flags, formats, class, makers, glyphs and script.
bool rowPropertiesPass(const FontItem& row, const RowFilterInputs& in, const Prepared& p)
{
    const CatalogFilterSnapshot& f = in.snapshot;
    if ((f.isVariable && !row.isVariable) || (f.isColor && !row.isColor))
        return false;
    if (!formatFiltersPass(row.format, row.format, f.isOtf, f.isTtf))
        return false;
    // A negative classification switches this filter off; 0 is already a class to be matched.
    if (f.classification >= 0 && classOf(row.classification) != f.classification)
        return false;
    if (!makersPass(row, in) || (!in.license.isEmpty() && !has(row.license, in.license)))
        return false;
    // A minimum of 200 drops a row with 199 glyphs and keeps one with 200; zero or less sets no
    // limit. The row's own count is used here, not those of its styles.
    if (f.minGlyphs > 0 && row.glyphCount < f.minGlyphs)
        return false;
    return p.script.isEmpty() || matchesScriptFilter(row, p.script);
}

}  // namespace

// The view filters call this after their tag pass, so that tags are judged on whole families;
// flattening first would ask each style to carry every tag by itself.
QList<FontItem> groupOrFlatten(const QList<FontItem>& rows, const RowFilterInputs& in)
{
    return in.groupByFamily ? rows : flattenFamilyRows(rows, in.snapshot);
}

// Keeps the order of googleRows, as no sort runs here, unlike in the system and member views.
QList<FontItem> filterGoogleViewRows(const QList<FontItem>& googleRows, const RowFilterInputs& in)
{
    const Prepared p(in);
    QList<FontItem> out;
    for (const FontItem& row : googleRows) {
        if (!rowPropertiesPass(row, in, p))
            continue;
        if (!searchAndCategoryPass(row, p))
            continue;
        // The facets are tested inside the loop instead of through applyFacetPass. Any one of the
        // listed signs is enough: a row whose format is not OTF still passes the OpenType facet
        // when isOpenType is set, and a category holding "monospace" passes the monospace one.
        if ((in.facetVariable && !row.isVariable) || (in.facetColor && !row.isColor)
            || (in.facetOpenType && !(row.format == QLatin1String("OTF") || row.isOpenType))
            || (in.facetMonospace && !(classOf(row.classification) == 5 || row.isMonospace
                                       || has(row.category, QLatin1String("monospace")))))
            continue;
        out.append(row);
    }
    applyTagFilter(out, in.activeFilterTags, in.tagPathKeys);
    return groupOrFlatten(out, in);
}

QList<FontItem> filterSystemViewRows(const QList<FontItem>& source, const RowFilterInputs& in)
{
    const Prepared p(in);
    QList<FontItem> out;
    for (const FontItem& row : source) {
        if (!searchAndCategoryPass(row, p))
            continue;
        if (!rowPropertiesPass(row, in, p))
            continue;
        out.append(row);
    }
    applyTagFilter(out, in.activeFilterTags, in.tagPathKeys);
    applyFacetPass(out, in);
    out = groupOrFlatten(out, in);
    // Sorting comes last because flattening may have replaced family rows with single ones, which
    // then need their own place in the order.
    sortRowsLimited(out, in.sortMode);
    return out;
}

// Picks the members from the held rows and then from Google's, and puts both through the same tag,
// facet, grouping and sort steps. Membership is decided for the whole family: one style in the set
// brings in the row.
QList<FontItem> selectMemberRows(const QList<FontItem>& held, const QList<FontItem>& googleRows,
                                 const QSet<QString>& members, bool favoritesView, const RowFilterInputs& in)
{
    const Prepared p(in);
    const int minGlyphs = in.snapshot.minGlyphs;
    const auto keep = [&](const FontItem& row) {
        if (!searchAndCategoryPass(row, p) || !makersPass(row, in))
            return false;
        // The glyph minimum counts in the favourites view alone; a collection shows a member with
        // 50 glyphs even when the minimum is 200.
        return !favoritesView || minGlyphs < 1 || row.glyphCount >= minGlyphs;
    };
    // Remote addresses are compared for Google rows but not for held ones. The row's favourite
    // flag is a shortcut that must not count in a collection, where it says nothing about
    // membership.
    const auto member = [&](const FontItem& row, bool withUrls) {
        if (favoritesView && row.isFavorite)
            return true;
        if (inSet(members, row.filePath))
            return true;
        return std::any_of(row.styles.cbegin(), row.styles.cend(), [&](const FontStyleItem& s) {
            return inSet(members, s.filePath) || (withUrls && inSet(members, s.remoteUrl));
        });
    };
    QList<FontItem> out;
    for (const FontItem& row : held) {
        if (member(row, false) && keep(row))
            out.append(row);
    }
    for (const FontItem& row : googleRows) {
        if (member(row, true) && keep(row))
            out.append(row);
    }
    applyTagFilter(out, in.activeFilterTags, in.tagPathKeys);
    applyFacetPass(out, in);
    out = groupOrFlatten(out, in);
    sortRowsLimited(out, in.sortMode);
    return out;
}

// Narrows rows already chosen for a view, so membership is not tested again. The order of the
// cached rows is kept, and the caller decides whether the glyph minimum applies.
QList<FontItem> refilterCachedViewRows(const QList<FontItem>& cached, const RowFilterInputs& in,
                                       bool applyGlyphMinimum)
{
    const Prepared p(in);
    QList<FontItem> out;
    for (const FontItem& row : cached) {
        if (searchAndCategoryPass(row, p) && makersPass(row, in))
            out.append(row);
    }
    applyTagFilter(out, in.activeFilterTags, in.tagPathKeys);
    applyFacetPass(out, in);
    const int minGlyphs = in.snapshot.minGlyphs;
    if (applyGlyphMinimum && minGlyphs > 0) {
        out.removeIf([&](const FontItem& row) {
            // The family is judged by its richest face: a row count of 150 with styles of 180 and
            // 260 passes a minimum of 250. This has to run before flattening, while the styles
            // still sit together in one row.
            int most = row.glyphCount;
            for (const FontStyleItem& s : row.styles)
                most = std::max(most, s.glyphCount);
            return most < minGlyphs;
        });
    }
    return groupOrFlatten(out, in);
}

// Mode 3, id "abc", 12 members and revision 7 give "mode3_colabc_count12_rev7". A change in any of
// the four values leads to another key, so an older cached list is no longer found.
QString pathListCacheKey(int filterMode, const QString& collectionId, int memberCount, int revision)
{
    // One multi-argument call, so a "%1" inside the id is never substituted.
    return QStringLiteral("mode%1_col%2_count%3_rev%4")
        .arg(QString::number(filterMode), collectionId, QString::number(memberCount), QString::number(revision));
}

QString activeViewCacheKey(int activeCount, int revision)
{
    // Chained calls are fine here because both values are numbers and cannot bring a "%2" into the
    // text: 4 and 9 give "mode1_active_4_rev9".
    return QStringLiteral("mode1_active_%1_rev%2").arg(activeCount).arg(revision);
}

// Doubles each single quote, so "it's" becomes "it''s". The surrounding quotes are not added; the
// caller writes them.
QByteArray escapeSqlQuotes(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        out.append(c);
        if (c == '\'')
            out.append('\'');
    }
    return out;
}

// The brackets keep an OR inside a clause from spreading over its neighbours: "a=1" followed by
// "b=2 OR c=3" gives "(a=1) AND (b=2 OR c=3)". An empty clause adds nothing, so no stray AND
// appears.
void appendWhereClause(QByteArray& where, const QByteArray& clause)
{
    if (clause.isEmpty())
        return;
    if (!where.isEmpty())
        where += " AND ";
    where += '(' + clause + ')';
}
