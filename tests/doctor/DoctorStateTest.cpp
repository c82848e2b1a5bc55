// The saved health state and the protected-path test.
#include "doctor/DoctorNotices.h"
#include "doctor/DoctorPaths.h"
#include "doctor/DoctorState.h"
#include "platform/SystemFontDirectories.h"
#include "tests/doctor/DoctorControllerSupport.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <cstdlib>
#include <functional>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// HOME must be set, since a std::string cannot be built from a null pointer.
std::string home()
{
    return std::getenv("HOME");
}

TEST(ProtectedPaths, WindowsSpellingsAndThisSystemsFolders)
{
    // Windows paths are judged by their text, in any case and on this system too:
    // "MyWindows\Fonts" counts because it contains the protected spelling, and a bare "appdata\"
    // at the start is enough. Folders under the home directory need an exact component, so
    // ".fontsX" is not taken for ".fonts".
    const std::vector<std::pair<std::string, bool>> cases = {
        {"C:\\Windows\\Fonts\\arial.ttf", true},
        {"D:\\Backup\\MyWindows\\Fonts\\a.ttf", true},
        {"E:\\AppData\\x.otf", true},
        {"appdata\\x.ttf", true},
        {"C:\\Users\\x\\AppData\\Local\\Microsoft\\Windows\\Fonts\\y.ttf", true},
        {"D:\\Fonts\\a.ttf", false},
        {"C:\\Users\\x\\Documents\\Fonts\\b.otf", false},
        {"", false},
        {home() + "/Fonts/a.ttf", false},
        {home() + "/.fonts/a.ttf", true},
        {home() + "/.local/share/fonts/x.ttf", true},
        {home() + "/.local/share/Kernova/ViroRizoduz/Quarantine/x.ttf", true},
        {home() + "/.config/autostart/x.desktop", true},
        {home() + "/.cache/x.ttf", true},
        {home() + "/.fontsX/a.ttf", false},
        {"/home/someone/AppData/x.ttf", true},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(isProtectedDoctorPath(path), expected) << path;
    // Covers the QString overload together with lower case and forward slashes.
    EXPECT_EQ(isProtectedDoctorPath(QString("c:/windows/fonts/x.ttf")), true);
}

TEST(ProtectedPaths, RootsCompareWholeComponents)
{
    const char* old = std::getenv("XDG_CACHE_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. A variable that
    // was not set ends up as an empty string, which the XDG rules treat as unset.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CACHE_HOME", (home() + "/Fonts").c_str(), 1);
    // The cache root is now ~/Fonts. "Fonts2" begins with the same letters but is another folder,
    // so a plain prefix comparison would wrongly protect it.
    EXPECT_TRUE(isProtectedDoctorPath(home() + "/Fonts/a.ttf"));
    EXPECT_FALSE(isProtectedDoctorPath(home() + "/Fonts2/a.ttf"));
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
}

TEST(ProtectedPaths, ALinkToASystemFontIsProtected)
{
    std::string systemFont;
    for (const std::string& folder : Platform::systemFontDirectories()) {
        std::error_code ec;
        // The error-code forms keep an unreadable folder from throwing; an error ends the walk of
        // that folder and the next one is tried.
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) {
                systemFont = it->path().string();
                break;
            }
        if (!systemFont.empty())
            break;
    }
    if (systemFont.empty())
        GTEST_SKIP() << "no font file in the system font folders";
    EXPECT_TRUE(isProtectedDoctorPath(systemFont));
    const fs::path folder = fs::path(home()) / "Fonts";
    fs::create_directories(folder);
    const fs::path link = folder / "linked.ttf";
    // The home folder may still hold the link from an earlier run, and create_symlink throws when
    // the name is taken.
    fs::remove(link);
    fs::create_symlink(systemFont, link);
    // The link lies in ~/Fonts, which is not protected by itself, so a true result can come only
    // from following the link to its target.
    EXPECT_TRUE(isProtectedDoctorPath(link.string()));
    const fs::path plain = makeTempDir("plain") / "own.ttf";
    writeTextFile(plain, "x");
    // The counterpart: an ordinary file in an ordinary folder stays unprotected, so the result
    // above is not simply true for any existing file.
    EXPECT_FALSE(isProtectedDoctorPath(plain.string()));
}

QVariantMap cluster(const QString& preferred, const QStringList& redundant)
{
    QVariantList list;
    for (const QString& p : redundant)
        list.append(QVariantMap{{"path", p}, {"reason", "Duplicate identical font clone"}});
    // The totals 99 and 42 are wrong on purpose. A restore that took them from the file instead of
    // counting again would fail the checks on totalCopies and groupIndex.
    return {{"preferredPath", preferred}, {"redundantList", list}, {"totalCopies", 99}, {"groupIndex", 42}};
}

void writeState(const fs::path& file, const QJsonObject& object)
{
    writeTextFile(file, QJsonDocument(object).toJson().toStdString());
}

struct StateCase {
    const char* name;
    QJsonObject state;
    // The figures expected after loading, which differ from the saved ones wherever the two
    // disagree.
    int score, healthy, corrupt, clusters;
    QString lastChecked;
};

TEST(DoctorStateFile, RestoresRecomputedFiguresAndOnlyUnprotectedClusters)
{
    const QString h = QString::fromStdString(home());
    QJsonArray clusters;
    // Of the five clusters two survive. The first and fourth go because their preferred file is
    // protected, the second because both of its redundant copies are. The third loses one copy of
    // three, and the fifth stays whole.
    clusters.append(QJsonObject::fromVariantMap(cluster("C:\\Windows\\Fonts\\a.ttf", {"D:\\x\\a.ttf"})));
    clusters.append(QJsonObject::fromVariantMap(
        cluster("D:\\Fonts\\b.ttf", {"C:\\Users\\x\\AppData\\Local\\Microsoft\\Windows\\Fonts\\b.ttf",
                                    "C:\\Users\\x\\AppData\\Local\\Microsoft\\Windows\\Fonts\\b2.ttf"})));
    clusters.append(QJsonObject::fromVariantMap(
        cluster("/srv/fonts/c.ttf", {h + "/.local/share/fonts/c.ttf", "/srv/a/c.ttf", "/srv/b/c.ttf"})));
    clusters.append(QJsonObject::fromVariantMap(cluster(h + "/.fonts/d.ttf", {"/srv/d.ttf"})));
    clusters.append(QJsonObject::fromVariantMap(cluster("D:\\Fonts\\e.ttf", {"E:\\Old\\e.ttf"})));

    // The saved score of 40 and corrupt count of 7 must be ignored in favour of the records. A
    // missing time text, or one that is a number such as 5, gives "Never".
    const StateCase cases[] = {
        {"score recomputed",
         QJsonObject{{"overallHealthScore", 40}, {"totalScannedFonts", 100}, {"lastCheckedText", "05 Jan 2024, 10:00"},
                     {"corruptions", QJsonArray()}, {"duplicates", QJsonArray()}},
         100, 100, 0, 0, "05 Jan 2024, 10:00"},
        {"corrupt count from the records",
         QJsonObject{{"corruptCount", 7}, {"totalScannedFonts", 100},
                     {"corruptions", QJsonArray{QJsonObject{{"filePath", "/a.ttf"}}, QJsonObject{{"filePath", "/b.ttf"}}}}},
         84, 98, 2, 0, "Never"},
        {"protected clusters dropped",
         QJsonObject{{"totalScannedFonts", 1000}, {"duplicates", clusters}, {"lastCheckedText", 5}}, 100, 998, 0, 2,
         "Never"},
    };
    for (const StateCase& c : cases) {
        DoctorRig rig;
        // The state has to be on disk before the controller exists, because with a delay of 0 it
        // loads the file soon after construction.
        writeState(rig.data / "doctor_state.json", c.state);
        FontDoctorController doctor(rig.services(0));
        // Each case saves a non-zero total, so a change from 0 shows that loading has finished and
        // the other figures can be read.
        ASSERT_TRUE(waitFor([&] { return doctor.totalScannedFonts() != 0; }, 5000)) << c.name;
        EXPECT_EQ(doctor.overallHealthScore(), c.score) << c.name;
        // Healthy fonts are the total less the corrupt records and the remaining clusters: 100 - 2
        // = 98, and 1000 - 2 = 998 once three of the five clusters are dropped.
        EXPECT_EQ(doctor.healthyCount(), c.healthy) << c.name;
        EXPECT_EQ(doctor.corruptCount(), c.corrupt) << c.name;
        EXPECT_EQ(doctor.duplicateCount(), c.clusters) << c.name;
        EXPECT_EQ(doctor.lastCheckedText(), c.lastChecked) << c.name;
    }

    // The clusters that stay, renumbered, with their protected copies removed.
    const QVariantList kept = filterRestoredClusters(clusters.toVariantList());
    // Must hold before the two entries are indexed below.
    ASSERT_EQ(kept.size(), 2);
    const QVariantMap first = kept[0].toMap(), second = kept[1].toMap();
    EXPECT_EQ(first.value("preferredPath").toString(), "/srv/fonts/c.ttf");
    EXPECT_EQ(first.value("groupIndex").toInt(), 0);
    // The preferred file plus the two copies left after the protected one is removed: 1 + 2 = 3,
    // not the stored 99.
    EXPECT_EQ(first.value("totalCopies").toInt(), 3);
    EXPECT_EQ(first.value("redundantList").toList().size(), 2);
    EXPECT_EQ(second.value("preferredPath").toString(), "D:\\Fonts\\e.ttf");
    EXPECT_EQ(second.value("groupIndex").toInt(), 1);
    EXPECT_EQ(second.value("totalCopies").toInt(), 2);
}

TEST(DoctorStateFile, AnUnparsableFileIsKeptAsideAndShowsNever)
{
    // The first text is cut off and does not parse. The second is valid JSON but an array, and
    // must be treated the same way, since the state has to be an object.
    for (const std::string& content : {std::string("{\"totalScannedFonts\": 5,"), std::string("[1, 2]")}) {
        DoctorRig rig;
        const fs::path file = rig.data / "doctor_state.json";
        writeTextFile(file, content);
        FontDoctorController doctor(rig.services(0));
        // The spy is attached after construction, so it sees the reset only because loading
        // happens later, in the event loop.
        QSignalSpy reset(&doctor, &FontDoctorController::lastCheckedTextChanged);
        ASSERT_TRUE(waitFor([&] { return reset.count() > 0; }, 5000));
        EXPECT_EQ(doctor.lastCheckedText(), "Never");
        EXPECT_EQ(doctor.overallHealthScore(), 0);
        int asides = 0;
        // The suffix after "unreadable-" varies, so the copy is found by its prefix. There must be
        // exactly one, with the original content unchanged.
        for (const auto& entry : fs::directory_iterator(rig.data))
            if (entry.path().filename().string().rfind("doctor_state.json.unreadable-", 0) == 0) {
                ++asides;
                EXPECT_EQ(readTextFile(entry.path()), content);
            }
        EXPECT_EQ(asides, 1) << content;
        // A later save replaces the file whole; the copy aside stays.
        doctor.saveStateToDisk();
        EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(readTextFile(file))).isObject());
    }
}

