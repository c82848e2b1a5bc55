// The four state files: exact formats, reading, and what an unreadable file
// leaves behind.
#include "tests/activation/ActivationTestSupport.h"

#include "platform/BootClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// The writer child gets no arguments, so the environment handed to posix_spawn is what can lead it
// to the data folder of the test that started it.
extern char** environ;

namespace fs = std::filesystem;
using namespace Kernova::Test;

namespace {

// Gives a file's modification time in whole seconds counted from 1601 instead of 1970, the base
// the session file uses for manifestMtime. A Unix time of 1700000000 becomes 13344473600. The stat
// struct starts zeroed, so a file that cannot be read gives the bare offset and not a random
// number.
int64_t fileTimeSeconds(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return int64_t(st.st_mtim.tv_sec) + 11644473600LL;
}

// Finds the copies the engine sets aside when it cannot fully read a state file. The rfind call
// with position 0 is a starts-with test, so whatever follows the prefix may vary. Directory order
// is unspecified, so callers may rely on element 0 only where a single copy is expected.
std::vector<fs::path> keptAside(const fs::path& dir, const std::string& name)
{
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(name + ".unreadable-", 0) == 0)
            found.push_back(e.path());
    return found;
}

}  // namespace

TEST(ActivationStateFiles, ActiveFontsAndSessionFingerprintFormats)
{
    FakeEngine f;
    const std::string a = f.font("Ä.ttf");
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(a, error));

    const std::string active = readTextFile(f.dataDir() / "active_fonts.json");
    // The comparison is on the whole text: CRLF line ends, two spaces of indent and no line end
    // after the closing bracket.
    EXPECT_EQ(active, "[\r\n  \"" + a + "\"\r\n]");

    const std::string session = readTextFile(f.dataDir() / "gdi_session.json");
    std::smatch m;
    // regex_match has to cover the entire text, so an extra key, a different key order or a
    // trailing line end fails here. Only the two numbers that change from run to run are captured.
    ASSERT_TRUE(std::regex_match(session, m,
        std::regex("\\{\r\n  \"activeFontCount\": 1,\r\n  \"bootAnchor\": ([0-9]+),\r\n"
                   "  \"isSessionActive\": true,\r\n  \"manifestMtime\": ([0-9]+)\r\n\\}")))
        << session;
    // The anchor in the file and the one computed here are taken at different moments, so they may
    // differ by up to five seconds.
    EXPECT_NEAR(double(std::stoull(m[1])), double(Kernova::Platform::bootAnchorMs()), 5000.0);
    // The session file records the time of active_fonts.json to the exact second. The engine
    // therefore has to write the font list first and the session second, or the stored time would
    // belong to the previous list.
    EXPECT_EQ(std::stoll(m[2]), fileTimeSeconds(f.dataDir() / "active_fonts.json"));
}

TEST(ActivationStateFiles, ActiveFontsSkipsDuplicateKeysAndSystemFonts)
{
    FakeEngine f;
    // The setter puts the Windows font folder's path straight into the persisted set, so its
    // absence from the file proves that saving does the filtering.
    f.engine->setPersistedPathsForTest({"/f/A.ttf", "/mnt/c/Windows/Fonts/x.ttf"});
    f.engine->saveActiveFonts();
    EXPECT_EQ(readTextFile(f.dataDir() / "active_fonts.json"), "[\r\n  \"/f/A.ttf\"\r\n]");

    // A trailing slash does not make another font: both spellings share one key and a single entry
    // is written. The set has no order, so which spelling comes first is open and the test accepts
    // either.
    f.engine->setPersistedPathsForTest({"/f/A.ttf", "/f/A.ttf/"});
    f.engine->saveActiveFonts();
    const std::string text = readTextFile(f.dataDir() / "active_fonts.json");
    EXPECT_TRUE(text == "[\r\n  \"/f/A.ttf\"\r\n]" || text == "[\r\n  \"/f/A.ttf/\"\r\n]") << text;

    // With nothing to save, the file is rewritten as an empty array on one line; it is neither
    // deleted nor left with the old entries.
    f.engine->setPersistedPathsForTest({});
    f.engine->saveActiveFonts();
    EXPECT_EQ(readTextFile(f.dataDir() / "active_fonts.json"), "[]");

    // A path that is not UTF-8 cannot be JSON text; it must not block the others.
    f.engine->setPersistedPathsForTest({"/f/ok.ttf", "/f/\xff.ttf"});
    f.engine->saveActiveFonts();
    EXPECT_EQ(readTextFile(f.dataDir() / "active_fonts.json"), "[\r\n  \"/f/ok.ttf\"\r\n]");
}

