/*
 * Checks how catalogue JSON becomes family rows, download tasks and cached-copy lookups. The
 * fixture helpers build a small JSON document, pass it through the reader with the loopback
 * server's prefixes, and hand back the rows to compare. Other tests load the stored or built-in
 * catalogue through the normal entry point, where the set of known family names is shared state
 * that has to be reset before a different catalogue can be observed. The cache tests write files
 * first and load afterwards, because the folder listing is a snapshot taken at load time.
 */
#include "google/GoogleCatalog.h"
#include "google/GoogleCatalogDocument.h"
#include "tests/google/GoogleTestSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// Adds catalogue helpers to the shared fixture. They depend on the endpoints that SetUp points at
// the loopback server, so the prefixes differ from run to run and expected addresses must be built
// with cdn() or server->base(), not written out.
class CatalogTest : public GoogleTest {
protected:
    // Builds the reader's context from the endpoints current at the time of the call, so a test
    // that changes endpoints has to do so before calling read().
    Google::GoogleCatalogContext context() const
    {
        const auto endpoints = Google::GoogleEndpoints::current();
        Google::GoogleCatalogContext ctx;
        ctx.rawPrefix = endpoints.rawPrefix().toStdString();
        ctx.cdnPrefix = endpoints.cdnPrefix().toStdString();
        // The endpoints are captured by value because the callback outlives this function's local
        // variable. A reference capture would dangle as soon as the context is returned.
        ctx.isAllowedUrl = [endpoints](const std::string& u) { return endpoints.isAllowed(QString::fromStdString(u)); };
        return ctx;
    }
    // Serialises the document and reads it back as text, so the tests go through the parser as
    // well as the row building. The default variable list is an empty JSON object, which leaves
    // the entry itself to show whether a family is variable.
    std::vector<Google::GoogleFamilyEntry> read(const nlohmann::json& doc, const std::string& variable = "{}")
    {
        const std::string text = doc.dump();
        return Google::readGoogleCatalog(text, Google::parseVariableFamilies(variable), context()).rows;
    }
    std::string cdn(const std::string& path) const { return cdnUrl(QString::fromStdString(path)).toStdString(); }
};

}  // namespace

TEST_F(CatalogTest, CategoriesAndGlyphEstimates)
{
    // One input entry with the values its row should get. Rows are matched to cases by index, so
    // no entry here may be one the reader drops, or the later comparisons would shift.
    struct Case {
        const char* family;
        const char* category;
        std::vector<std::string> subsets;
        const char* expectedCategory;
        int classification;
        int glyphs;
    };
    // The estimate depends on more than the subsets. Latin alone gives 250 for Delta, and adding
    // latin-ext and cyrillic gives 650 for Alpha. "Noto Sans SC Extra" also lists just latin, yet
    // its name raises it to 44666, and "Noto Sans" reaches 3700 with no subsets. Beta and Gamma
    // share the same subsets, but Display gives 8500 where Serif gives 20500.
    const std::vector<Case> cases = {
        {"Alpha", "Sans Serif", {"latin", "latin-ext", "cyrillic"}, "Sans-Serif", 1, 650},
        {"Noto Sans SC Extra", "Sans Serif", {"latin"}, "Sans-Serif", 1, 44666},
        {"Noto Sans", "Sans Serif", {}, "Sans-Serif", 1, 3700},
        {"Beta", "Display", {"chinese-simplified", "latin"}, "Decorative", 7, 8500},
        {"Gamma", "Serif", {"chinese-simplified", "latin"}, "Serif", 0, 20500},
        {"Delta", "Monospace", {"latin"}, "Monospace", 5, 250},
        {"Epsilon", "Color", {"latin"}, "Color", -1, 250},
    };
    // Starting from an explicit array makes push_back append each brace list as an object of its
    // own.
    nlohmann::json doc = nlohmann::json::array();
    for (const Case& c : cases)
        doc.push_back({{"family", c.family}, {"category", c.category}, {"subsets", c.subsets}});
    const auto rows = read(doc);
    // A fatal check, since the loop below indexes rows by the position of the case.
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rows[i].category, cases[i].expectedCategory) << cases[i].family;
        EXPECT_EQ(rows[i].classification, cases[i].classification) << cases[i].family;
        EXPECT_EQ(rows[i].glyphCount, cases[i].glyphs) << cases[i].family;
        // Numbers follow catalogue order and start at 1, so index 0 has fontId 1.
        EXPECT_EQ(rows[i].fontId, int(i) + 1);
    }
    // Row 5 is Delta (Monospace) and row 6 is Epsilon (Color). The flags and the format follow
    // from the category here, as the entries set neither of them directly.
    EXPECT_TRUE(rows[5].isMonospace);
    EXPECT_TRUE(rows[6].isColor);
    EXPECT_EQ(rows[6].format, "COLOR");
}