TEST(DoctorStateFile, SavedStateReadsBackWithSortedIndentedKeys)
{
    const fs::path file = makeTempDir("state") / "doctor_state.json";
    DoctorState state;
    state.lastCheckedText = "01 Feb 2025, 09:30";
    state.totalScannedFonts = 12;
    // The two escaped bytes are one accented letter in UTF-8. Reading it back checks that the path
    // is not mangled on its way through JSON.
    state.corruptions.append(QVariantMap{{"filePath", "/x/\xC3\xA9.ttf"}, {"healStatus", "FAILED"}});
    ASSERT_TRUE(writeDoctorState(file, state));
    const std::string text = readTextFile(file);
    EXPECT_LT(text.find("\"corruptCount\""), text.find("\"lastCheckedText\""));
    // Four spaces before a top-level key is what Qt's indented JSON format writes; the compact
    // form would have no line break here.
    EXPECT_NE(text.find("\n    \"corruptions\""), std::string::npos);
    const auto back = readDoctorState(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->lastCheckedText, state.lastCheckedText);
    EXPECT_EQ(back->totalScannedFonts, 12);
    ASSERT_EQ(back->corruptions.size(), 1);
    EXPECT_EQ(back->corruptions[0].toMap().value("filePath").toString(), QString::fromUtf8("/x/\xC3\xA9.ttf"));
    EXPECT_EQ(back->corruptions[0].toMap().value("healStatus").toString(), "FAILED");
}

