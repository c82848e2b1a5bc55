// Whole identifications: a word drawn in a Debian font (samples made by
// tools/make-matcher-run-samples.sh), taken in, cut into letters, named and
// matched against a library of Debian fonts; the drawing font is among the
// first three, with and without the fingerprint index.
#include "tests/matcher/MatcherRunTestSupport.h"
#include "tests/matcher/MatcherTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace Kernova::Test {
namespace {

// The Debian fonts of the library (under 100, so the unindexed run renders
// every one).
std::vector<std::string> debianLibrary()
{
    std::vector<std::string> files;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
                               "/usr/share/fonts/opentype/urw-base35", "/usr/share/fonts/opentype/cantarell"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".ttf" || ext == ".otf")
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
};

const std::vector<Sample>& samples()
{
    static const std::vector<Sample> list = {
        {"design.png", "DESIGN", "DejaVu Serif"},
        {"design-q50.jpg", "DESIGN", "DejaVu Serif"},
        {"dejavu-serif-hb.png", "Rhythm", "DejaVu Serif"},
        {"liberation-mono.png", "Quartz", "Liberation Mono"},
        {"urw-bookman.png", "Harbour", "URW Bookman"},
        {"cantarell.png", "Hamburg", "Cantarell"},
        {"dejavu-sans-bold-oblique.png", "HOTEL", "DejaVu Sans"},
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

    // The families of the first three results for a sample.
    QStringList topThree(const Sample& sample)
    {
        FontMatcherController controller;
        controller.setEngine(library->engine.get(), library->db.get());
        controller.setSearchGoogleFonts(false);
        controller.loadImageFile(QString::fromStdString(fixturePath(std::string("matcher/") + sample.file).string()));
        EXPECT_TRUE(controller.hasImage()) << sample.file;
        controller.performSegmentation();
        EXPECT_EQ(controller.glyphList().size(), std::strlen(sample.word)) << sample.file;
        controller.distributeWord(QString::fromLatin1(sample.word));
        QSignalSpy finished(&controller, &FontMatcherController::matchFinished);
        controller.startMatching();
        EXPECT_TRUE(waitFor([&] { return finished.count() == 1; }, 120000)) << sample.file;
        QStringList families;
        const QVariantList results = controller.matchResults();
        for (int i = 0; i < results.size() && i < 3; ++i)
            families << results[i].toMap().value("family").toString();
        return families;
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
        const QStringList top = topThree(sample);
        EXPECT_TRUE(top.contains(QString::fromLatin1(sample.family)))
            << sample.file << (indexed ? " (indexed)" : " (not indexed)") << ": " << top.join(", ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(IndexState, MatcherEndToEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Indexed" : "NotIndexed"; });

}  // namespace
}  // namespace Kernova::Test