TEST_F(CatalogTest, VariableItalicFileServesRomanStyles)
{
    // All three variants point at the italic file. The upright one has to be redirected to the
    // matching roman file, which means dropping "-Italic" and keeping the axis part:
    // Family-Italic[wght].ttf becomes Family[wght].ttf.
    const std::string italic = cdn("ofl/family/Family-Italic[wght].ttf");
    nlohmann::json doc = nlohmann::json::array();
    doc.push_back({{"family", "Family"},
                   {"downloadUrl", italic},
                   {"variants", {{{"name", "Bold"}, {"url", italic}}, {{"name", "Bold Italic"}, {"url", italic}},
                                 {{"name", "Oblique"}, {"url", italic}}}}});
    const auto rows = read(doc);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].styles.size(), 3u);
    // The entry passes no variable flag and the variable list is empty, so the bracketed axis in
    // the file name is what is left to mark the family as variable.
    EXPECT_TRUE(rows[0].isVariable);
    // Variable files keep the CDN address, unlike the static styles in the next test, which move
    // to the raw host.
    EXPECT_EQ(rows[0].styles[0].filePath, cdn("ofl/family/Family[wght].ttf"));
    EXPECT_EQ(rows[0].styles[0].remoteUrl, rows[0].styles[0].filePath);
    EXPECT_EQ(rows[0].styles[1].filePath, italic);
    // "Oblique" counts as slanted just as "Italic" does, so it keeps the italic file.
    EXPECT_EQ(rows[0].styles[2].filePath, italic);
    // With no Regular among the variants, the upright Bold is chosen as the style the row shows.
    EXPECT_EQ(rows[0].subfamily, "Bold");
}

TEST_F(CatalogTest, StaticStylesAreFetchedFromTheRawHostFirst)
{
    // The same CDN address serves all variants, so the test isolates two things: the switch of
    // host, and the choice of the style shown.
    const std::string url = cdn("ofl/a/A-Regular.ttf");
    nlohmann::json doc = {{{"family", "A"},
                           {"variants",
                            {{{"name", "Thin"}, {"url", url}}, {{"name", "Light"}, {"url", url}},
                             {{"name", "Italic"}, {"url", url}}}}}};
    const auto rows = read(doc);
    ASSERT_EQ(rows.size(), 1u);
    // The raw form puts the branch in its own path segment ("fonts/main") where the CDN form
    // writes "fonts@main", so the prefix is replaced as a whole and only the part from "ofl/" is
    // kept.
    const std::string raw = (server->base() + "/raw/google/fonts/main/ofl/a/A-Regular.ttf").toStdString();
    EXPECT_EQ(rows[0].styles[0].filePath, raw);
    EXPECT_EQ(rows[0].styles[0].remoteUrl, raw);
    EXPECT_EQ(rows[0].subfamily, "Light");  // no Regular: the first without Italic, Thin, ExtraLight
}

TEST_F(CatalogTest, ValuesThatAreNotAllowedAddressesAreDropped)
{
    // Three kinds of address the endpoints refuse: a bare local path, an https address on a host
    // that is not configured, and a file URL. The row itself must survive, with the addresses left
    // empty.
    nlohmann::json doc = {{{"family", "A"},
                           {"variants",
                            {{{"name", "Regular"}, {"url", "/etc/passwd"}},
                             {{"name", "Bold"}, {"url", "https://evil.example/a.ttf"}},
                             {{"name", "Black"}, {"url", "file:///home/user/font.ttf"}}}}}};
    const auto rows = read(doc);
    ASSERT_EQ(rows.size(), 1u);
    for (const auto& style : rows[0].styles) {
        EXPECT_TRUE(style.filePath.empty()) << style.styleName;
        EXPECT_TRUE(style.remoteUrl.empty()) << style.styleName;
    }
}

