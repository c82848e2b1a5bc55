// How fonts are written into backups and read back.
#include "backup/FontReference.h"
#include "backup/GoogleCatalogIndex.h"
#include "tests/backup/BackupTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Kernova;
using namespace Kernova::Backup;
using nlohmann::json;

// Checks the two short forms a font path can take in a backup: rel, the part below a configured
// font folder, and cloudRel, the part below a cloud drive's folder. The two are found
// independently, and an empty string means that form does not apply.
TEST(FontReferences, RelativeAndCloudPaths)
{
    // Paths with a drive letter are compared without regard to letter case or slash direction:
    // "C:\Fonts\Brand\A.otf" under "c:/fonts/" leaves "Brand/A.otf". The two-marker row starts
    // cloudRel after "my drive", the marker that comes first in the path, so the later "Google
    // Drive" stays in the result.
    const struct {
        const char* path;
        std::vector<std::string> folders;
        const char* rel;
        const char* cloudRel;
    } cases[] = {
        {"/srv/Fonts/Brand/A.otf", {"/srv/Fonts/"}, "Brand/A.otf", ""},
        {"C:\\Fonts\\Brand\\A.otf", {"c:/fonts/"}, "Brand/A.otf", ""},
        {"/home/u/Dropbox/Type/B.ttf", {"/srv/Fonts"}, "", "Type/B.ttf"},
        {"D:\\Dropbox\\Type\\B.ttf", {}, "", "Type/B.ttf"},
        {"/home/u/Google Drive/My Drive/Type/C.otf", {}, "", "Type/C.otf"},
        {"/home/u/my drive/x/Google Drive/C.otf", {}, "", "x/Google Drive/C.otf"},
        {"/srv/Fonts/", {"/srv/Fonts"}, "", ""},
        {"/srv/FontsOld/a.otf", {"/srv/Fonts"}, "", ""},
        {"/srv/Fonts/a.otf", {"/srv/fonts"}, "", ""},  // Linux keeps letter case
        {"/home/u/mydropboxfiles/a.otf", {}, "", ""},  // a marker is a whole folder name
        {"/srv/Fonts/Sub/a.otf", {"/srv/Fonts/Sub", "/srv/Fonts"}, "a.otf", ""},
    };
    // The folders go through normaliseRoots first, so a root may be given with or without its
    // closing slash and still match.
    for (const auto& c : cases) {
        const RelativePaths r = computeRelativePaths(normaliseRoots(c.folders), c.path);
        EXPECT_EQ(r.rel, c.rel) << c.path;
        EXPECT_EQ(r.cloudRel, c.cloudRel) << c.path;
    }
}

// Checks what makeFontReference writes for a catalogued file, an unknown file, a web font and a
// cached web font. The keys that do not apply are absent from the object rather than empty.
TEST(FontReferences, WrittenFromTheCatalogueOrThePathAlone)
{
    // The context is given this index by address, so the index is declared first and outlives it.
    GoogleCatalogIndex google;
    google.loadFromDocument(Kernova::Test::testGoogleCatalogue());
    // Family and style come from the first list and PostScript names from the second, joined by
    // path. Roboto-Regular has no entry in the second list.
    const ReferenceContext context = makeReferenceContext(
        {{"/srv/Fonts/Brand/A.otf", "Brand", "Bold"}, {"/srv/Fonts/Roboto-Regular.ttf", "Roboto", "Regular"}},
        {{"/srv/Fonts/Brand/A.otf", "Brand-BoldPS"}}, {"/srv/Fonts"}, &google);

    // "/srv/Fonts" is a root, so rel is written next to the full path; no folder in the path is a
    // cloud marker, so cloudRel is left out.
    const json known = makeFontReference(context, "/srv/Fonts/Brand/A.otf");
    EXPECT_EQ(known["ps"], "Brand-BoldPS");
    EXPECT_EQ(known["fam"], "Brand");
    EXPECT_EQ(known["style"], "Bold");
    EXPECT_EQ(known["file"], "A.otf");
    EXPECT_EQ(known["rel"], "Brand/A.otf");
    EXPECT_EQ(known["path"], "/srv/Fonts/Brand/A.otf");
    EXPECT_FALSE(known.contains("cloudRel"));

    // With no catalogue row the file name without its extension serves as both PostScript name and
    // family, and the style stays empty. "/tmp" is under no root, hence no rel.
    const json unknown = makeFontReference(context, "/tmp/Other-Light.ttf");
    EXPECT_EQ(unknown["ps"], "Other-Light");
    EXPECT_EQ(unknown["fam"], "Other-Light");
    EXPECT_EQ(unknown["style"], "");
    EXPECT_FALSE(unknown.contains("rel"));

    // A local file named like a catalogue variant keeps its path.
    const json local = makeFontReference(context, "/srv/Fonts/Roboto-Regular.ttf");
    EXPECT_FALSE(local.contains("provider"));
    EXPECT_EQ(local["path"], "/srv/Fonts/Roboto-Regular.ttf");

    // When writing, the scheme is matched in any letter case and the address is kept exactly as it
    // was given. Family and style are taken from the file name and the Google catalogue.
    const json web = makeFontReference(context, "HTTPS://fonts.gstatic.com/s/roboto/v30/Roboto-Bold.ttf");
    EXPECT_EQ(web["provider"], "google");
    EXPECT_EQ(web["fam"], "Roboto");
    EXPECT_EQ(web["style"], "Bold");
    EXPECT_EQ(web["ps"], "Roboto-Bold");
    EXPECT_EQ(web["url"], "HTTPS://fonts.gstatic.com/s/roboto/v30/Roboto-Bold.ttf");

    // Here the style is filled in, unlike for the unknown file above, while the family remains the
    // whole file name without its extension.
    const json cached = makeFontReference(context, "/home/u/.cache/GoogleFontsCache/Lobster-Regular.ttf");
    EXPECT_EQ(cached["fam"], "Lobster-Regular");
    EXPECT_EQ(cached["style"], "Regular");
}

