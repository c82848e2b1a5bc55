// What the user chose to see, on its own: which choices narrow the view and
// how they are counted, the preview text the cards show, and switching to a
// collection.
#include "catalog/filter/CatalogViewState.h"
#include "catalog/filter/FilterState.h"
#include "catalog/filter/ViewCaches.h"
#include "fontfile/SampleTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Property = CatalogViewState::Property;

// The three answers are independent. A weight gives active, 1 and unfiltered; a class gives
// active, 1 and not unfiltered; a category gives active, 0 and not unfiltered. Code that took
// isUnfiltered for the opposite of hasActiveFilters would go wrong on the weight.
TEST(CatalogViewState, WhatNarrowsTheViewAndHowItIsCounted)
{
    struct Case {
        const char* name;
        std::function<void(CatalogViewState&)> choose;
        bool active;
        int counted;
        bool unfiltered;
    };
    // Wraps a setter of AdvancedFilters fields as a choose function. The setter is captured by
    // value, since the returned function is kept in the table after this call has ended.
    // setAdvanced receives a whole struct, so fields the setter leaves alone arrive with their
    // defaults.
    const auto advanced = [](auto set) {
        return [set](CatalogViewState& v) {
            CatalogViewState::AdvancedFilters a;
            set(a);
            v.setAdvanced(a);
        };
    };
    // Counting goes by kind of choice, not by field: isOtf and isTtf together make 1, isVariable
    // and isColor make 2. A search, a category, another view, a facet or a tag makes the filters
    // active but adds 0.
    const std::vector<Case> cases = {
        {"nothing", [](CatalogViewState&) {}, false, 0, true},
        {"every category", [](CatalogViewState& v) { v.setCategoryFilter(QStringLiteral("All")); }, false, 0, true},
        {"a category", [](CatalogViewState& v) { v.setCategoryFilter(QStringLiteral("Serif")); }, true, 0, false},
        {"a blank search", [](CatalogViewState& v) { v.setSearchQuery(QStringLiteral("  ")); }, true, 0, true},
        {"a search", [](CatalogViewState& v) { v.setSearchQuery(QStringLiteral("sans")); }, true, 0, false},
        {"another view", [](CatalogViewState& v) { v.setFilterMode(ActiveView); }, true, 0, true},
        {"a weight", [](CatalogViewState& v) { v.setProperty(Property::Weight, 3); }, true, 1, true},
        {"a class", [](CatalogViewState& v) { v.setProperty(Property::Classification, 2); }, true, 1, false},
        {"both formats count once", advanced([](auto& a) { a.isOtf = a.isTtf = true; }), true, 1, true},
        {"variable and colour count apart", advanced([](auto& a) { a.isVariable = a.isColor = true; }), true, 2,
         true},
        {"a blank designer counts nothing", advanced([](auto& a) { a.designer = QStringLiteral(" "); }), true, 0,
         true},
        {"a maker, a script and a glyph minimum", advanced([](auto& a) {
             a.foundry = QStringLiteral("URW");
             a.script = QStringLiteral("Greek");
             a.minGlyphs = 1;
         }),
         true, 3, true},
        {"a facet", [](CatalogViewState& v) { v.setFacetColor(true); }, true, 0, true},
        {"a tag", [](CatalogViewState& v) { v.setActiveFilterTags({QStringLiteral("t1")}); }, true, 0, true},
        {"all of them cleared", [](CatalogViewState& v) {
             // Search, category, view, property, advanced filter and tag are each set before
             // clearAll, so one of them left behind would show in the three answers.
             v.setSearchQuery(QStringLiteral("sans"));
             v.setCategoryFilter(QStringLiteral("Serif"));
             v.setFilterMode(ActiveView);
             v.setProperty(Property::Case, 1);
             CatalogViewState::AdvancedFilters a;
             a.license = QStringLiteral("opensource");
             v.setAdvanced(a);
             v.setActiveFilterTags({QStringLiteral("t1")});
             v.clearAll();
         },
         false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogViewState view;
        c.choose(view);
        EXPECT_EQ(view.hasActiveFilters(), c.active);
        EXPECT_EQ(view.activePropertyFilterCount(), c.counted);
        EXPECT_EQ(view.isUnfiltered(), c.unfiltered);
    }

    CatalogViewState view;
    view.setProperty(Property::Monospace, 1);
    view.setFacetVariable(true);
    const CatalogFilterSnapshot snapshot = view.snapshot();
    EXPECT_EQ(snapshot.monospace, 1);
    EXPECT_EQ(snapshot.weight, -1);
    EXPECT_TRUE(view.asksForVariable()) << "the facet asks for variable fonts";
    EXPECT_FALSE(view.asksForColour());
    // The return value tells whether there was a property to reset: the monospace choice makes the
    // first call true, and the second finds nothing. The variable facet survives both.
    EXPECT_TRUE(view.resetProperties());
    EXPECT_FALSE(view.resetProperties()) << "none was left to reset";
    EXPECT_EQ(view.activeFacetCount(), 1) << "facets are not property filters";
}

TEST(CatalogViewState, TheCardsShowTheCustomTextElseTheScriptsSampleElseThePangram)
{
    const QString pangram = QString::fromUtf8(Kernova::kDefaultSampleText);
    // The sample is looked up under "greek" while the view is given "Greek", so the script case
    // also covers a difference in letter case. An empty sample would leave that case with nothing
    // to tell apart, hence the assertion.
    const QString greek = QString::fromStdString(Kernova::sampleTextForScript("greek"));
    ASSERT_FALSE(greek.isEmpty());
    struct Case {
        const char* name;
        QString custom;
        QString script;
        QString shown;
        bool fromScriptOrPangram;
    };
    const Case cases[] = {
        {"nothing chosen", QString(), QString(), pangram, true},
        {"a script", QString(), QStringLiteral("Greek"), greek, true},
        {"a script without a sample", QString(), QStringLiteral("Klingon"), pangram, true},
        {"a custom text, trimmed", QStringLiteral("  Hello "), QStringLiteral("Greek"), QStringLiteral("Hello"), false},
        {"the pangram typed is no custom text", pangram, QStringLiteral("Greek"), greek, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogViewState view;
        CatalogViewState::AdvancedFilters a;
        a.script = c.script;
        view.setAdvanced(a);
        view.setCustomPreviewText(c.custom);
        // False means that a custom text wins. "  Hello " with the script Greek shows "Hello", but
        // the pangram typed as custom text counts as none, so the Greek sample is shown.
        EXPECT_EQ(view.choosePreviewText(), c.fromScriptOrPangram);
        EXPECT_EQ(view.previewText(), c.shown);
        EXPECT_EQ(view.hasCustomPreviewText(), !c.fromScriptOrPangram);
    }

    CatalogViewState view;
    EXPECT_FALSE(view.setCustomPreviewText(pangram)) << "no custom text either way";
    EXPECT_TRUE(view.setCustomPreviewText(QStringLiteral("Hello")));
    view.choosePreviewText();
    EXPECT_FALSE(view.choosePangramUnlessCustom());
    EXPECT_EQ(view.previewText(), QStringLiteral("Hello"));
}

TEST(CatalogViewState, ACollectionIsShownInItsOwnViewAndTagsToggle)
{
    CatalogViewState view;
    EXPECT_TRUE(view.showCollection(QStringLiteral("c1")));
    EXPECT_EQ(view.filterMode(), CollectionView);
    EXPECT_FALSE(view.showCollection(QStringLiteral("c1"))) << "already shown";
    // The collection asked for next is the same as before, but the view has left CollectionView,
    // so showCollection has something to change and returns true again.
    view.setFilterMode(LibraryView);
    EXPECT_TRUE(view.showCollection(QStringLiteral("c1"))) << "shown again from another view";
    EXPECT_FALSE(view.setGridColumns(0)) << "one column is the least";
    EXPECT_TRUE(view.setGridColumns(9));
    EXPECT_EQ(view.gridColumns(), 6);

    // tagsToggling works out a new list and leaves the held one alone: after "a" is toggled away,
    // the second call still starts from a and b, and puts the new tag at the end.
    view.setActiveFilterTags({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(view.tagsToggling(QStringLiteral("a")), QStringList{QStringLiteral("b")});
    EXPECT_EQ(view.tagsToggling(QStringLiteral("c")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

// A build of the Active rows that a newer one replaced is dropped; the
// newer one's rows are held once it arrives.
TEST(ViewCaches, OnlyTheNewestActiveBuildIsKept)
{
    ViewCaches caches;
    EXPECT_TRUE(caches.beginActiveBuild(QStringLiteral("3:0")));
    EXPECT_FALSE(caches.beginActiveBuild(QStringLiteral("3:0"))) << "that build is on its way";
    EXPECT_TRUE(caches.beginActiveBuild(QStringLiteral("4:0")));
    EXPECT_FALSE(caches.finishActiveBuild(QStringLiteral("3:0"))) << "replaced by the newer build";
    EXPECT_FALSE(caches.activeRowsAre(QStringLiteral("3:0")));
    EXPECT_TRUE(caches.finishActiveBuild(QStringLiteral("4:0")));
    EXPECT_TRUE(caches.activeRowsAre(QStringLiteral("4:0")));
    // Finishing "4:0" ended its pending state, so the same key is accepted again, unlike the
    // second "3:0" above, which came while that build was still pending.
    EXPECT_TRUE(caches.beginActiveBuild(QStringLiteral("4:0"))) << "a later build of the same set may run again";
}

}  // namespace