TEST_F(CatalogTest, MalformedEntryEndsTheReadingAndBlankNamesTakeNoNumber)
{
    // Five entries give two rows. "First" takes number 1, the blank name is skipped without using
    // one, and "Second" takes 2. "Broken" has text where a boolean belongs, which stops the
    // reading, so "Never" is not reached although it is well formed. Rows read before the stop are
    // kept.
    nlohmann::json doc = nlohmann::json::array();
    doc.push_back({{"family", "First"}});
    doc.push_back({{"family", "   "}});
    // The JSON library writes 812.0 with its decimal point, so it is parsed back as a
    // floating-point number and not as an integer. The row falls back to the estimate of 250.
    doc.push_back({{"family", "Second"}, {"glyphCount", 812.0}});
    doc.push_back({{"family", "Broken"}, {"isColor", "yes"}});
    doc.push_back({{"family", "Never"}});
    const auto rows = read(doc);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].family, "Second");
    EXPECT_EQ(rows[1].fontId, 2);
    EXPECT_EQ(rows[1].glyphCount, 250);  // a count with a fraction is ignored
    // Text that is not JSON at all is reported through the parsed flag, whereas a malformed entry
    // merely shortens the list.
    EXPECT_FALSE(Google::readGoogleCatalog("not json", {}, context()).parsed);
}

TEST_F(CatalogTest, StoredCatalogueReplacesTheBuiltInOnlyAboveTheLimit)
{
    // Tries both sides of the limit. A file of exactly the minimum size leaves the built-in
    // catalogue in use, and one byte more makes the stored one replace it.
    for (qint64 size : {Google::kStoredCatalogMinimumBytes, Google::kStoredCatalogMinimumBytes + 1}) {
        std::string text = R"([{"family":"Stored Only","pad":")";
        // Pads the text to the exact size wanted. The 3 stands for the closing quote, brace and
        // bracket appended on the next line, so prefix + padding + 3 equals size. Changing the
        // closing text means changing this number too.
        text += std::string(std::size_t(size) - text.size() - 3, 'x');
        text += "\"}]";
        ASSERT_EQ(qint64(text.size()), size);
        writeTextFile(Google::storedCatalogPath().toStdString(), text);
        // Forgets the family names kept from an earlier load. Without this the second round could
        // still answer from the first round's catalogue.
        Google::resetGoogleCatalogFamilies();
        const auto load = Google::loadGoogleCatalog();
        const bool stored = size > Google::kStoredCatalogMinimumBytes;
        ASSERT_TRUE(load.parsed);
        // One comparison covers both directions: the single "Stored Only" row must be there above
        // the limit and must not be there at the limit.
        EXPECT_EQ(load.rows.size() == 1 && load.rows[0].family == "Stored Only", stored) << size;
        // The lookup ignores surrounding spaces and letter case, so " stored only " matches
        // "Stored Only".
        EXPECT_EQ(Google::isGoogleCatalogFamily(" stored only "), stored) << size;
    }
    // The names outlive the fixture, so they are dropped here to keep this catalogue from reaching
    // the next test.
    Google::resetGoogleCatalogFamilies();
}

TEST_F(CatalogTest, BuiltInCatalogueLoads)
{
    // Replaces the loopback endpoints from SetUp with those read from the settings, so the
    // built-in addresses are judged against the normal hosts.
    Google::GoogleEndpoints::reloadFromSettings();
    Google::resetGoogleCatalogFamilies();
    const auto load = Google::loadGoogleCatalog();
    ASSERT_TRUE(load.parsed);
    // Lower bounds instead of exact counts let the built-in catalogue be updated without touching
    // the test, while a reading that stops early at a malformed entry would still show.
    EXPECT_GT(load.rows.size(), 1900u);
    EXPECT_TRUE(Google::isGoogleCatalogFamily("  Roboto "));
    EXPECT_FALSE(Google::isGoogleCatalogFamily(""));
    std::size_t variable = 0, withFiles = 0;
    for (const auto& row : load.rows) {
        variable += row.isVariable;
        withFiles += !row.filePath.empty();
    }
    EXPECT_GT(variable, 500u);
    // Any row without a file address breaks this equality, so one unusable entry in the whole
    // catalogue is enough to fail.
    EXPECT_EQ(withFiles, load.rows.size());
}

