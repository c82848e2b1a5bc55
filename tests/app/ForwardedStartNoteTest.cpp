/*
 * Runs noteForwardedStart over four combinations of existing logs and KERNOVA_DEBUG, passing the
 * same two paths in the same order, and compares the returned path and the content of both files
 * with what each case expects.
 */
#include "app/ForwardedStartNote.h"
#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace fs = std::filesystem;

// A start that forwards to the running instance appends one line to the log
// that instance already writes, never creating a log or opening a session.
TEST(ForwardedStartNote, AppendsToTheRunningInstancesLogOnly)
{
    const fs::path dir = Kernova::Test::makeTempDir("note");
    const fs::path beside = dir / "program" / "debug.log";
    const fs::path data = dir / "data" / "debug.log";
    fs::create_directories(beside.parent_path());
    fs::create_directories(data.parent_path());
    const std::string session = "[2026-01-01 00:00:00.000] [INFO] Kernova Session Started\n";
    const char* saved = std::getenv("KERNOVA_DEBUG");
    // The value is copied because the pointer from getenv may stop being valid once the loop calls
    // setenv or unsetenv.
    const std::optional<std::string> debugBefore = saved ? std::optional<std::string>(saved) : std::nullopt;

    // An empty written path means that no log may change. In the first case both logs exist and
    // the first path passed must win.
    struct Case { const char* name; bool besideExists; bool dataExists; const char* debug; fs::path written; };
    const Case cases[] = {
        {"log beside the program", true, true, "1", beside},
        {"log in the data folder", false, true, "1", data},
        {"no log at all", false, false, "1", fs::path()},
        {"INFO lines not logged", true, true, nullptr, fs::path()},
    };
    for (const auto& c : cases) {
        // Both logs are removed first so that a case can't see the file or the added line of the
        // one before; removing a missing file is no error.
        fs::remove(beside);
        fs::remove(data);
        if (c.besideExists)
            Kernova::Test::writeTextFile(beside, session);
        if (c.dataExists)
            Kernova::Test::writeTextFile(data, session);
        if (c.debug)
            ::setenv("KERNOVA_DEBUG", c.debug, 1);
        else
            ::unsetenv("KERNOVA_DEBUG");

        EXPECT_EQ(noteForwardedStart("Main: forwarded.", {beside, data}), c.written) << c.name;
        EXPECT_EQ(fs::exists(beside), c.besideExists) << c.name << ": no log is created";
        EXPECT_EQ(fs::exists(data), c.dataExists) << c.name << ": no log is created";
        for (const fs::path& log : {beside, data}) {
            if (!fs::exists(log))
                continue;
            const std::string text = Kernova::Test::readTextFile(log);
            if (log == c.written) {
                ASSERT_GT(text.size(), session.size()) << c.name;
                const std::string added = text.substr(session.size());
                const std::string tail = "] [INFO] Main: forwarded.\n";
                EXPECT_EQ(added.substr(0, 1), "[") << c.name;
                // The time stamp varies, so only the opening bracket and the fixed tail are
                // compared. This check keeps the subtraction on the next line from wrapping below
                // zero.
                ASSERT_GT(added.size(), tail.size()) << c.name;
                EXPECT_EQ(added.substr(added.size() - tail.size()), tail) << c.name;
                EXPECT_EQ(added.find("Session Started"), std::string::npos) << c.name;
            } else {
                EXPECT_EQ(text, session) << c.name << ": the other log is untouched";
            }
        }
    }
    if (debugBefore)
        ::setenv("KERNOVA_DEBUG", debugBefore->c_str(), 1);
    else
        ::unsetenv("KERNOVA_DEBUG");
}