TEST(ActivationStateFiles, TempFontsFormatAndNonAsciiNames)
{
    FakeEngine f;
    TemporaryFontRecord record;
    record.activePath = "/a/kn_temp_Foo_01234567.ttf";
    record.originalPath = "/f/Foo.ttf";
    record.regName = u"Fö Ø (TrueType)";
    record.wasCopied = true;
    // The map is keyed by the active path, the same value the record carries. wasFromDisabled is
    // not set above and is expected in the file as false.
    f.engine->setTemporaryFontsForTest({{record.activePath, record}});
    f.engine->saveTempFonts();
    const std::string expected =
        "[\r\n  {\r\n    \"activePath\": \"/a/kn_temp_Foo_01234567.ttf\",\r\n"
        "    \"originalPath\": \"/f/Foo.ttf\",\r\n    \"regName\": \"Fö Ø (TrueType)\",\r\n"
        "    \"wasCopied\": true,\r\n    \"wasFromDisabled\": false\r\n  }\r\n]";
    EXPECT_EQ(readTextFile(f.dataDir() / "temp_fonts.json"), expected);

    // Emptying the engine's memory first means that the record found afterwards can only have come
    // from the file.
    f.engine->setTemporaryFontsForTest({});
    f.engine->loadTempFonts();
    const auto loaded = f.engine->temporaryFontsSnapshot();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.begin()->second.regName, u"Fö Ø (TrueType)");
    EXPECT_TRUE(loaded.begin()->second.wasCopied);
}

TEST(ActivationStateFiles, TimedActivationsFormatOneRecordPerFont)
{
    FakeEngine f;
    // The record runs for 3600 seconds, from 1700000000 to 1700003600. It is entered under both
    // spellings of the path, yet one record is written, and its filePath keeps the trailing slash
    // of the record itself.
    TimedActivation timed{"/f/A.ttf/", "Alpha", "1h", 1700000000, 1700003600};
    f.engine->setTimedActivationsForTest({{"/f/A.ttf/", timed}, {"/f/A.ttf", timed}});
    f.engine->saveTimedActivations();
    EXPECT_EQ(readTextFile(f.dataDir() / "timed_activations.json"),
              "[\r\n  {\r\n    \"activatedAt\": 1700000000,\r\n    \"expiresAt\": 1700003600,\r\n"
              "    \"familyName\": \"Alpha\",\r\n    \"filePath\": \"/f/A.ttf/\",\r\n"
              "    \"mode\": \"1h\"\r\n  }\r\n]");
    f.engine->setTimedActivationsForTest({});
    f.engine->saveTimedActivations();
    EXPECT_EQ(readTextFile(f.dataDir() / "timed_activations.json"), "[]");
}

