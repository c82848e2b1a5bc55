// The catalogue model's in-memory views and filter commands: sort changes
// over stub rows, the favourites and Active views, the clearing commands,
// classification results and control, and the maker and search suggestions.
#include "library/organisation/CollectionStore.h"
#include "tests/catalog/CatalogTestSupport.h"
#include "tests/catalog/DejaVuCatalogue.h"

#include <QSignalSpy>

#include <filesystem>
#include <map>
#include <fstream>

namespace {

using Kernova::Test::CatalogTest;
using Kernova::Test::familyName;

// Adds a collection store and a catalogue model to the shared catalogue fixture. A test fills the
// database, builds the model with make() or makeWith(), gives it commands and then calls
// tasks.runAll(), since work the model hands to the pool waits in that queue until the test runs
// it. Checks made before runAll() therefore see the state with the work still pending.
class FilterModel : public CatalogTest {
protected:
    void SetUp() override
    {
        // The queue is emptied and the model dropped before the base class sets up its part, so no
        // task or model from before can work on the new state.
        tasks.runAll();
        model.reset();
        CatalogTest::SetUp();
        store = std::make_unique<CollectionStore>(Kernova::Test::makeTempDir("filter-store"));
        (void)store->load();
    }
    void TearDown() override
    {
        // Pending tasks run while the model still exists, and the model then goes before the
        // fixture members it was built from.
        tasks.runAll();
        model.reset();
    }
    // Takes the services by value, so a test can change a copy first. The model receives a bare
    // pointer to the store, which the fixture keeps owning and which must outlive the model.
    void makeWith(CatalogServices s)
    {
        model = std::make_unique<FontCatalogModel>(std::move(s));
        model->setCollectionStore(store.get());
    }
    void make() { makeWith(servicesWithQueue()); }
    // Has to spell a path just as addFamilies() stores it, because tests look up database rows and
    // set favourites by it. fileOf(190, 1) is the second style of family 190.
    static std::string fileOf(int family, int style = 0)
    {
        return "/fonts/" + familyName(family) + "-" + std::to_string(style) + ".ttf";
    }
    // Returns the visible rows in view order, read through the test access class and not through
    // model roles, so that fields such as hydrated can be checked.
    QList<FontItem> shown() { return FontCatalogModelTestAccess::rows(*model); }
    QStringList families()
    {
        QStringList out;
        for (const FontItem& row : shown())
            out << row.family;
        return out;
    }
    // Declared before the model, so it is destroyed after it and the model's pointer to it stays
    // valid to the end.
    std::unique_ptr<CollectionStore> store;
    std::unique_ptr<FontCatalogModel> model;
};

TEST_F(FilterModel, SortChangeOverStubRowsReloadsAndLosesNoFamily)
{
    addFamilies(200);
    make();
    load(*model);
    const QList<FontItem> first = shown();
    ASSERT_EQ(first.size(), 200);
    // Without at least one stub among the 200 rows the sort changes below would not exercise the
    // reload, so the test stops here.
    ASSERT_TRUE(std::any_of(first.begin(), first.end(), [](const FontItem& r) { return !r.hydrated; }));

    // The starting mode 0 comes last, so the way back to it from fully loaded rows is covered too.
    // For that mode only the number of families is checked, not whether the rows are hydrated.
    for (int mode : {3, 2, 4, 1, 0}) {
        model->setSortMode(mode);
        tasks.runAll();
        const QList<FontItem> rows = shown();
        EXPECT_EQ(rows.size(), 200) << "sort " << mode;
        if (mode != 0) {
            EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const FontItem& r) { return r.hydrated; }))
                << "sort " << mode;
        }
    }
}

TEST_F(FilterModel, RecentlyUsedSortsByLastUse)
{
    addFamilies(5);
    make();
    load(*model);
    // Usage is recorded under the family name in lower case. It goes straight to the database
    // after the rows were loaded, so the sort has to pick it up from there.
    ASSERT_TRUE(db->recordUsage(QString::fromStdString(familyName(3)).toLower().toStdString(), "apply"));
    model->setSortMode(5);
    tasks.runAll();
    ASSERT_EQ(shown().size(), 5);
    // Family 3 is neither first nor last of the five by name, so its place at the top must come
    // from the recorded use.
    EXPECT_EQ(shown().first().family.toStdString(), familyName(3));
    EXPECT_GT(shown().first().lastUsedTime, 0);
}

