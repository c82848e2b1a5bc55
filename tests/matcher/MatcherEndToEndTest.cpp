// Whole identifications: a word drawn in a Debian font (samples made by
// tools/make-matcher-run-samples.sh), taken in, cut into letters, named and
// matched against a library of Debian fonts; the drawing font is among the
// first three, with and without the fingerprint index, on one row with a
// font drawn from the same outlines (TeX Gyre Bonum beside URW Bookman).
#include "tests/matcher/MatcherRunTestSupport.h"
#include "tests/matcher/MatcherTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace Kernova::Test {
namespace {

// The Debian fonts of the library (under 100, so the unindexed run renders
// every one), with TeX Gyre Bonum, drawn from the outlines of URW Bookman.
std::vector<std::string> debianLibrary()
{
    std::vector<std::string> files;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
                               "/usr/share/fonts/opentype/urw-base35", "/usr/share/fonts/opentype/cantarell",
                               "/usr/share/fonts/opentype/lobster", "/usr/share/texmf/fonts/opentype/public/tex-gyre"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string ext = entry.path().extension().string();
            const std::string name = entry.path().filename().string();
            if ((ext == ".ttf" || ext == ".otf")
                && (name.rfind("texgyre", 0) != 0 || name.rfind("texgyrebonum", 0) == 0))
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Sample {
    const char* file;
    const char* word;
    const char* family;  // the drawing font's family as the catalogue names it
    const char* alike = nullptr;  // a font drawn from the same outlines, named on the same row
    bool close = true;            // the best result is a close match
};

const std::vector<Sample>& samples()
{
    static const std::vector<Sample> list = {
        {"design.png", "DESIGN", "DejaVu Serif"},
        {"design-q50.jpg", "DESIGN", "DejaVu Serif"},
        {"dejavu-serif-hb.png", "Rhythm", "DejaVu Serif"},
        {"liberation-mono.png", "Quartz", "Liberation Mono"},
        {"urw-bookman.png", "Harbour", "URW Bookman", "TeX Gyre Bonum"},
        {"cantarell.png", "Hamburg", "Cantarell"},
        {"dejavu-sans-bold-oblique.png", "HOTEL", "DejaVu Sans"},
        // Slanted letters sharing columns, and two joined by a stroke.
        // The slant estimate finds these script capitals upright, and the
        // italic font is marked down: first, but under a close match.
        {"lobster-two-design.png", "DESIGN", "Lobster Two", nullptr, false},
        {"nimbus-roman-italic-design.png", "DESIGN", "Nimbus Roman"},
        {"dejavu-serif-hamburg-48.png", "Hamburg", "DejaVu Serif"},
        {"dejavu-serif-hamburg-96.png", "Hamburg", "DejaVu Serif"},
        {"dejavu-serif-hamburg-200.png", "Hamburg", "DejaVu Serif"},
    };
    return list;
}

class MatcherEndToEnd : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite()
    {
        library = std::make_unique<MatcherLibraryDb>(debianLibrary());
    }
    static void TearDownTestSuite() { library.reset(); }

    // The first three results for a sample, the whole image as the crop.
    QVariantList topThree(const Sample& sample)
    {
        FontMatcherController controller(*library->engine, *library->db);
        controller.setSearchGoogleFonts(false);
        controller.loadImageFile(QString::fromStdString(fixturePath(std::string("matcher/") + sample.file).string()));
        EXPECT_TRUE(controller.hasImage()) << sample.file;
        controller.setCropX(0);
        controller.setCropY(0);
        controller.setCropWidth(controller.sourceImageWidth());
        controller.setCropHeight(controller.sourceImageHeight());
        controller.setPredictedWord(QString::fromLatin1(sample.word));
        controller.performSegmentation();
        EXPECT_EQ(controller.glyphList().size(), std::strlen(sample.word)) << sample.file;
        QSignalSpy finished(&controller, &FontMatcherController::matchFinished);
        controller.startMatching();
        EXPECT_TRUE(waitFor([&] { return finished.count() == 1; }, 120000)) << sample.file;
        EXPECT_EQ(controller.closeMatchFound(), sample.close) << sample.file;
        return controller.matchResults().mid(0, 3);
    }

    static std::unique_ptr<MatcherLibraryDb> library;
};

std::unique_ptr<MatcherLibraryDb> MatcherEndToEnd::library;

TEST_P(MatcherEndToEnd, DrawingFontIsInTheTopThree)
{
    ASSERT_TRUE(library->ok);
    ASSERT_LT(library->db->getFastCatalogSummary(-1, 0).size(), 100u);
    const bool indexed = GetParam();
    if (indexed) {
        std::vector<FontInfo> fonts;
        for (const std::string& path : library->db->getUnindexedFingerprintPaths(-1))
            fonts.push_back(fontAt(path));
        library->engine->buildFingerprintIndex(fonts, {}, {}, {});
        ASSERT_GT(library->db->getFingerprintIndexedCount(), 50);
    }
    for (const Sample& sample : samples()) {
        const QVariantList top = topThree(sample);
        QStringList shown;
        bool found = false;
        bool alikeFound = sample.alike == nullptr;
        for (const QVariant& entry : top) {
            const QVariantMap row = entry.toMap();
            const QString family = row.value("family").toString();
            const QString alike = row.value("sameOutlines").toString();
            shown << family + " " + row.value("scoreFormatted").toString()
                         + (alike.isEmpty() ? QString() : " (same outlines: " + alike + ")");
            const bool drawing = family == QLatin1String(sample.family) || alike.contains(QLatin1String(sample.family));
            found = found || drawing;
            // The font of the same outlines is named on the same row.
            if (sample.alike && drawing)
                alikeFound = family == QLatin1String(sample.alike) || alike.contains(QLatin1String(sample.alike));
        }
        EXPECT_TRUE(alikeFound) << sample.file << ": " << shown.join(", ").toStdString();
        EXPECT_TRUE(found) << sample.file << (indexed ? " (indexed)" : " (not indexed)") << ": "
                           << shown.join(", ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(IndexState, MatcherEndToEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Indexed" : "NotIndexed"; });

}  // namespace
}  // namespace Kernova::Test
