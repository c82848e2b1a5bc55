/*
 * Checks how the program's folders are worked out from the environment: the XDG variables, HOME,
 * the password entry and the user-dirs.dirs file. Most tests set variables, ask for a folder and
 * compare paths. Since the environment is shared by the whole process, each test puts back what it
 * changed, the later ones through ScopedVariable. Home and configuration folders are temporary
 * ones, so the user's own are left alone.
 */
#include "platform/DataPaths.h"
#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Relies on the test environment having pointed XDG_DATA_HOME below the test root. The final check
// fails if the folder lies anywhere else.
TEST(DataPaths, FollowsXdgDataHomeAndNeverTheRealHome)
{
    const fs::path data = Kernova::Platform::ensureDefaultDataDirectory();
    EXPECT_EQ(data, fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz");
    EXPECT_TRUE(fs::is_directory(data));
    const auto root = Kernova::Test::testRoot().string();
    EXPECT_EQ(data.string().rfind(root, 0), 0u) << data;
}

TEST(DataPaths, RelativeXdgValueFallsBackToHome)
{
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string saved = std::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(Kernova::Platform::defaultDataDirectory(),
              fs::path(std::getenv("HOME")) / ".local/share/Kernova/ViroRizoduz");
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// The logs live in a private folder of the user's state, never beside the
// program (which may be read-only or shared by several users).
TEST(DataPaths, LogsGoToAPrivateStateFolder)
{
    const std::string saved = std::getenv("XDG_STATE_HOME");
    const fs::path state = Kernova::Test::makeTempDir("state");
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    const fs::path logs = Kernova::Platform::ensureStateDirectory();
    EXPECT_EQ(logs, state / "Kernova");
    // Only the owner may read, write or enter the folder, which is mode 0700.
    EXPECT_EQ(fs::status(logs).permissions() & fs::perms::all, fs::perms::owner_all);

    ::setenv("XDG_STATE_HOME", "relative/dir", 1);
    EXPECT_EQ(Kernova::Platform::stateDirectory(), fs::path(std::getenv("HOME")) / ".local/state/Kernova");
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    // A null value unsets the variable for the scope, which differs from setting it to an empty
    // string. The old value is copied first, as setting the variable may invalidate the pointer.
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        // A variable that was not set before is removed again and not left empty. Nested scopes
        // undo their changes in reverse order, so the outermost value comes back last.
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would put the old value back a second time, at the end of its own scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object. The callers pass string
    // literals.
    const char* m_name;
    // Tells a variable that was unset from one that was set but empty; m_old is empty in both
    // cases.
    bool m_had = false;
    std::string m_old;
};

}  // namespace

// Each base folder and the program's folder below it: the variable when it
// is absolute (a trailing separator dropped), else the default under $HOME.
TEST(DataPaths, EachProgramFolderFollowsItsXdgVariable)
{
    struct Case {
        const char* variable;
        const char* homeDefault;
        // Plain function pointers, called only after the variables are set, so each call sees the
        // environment of its case.
        fs::path (*base)();
        fs::path (*program)();
        const char* below;  // the program folder, below the base
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", ".local/share", Kernova::Platform::userDataHome, Kernova::Platform::programDataDirectory,
         "Kernova"},
        {"XDG_DATA_HOME", ".local/share", Kernova::Platform::userDataHome,
         Kernova::Platform::applicationDataDirectory, "Kernova/Kernova"},
        {"XDG_DATA_HOME", ".local/share", Kernova::Platform::userDataHome, Kernova::Platform::defaultDataDirectory,
         "Kernova/ViroRizoduz"},
        {"XDG_CONFIG_HOME", ".config", Kernova::Platform::userConfigHome, Kernova::Platform::configDirectory,
         "Kernova"},
        {"XDG_CACHE_HOME", ".cache", Kernova::Platform::userCacheHome, Kernova::Platform::cacheDirectory, "Kernova"},
        {"XDG_STATE_HOME", ".local/state", Kernova::Platform::userStateHome, Kernova::Platform::stateDirectory,
         "Kernova"},
    };
    const fs::path home = Kernova::Test::makeTempDir("home");
    const ScopedVariable homeVariable("HOME", home.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " -> " + c.below);
        {
            // The trailing separator must be gone from the result: "/srv/xdg/place/" gives
            // "/srv/xdg/place".
            const ScopedVariable set(c.variable, "/srv/xdg/place/");
            EXPECT_EQ(c.base(), fs::path("/srv/xdg/place"));
            EXPECT_EQ(c.program(), fs::path("/srv/xdg/place") / c.below);
        }
        // Empty, relative and unset all count as no value. The cast gives the list one element
        // type, since a bare nullptr would not match the strings.
        for (const char* ignored : {"", "relative/dir", static_cast<const char*>(nullptr)}) {
            const ScopedVariable set(c.variable, ignored);
            EXPECT_EQ(c.base(), home / c.homeDefault);
            EXPECT_EQ(c.program(), home / c.homeDefault / c.below);
        }
    }
}