TEST(ActivationStateFiles, ReadingActiveFonts)
{
    struct Case {
        const char* name;
        std::string content;
        std::unordered_set<std::string> expected;  // persisted paths afterwards
        bool keptAside;
    };
    // Each case starts with one old path in memory. That separates a file that clears the set,
    // leaving it empty, from one that is refused, leaving the old path in place.
    const std::unordered_set<std::string> before = {"/f/Old.ttf"};
    // A readable array replaces the set, while a refused file leaves it alone. An empty file is
    // refused too, but there is nothing in it worth keeping aside. A partly usable array does
    // both: its good entries are loaded, and the file is kept because the skipped ones would be
    // lost at the next save.
    const std::vector<Case> cases = {
        {"empty array clears", "[]", {}, false},
        {"object changes nothing", "{}", before, true},
        {"garbage changes nothing", "[\"/f/A.ttf\"", before, true},
        {"empty file changes nothing", "", before, false},
        {"first form of a key wins", "[\"/f/A.ttf\", \"/f/A.ttf/\"]", {"/f/A.ttf"}, false},
        {"letter case makes two fonts", "[\"/f/A.ttf\", \"/f/a.ttf\"]", {"/f/A.ttf", "/f/a.ttf"}, false},
        {"windows font folder is skipped", "[\"/mnt/c/Windows/Fonts/x.ttf\", \"/f/B.ttf\"]", {"/f/B.ttf"}, false},
        {"other elements are skipped and the file kept", "[1, \"/f/B.ttf\", \"\"]", {"/f/B.ttf"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine f;
        f.engine->setPersistedPathsForTest(before);
        writeTextFile(f.dataDir() / "active_fonts.json", c.content);
        f.engine->loadActiveFonts();
        EXPECT_EQ(f.engine->persistedPathsSnapshot(), c.expected);
        EXPECT_EQ(keptAside(f.dataDir(), "active_fonts.json").size(), c.keptAside ? 1u : 0u);
        // The kept copy must hold the original bytes, and a later save under the normal name must
        // not touch it.
        if (c.keptAside) {
            EXPECT_EQ(readTextFile(keptAside(f.dataDir(), "active_fonts.json")[0]), c.content);
            // A save afterwards writes the engine's state; the copy stays.
            f.engine->saveActiveFonts();
            EXPECT_EQ(readTextFile(keptAside(f.dataDir(), "active_fonts.json")[0]), c.content);
        }
    }
}

TEST(ActivationStateFiles, SessionValidity)
{
    const int64_t anchor = int64_t(Kernova::Platform::bootAnchorMs());
    struct Case {
        const char* name;
        uint64_t expected;
        std::string content;  // "$A" = current anchor, "$M" = manifest time
        // Added to the current boot anchor, in milliseconds: 29000 is 29 seconds and still the
        // same boot, -31000 is taken as a reboot.
        int64_t anchorShift;
        // Added to the manifest's time, in whole seconds: a difference of 2 still passes, a
        // difference of 3 does not.
        int64_t manifestShift;
        bool valid;
    };
    const std::string good = "{\"activeFontCount\": 12, \"bootAnchor\": $A, \"isSessionActive\": true, "
                             "\"manifestMtime\": $M}";
    const std::vector<Case> cases = {
        {"same boot and manifest", 12, good, 0, 0, true},
        {"anchor 29 s away", 12, good, 29000, 0, true},
        {"anchor 31 s away (a reboot)", 12, good, -31000, 0, false},
        {"manifest 2 s away", 12, good, 0, 2, true},
        {"manifest 3 s away", 12, good, 0, -3, false},
        {"count differs", 11, good, 0, 0, false},
        {"expected count 0", 0, good, 0, 0, false},
        {"no manifest time", 12, "{\"activeFontCount\": 12, \"bootAnchor\": $A, \"isSessionActive\": true}", 0, 0, true},
        {"not active", 12, "{\"activeFontCount\": 12, \"bootAnchor\": $A, \"isSessionActive\": false}", 0, 0, false},
        {"wrong type", 12, "{\"activeFontCount\": \"12\", \"bootAnchor\": $A, \"isSessionActive\": true}", 0, 0, false},
        {"not an object", 12, "[]", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine f;
        // The list is empty although the valid cases expect 12 fonts, so the count is checked
        // against the number in the session file and not against the entries of the list.
        writeTextFile(f.dataDir() / "active_fonts.json", "[]");
        // The time is read after the list has been written, and the list is not written again in
        // this round, so a shift of 0 means an exact match.
        const int64_t manifest = fileTimeSeconds(f.dataDir() / "active_fonts.json");
        std::string text = c.content;
        // The dollar sign is escaped because it would otherwise mean end of text. Content without
        // a placeholder passes through both replacements unchanged.
        text = std::regex_replace(text, std::regex("\\$A"), std::to_string(anchor + c.anchorShift));
        text = std::regex_replace(text, std::regex("\\$M"), std::to_string(manifest + c.manifestShift));
        writeTextFile(f.dataDir() / "gdi_session.json", text);
        EXPECT_EQ(f.engine->isGdiSessionValid(c.expected), c.valid);
    }
}

TEST(ActivationStateFiles, LoadingTimedActivationsDeactivatesExpiredAndSessionFonts)
{
    FakeEngine f;
    const std::string expired = f.font("Expired.ttf");
    const std::string session = f.font("Session.ttf");
    const std::string running = f.font("Running.ttf");
    std::string error;
    // All three fonts are made active first, so that the load below has something to switch off.
    for (const auto& p : {expired, session, running})
        ASSERT_TRUE(f.engine->activateFont(p, error));
    const int64_t now = std::time(nullptr);
    // One record expired ten seconds ago, one belongs to a session and has no end time, and one
    // has ten minutes left but no mode. The last two elements, an object without a path and a bare
    // number, must not stop the others from being read.
    writeTextFile(f.dataDir() / "timed_activations.json",
              "[{\"filePath\": \"" + expired + "\", \"expiresAt\": " + std::to_string(now - 10) + ", \"mode\": \"1h\"},"
              " {\"filePath\": \"" + session + "\", \"expiresAt\": 0, \"mode\": \"session\"},"
              " {\"filePath\": \"" + running + "\", \"expiresAt\": " + std::to_string(now + 600) + "},"
              " {\"mode\": \"1h\"}, 7]");
    f.engine->loadTimedActivations();

    EXPECT_FALSE(f.engine->isFontActive(expired));
    EXPECT_FALSE(f.engine->isFontActive(session));
    EXPECT_TRUE(f.engine->isFontActive(running));
    EXPECT_EQ(f.table->loadCount(expired), 0);
    const auto timed = f.engine->timedActivationsSnapshot();
    ASSERT_EQ(timed.size(), 1u);  // path and key are one string here
    // The file gave no mode for this font, so 1h is the value filled in on loading.
    EXPECT_EQ(timed.at(running).mode, "1h");
    // Loading also writes both files anew, so a font that was switched off does not come back at
    // the next start.
    const std::string file = readTextFile(f.dataDir() / "timed_activations.json");
    EXPECT_EQ(file.find(expired), std::string::npos);
    EXPECT_EQ(file.find(session), std::string::npos);
    EXPECT_NE(file.find(running), std::string::npos);
    EXPECT_EQ(readTextFile(f.dataDir() / "active_fonts.json").find(expired), std::string::npos);
}

TEST(ActivationStateFiles, WithoutADataFolderTheBareNamesAreUsed)
{
    FakeEngine f;
    // A regular file stands where a folder is needed, so no data folder can be created below it.
    const fs::path blocked = f.home / "blocked";
    writeTextFile(blocked, "a file where the data folder's parent should be");
    ::setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    EXPECT_EQ(FontActivator::getActiveFontsPath(), "active_fonts.json");
    EXPECT_EQ(FontActivator::getTimedActivationsPath(), "timed_activations.json");
    // Points the environment at the test's own home again. The checks above are EXPECT and not
    // ASSERT, so this line is reached even when one of them fails.
    redirectHome(f.home);
}

TEST(ActivationStateFiles, AProcessKilledDuringASaveLeavesTheLastWholeFile)
{
    FakeEngine f;
    const fs::path file = f.dataDir() / "active_fonts.json";
    writeTextFile(file, "[]");
    // The fixed seed gives the same series of delays on every run; the exact moment of each kill
    // still depends on scheduling.
    std::mt19937 random(7);
    int written = 0;
    for (int round = 0; round < 10; ++round) {
        pid_t child = 0;
        const std::string exe = KERNOVA_STATE_WRITER_CHILD;
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        ASSERT_EQ(::posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, environ), 0);
        // Once it is saving, kill it at an arbitrary moment of its loop: it
        // saves for ever, so any later moment falls inside a save or between
        // two, and the random delay only spreads those moments.
        writeTextFile(file, "[]");
        // Once the text differs from the empty array, the child has saved at least once. The
        // result is not checked here: a child that is too slow leaves an empty array, which the
        // round accepts, and the count after the loop catches a writer that never wrote.
        pollUntil([&] { return readTextFile(file) != "[]"; }, std::chrono::milliseconds(Limits::kAnswerMs));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ::kill(child, SIGKILL);
        // Waiting for the child's end matters before reading, since a signal that is sent but not
        // yet acted on would let the child go on writing.
        int status = 0;
        ::waitpid(child, &status, 0);
        // With exceptions turned off, a cut-off text gives a discarded value, which is not an
        // array, so the next check reports the round instead of the parser throwing.
        const nlohmann::json doc = nlohmann::json::parse(readTextFile(file), nullptr, false);
        ASSERT_TRUE(doc.is_array()) << "round " << round;
        // The accepted sizes are the empty start state and the writer's two full lists. Any other
        // length would mean that a partial save had become visible.
        EXPECT_TRUE(doc.empty() || doc.size() == 2000 || doc.size() == 3000) << doc.size();
        written += doc.empty() ? 0 : 1;
    }
    EXPECT_GT(written, 0);  // the writer really got to write
}