TEST_F(CatalogTest, MalformedDownloadEntriesCostOnlyThemselves)
{
    // Unlike the row reader, which stops at a malformed entry, the task reader steps over it. Of
    // five entries, the number 42, the numeric downloadUrl and the blank name are skipped, which
    // gives the count of 3. "Last" still becomes a task although it has no address.
    nlohmann::json doc = nlohmann::json::array();
    doc.push_back({{"family", "First"}, {"downloadUrl", "https://fonts.gstatic.com/a.ttf"}});
    doc.push_back(42);
    doc.push_back({{"family", "Broken"}, {"downloadUrl", 7}});
    doc.push_back({{"family", "  "}});
    doc.push_back({{"family", "Last"}});
    // Starts as the opposite of what is expected, so the check proves that the call wrote it.
    bool readable = false;
    std::size_t skipped = 0;
    const auto tasks = Google::catalogDownloadTasks(doc.dump(), &readable, &skipped);
    EXPECT_TRUE(readable);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].family, "First");
    EXPECT_EQ(tasks[1].family, "Last");
    EXPECT_EQ(skipped, 3u);

    // Valid JSON that is not an array counts as unreadable, which tells it apart from a catalogue
    // that merely has no tasks.
    EXPECT_TRUE(Google::catalogDownloadTasks("{}", &readable, &skipped).empty());
    EXPECT_FALSE(readable);
}

namespace {

TEST(CatalogFromMetadata, VariantsAreNamedFromTheWeightScale)
{
    // Keys are weights, with a trailing "i" for italic. "400i" becomes plain "Italic" since
    // Regular is left out of the name, while "700i" becomes "Bold Italic". The JSON object keeps
    // its keys sorted as text, so the variants come out in that order whatever the order written
    // here.
    const nlohmann::json metadata = {
        {"familyMetadataList",
         {{{"family", "Demo Sans"},
           {"category", "SANS_SERIF"},
           {"fonts",
            {{"100", {}}, {"400", {}}, {"400i", {}}, {"700i", {}}, {"900", {}}, {"0400", {}}, {"950", {}}}}}}}};
    const auto converted = Google::catalogFromMetadata(metadata.dump(), "", "https://cdn.example/");
    ASSERT_TRUE(converted);
    const auto catalog = nlohmann::json::parse(*converted);
    // The family name yields two path parts: "Demo Sans" gives the folder "demosans" and the file
    // prefix "DemoSans". Spaces also go from the style, so "Bold Italic" ends in
    // "-BoldItalic.ttf".
    ASSERT_EQ(catalog.size(), 1u);
    std::vector<std::pair<std::string, std::string>> variants;
    for (const auto& v : catalog[0]["variants"])
        variants.emplace_back(v["name"].get<std::string>(), v["url"].get<std::string>());
    // Codes outside the nine named weights ("0400", "950") give no variant.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Thin", "https://cdn.example/ofl/demosans/DemoSans-Thin.ttf"},
        {"Regular", "https://cdn.example/ofl/demosans/DemoSans-Regular.ttf"},
        {"Italic", "https://cdn.example/ofl/demosans/DemoSans-Italic.ttf"},
        {"Bold Italic", "https://cdn.example/ofl/demosans/DemoSans-BoldItalic.ttf"},
        {"Black", "https://cdn.example/ofl/demosans/DemoSans-Black.ttf"},
    };
    EXPECT_EQ(variants, expected);
}

}  // namespace