// Checks how a stored reference is read: a bare string may be a name, an address or a path, while
// an object is judged by its members.
TEST(FontReferences, ReadBackAndClassified)
{
    GoogleCatalogIndex google;
    google.loadFromDocument(Kernova::Test::testGoogleCatalogue());
    // For a bare string, ps repeats the text whatever its class. A provider spelled "Google" does
    // not count by itself, but "google" or isGoogle set to true does. A value that is neither
    // string nor object, such as 5, yields an empty reference and no exception.
    const struct {
        json value;
        bool isGoogle;
        const char* url;
        const char* ps;
    } cases[] = {
        {json("Roboto"), true, "", "Roboto"},
        {json("HTTPS://x/y.ttf"), false, "", "HTTPS://x/y.ttf"},
        {json("https://x/y.ttf"), true, "https://x/y.ttf", "https://x/y.ttf"},
        {json("google:Lobster"), true, "google:Lobster", "google:Lobster"},
        {json("/f/Local.ttf"), false, "", "/f/Local.ttf"},
        // An object reference is Google by its members only: a local font
        // whose family has a catalogue namesake stays local.
        {json{{"ps", "Roboto-Regular"}, {"fam", "Roboto"}}, false, "", "Roboto-Regular"},
        {json{{"fam", "X"}, {"provider", "Google"}}, false, "", ""},
        {json{{"fam", "X"}, {"provider", "Google"}, {"isGoogle", true}}, true, "", ""},
        {json{{"fam", "X"}, {"provider", "google"}, {"url", "u"}}, true, "u", ""},
        {json(5), false, "", ""},
    };
    for (const auto& c : cases) {
        const ReadReference r = readFontReference(c.value, &google);
        EXPECT_EQ(r.isGoogle, c.isGoogle) << c.value.dump();
        EXPECT_EQ(r.url, c.url) << c.value.dump();
        EXPECT_EQ(r.ps, c.ps) << c.value.dump();
    }
    // A member of the wrong type, null included, throws instead of being treated as absent, so a
    // caller reading a user's document has to be ready for the exception.
    EXPECT_THROW(readFontReference(json{{"ps", 5}}, &google), nlohmann::json::type_error);
    EXPECT_THROW(readFontReference(json{{"isGoogle", "yes"}}, &google), nlohmann::json::type_error);
    EXPECT_THROW(readFontReference(json{{"fam", nullptr}}, &google), nlohmann::json::type_error);
}

}  // namespace

// A reference is named by its PostScript name, else by family and style,
// and keeps text that needs escaping as it is.
TEST(FontReferences, NamedByPostScriptNameElseFamilyAndStyle)
{
    // This overload takes path, family, style and PostScript name together. The last two entries
    // leave the PostScript name empty to force the fallback.
    std::vector<FontIdentity> identities = {
        {"/srv/Fonts/Brand/A.otf", "Brand", "Bold", "Brand-BoldPS"},
        {"/srv/Fonts/Quote\"Back\\slash.otf", "Fam \"q\"", "Style\tTab", ""},
        {"/srv/Fonts/Ctl\x01\x7F.otf", "Ctl\n", "", ""},
    };
    // A null catalogue is accepted when references are written from local files.
    const ReferenceContext context = makeReferenceContext(identities, {"/srv/Fonts"}, nullptr);
    EXPECT_EQ(makeFontReference(context, "/srv/Fonts/Brand/A.otf")["ps"], "Brand-BoldPS");
    // With an empty style the family stands alone, without a trailing dash.
    EXPECT_EQ(makeFontReference(context, "/srv/Fonts/Ctl\x01\x7F.otf")["ps"], "Ctl\n");
    // Family and style are joined by a dash, and the quotes and the tab come back unescaped from
    // the JSON value.
    EXPECT_EQ(makeFontReference(context, "/srv/Fonts/Quote\"Back\\slash.otf")["ps"], "Fam \"q\"-Style\tTab");
}
