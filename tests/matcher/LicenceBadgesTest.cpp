// Every licence badge says what the one classifier stored for the font's
// file: the catalogue card's title lookup, the matcher's result badge
// (whether or not the family is shown in a view) and the tier a new licence
// record starts from, over one table of fonts.
#include "catalog/organisation/FontLicenseStore.h"
#include "fontfile/LicenseClassifier.h"
#include "tests/matcher/MatcherRunTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    std::string file;  // a real font copied into the library; empty: a record made from the fields below
    const char* license = "";
    const char* copyright = "";
    uint16_t fsType = 0;
    const char* storedClass;
    const char* title;
    const char* tier;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        // TeX Gyre states its licence in the copyright line only.
        {"GUST Font License", "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf", "", "", 0,
         "opensource", "Open Source", "Open Source"},
        {"SIL Open Font License", fixtureFont("Cantarell-Regular.otf"), "", "", 0, "opensource", "Open Source",
         "Open Source"},
        // Bitstream Vera's terms with "DejaVu changes are in public domain".
        {"DejaVu", fixtureFont("DejaVuSans.ttf"), "", "", 0, "opensource", "Open Source", "Open Source"},
        {"no licence text", "", "", "Copyright 2020 Someone", 0, "unknown", "Unknown", "Desktop"},
        {"restricted embedding", "", "", "Copyright 2020 Someone", 0x0002, "commercial", "Commercial", "Desktop"},
        {"personal use", "", "Free for personal use only", "", 0, "personal", "Personal Use", "Personal"},
        // "Basil" holds "sil", "Summit" holds "mit": no word list reads them any more.
        {"words inside names", "", "Basil Summit Type Foundry EULA", "", 0, "commercial", "Commercial", "Desktop"},
    };
    return table;
}

class LicenceBadges : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTempDir("licence-badges");
        db = std::make_unique<FontDatabase>(dir);
        db->setFingerprintFunction(computeGlyphFingerprint);
        ASSERT_TRUE(db->initialize());
        int n = 0;
        for (const Case& c : cases()) {
            const std::string path = (dir / ("font" + std::to_string(n++) + (c.file.empty() ? ".ttf" : fs::path(c.file).extension().string()))).string();
            FontInfo info;
            if (c.file.empty()) {
                info.familyName = c.name;
                info.styleName = "Regular";
                info.format = "TTF";
                info.license = c.license;
                info.copyright = c.copyright;
                info.fsType = c.fsType;
                // What the parser stores for these fields.
                info.licenseCategory = classifyLicenseCategory(info.license, info.licenseUrl, info.copyright, false,
                                                               false, info.fsType);
            } else {
                ASSERT_TRUE(fs::exists(c.file)) << c.file << " (scripts/install-deps.sh installs it)";
                fs::copy_file(c.file, path);
                ASSERT_TRUE(parseFontFile(path, info)) << c.file;
            }
            info.filePath = path;
            ASSERT_TRUE(db->putFont(path, 100, 1000, info)) << c.name;
            paths.push_back(QString::fromStdString(path));
            families.push_back(QString::fromStdString(info.familyName));
        }
        library->classOfFile = [this](const QString& path) {
            const auto rows = db->getFontsByPaths({path.toStdString()});
            return rows.empty() ? QString() : QString::fromStdString(rows.front().licenseCategory);
        };
        matcher.setLibrary(library);
        licences.setDocumentPath(QString::fromStdString((dir / "font_licenses.json").string()));
        licences.setLicenceClassLookup(library->classOfFile);
    }

    fs::path dir;
    std::unique_ptr<FontDatabase> db;
    std::shared_ptr<FakeMatcherLibrary> library = std::make_shared<FakeMatcherLibrary>();
    FontMatcherController matcher{noFonts().engine, noFonts().db};
    FontLicenseStore licences;
    QStringList paths, families;
};

TEST_F(LicenceBadges, EveryBadgeReadsTheClassStoredForItsFile)
{
    for (std::size_t i = 0; i < cases().size(); ++i) {
        const Case& c = cases()[i];
        SCOPED_TRACE(c.name);
        const QString stored = library->classOfFile(paths[int(i)]);
        EXPECT_EQ(stored, c.storedClass);
        // The card: its row's stored class through the store's title table.
        EXPECT_EQ(licences.licenseBadge(stored, false, false).value("title").toString(), c.title);
        // The matcher: the same, whether the family is a row of the view or not.
        for (const QString& shown : {families[int(i)], QString()}) {
            library->rowFamily = shown;
            const QVariantMap badge = matcher.licenseInfo(paths[int(i)], families[int(i)]);
            EXPECT_EQ(badge.value("title").toString(), c.title) << "family shown: " << !shown.isEmpty();
            EXPECT_EQ(badge.value("category").toString(), c.storedClass);
        }
        // A new licence record: the tier of the stored class, whatever the
        // text handed to the dialog says.
        EXPECT_EQ(licences.guessTier(QStringLiteral("personal use only"), paths[int(i)], families[int(i)]), c.tier);
    }
}

// The same answer every time: nothing is guessed once and kept, so a file
// classified again shows its new class.
TEST_F(LicenceBadges, ABadgeFollowsTheStoredClass)
{
    const QString path = paths[3];  // "no licence text": unknown
    EXPECT_EQ(matcher.licenseInfo(path, families[3]).value("title").toString(), "Unknown");
    FontInfo info;
    info.familyName = families[3].toStdString();
    info.filePath = path.toStdString();
    info.license = "SIL Open Font License";
    info.licenseCategory = "opensource";
    ASSERT_TRUE(db->putFont(info.filePath, 200, 1000, info));
    EXPECT_EQ(matcher.licenseInfo(path, families[3]).value("title").toString(), "Open Source");
}

TEST(LicenceBadgeTable, ClassesOriginsAndFilesNotCatalogued)
{
    struct Row {
        const char* name;
        const char* storedClass;
        bool google, system;
        const char* title;
    };
    const Row rows[] = {
        {"open source", "opensource", false, false, "Open Source"},
        {"Google row whatever its class", "", true, false, "Open Source"},
        {"personal beats system", "personal", false, true, "Personal Use"},
        {"commercial system font", "commercial", false, true, "System"},
        {"unknown system font", "unknown", false, true, "System"},
        {"commercial", "commercial", false, false, "Commercial"},
        {"unknown is not commercial", "unknown", false, false, "Unknown"},
        {"no class stored", "", false, false, "Unknown"},
        {"class in capitals", "OpenSource", false, false, "Open Source"},
    };
    FontLicenseStore licences;
    for (const Row& r : rows)
        EXPECT_EQ(licences.licenseBadge(r.storedClass, r.google, r.system).value("title").toString(), r.title) << r.name;

    // The matcher's results outside the catalogue.
    FontMatcherController matcher{noFonts().engine, noFonts().db};
    matcher.setLibrary(std::make_shared<FakeMatcherLibrary>());
    EXPECT_EQ(matcher.licenseInfo(QString(), QStringLiteral("X")).value("title").toString(), "Unknown");
    EXPECT_EQ(matcher.licenseInfo(QStringLiteral("https://fonts.gstatic.com/s/lobster/v1/a.ttf"), "Lobster")
                  .value("title")
                  .toString(),
              "Open Source");
    EXPECT_EQ(matcher.licenseInfo(QStringLiteral("/tmp/cache/Lobster-Regular.ttf"), "Lobster", true)
                  .value("title")
                  .toString(),
              "Open Source");
}

}  // namespace
}  // namespace Kernova::Test