// Without a usable $HOME the folders come from the password entry: never
// relative to the working folder, never a shared folder such as /tmp.
TEST(DataPaths, WithoutAUsableHomeThePasswordEntryIsUsed)
{
    // With the data variable unset, the folder can only follow from the home folder.
    const ScopedVariable data("XDG_DATA_HOME", nullptr);
    for (const char* home : {"", "relative/home", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(home ? home : "(unset)");
        const ScopedVariable set("HOME", home);
        const fs::path folder = Kernova::Platform::programDataDirectory();
        if (folder.empty())
            continue;  // no password entry for this user: nothing at all
        EXPECT_TRUE(folder.is_absolute()) << folder;
        // A result other than npos here would mean that the path starts with /tmp.
        EXPECT_EQ(folder.string().rfind("/tmp", 0), std::string::npos) << folder;
        EXPECT_EQ(folder.filename(), "Kernova");
    }
}

// The order of the list matters as well as its content. Only the first folder follows
// XDG_DATA_HOME; .fonts stays below the home folder in both cases.
TEST(DataPaths, UserFontFoldersAreTheDataFontsFolderThenDotFonts)
{
    const fs::path home = Kernova::Test::makeTempDir("home");
    const ScopedVariable homeVariable("HOME", home.c_str());
    {
        const ScopedVariable data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(Kernova::Platform::userFontFolders(), (std::vector<fs::path>{"/srv/data/fonts", home / ".fonts"}));
    }
    const ScopedVariable data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(Kernova::Platform::userFontFolders(),
              (std::vector<fs::path>{home / ".local/share/fonts", home / ".fonts"}));
}

TEST(DataPaths, RuntimeFolderIsTheVariableOnlyWhenAbsolute)
{
    // There is no default for this folder: a relative, empty or unset value gives an empty path,
    // so callers have to expect one.
    const std::pair<const char*, fs::path> cases[] = {
        {"/run/user/1000/", "/run/user/1000"}, {"run/user", {}}, {"", {}}, {nullptr, {}}};
    for (const auto& [value, expected] : cases) {
        const ScopedVariable set("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(Kernova::Platform::userRuntimeFolder(), expected) << (value ? value : "(unset)");
    }
}

// The desktop, documents and pictures folders as xdg-user-dir reads them:
// user-dirs.dirs first, then the variable, then its fallback.
TEST(DataPaths, UserFoldersFollowUserDirsFileThenVariableThenFallback)
{
    using Kernova::Platform::UserFolder;
    const fs::path home = Kernova::Test::makeTempDir("userdirs-home");
    const fs::path config = Kernova::Test::makeTempDir("userdirs-config");
    ScopedVariable homeVariable("HOME", home.c_str());
    ScopedVariable configVariable("XDG_CONFIG_HOME", config.c_str());
    struct Case {
        const char* name;
        const char* file;  // the text of user-dirs.dirs; null: no file
        const char* variable;
        const char* variableValue;
        UserFolder which;
        fs::path expected;
    };
    // Settings in the file may start with $HOME or be absolute. Among several lines for one key
    // the last wins, so a then b gives b. Without a usable setting the desktop falls back to
    // Desktop below home, the other two to home itself.
    const std::vector<Case> cases = {
        {"below home", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", nullptr, nullptr, UserFolder::Desktop,
         home / "Schreibtisch"},
        {"absolute, trailing slash", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", nullptr, nullptr, UserFolder::Documents,
         "/srv/docs"},
        {"the file wins over the variable", "  XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "XDG_PICTURES_DIR", "/data/pics",
         UserFolder::Pictures, home / "Bilder"},
        {"the last setting counts", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", nullptr, nullptr,
         UserFolder::Pictures, home / "b"},
        {"escaped quotes", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", nullptr, nullptr, UserFolder::Pictures,
         home / "My \"Pics\""},
        {"just home", "XDG_DESKTOP_DIR=\"$HOME/\"\n", nullptr, nullptr, UserFolder::Desktop, home},
        {"a comment sets nothing", "# XDG_PICTURES_DIR=\"$HOME/x\"\n", nullptr, nullptr, UserFolder::Pictures, home},
        {"another key's line", "XDG_DESKTOP_DIR=\"$HOME/D\"\n", nullptr, nullptr, UserFolder::Documents, home},
        {"a relative value is not a folder", "XDG_DOCUMENTS_DIR=\"docs\"\n", nullptr, nullptr, UserFolder::Documents,
         home},
        {"the variable without a file", nullptr, "XDG_PICTURES_DIR", "/data/pics", UserFolder::Pictures, "/data/pics"},
        {"a relative variable is ignored", nullptr, "XDG_DESKTOP_DIR", "Desk", UserFolder::Desktop, home / "Desktop"},
        {"desktop fallback", nullptr, nullptr, nullptr, UserFolder::Desktop, home / "Desktop"},
        {"documents fallback is home", nullptr, nullptr, nullptr, UserFolder::Documents, home},
    };
    for (const Case& c : cases) {
        const fs::path file = config / "user-dirs.dirs";
        // Removes the file of the case before, so a case without a file really runs without one.
        fs::remove(file);
        if (c.file)
            std::ofstream(file) << c.file;
        // All three variables are cleared first, so values from the user's session cannot decide a
        // case. The one a case needs is set after that.
        ScopedVariable desktop("XDG_DESKTOP_DIR", nullptr);
        ScopedVariable documents("XDG_DOCUMENTS_DIR", nullptr);
        ScopedVariable pictures("XDG_PICTURES_DIR", nullptr);
        // Held by a pointer because only some cases set a variable, and it must last until the
        // check below. Being declared last it is undone first, before the three above bring back
        // the original values.
        std::unique_ptr<ScopedVariable> variable;
        if (c.variable)
            variable = std::make_unique<ScopedVariable>(c.variable, c.variableValue);
        EXPECT_EQ(Kernova::Platform::userFolder(c.which), c.expected) << c.name;
    }
}
