/*
 * Turns the updater's argument list into options, then into absolute paths the install may use,
 * and builds the pkexec command for a folder the user cannot write. Parsing accepts whatever it is
 * given and reports nothing; the refusals come from checkOptions, which must succeed before its
 * paths are used. It only reads the file system, and the elevated run passes through the same
 * parsing and checks again with the invoking user's uid.
 */
#include "updater/UpdaterOptions.h"

#include "platform/DataPaths.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Kernova::Updater {

long parsePid(const std::string& text)
{
    // strtol leaves end at the start when it finds no digits: "12abc" gives 12, "abc" gives 0,
    // which means no waiting.
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : value;
}

std::vector<std::string> splitArguments(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    // Kept apart from current being empty, so that a pair of quotes with nothing between them
    // still yields an empty argument.
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Tested before the quote, so an escape also works inside quotes; a backslash that ends
        // the text has nothing to escape and is kept as itself.
        if (c == '\\' && i + 1 < text.size()) {
            current.push_back(text[++i]);
            inWord = true;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (inWord)
                out.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        out.push_back(current);
    return out;
}

Options parseOptions(const std::vector<std::string>& args)
{
    Options o;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--install-only") {
            o.installOnly = true;
            continue;
        }
        // The flag without a value is handled above, so it still counts as the last argument.
        if (i + 1 >= args.size())
            break;
        // The value is consumed unseen, even if it looks like an option: "--package --pid" makes
        // "--pid" the package.
        if (a == "--pid")
            o.pid = parsePid(args[++i]);
        else if (a == "--target-dir")
            o.targetDir = args[++i];
        else if (a == "--package")
            o.package = args[++i];
        else if (a == "--relaunch")
            o.relaunch = args[++i];
        else if (a == "--args")
            o.relaunchArgs = splitArguments(args[++i]);
    }
    return o;
}

namespace {

bool hasDotDot(const fs::path& p)
{
    for (const fs::path& part : p)
        if (part == "..")
            return true;
    return false;
}

bool isInside(const fs::path& path, const fs::path& folder)
{
    // The added slash stops a sibling from matching: "/opt/app2/x" does not begin with
    // "/opt/app/".
    const std::string f = folder.string() + "/";
    return path.string().compare(0, f.size(), f) == 0;
}

}  // namespace

std::optional<Checked> checkOptions(const Options& options, const fs::path& self, const fs::path& updatesFolder,
                                    unsigned uid, std::string* error)
{
    auto fail = [&](std::string why) -> std::optional<Checked> {
        *error = std::move(why);
        return std::nullopt;
    };
    std::error_code ec;
    const fs::path selfReal = fs::canonical(self, ec);
    if (ec)
        return fail("cannot resolve the updater's own path");
    fs::path target = options.targetDir.empty() ? selfReal.parent_path() : fs::path(options.targetDir);
    // canonical returns no trailing slash, so "/opt/app/" would fail the comparison below; the
    // size test keeps "/" from becoming empty.
    while (target.string().size() > 1 && target.string().back() == '/')
        target = target.string().substr(0, target.string().size() - 1);
    if (!target.is_absolute() || hasDotDot(target))
        return fail("the target folder must be an absolute path without '..': " + target.string());
    // Equality with the canonical form means that no part of the given path is a symbolic link.
    if (fs::canonical(target, ec) != target || ec || !fs::is_directory(target))
        return fail("the target folder is not a canonical folder: " + target.string());
    if (!isInside(selfReal, target))
        return fail("the target folder does not hold the updater: " + target.string());

    const std::string& name = options.relaunch;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return fail("the relaunch name must be a bare file name: " + name);
    const fs::path relaunch = target / name;
    struct stat st{};
    // lstat looks at the entry itself, so a link to an executable is refused too.
    if (::lstat(relaunch.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
        return fail("the relaunch file is not a regular executable in the target folder: " + relaunch.string());

    if (options.package.empty())
        return fail("no package was given");
    const fs::path package(options.package);
    if (!package.is_absolute() || hasDotDot(package))
        return fail("the package path must be absolute: " + options.package);
    const fs::path folderReal = fs::canonical(updatesFolder, ec);
    if (ec)
        return fail("the Updates folder does not exist: " + updatesFolder.string());
    // Only the parent is resolved, so the folder may be reached through a link while the file's
    // own entry is left for lstat below.
    if (fs::canonical(package.parent_path(), ec) != folderReal || ec)
        return fail("the package is not in the user's Updates folder: " + options.package);
    for (const fs::path& file : {package, fs::path(package.string() + ".sig")}) {
        // A link count of 1 rules out a file that also has a hard-linked name elsewhere.
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != uid || st.st_nlink != 1)
            return fail("not a regular file of this user: " + file.string());
    }
    // Rebuilt on the resolved folder, so later reads and removals do not go through links in the
    // path as given.
    return Checked{target, relaunch, folderReal / package.filename(), folderReal / (package.filename().string() + ".sig")};
}

fs::path updatesFolderOf(unsigned uid, bool fromPasswd)
{
    if (!fromPasswd) {
        const fs::path app = Platform::applicationDataDirectory();
        return app.empty() ? fs::path() : app / "Updates";
    }
    // The elevated run takes nothing from the environment: the default data
    // folder of the user's password entry.
    const passwd* pw = ::getpwuid(uid);
    if (!pw || !pw->pw_dir)
        return {};
    return fs::path(pw->pw_dir) / ".local/share/Kernova/Kernova/Updates";
}

// Leaves out --pid and --args, since the elevated run neither waits for the program nor starts it
// again.
std::vector<std::string> elevationCommand(bool targetWritable, const fs::path& target, const fs::path& self,
                                          const Options& options)
{
    if (targetWritable)
        return {};
    // pkexec checks the invoking user, gives the program no environment of
    // theirs, and the elevated run re-checks and re-verifies everything.
    std::vector<std::string> cmd{"/usr/bin/pkexec", self.string(), "--install-only",
                                 "--target-dir", target.string(), "--package", options.package,
                                 "--relaunch", options.relaunch};
    return cmd;
}

}  // namespace Kernova::Updater