TEST_F(FilterModel, RecentViewSearchesItsOwnFamiliesNotTheLibrary)
{
    addFamilies(5);
    make();
    load(*model);  // the whole library is held, in full
    ASSERT_TRUE(db->recordUsage(QString::fromStdString(familyName(3)).toLower().toStdString(), "apply"));
    // Mode 10 is the view of recently used families. Only family 3 has a recorded use, so one row
    // is expected.
    model->setFilterMode(10);
    tasks.runAll();
    const QStringList recent = {QString::fromStdString(familyName(3))};
    ASSERT_EQ(families(), recent);
    // The generated names share the word "family", so a search that ran over the library would
    // bring in the other four as well.
    model->setSearchQuery(QStringLiteral("family"));
    tasks.runAll();
    EXPECT_EQ(families(), recent);
    // A sort change must also work on the view's own rows and not fall back to the held library.
    model->setSortMode(3);
    tasks.runAll();
    EXPECT_EQ(families(), recent);
}

TEST_F(FilterModel, FavouritesAreFoundWhetherTheHeldRowsAreStubsOrNot)
{
    addFamilies(200);
    make();
    load(*model);  // most of the library are stubs now
    // Favourites are stored as file paths. One is a first style near the start of the list, the
    // other a second style near its end, so the view must find a family through any of its styles
    // and wherever its row stands.
    store->setFavorites({fileOf(3), fileOf(190, 1)}, true);
    model->setFilterMode(2);
    tasks.runAll();
    const QStringList expected = {QString::fromStdString(familyName(3)), QString::fromStdString(familyName(190))};
    EXPECT_EQ(families(), expected);
    // Typing in the view filters the view's own rows; nothing drops out
    // because a family was a stub in the library.
    model->setSearchQuery(QStringLiteral("family 00190"));
    tasks.runAll();
    EXPECT_EQ(families(), QStringList{expected[1]});
    // The search is cleared before the sort change, so that both favourites are back and their
    // order can be compared.
    model->setSearchQuery(QString());
    tasks.runAll();
    model->setSortMode(1);
    tasks.runAll();
    // Sort mode 1 turns the order round: family 190 now comes before family 3, while the first
    // list had 3 in front.
    EXPECT_EQ(families(), (QStringList{expected[1], expected[0]}));
    for (const FontItem& row : shown())
        EXPECT_TRUE(row.isFavorite);
}

TEST_F(FilterModel, FavouriteFileMissingFromTheDatabaseIsParsedOnThePoolAndStored)
{
    const std::filesystem::path source = std::string(Kernova::Test::kDejaVuFolder) + "/DejaVuSansMono.ttf";
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    // The copy gets a path the database has no record of. Its file name also differs from its
    // family name, so the expected "DejaVu Sans Mono" can only come from parsing the file.
    const std::filesystem::path loose = Kernova::Test::makeTempDir("filter-loose") / "Loose.ttf";
    std::filesystem::copy_file(source, loose);
    addFamilies(2);
    make();
    load(*model);
    store->setFavorites({loose.string()}, true);
    model->setFilterMode(2);
    // Nothing is parsed before the pool runs: the view is built there.
    EXPECT_GT(tasks.size(), 0u);
    // One run of the queue must both build the view and store the parsed font, as the two kinds of
    // check below follow without another run.
    tasks.runAll();
    ASSERT_EQ(families(), QStringList{QStringLiteral("DejaVu Sans Mono")});
    // The row must be complete, with the styles read from the file, and not just a name.
    EXPECT_FALSE(shown().first().styles.isEmpty());
    EXPECT_EQ(db->getFontsByPaths({loose.string()}).size(), 1u);  // stored in the background
    // A search in the view keeps the favourite that no library row holds.
    model->setSearchQuery(QStringLiteral("mono"));
    tasks.runAll();
    EXPECT_EQ(families(), QStringList{QStringLiteral("DejaVu Sans Mono")});
}

