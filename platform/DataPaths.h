#pragma once

#include <filesystem>
#include <vector>

// Every per-user folder of the program, and the XDG base folders it derives
// them from, has its home here: nothing else reads XDG_* or builds
// "~/.local/share" itself. Plain C++ (the updater, which has no Qt, uses it
// too). Nothing here creates a folder unless its name says so.
namespace Kernova::Platform {

// The user's home folder: $HOME when it is absolute, else the password
// entry's. Empty when neither is known.
std::filesystem::path userHomeFolder();

// The XDG base folders: the variable when it holds an absolute path (the
// base-directory rules ignore relative values), else its default under the
// home folder. Empty when the home folder is unknown.
std::filesystem::path userDataHome();    // $XDG_DATA_HOME, ~/.local/share
std::filesystem::path userConfigHome();  // $XDG_CONFIG_HOME, ~/.config
std::filesystem::path userCacheHome();   // $XDG_CACHE_HOME, ~/.cache
std::filesystem::path userStateHome();   // $XDG_STATE_HOME, ~/.local/state

// $XDG_RUNTIME_DIR when it is absolute; empty otherwise (it has no default).
std::filesystem::path userRuntimeFolder();

// The folders the user's own fonts are installed in, as fontconfig reads
// them: $XDG_DATA_HOME/fonts, then ~/.fonts. Unknown ones are left out.
std::vector<std::filesystem::path> userFontFolders();

// The user's own folders of the desktop, as `xdg-user-dir` names them: the
// entry of $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/…" or an absolute path),
// else the XDG_*_DIR variable when it is absolute, else ~/Desktop for the
// desktop and the home folder itself for the others. Empty when the home
// folder is unknown.
enum class UserFolder { Desktop, Documents, Pictures };
std::filesystem::path userFolder(UserFolder which);

// The program's data folder: $XDG_DATA_HOME/Kernova (backups, the connector
// plug-in cache, the missing-fonts report).
std::filesystem::path programDataDirectory();

// The data folder Qt would name the application's own (organisation and
// application both "Kernova"): $XDG_DATA_HOME/Kernova/Kernova (themes,
// downloaded updates), whatever names the running process carries.
std::filesystem::path applicationDataDirectory();

// The per-user data folder of the catalogue: $XDG_DATA_HOME/Kernova/ViroRizoduz.
std::filesystem::path defaultDataDirectory();

// Same, created (with its parents) when missing. Empty path when it cannot be.
std::filesystem::path ensureDefaultDataDirectory();

// The per-user configuration folder: $XDG_CONFIG_HOME/Kernova (~/.config/Kernova).
std::filesystem::path configDirectory();

// The per-user cache folder: $XDG_CACHE_HOME/Kernova (~/.cache/Kernova).
std::filesystem::path cacheDirectory();

// The per-user folder of the logs (debug.log, hangs.log, crash.log):
// $XDG_STATE_HOME/Kernova, with XDG_STATE_HOME defaulting to ~/.local/state.
// Never beside the program, which may be read-only or shared by several users.
std::filesystem::path stateDirectory();

// Same, created when missing and kept private to the user (0700). Empty path
// when it cannot be.
std::filesystem::path ensureStateDirectory();

// The folder of the running executable (from /proc/self/exe).
std::filesystem::path executableDirectory();

}  // namespace Kernova::Platform
