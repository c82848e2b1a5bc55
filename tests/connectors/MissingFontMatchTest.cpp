// Matching missing fonts against the library: the names, the scoring tiers,
// reading reports and the resolver's decisions over fake services.
#include "connectors/ConnectorMessages.h"
#include "connectors/MissingFontMatch.h"
#include "connectors/MissingFontResolver.h"
#include "connectors/MissingFontsReport.h"
#include "connectors/PeerText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Kernova::Connectors;
using Kernova::FontNameMatch;

namespace {

// Tests how missing fonts are matched: names are cleaned into a query, candidates are scored and
// ranked, report text is parsed under limits, and resolveMissingFonts decides what happens to each
// font. Most tests are tables whose rows isolate one rule. The candidate helper takes path,
// family, PostScript name, style and full name in that order, and serves both the scoring rows and
// FakeLibrary. FakeLibrary stands in for the database, the file checks and the activator, so a
// resolver test sets its members first and then passes services() on.
FontNameMatch candidate(const char* path, const char* family, const char* ps, const char* style, const char* full)
{
    return {path, family, ps, style, full};
}

}  // namespace

TEST(MissingFontNames, QueriesAreCleanedOneWordAtATime)
{
    struct Case {
        const char* name;
        const char* family;
        const char* style;
        const char* ps;
        MissingFontQuery expected;
    };
    // At most one style word leaves the end of the family: Foo Bold Italic becomes Foo Bold with
    // the style Italic. A word goes only after a separator, so FooBold stays whole, and a family
    // that is just Bold is not emptied. A PostScript name that is empty or merely repeats the
    // spaced family is rebuilt without spaces, plus a hyphen and the style unless that is Regular.
    const Case cases[] = {
        {"style word taken off the family", "Arial Bold", "", "", {"Arial", "Bold", "Arial-Bold"}},
        {"only the last word goes", "Foo Bold Italic", "", "Foo", {"Foo Bold", "Italic", "Foo"}},
        {"suffix and hyphen go", "Foo-Regular", "Regular", "Foo-Regular", {"Foo", "Regular", "Foo-Regular"}},
        {"ps rebuilt with the style", "My Font", "Bold", "My Font", {"My Font", "Bold", "MyFont-Bold"}},
        {"ps rebuilt without Regular", "My Font", "Regular", "My Font", {"My Font", "Regular", "MyFont"}},
        {"family from the ps", "", "", "Foo-Bold", {"Foo", "Bold", "Foo-Bold"}},
        {"a one-word family stays", "Bold", "", "", {"Bold", "", "Bold"}},
        {"no separator, no cut", "FooBold", "", "", {"FooBold", "", "FooBold"}},
    };
    for (const Case& c : cases) {
        const MissingFontQuery q = cleanMissingFontQuery(c.family, c.style, c.ps);
        EXPECT_EQ(q.family, c.expected.family) << c.name;
        EXPECT_EQ(q.style, c.expected.style) << c.name;
        EXPECT_EQ(q.postscript, c.expected.postscript) << c.name;
    }
}

TEST(MissingFontNames, HelpersTreatNonAsciiBytesAsSymbols)
{
    // The compact form lowers the case and drops white space, tabs included; the alphanumeric form
    // drops the hyphen as well.
    EXPECT_EQ(compactFontName(" Foo\tBar "), "foobar");
    EXPECT_EQ(alnumFontName("Foo-Bar 2"), "foobar2");
    // The accented letter is two bytes outside ASCII and counts as a symbol, while a plain space
    // does not.
    EXPECT_TRUE(hasSymbolChars("Caf\xc3\xa9"));
    EXPECT_FALSE(hasSymbolChars("Foo Bar"));
    EXPECT_TRUE(isRegularStyleName("") && isRegularStyleName("Book") && !isRegularStyleName("Bold"));
    // The ratio is the shorter length over the longer one. For foo against foob it is 3/4, which
    // is above 0.7, so there the minimum length alone makes the match fail.
    EXPECT_TRUE(isPrefixNameMatch("quicksand", "quicksandpro"));  // 9/12
    EXPECT_FALSE(isPrefixNameMatch("foo", "foob"));                // too short
    EXPECT_FALSE(isPrefixNameMatch("abcdefg", "abcdefghijk"));     // 7/11 < 0.7
}