TEST_F(FilterModel, ActiveViewListsActiveFilesOutsideTheDatabaseButNoSystemFont)
{
    const std::filesystem::path source = std::string(Kernova::Test::kDejaVuFolder) + "/DejaVuSerif.ttf";
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    const std::filesystem::path loose = Kernova::Test::makeTempDir("filter-active") / "ActiveLoose.ttf";
    std::filesystem::copy_file(source, loose);
    addFamilies(2);
    CatalogServices s = servicesWithQueue();
    // An activated file of our own, and a system font the session holds.
    s.activeFontPaths = [loose, source] { return std::vector<std::string>{loose.string(), source.string()}; };
    // The callback has to be in place before this call, which moves the services into the model.
    makeWith(s);
    load(*model);
    model->setFilterMode(1);
    EXPECT_TRUE(shown().isEmpty());  // built on the pool, not here
    tasks.runAll();
    // Two paths are active and both files hold the same family, yet one row is expected, because
    // the installed file is left out as a system font.
    ASSERT_EQ(families(), QStringList{QStringLiteral("DejaVu Serif")});
    // The family name cannot tell the copy from the installed file, so the path is what proves
    // that the right one was kept.
    EXPECT_EQ(shown().first().filePath.toStdString(), loose.string());
    EXPECT_TRUE(shown().first().isActivated);
    // Searching the view filters the cached rows without a rebuild.
    model->setSearchQuery(QStringLiteral("nothing"));
    // The queue is read without running it first: the search must have filtered the rows directly,
    // and the empty list below must already be in place.
    EXPECT_EQ(tasks.size(), 0u);
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(FilterModel, ActiveViewListsTheActiveFaceOfACollectionOnly)
{
    // The second face of a collection is active: the view lists its family,
    // active, and not the file's other face.
    const std::filesystem::path pair = Kernova::Test::makeTempDir("filter-active-face") / "Pair.ttc";
    std::filesystem::copy_file(Kernova::Test::fixturePath("generated/collection.ttc"), pair);
    addFamilies(2);
    CatalogServices s = servicesWithQueue();
    // The suffix after # picks a face inside the collection file, counted from 0, so "#1" is the
    // second face. The bare path would not say which face is active.
    s.activeFontPaths = [pair] { return std::vector<std::string>{pair.string() + "#1"}; };
    makeWith(s);
    load(*model);
    model->setFilterMode(1);
    tasks.runAll();
    ASSERT_EQ(families(), QStringList{QStringLiteral("Kernova Collection Two")});
    EXPECT_TRUE(shown().first().isActivated);
    // Guards against a row made for the file itself or for a face that could not be named.
    for (const FontItem& row : shown())
        EXPECT_FALSE(row.family.trimmed().isEmpty());
}

TEST_F(FilterModel, ClearAllPropertyFiltersKeepsTheGrouping)
{
    // Files that exist: a view of one row per style lists only those.
    const std::filesystem::path folder = Kernova::Test::makeTempDir("filter-grouping");
    std::vector<Kernova::CachedFontEntry> entries;
    // Three families with two styles each give six rows when listed per style and would give three
    // when grouped, so the count alone tells which grouping is in force.
    for (int f = 0; f < 3; ++f) {
        for (const char* style : {"Regular", "Bold"}) {
            const std::filesystem::path file = folder / (familyName(f) + "-" + style + ".ttf");
            // One byte is enough, because the names and styles come from the entries below and the
            // file merely has to exist.
            std::ofstream(file) << "x";
            entries.push_back(Kernova::Test::styleEntry(familyName(f), style, file.string()));
        }
    }
    ASSERT_TRUE(db->putBatch(entries));
    make();
    load(*model);
    model->setGroupByFamily(false);
    tasks.runAll();
    ASSERT_EQ(shown().size(), 6);
    // Sets one property filter, so that the clearing call has something to clear.
    model->setFilterWeight(1);
    tasks.runAll();
    // The spy is created after the weight filter has run, so it counts only resets caused by
    // clearing.
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    model->clearAllPropertyFilters();
    tasks.runAll();
    EXPECT_EQ(shown().size(), 6);  // still one row per style
    EXPECT_GE(reset.count(), 1);

    // This second call finds nothing set and must not send a change signal.
    QSignalSpy changed(model.get(), &FontCatalogModel::filterWeightChanged);
    model->clearAllPropertyFilters();  // nothing set: nothing happens
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(FilterModel, CountersAndFacetCommands)
{
    make();
    // The first text is blank and counts for nothing. The second text, the 10, and the first flag
    // count one each, and the last two flags are both formats and count one together, which makes
    // four.
    model->applyAdvancedFilters(QStringLiteral("   "), QStringLiteral("Adobe"), {}, 10, {}, true, false, true, true);
    EXPECT_EQ(model->activePropertyFilterCount(), 4);  // foundry, glyphs, variable, OTF+TTF once
    EXPECT_TRUE(model->hasActiveFilters());
    model->setFacetColor(true);
    model->setFacetVariable(true);
    // Facets have a counter of their own: it shows the two set here and not the four property
    // filters applied before.
    EXPECT_EQ(model->activeFacetCount(), 2);
    QSignalSpy facets(model.get(), &FontCatalogModel::facetFiltersChanged);
    model->clearFacets();
    EXPECT_EQ(model->activeFacetCount(), 0);
    // The second call has nothing left to clear. The spy must hold one signal after both calls, so
    // clearing two facets at once also signals once.
    model->clearFacets();
    EXPECT_EQ(facets.count(), 1);
}

TEST_F(FilterModel, ClassificationBatchWritesEachListThroughItsOwnKeys)
{
    make();
    // Builds a row with one Regular style whose path is also the row's path, /lib/C.ttf for "C",
    // which is how the classification result below finds it.
    auto row = [](int id, const QString& name) {
        FontItem r;
        r.familyId = id;
        r.family = name;
        r.filePath = QStringLiteral("/lib/%1.ttf").arg(name);
        FontStyleItem s;
        s.styleName = QStringLiteral("Regular");
        s.filePath = r.filePath;
        r.styles = {s};
        return r;
    };
    const QList<FontItem> held = {row(1, QStringLiteral("A")), row(2, QStringLiteral("B")), row(3, QStringLiteral("C"))};
    // The visible rows in another order than the held ones.
    FontCatalogModelTestAccess::setRows(*model, held, {held[2], held[0]});
    // The held list is A, B, C and the visible one is C, A. The result is for C, which is row 2 of
    // the first and row 0 of the second, so an index found in one list would miss or overrun the
    // other.
    Kernova::ClassificationItem item;
    item.filePath = QStringLiteral("/lib/C.ttf");
    item.classification = 7;
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->applyClassificationBatch({item});
    const QList<FontItem> visible = shown();
    // The class and the category text must change together: 7 is shown as "Decorative".
    EXPECT_EQ(visible[0].classification, 7);
    EXPECT_EQ(visible[0].category, QStringLiteral("Decorative"));
    // 255 stands for a row without a class, so A has been left alone in both lists.
    EXPECT_EQ(visible[1].classification, 255);
    const QList<FontItem> all = FontCatalogModelTestAccess::allRows(*model);
    EXPECT_EQ(all[2].classification, 7);
    EXPECT_EQ(all[0].classification, 255);
    ASSERT_EQ(changed.count(), 1);
    // The signal has to name the row views can see, 0, and not C's place in the held list, 2.
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 0);
}

TEST_F(FilterModel, ManualClassification)
{
    addFamilies(2);
    make();
    load(*model);
    const QString path = QString::fromStdString(fileOf(1));
    struct Case {
        int category;
        bool writes;
    };
    // 9 and -1 lie outside the range of classes and must be refused without queueing anything. 5
    // comes before 0 on purpose, as the stored monospace flag checked below is left over from it.
    for (const Case& c : {Case{9, false}, Case{-1, false}, Case{5, true}, Case{0, true}}) {
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        model->setManualClassification(path, c.category);
        // Read before the queue runs, since a write shows up here only as a waiting task. After
        // runAll() the queue would be empty in either case.
        EXPECT_EQ(tasks.size() > 0, c.writes) << c.category;
        tasks.runAll();
        EXPECT_EQ(changed.count(), c.writes ? 1 : 0) << c.category;
    }
    const std::vector<Kernova::DbFontRecord> stored = db->getFontsByPaths({fileOf(1)});
    ASSERT_EQ(stored.size(), 1u);
    // The last accepted class, 0, is what remains. It is a real class and must not be mistaken for
    // "not set".
    EXPECT_EQ(stored[0].classification, 0);
    EXPECT_TRUE(stored[0].isMonospace);  // the row's flag from the earlier class 5 is sent along
    const int row = model->findFontByFamily(QString::fromStdString(familyName(1)));
    // The model's row must agree with the database, not just the stored record.
    EXPECT_EQ(read(*model, row, FontCatalogModel::ClassificationRole).toInt(), 0);
}

TEST_F(FilterModel, ClassificationRunStates)
{
    make();
    QSignalSpy changed(model.get(), &FontCatalogModel::aiClassificationChanged);
    EXPECT_FALSE(model->isAiModelLoaded());  // no worker attached
    model->onClassificationStarted(3);
    EXPECT_EQ(model->aiClassificationStatusText(), QStringLiteral("Visual AI: Analyzing 0 / 3 fonts..."));
    // 2 of 3 is 66.67 percent, and the expected text shows 66, so the share is cut off and not
    // rounded.
    model->onClassificationProgress(2, 3);
    EXPECT_EQ(model->aiClassificationStatusText(), QStringLiteral("Visual AI: Analyzed 2 / 3 fonts (66%)..."));
    model->onClassificationFinished(3);
    EXPECT_FALSE(model->isAiClassifying());
    // Finishing does not move the counter: it stays at the last reported 2, while the text takes
    // its 3 from the argument of the finish call.
    EXPECT_EQ(model->aiClassificationCurrent(), 2);
    EXPECT_EQ(model->aiClassificationStatusText(), QStringLiteral("Visual AI: Complete (3 fonts analyzed)."));
    // One signal each for the start, the progress and the finish. Reading the status sends none.
    EXPECT_EQ(changed.count(), 3);
    model->stopAiClassification();  // no worker: nothing to stop
}

TEST_F(FilterModel, MakerSuggestionsStopAtTheLimit)
{
    make();
    // Asking before publishAutocompleteSuggestions() has delivered the lists must give an empty
    // answer and not fail.
    EXPECT_TRUE(model->getFilteredFoundrySuggestions(QString()).isEmpty());  // nothing read yet
    std::vector<Kernova::AutocompleteEntry> designers;
    // The counts fall from 12 to 1, so the list goes in with the most used name first, and the
    // expected results keep that order.
    for (int i = 0; i < 12; ++i)
        designers.push_back({"Designer " + std::to_string(i), 12 - i});
    designers.push_back({"Matthew Carter", 1});
    model->publishAutocompleteSuggestions(designers, {{"Monotype", 4}});
    struct Case {
        const char* text;
        int limit;
        QStringList expected;
    };
    // Empty text returns the first names up to the limit. "  THEW " shows that blanks are trimmed,
    // case is ignored and a match may lie inside a name. "designer 1" also finds 10 and 11. A
    // limit of 0 still gives one name.
    const std::vector<Case> cases = {
        {"", 8, {"Designer 0", "Designer 1", "Designer 2", "Designer 3", "Designer 4", "Designer 5", "Designer 6",
                 "Designer 7"}},
        {"  THEW ", 8, {"Matthew Carter"}},
        {"designer 1", 8, {"Designer 1", "Designer 10", "Designer 11"}},
        {"designer", 0, {"Designer 0"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const QVariant& v : model->getFilteredDesignerSuggestions(QString::fromLatin1(c.text), c.limit))
            got << v.toMap().value(QStringLiteral("name")).toString();
        EXPECT_EQ(got, c.expected) << c.text;
    }
    // Foundries are searched in their own list, the second argument of the publishing call, and
    // not among the designers.
    EXPECT_EQ(model->getFilteredFoundrySuggestions(QStringLiteral("mono")).size(), 1);
    // A name of blanks counts as no name and must not match fonts that lack a foundry.
    EXPECT_TRUE(model->getFontsByFoundry(QStringLiteral("   ")).isEmpty());
}

TEST_F(FilterModel, MakerDirectoryAndFamiliesFromTheDatabase)
{
    const std::vector<std::string> stored = Kernova::Test::storeFolderFonts(*db, Kernova::Test::kDejaVuFolder);
    if (stored.empty())
        GTEST_SKIP() << "DejaVu fonts are not installed";
    make();
    const QVariantList foundries = model->getFoundryDirectory();
    const QVariantList designers = model->getDesignerDirectory();
    // Installed fonts may name makers of one kind only, so one of the two directories may be empty
    // but not both.
    ASSERT_FALSE(foundries.isEmpty() && designers.isEmpty());
    const QVariantList& directory = foundries.isEmpty() ? designers : foundries;
    const QString name = directory.first().toMap().value(QStringLiteral("name")).toString();
    // The lookup has to be of the same kind as the directory the name was taken from, hence the
    // same condition as above.
    const QVariantList families = foundries.isEmpty() ? model->getFontsByDesigner(name, 100)
                                                      : model->getFontsByFoundry(name, 100);
    ASSERT_FALSE(families.isEmpty());
    for (const QVariant& f : families) {
        const QVariantMap m = f.toMap();
        // The model is never loaded in this test. Families come straight from the database, and -1
        // says that there is no catalogue row to point to.
        EXPECT_EQ(m.value(QStringLiteral("catalogIndex")).toInt(), -1);
        EXPECT_FALSE(m.value(QStringLiteral("filePath")).toString().isEmpty());
    }
}

TEST_F(FilterModel, SearchSuggestionsStopAtFourOfEachKind)
{
    make();
    // A blank query gives a map with hasMatches alone, without empty lists beside it.
    EXPECT_EQ(model->getSearchSuggestions(QStringLiteral("   ")), (QVariantMap{{QStringLiteral("hasMatches"), false}}));
    // Six matching collections are two more than the limit, so a missing limit would show as 6.
    for (int i = 0; i < 6; ++i)
        store->createCollection("Client " + std::to_string(i), "", "#ffffff");
    QVariantMap got = model->getSearchSuggestions(QStringLiteral("client"));
    EXPECT_EQ(got.value(QStringLiteral("collections")).toList().size(), 4);
    // No tag has been created yet, so hasMatches below is true because of the collections alone.
    EXPECT_TRUE(got.value(QStringLiteral("tags")).toList().isEmpty());
    EXPECT_TRUE(got.value(QStringLiteral("hasMatches")).toBool());
    for (int i = 0; i < 6; ++i)
        model->createTag(QStringLiteral("client tag %1").arg(i));
    got = model->getSearchSuggestions(QStringLiteral("CLIENT"));
    EXPECT_EQ(got.value(QStringLiteral("collections")).toList().size(), 4);
    // The limit applies to each kind separately: four collections and four tags come back
    // together, eight in all.
    EXPECT_EQ(got.value(QStringLiteral("tags")).toList().size(), 4);
}

// Over the catalogue of the installed fonts: the licence badge each card
// shows is what the licence filters select. A card reads the class stored
// with its font from the font's details (a Google row is open source); it
// says "Open Source", "Personal Use", or otherwise "Commercial" (or "System"),
// which the filters split into "Commercial" and "Unknown". Each family is
// selected by the filter of its badge and by no other.
TEST_F(FilterModel, EveryCardsLicenceBadgeIsWhatTheLicenceFiltersSelect)
{
    if (Kernova::Test::storeFolderFonts(*db, "/usr/share/fonts", true).empty())
        GTEST_SKIP() << "no installed fonts";
    make();
    load(*model);
    const int rows = model->rowCount();
    ASSERT_GT(rows, 0);
    // Every row completed, as each card's row is when the card shows.
    model->ensureRangeHydrated(0, rows - 1);
    // Completing the rows is queued work. It must run before the loop below reads paths and
    // details from them.
    tasks.runAll();
    std::map<QString, QString> badgeOf;  // family -> "opensource", "personal" or "other"
    for (int row = 0; row < rows; ++row) {
        const QString family = read(*model, row, FontCatalogModel::FamilyRole).toString();
        const QString path = read(*model, row, FontCatalogModel::FilePathRole).toString();
        ASSERT_FALSE(path.isEmpty()) << family.toStdString();
        const QString category =
            model->getComprehensiveFontDetails(row, path).value(QStringLiteral("licenseCategory")).toString().toLower();
        const bool google = read(*model, row, FontCatalogModel::IsGoogleRole).toBool();
        // A Google row counts as open source whatever its stored class. Everything that is neither
        // open source nor personal, an empty class included, falls under "other".
        badgeOf[family] = google || category == QLatin1String("opensource") ? QStringLiteral("opensource")
                          : category == QLatin1String("personal")            ? QStringLiteral("personal")
                                                                              : QStringLiteral("other");
    }
    // Two filters share the badge "other", as the card does not tell commercial and unknown apart.
    const std::pair<const char*, const char*> filters[] = {{"Open Source (OFL)", "opensource"},
                                                           {"Personal Use Only", "personal"},
                                                           {"Commercial", "other"},
                                                           {"Unknown", "other"}};
    std::map<QString, int> timesSelected;
    for (const auto& [filter, badge] : filters) {
        model->applyAdvancedFilters({}, {}, {}, 0, QString::fromLatin1(filter), false, false, false, false);
        tasks.runAll();
        for (const QString& family : families()) {
            ++timesSelected[family];
            // A family that was not in the catalogue has no entry in badgeOf. The lookup then
            // yields an empty string, which equals none of the badges, so such a family fails here
            // too.
            EXPECT_EQ(badgeOf[family], QString::fromLatin1(badge))
                << family.toStdString() << " is selected by \"" << filter << "\" but its card says "
                << badgeOf[family].toStdString();
        }
    }
    // Catches what the badge comparison cannot: 0 means that no filter finds the family, and 2
    // that, for example, both "Commercial" and "Unknown" select it although either one fits its
    // badge.
    for (const auto& [family, badge] : badgeOf)
        EXPECT_EQ(timesSelected[family], 1) << family.toStdString() << " (" << badge.toStdString() << ")";
}

}  // namespace
