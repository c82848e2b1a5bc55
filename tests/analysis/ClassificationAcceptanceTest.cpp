// The classes a designer would give Debian's fonts: every style of each
// family below, as installed by scripts/install-deps.sh, gets the family's
// class from the program's own pass steps (properties, sample sheet, the
// network it carries, the decision rules, the family step). And no text
// font of another script is filed as Dingbats & Ornaments.
#include "analysis/ClassificationPass.h"
#include "analysis/FontClassifier.h"
#include "fontfile/FontFileParser.h"
#include "platform/SystemFontDirectories.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

struct Expected {
    int classification;
    std::vector<const char*> families;
};

const std::vector<Expected>& acceptanceTable()
{
    static const std::vector<Expected> table = {
        {0,
         {"C059", "Caladea", "DejaVu Serif", "EB Garamond", "Liberation Serif", "Nimbus Roman", "P052", "URW Bookman",
          "TeX Gyre Termes", "TeX Gyre Pagella", "TeX Gyre Schola", "Noto Serif", "Noto Serif CJK JP"}},
        {1,
         {"DejaVu Sans", "Liberation Sans", "Nimbus Sans", "URW Gothic", "TeX Gyre Heros", "TeX Gyre Adventor",
          "Cantarell", "Carlito", "Lato", "Inter", "Open Sans", "Noto Sans", "Noto Sans Arabic",
          "Noto Sans Devanagari"}},
        {5, {"DejaVu Sans Mono", "Liberation Mono", "Nimbus Mono PS", "TeX Gyre Cursor", "Fira Code"}},
        {3, {"Lobster Two", "Z003", "TeX Gyre Chorus"}},
        {4, {"Blankenburg"}},
        {6, {"Comic Neue"}},
        {8, {"D050000L", "FontAwesome", "Standard Symbols PS"}},
    };
    return table;
}

QString lower(const std::string& s)
{
    return QString::fromStdString(s).toLower();
}

// Whether a stored family name is the listed one: the same name, or the name
// followed by a foundry's tag ("Blankenburg_UNZ1A").
bool isFamily(const QString& stored, const QString& listed)
{
    return stored == listed || (stored.startsWith(listed + QLatin1Char('_')));
}

bool isFontFile(const fs::path& p)
{
    const QString ext = lower(p.extension().string());
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}

// Every installed font file (face 0), parsed by the program's parser.
const std::vector<FontToClassify>& installedFonts()
{
    static const std::vector<FontToClassify> fonts = [] {
        std::vector<FontToClassify> out;
        std::set<std::string> seen;
        for (const std::string& dir : Platform::systemFontDirectories()) {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
                 it != end; it.increment(ec)) {
                if (ec || !it->is_regular_file(ec) || !isFontFile(it->path()))
                    continue;
                const std::string path = fs::canonical(it->path(), ec).string();
                if (ec || !seen.insert(path).second)
                    continue;
                FontInfo info;
                if (parseFontFile(path, info))
                    out.push_back({path, info.familyName, info.primaryScript});
            }
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.filePath < b.filePath; });
        return out;
    }();
    return fonts;
}

class Acceptance : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        classifier = FontClassifier::create().release();
        ASSERT_TRUE(loadClassificationNetwork(*classifier, 2));
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
    }
    static void TearDownTestSuite()
    {
        FT_Done_FreeType(library);
        delete classifier;
    }

    // The decisions of the styles of `family`, by file.
    static std::map<std::string, ClassificationDecision> decide(const std::vector<FontToClassify>& styles)
    {
        std::vector<ClassificationEvidence> evidence;
        std::vector<uint8_t> sheet;
        for (const FontToClassify& f : styles)
            evidence.push_back(gatherClassificationEvidence(library, classifier, f, sheet));
        const std::vector<ClassificationDecision> decisions = decideFamilyClassification(evidence);
        std::map<std::string, ClassificationDecision> byFile;
        for (std::size_t i = 0; i < styles.size(); ++i)
            byFile[styles[i].filePath] = decisions[i];
        return byFile;
    }

    static inline FontClassifier* classifier = nullptr;
    static inline FT_Library library = nullptr;
};

TEST_F(Acceptance, EveryStyleOfEachFamilyGetsTheClassADesignerWouldGive)
{
    ASSERT_FALSE(installedFonts().empty());
    int styles = 0;
    for (const Expected& row : acceptanceTable()) {
        for (const char* name : row.families) {
            const QString listed = QString::fromLatin1(name).toLower();
            std::map<std::string, std::vector<FontToClassify>> families;  // by stored family name
            for (const FontToClassify& f : installedFonts())
                if (isFamily(lower(f.familyName), listed))
                    families[f.familyName].push_back(f);
            ASSERT_FALSE(families.empty()) << name << " is not installed (scripts/install-deps.sh installs it)";
            for (const auto& [family, files] : families) {
                std::map<int, int> classes;
                for (const auto& [path, d] : decide(files)) {
                    ++styles;
                    ++classes[d.classification];
                    EXPECT_EQ(d.classification, row.classification) << family << ": " << path;
                }
                std::string summary;
                for (const auto& [code, n] : classes)
                    summary += " " + std::to_string(n) + " x class " + std::to_string(code);
                std::printf("%s: %zu styles:%s\n", family.c_str(), files.size(), summary.c_str());
            }
        }
    }
    RecordProperty("styles", styles);
}

// Families the catalogue files under a script other than Latin whose names
// hold no class word: their sheets show none of their letters, so they get
// no class rather than Dingbats & Ornaments.
TEST_F(Acceptance, NoTextFontOfAnotherScriptIsDingbats)
{
    std::map<std::string, std::vector<FontToClassify>> families;
    for (const FontToClassify& f : installedFonts())
        if (f.familyName.rfind("Noto ", 0) == 0 && !f.primaryScript.empty() && f.primaryScript != "latin"
            && f.primaryScript != "symbol")
            families[f.familyName].push_back(f);
    ASSERT_GT(families.size(), 20u) << "fonts-noto-core is installed by scripts/install-deps.sh";
    for (const auto& [family, files] : families)
        for (const auto& [path, d] : decide(files))
            EXPECT_NE(d.classification, 8) << family << " (" << files.front().primaryScript << "): " << path;
}

}  // namespace
}  // namespace Kernova::Test