TEST(MissingFontScoring, TiersAndFuzzyScores)
{
    struct Case {
        const char* name;
        MissingFontQuery query;
        FontNameMatch c;
        int expected;  // 0: dropped
    };
    // Each row spoils the tiers above the one it aims at. In the family and style row the
    // candidate's PostScript name is FooX-Bold, so the 1000 for an equal name cannot apply and 980
    // is left. Names are compared without case or spaces, so foo equals Foo and FooBold equals Foo
    // Bold. An empty query style and Book both count as regular, which gives 950.
    const Case cases[] = {
        {"equal PostScript name, however long", {"X", "", "Some-Very-Long-Name"},
         candidate("/l/a.otf", "Completely Different Family", "Some-Very-Long-Name", "Bold", "Other"), 1000},
        {"full name equals the ps", {"Foo", "Bold", "Foo Bold"}, candidate("/l/a.otf", "Q", "Q-B", "B", "FooBold"), 1000},
        {"family and style", {"Foo", "Bold", "Foo-Bold"}, candidate("/l/a.otf", "Foo", "FooX-Bold", "Bold", "x"), 980},
        {"family, both regular", {"Foo", "", "Foo-Reg"}, candidate("/l/a.otf", "foo", "FooX", "Book", "x"), 950},
        {"family only", {"Foo", "Bold", "Foo-Bold"}, candidate("/l/a.otf", "Foo", "FooX-Black", "Black", "x"), 900},
        {"file stem equals the ps", {"Bar", "Bold", "Foo-Bold"}, candidate("/l/Foo-Bold.otf", "Q", "Q", "Black", "x"), 850},
        {"file stem equals the family", {"Foo", "Bold", "Zed"}, candidate("/l/Foo.ttf", "Q", "Q", "Black", "x"), 800},
        {"Quicksand against Quicksand Pro", {"Quicksand", "Bold", "Quicksand-Bold"},
         candidate("/l/QuicksandPro-Bold.otf", "Quicksand Pro", "QuicksandPro-Bold", "Bold", "Quicksand Pro Bold"), 270},
        {"unrelated names are dropped", {"Foo", "Bold", "Foo-Bold"}, candidate("/l/z.otf", "Zed", "Zed", "Bold", "Zed"), 0},
    };
    for (const Case& c : cases) {
        const std::optional<int> score = scoreCandidate(c.query, c.c);
        // A dropped candidate has no score at all; value_or turns that into the 0 used in the
        // table.
        EXPECT_EQ(score.value_or(0), c.expected) << c.name;
    }
    // The literal repeats the score of the Quicksand row above, so the two have to change
    // together. A floor of exactly 270 would still pass.
    EXPECT_LE(270, kConfidentScoreFloor) << "the Quicksand match is kept but not confident";
}

TEST(MissingFontScoring, EqualScoresKeepTheDatabaseOrder)
{
    const MissingFontQuery query{"Foo", "Bold", "Foo-Bold"};
    // best.otf has the query's PostScript name and scores 1000. first.otf and second.otf share
    // only the family and tie at 900. none.otf matches nothing and is dropped, which leaves three
    // of the four.
    const std::vector<FontNameMatch> found = {
        candidate("/l/first.otf", "Foo", "A", "Black", "x"), candidate("/l/best.otf", "Foo", "Foo-Bold", "Bold", "x"),
        candidate("/l/second.otf", "Foo", "B", "Black", "x"), candidate("/l/none.otf", "Zed", "Z", "", "Z")};
    const std::vector<ScoredCandidate> ranked = rankCandidates(query, found);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].match.filePath, "/l/best.otf");
    // The two tied candidates must come out in the order they went in, so the ranking has to be
    // stable.
    EXPECT_EQ(ranked[1].match.filePath, "/l/first.otf");
    EXPECT_EQ(ranked[2].match.filePath, "/l/second.otf");
}