// A catalogue load lists the cache folder once and asks the listing for every
// style; the listing must find exactly what the file-system lookups find.
TEST(GoogleCacheListing, FindsWhatTheFileSystemLookupFinds)
{
    // Lays out one file for each way a copy can be recognised: by family and style, by family name
    // alone, by the hash of an address, and by a local path. The folder and the link carry the
    // names of copies, to test entries that are not regular files.
    const std::filesystem::path cache = makeTempDir("google-listing") / "GoogleFontsCache";
    std::filesystem::create_directories(cache / "nested");
    const QString dir = QString::fromStdString(cache.string());
    const QString remote = QStringLiteral("https://fonts.example/ofl/a/A-Regular.ttf");
    const QString alternate = QStringLiteral("https://fonts.example/ofl/a/A-Alt.ttf");
    writeTextFile(cache / Google::namedFileName("Named", "Bold").toStdString(), "x");
    writeTextFile(cache / "Plain.ttf", "x");
    writeTextFile(cache / Google::hashFileName(alternate).toStdString(), "x");
    writeTextFile(cache / "local.ttf", "x");
    writeTextFile(cache / "nested" / "deep.ttf", "x");
    std::filesystem::create_directories(cache / Google::namedFileName("Folder", "Regular").toStdString());
    std::filesystem::create_symlink(cache / "local.ttf", cache / Google::namedFileName("Linked", "Regular").toStdString());

    // Holds no expected path. The file-system lookup on the same arguments is the reference, so a
    // change to the lookup rules has to be made in both forms.
    struct Case {
        const char* name;
        QString url, alternate, family, style;
    };
    const Case cases[] = {
        {"named copy of a style", remote, {}, "Named", "Bold"},
        {"no copy of another style", remote, {}, "Named", "Italic"},
        {"Regular under the family name alone", remote, {}, "Plain", "Regular"},
        {"the family name alone is only Regular", remote, {}, "Plain", "Bold"},
        {"copy known by its alternate address", remote, alternate, "Unknown", "Regular"},
        {"local path inside the cache", dir + "/local.ttf", {}, {}, {}},
        {"local path in a folder of the cache", dir + "/nested/deep.ttf", {}, {}, {}},
        {"local path outside the cache", QStringLiteral("/etc/hostname"), {}, {}, {}},
        {"a folder is no copy", remote, {}, "Folder", "Regular"},
        {"a link named like a copy", remote, {}, "Linked", "Regular"},
        {"no address at all", {}, {}, "Named", "Bold"},
    };
    // Taken after all the files are written, since the listing describes the folder as it was at
    // this moment.
    const Google::CacheListing listing = Google::CacheListing::read(dir);
    for (const Case& c : cases)
        EXPECT_EQ(Google::resolveLocalFontFileIn(listing, c.url, c.alternate, c.family, c.style),
                  Google::resolveLocalFontFileIn(dir, c.url, c.alternate, c.family, c.style))
            << c.name;

    // Once no copy is known by its address the listing looks for none, and
    // must still agree with the file system.
    std::filesystem::remove(cache / Google::hashFileName(alternate).toStdString());
    // A second snapshot, taken after the hash-named file is gone. The first still reports hash
    // names below because it does not follow later changes on disk.
    const Google::CacheListing named = Google::CacheListing::read(dir);
    EXPECT_FALSE(named.holdsHashNames());
    EXPECT_TRUE(listing.holdsHashNames());
    for (const Case& c : cases)
        EXPECT_EQ(Google::resolveLocalFontFileIn(named, c.url, c.alternate, c.family, c.style),
                  Google::resolveLocalFontFileIn(dir, c.url, c.alternate, c.family, c.style))
            << c.name << " (named copies only)";

    // Listing a folder that does not exist yields a usable listing in which nothing is found, so a
    // first run without a cache needs no special handling.
    const Google::CacheListing missing = Google::CacheListing::read(dir + "/absent");
    EXPECT_TRUE(Google::resolveLocalFontFileIn(missing, remote, alternate, "Named", "Bold").isEmpty());
}