TEST(DoctorStateFile, NoStateFileResetsToNever)
{
    DoctorRig rig;
    DoctorServices services = rig.services(0);
    // With an empty path there is no file to read. The controller must still announce the reset,
    // or a window waiting for the signal would keep its initial state.
    services.stateFile.clear();
    FontDoctorController doctor(services);
    QSignalSpy reset(&doctor, &FontDoctorController::lastCheckedTextChanged);
    ASSERT_TRUE(waitFor([&] { return reset.count() > 0; }, 5000));
    EXPECT_EQ(doctor.lastCheckedText(), "Never");
    EXPECT_EQ(doctor.overallHealthScore(), 0);
    EXPECT_EQ(doctor.doctorStatePath(), "");
}

// Every notice of the doctor that counts reads "1 font", "1 issue", "1
// redundant file", never "1 fonts" or "font(s)".
TEST(DoctorNotices, EveryCountTakesItsNoun)
{
    struct Case {
        const char* name;
        // Takes one count and returns the finished notice. Functions with more parameters are
        // wrapped in a lambda; healQueuedText fits as it is.
        std::function<QString(int)> text;
        const char* zero;
        const char* one;
        const char* two;
    };
    // The scan text gets the same number three times, so each pass checks the nouns for fonts,
    // issues and duplicates together. Zero takes the plural, as two does.
    const Case cases[] = {
        {"scan complete", [](int n) { return scanCompleteText(n, n, n); },
         "Scan complete: 0 fonts audited (0 issues, 0 duplicates)", "Scan complete: 1 font audited (1 issue, 1 duplicate)",
         "Scan complete: 2 fonts audited (2 issues, 2 duplicates)"},
        {"repair queued", healQueuedText, "Queued 0 fonts for automated repair...", "Queued 1 font for automated repair...",
         "Queued 2 fonts for automated repair..."},
        {"family deduplicated", [](int n) { return familyDeduplicatedText(QStringLiteral("Lato"), n); },
         "Deduplicated 'Lato'. 0 redundant files archived to Duplicates Vault.",
         "Deduplicated 'Lato'. 1 redundant file archived to Duplicates Vault.",
         "Deduplicated 'Lato'. 2 redundant files archived to Duplicates Vault."},
    };
    for (const Case& c : cases) {
        // Adds the notice's name to any failure below, since the three comparisons look alike for
        // each row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text(0), QString::fromUtf8(c.zero));
        EXPECT_EQ(c.text(1), QString::fromUtf8(c.one));
        EXPECT_EQ(c.text(2), QString::fromUtf8(c.two));
    }
}

}  // namespace
}  // namespace Kernova::Test