TEST(MissingFontsReports, ReportsAreReadWithoutTrustingThem)
{
    struct Case {
        const char* name;
        const char* text;
        ReportVerdict verdict;
        std::vector<std::array<const char*, 3>> fonts;  // family, style, ps
    };
    // In the legacy form a missing PostScript name is filled with the family, while the newer form
    // leaves it empty. A report with success set to false is refused only when it brings no fonts.
    // In the last row the number 5 reads as an empty family but the entry stays, while 7 and "x"
    // are not objects and are dropped, so one font of three remains.
    const Case cases[] = {
        {"legacy form", R"({"missing_fonts":[{"family":"Foo","style":"Bold"}]})", ReportVerdict::Accepted,
         {{"Foo", "Bold", "Foo"}}},
        {"failed inspection with fonts goes on", R"({"success":false,"fonts":[{"familyName":"A"}]})",
         ReportVerdict::Accepted, {{"A", "", ""}}},
        {"failed inspection without fonts", R"({"success":false})", ReportVerdict::InspectionFailed, {}},
        {"not an object", "[1,2]", ReportVerdict::Unparsable, {}},
        {"not JSON", "{", ReportVerdict::Unparsable, {}},
        {"wrong member types count as absent", R"({"fonts":[{"familyName":5,"styleName":"B"},7,"x"]})",
         ReportVerdict::Accepted, {{"", "B", ""}}},
    };
    for (const Case& c : cases) {
        const ParsedMissingFontsReport parsed = parseMissingFontsReport(c.text);
        EXPECT_EQ(parsed.verdict, c.verdict) << c.name;
        // A differing count ends the test here, before the loop could index past the parsed fonts.
        ASSERT_EQ(parsed.report.fonts.size(), c.fonts.size()) << c.name;
        for (std::size_t i = 0; i < c.fonts.size(); ++i) {
            EXPECT_EQ(parsed.report.fonts[i].familyName, c.fonts[i][0]) << c.name;
            EXPECT_EQ(parsed.report.fonts[i].styleName, c.fonts[i][1]) << c.name;
            EXPECT_EQ(parsed.report.fonts[i].postscriptName, c.fonts[i][2]) << c.name;
        }
    }
}

TEST(MissingFontsReports, FontCountAndNameLengthAreBounded)
{
    std::string text = R"({"fonts":[)";
    // One report breaks both limits: it has 1005 entries, and the first name is 300 bytes long
    // while the others have 3. The comma is left out before the first entry only.
    for (int i = 0; i < 1005; ++i)
        text += std::string(i ? "," : "") + R"({"familyName":")" + std::string(i == 0 ? 300 : 3, 'a') + "\"}";
    text += "]}";
    const ParsedMissingFontsReport parsed = parseMissingFontsReport(text);
    EXPECT_EQ(parsed.report.fonts.size(), kMaxReportedFonts);
    EXPECT_TRUE(parsed.report.fontsCut);
    EXPECT_TRUE(parsed.report.namesCut);
    EXPECT_EQ(parsed.report.fonts[0].familyName.size(), kMaxReportedNameBytes);
    // The accented letter takes the bytes at offsets 2 and 3, so a limit of 3 falls inside it and
    // both of its bytes are removed.
    EXPECT_EQ(truncateUtf8("ab\xc3\xa9", 3), "ab") << "a UTF-8 sequence is never split";
}

TEST(MissingFontsReports, HostsAreNamedAndTyped)
{
    struct Case {
        const char* host;
        const char* sender;
        HostPresence presence;
        const char* display;
        const char* appType;
    };
    // With an empty host the name comes from the sender, and for host_client the presence flags
    // take part. Some names lose their version on display, while the third row keeps its text as
    // it came. If nothing is known, a general name is shown and the type falls back to ai.
    const Case cases[] = {
        {"indesign", "", {}, "Adobe InDesign", "id"},
        {"InDesign 2025", "", {}, "Adobe InDesign", "id"},
        {"Photoshop CC", "", {}, "Photoshop CC", "ps"},
        {"", "affinity", {}, "Affinity", "affinity"},
        {"", "illustrator", {}, "Adobe Illustrator", "ai"},
        {"CorelDRAW 2024 (64-bit)", "", {}, "CorelDRAW", "corel"},
        {"", "host_client", {false, true}, "Drawvane", "drawvane"},
        {"", "", {}, "Creative Application", "ai"},
    };
    for (const Case& c : cases) {
        MissingFontsReport report;
        report.host = c.host;
        const std::string display = missingHostDisplayName(reportHostName(report, c.sender, c.presence), "");
        EXPECT_EQ(display, c.display) << c.host << "/" << c.sender;
        // The type is looked up from the display name and not from the reported host, so a change
        // to the display wording can change the type as well.
        EXPECT_EQ(appTypeOfHostName(display), c.appType) << c.host << "/" << c.sender;
    }
    EXPECT_EQ(appTypeOfHostTag("illustrator"), "ai");
    EXPECT_EQ(appTypeOfHostTag("photoshop"), "ps");
    EXPECT_EQ(appTypeOfHostTag("indesign"), "id");
    EXPECT_EQ(appTypeOfHostTag("aftereffects"), "ae");
    EXPECT_EQ(appTypeOfHostTag("corel"), "corel");
}