// The built-in catalogue over a cache holding a few copies: the folder is
// listed once for the whole load, each style finds its own copy, and a row
// has the copy of the style it shows.
TEST_F(CatalogTest, ALoadListsTheCacheOnceAndEachStyleFindsItsCopy)
{
    // Loaded while the fresh cache is still empty, so filePath holds the remote addresses. They
    // are needed to work out hash names, and the row count serves as a reference for the second
    // load.
    const auto first = Google::loadGoogleCatalog();
    // Returns a pointer into load.rows, or null if the family is missing. It stays valid only as
    // long as that load lives and its rows are not changed.
    const auto rowOf = [](const Google::GoogleCatalogLoad& load, const std::string& family) {
        const auto it = std::find_if(load.rows.begin(), load.rows.end(),
                                     [&](const Google::GoogleFamilyEntry& row) { return row.family == family; });
        return it == load.rows.end() ? nullptr : &*it;
    };
    const auto addressOf = [&](const std::string& family, const std::string& style) {
        const Google::GoogleFamilyEntry* row = rowOf(first, family);
        if (row)
            for (const auto& s : row->styles)
                if (s.styleName == style)
                    return QString::fromStdString(s.filePath);
        return QString();
    };

    // Tells the row apart from its styles: rowHasCopy concerns the style the row shows, and
    // stylesWithCopy lists the styles that have a copy of their own.
    struct Case {
        const char* family;
        QString file;  // written in the cache; empty: nothing
        int bytes;
        bool rowHasCopy;
        std::vector<std::string> stylesWithCopy;
    };
    // This style's copy is stored under the hash of its address, so the name can be computed only
    // once the address is known from the first load.
    const QString byAddress = addressOf("Abhaya Libre", "Medium");
    ASSERT_FALSE(byAddress.isEmpty());
    // Almendra has a copy of Bold Italic, which is not the style its row shows, so the style is
    // marked and the row is not. Akatab.ttf carries no style and counts as Regular. ABeeZee's 8000
    // bytes are enough for a copy, while Almarai's 7999 are not, although its name is right.
    const Case cases[] = {
        {"ABeeZee", Google::namedFileName("ABeeZee", "Regular"), 8000, true, {"Regular"}},
        {"Alegreya Sans", Google::namedFileName("Alegreya Sans", "Regular"), 8000, true, {"Regular"}},  // not its first style
        {"Almendra", Google::namedFileName("Almendra", "Bold Italic"), 8000, false, {"Bold Italic"}},
        {"Abhaya Libre", Google::hashFileName(byAddress), 9000, false, {"Medium"}},
        {"Akatab", "Akatab.ttf", 8000, true, {"Regular"}},
        {"Almarai", Google::namedFileName("Almarai", "Regular"), 7999, false, {}},
        {"Alegreya SC", {}, 0, false, {}},
    };
    ASSERT_TRUE(Google::ensureCacheDirectory());
    for (const Case& c : cases)
        if (!c.file.isEmpty())
            writeTextFile(cacheFile(c.file).toStdString(), std::string(std::size_t(c.bytes), 'x'));

    int listings = 0;
    QString listed;
    // Passing the listing function in lets the test count the calls and see which folder was asked
    // for, while the real listing still does the work.
    const auto load = Google::loadGoogleCatalog([&](const QString& folder) {
        ++listings;
        listed = folder;
        return Google::CacheListing::read(folder);
    });
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(listed, Google::cacheDirectory());
    EXPECT_EQ(load.rows.size(), first.rows.size());
    for (const Case& c : cases) {
        const Google::GoogleFamilyEntry* row = rowOf(load, c.family);
        ASSERT_NE(row, nullptr) << c.family;
        EXPECT_FALSE(row->isVariable) << c.family;
        EXPECT_EQ(row->isDownloaded, c.rowHasCopy) << c.family;
        if (c.rowHasCopy) {
            EXPECT_EQ(QString::fromStdString(row->localPath), cacheFile(c.file)) << c.family;
            // Once a copy exists, filePath changes from the remote address to the local path, so
            // users of the row open the copy.
            EXPECT_EQ(row->filePath, row->localPath) << c.family;
        }
        // Collected in the row's style order and compared as a whole, so a copy wrongly given to a
        // second style fails just as a missing one does.
        std::vector<std::string> withCopy;
        for (const auto& s : row->styles) {
            if (s.isDownloaded) {
                withCopy.push_back(s.styleName);
                EXPECT_EQ(QString::fromStdString(s.localPath), cacheFile(c.file)) << c.family << " " << s.styleName;
            }
        }
        EXPECT_EQ(withCopy, c.stylesWithCopy) << c.family;
    }
    std::size_t rowsWithCopy = 0;
    for (const auto& row : load.rows)
        rowsWithCopy += row.isDownloaded;
    // Three cases expect a row copy: ABeeZee, Alegreya Sans and Akatab. Counting over the whole
    // load shows that no other family picked up one of these files.
    EXPECT_EQ(rowsWithCopy, 3u);
}