TEST(ConnectorBodies, ApplyAndReleaseBodiesAreCompactAndSorted)
{
    EXPECT_EQ(applyFontBody({"illustrator", "/f/Ünï.otf", "Fam", "Bold", "Fam-Bold"}),
              R"({"action":"apply_font","family":"Fam","familyName":"Fam","filePath":"/f/Ünï.otf",)"
              R"("postscript":"Fam-Bold","postscriptName":"Fam-Bold","style":"Bold","styleName":"Bold",)"
              R"("targetApp":"illustrator"})");
    // An empty target leaves the member out altogether instead of writing an empty string.
    EXPECT_EQ(applyFontBody({"", "/f/a.otf", "F", "S", "P"}).find("targetApp"), std::string::npos);
    EXPECT_EQ(releaseFontsBody({}), R"({"action":"release_fonts","paths":[]})");
    EXPECT_EQ(checkMissingFontsBody("corel"), R"({"action":"check_missing_fonts","targetApp":"corel"})");
    // Control characters become visible text and a backslash is doubled, so escaped output can be
    // told from a backslash that was in the input.
    EXPECT_EQ(escapePeerText(std::string("a\nb\x01\\")), "a\\nb\\x01\\\\");
}

namespace {

// A library of three fonts and a switchable activator.
struct FakeLibrary {
    // Each font leads to a different decision: Foo can be activated, Sys lies in a folder that
    // isOsManagedPath accepts, and the path of Gone is listed in missingFiles.
    std::vector<FontNameMatch> fonts = {
        candidate("/lib/Foo-Bold.otf", "Foo", "Foo-Bold", "Bold", "Foo Bold"),
        candidate("/usr/share/fonts/Sys-Regular.ttf", "Sys", "Sys-Regular", "Regular", "Sys"),
        candidate("/lib/Gone-Regular.otf", "Gone", "Gone-Regular", "Regular", "Gone"),
    };
    // Holds paths. activate adds to it and isFontActive reads it, so a path inserted before the
    // call makes that font already active.
    std::set<std::string> active;
    std::set<std::string> missingFiles = {"/lib/Gone-Regular.otf"};
    bool perApp = true;
    bool activationFails = false;
    std::vector<std::string> activated;

    // The lambdas capture this, so the library must outlive the services it returns. A member
    // changed later is seen at the next call.
    MissingFontResolverServices services()
    {
        MissingFontResolverServices s;
        // Family and PostScript name are compared exactly, and one of them is enough. The integer
        // argument is ignored.
        s.findFontsByName = [this](const std::string& family, const std::string& ps, int) {
            std::vector<FontNameMatch> out;
            for (const FontNameMatch& f : fonts)
                if (f.familyName == family || f.postscriptName == ps)
                    out.push_back(f);
            return out;
        };
        s.isSystemFontName = [](const std::string& name) { return name == "DejaVu Sans"; };
        s.isAlreadyAvailable = [](const std::string&, const std::string&, const std::string&) { return false; };
        s.isOsManagedPath = [](const std::string& path) { return path.rfind("/usr/share/fonts/", 0) == 0; };
        s.fileExists = [this](const std::string& path) { return !missingFiles.count(path); };
        s.isFontActive = [this](const std::string& path) { return active.count(path) > 0; };
        s.activate = [this](const std::string& path, const std::string&, std::string& error) {
            // A failure fills in the error and returns before either container changes, so the
            // font stays inactive.
            if (activationFails) {
                error = "the file could not be loaded";
                return false;
            }
            activated.push_back(path);
            active.insert(path);
            return true;
        };
        // Keeps the part after the last slash: /lib/Foo-Bold.otf becomes /adobe/Foo-Bold.otf, the
        // path that the rebind check expects.
        s.adobeSessionCopy = [](const std::string& path) { return "/adobe/" + path.substr(path.rfind('/') + 1); };
        s.isAutoActivateEnabled = [this](const std::string&) { return perApp; };
        return s;
    }
};

}  // namespace

TEST(MissingFontResolver, SwitchesAndSkipsDecideEachFont)
{
    const std::vector<MissingFontEntry> report = {{"Foo", "Bold", "Foo-Bold"},
                                                  {"DejaVu Sans", "", ""},
                                                  {"Sys", "Regular", "Sys-Regular"},
                                                  {"Nowhere", "", ""}};
    struct Case {
        const char* name;
        bool autoActivate;
        bool perApp;
        bool fooActive;
        bool activationFails;
        const char* fooStatus;  // resolved status, or the unresolved one
        bool fooResolved;
    };
    // autoActivate is false in all the rows, so in the first one the per-app switch alone causes
    // the activation. With both off, Foo counts as unresolved although the library has it.
    const Case cases[] = {
        {"per-app switch activates", false, true, false, false, "Active", true},
        {"already active", false, true, true, false, "Already Active", true},
        {"both off: manual mode", false, false, false, false, "Manual Activation Mode", false},
        {"a failed activation is not listed as active", false, true, false, true, "Activation Failed", false},
    };
    for (const Case& c : cases) {
        // A new library for each row, because an activation would leave Foo active and change the
        // outcome of the next row.
        FakeLibrary library;
        library.perApp = c.perApp;
        library.activationFails = c.activationFails;
        if (c.fooActive)
            library.active.insert("/lib/Foo-Bold.otf");
        const MissingFontResolution r =
            resolveMissingFonts(report, "Adobe Illustrator 2025", c.autoActivate, library.services());
        // DejaVu Sans is a system name and Sys a confident match in a system folder: no entries.
        const std::size_t entries = r.resolved.size() + r.unresolved.size();
        EXPECT_EQ(entries, 2u) << c.name;
        if (c.fooResolved) {
            ASSERT_EQ(r.resolved.size(), 1u) << c.name;
            EXPECT_EQ(r.resolved[0].status, c.fooStatus) << c.name;
            ASSERT_EQ(r.rebind.size(), 1u) << c.name;
            EXPECT_EQ(r.rebind[0].adobePath, "/adobe/Foo-Bold.otf") << c.name;
            // A font that was already active is still rebound, but it is not listed as activated.
            EXPECT_EQ(r.activated.size(), c.fooActive ? 0u : 1u) << c.name;
        } else {
            ASSERT_EQ(r.unresolved.size(), 2u) << c.name;
            // Unresolved fonts keep the order of the report, so Foo comes first and Nowhere last.
            EXPECT_EQ(r.unresolved[0].status, c.fooStatus) << c.name;
            EXPECT_TRUE(r.rebind.empty()) << c.name;
        }
        EXPECT_EQ(r.unresolved.back().familyName, "Nowhere") << c.name;
        EXPECT_EQ(r.unresolved.back().status, "Not in Local Library") << c.name;
    }
}

TEST(MissingFontResolver, EveryCandidateFileMissingGivesMultipleCandidates)
{
    FakeLibrary library;
    // The query matches Gone exactly and activation is switched on, yet its only file is reported
    // as missing, so there is nothing to activate.
    const MissingFontResolution r =
        resolveMissingFonts({{"Gone", "Regular", "Gone-Regular"}}, "Affinity", true, library.services());
    ASSERT_EQ(r.unresolved.size(), 1u);
    EXPECT_EQ(r.unresolved[0].status, "Multiple Candidates Found");
    // The count covers matches whose file is missing, so this status can appear with a single
    // candidate.
    EXPECT_EQ(r.unresolved[0].candidateCount, 1);
}
