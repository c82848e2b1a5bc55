/*
 * Decides whether a font is protected from two sets of normalized keys, one of family names and
 * one of file names, and from the folder the file lies in. The sets start from the built-in tables
 * and only grow: the embedded resource, or a fallback file on disk, adds to them. Every lookup
 * normalizes its argument the same way as the entries were, so the two can be compared byte by
 * byte. One mutex guards both sets, and the private loaders expect it to be held already.
 */
#include "library/WindowsFontProtection.h"

#include "platform/AsciiText.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"
#include "platform/SystemFontDirectories.h"

#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

static void initProtectionResource()
{
    // Registers the embedded resource explicitly, which Qt needs when the resource is linked in
    // from a static library. The macro declares a function of its own and must be expanded outside
    // any namespace, hence this function at global scope.
    Q_INIT_RESOURCE(protection);
}

namespace {

namespace fs = std::filesystem;

// These entries go into the set as they stand, without normalizeKey, so a new one must be written
// in lower case and without outer blanks or no lookup will match it. The same holds for the file
// names below.
constexpr const char* kBuiltInFamilies[] = {
    "segoe ui", "segoe ui variable", "segoe print", "segoe script", "segoe fluent icons", "segoe mdl2 assets",
    "arial", "arial black", "arial nova", "calibri", "calibri light", "cambria", "cambria math", "candara",
    "cascadia code", "cascadia mono", "comic sans ms", "consolas", "constantia", "corbel", "courier new",
    "georgia", "impact", "lucida console", "lucida sans unicode", "malgun gothic", "marlett",
    "microsoft sans serif", "microsoft yahei", "microsoft jhenghei", "mingliu", "ms gothic", "ms mincho",
    "ms pgothic", "ms pmincho", "ms ui gothic", "myanmar text", "nirmala ui", "palatino linotype", "simsun",
    "simsun-extb", "simhei", "sitka", "sylfaen", "symbol", "tahoma", "times new roman", "trebuchet ms", "verdana",
    "webdings", "wingdings", "yu gothic", "yu mincho", "bahnschrift", "gadugi", "ebrima", "leelawadee ui",
    "holomdl2assets"};

constexpr const char* kBuiltInFiles[] = {
    "segoeui.ttf", "segoeuib.ttf", "segoeuii.ttf", "segoeuiz.ttf", "segoeuil.ttf", "segoeuisl.ttf", "arial.ttf",
    "arialbd.ttf", "arialbi.ttf", "ariali.ttf", "ariblk.ttf", "calibri.ttf", "calibrib.ttf", "calibrii.ttf",
    "calibriz.ttf", "calibril.ttf", "calibrili.ttf", "cambria.ttc", "cambriab.ttf", "cambriai.ttf",
    "cambriaz.ttf", "consola.ttf", "consolab.ttf", "consolai.ttf", "consolaz.ttf", "cour.ttf", "courbd.ttf",
    "couri.ttf", "courbi.ttf", "marlett.ttf", "tahoma.ttf", "tahomabd.ttf", "times.ttf", "timesbd.ttf",
    "timesi.ttf", "timesbi.ttf", "verdana.ttf", "verdanab.ttf", "verdanai.ttf", "verdanaz.ttf",
    "bahnschrift.ttf", "wingding.ttf", "webdings.ttf", "symbol.ttf", "micross.ttf"};

bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// fontconfig's system folders that root owns, canonical; read once.
const std::vector<std::string>& rootOwnedSystemFolders()
{
    // Initialized by the first caller, with other threads waiting for it. A system folder added or
    // given another owner afterwards is not noticed until the program restarts.
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> out;
        for (const std::string& dir : Kernova::Platform::systemFontDirectories()) {
            struct stat st {};
            // stat follows links, so it is the owner of the folder a link leads to that counts. A
            // missing folder, or one that root does not own, is left out and protects nothing.
            if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0) {
                out.push_back(dir);
                // Both spellings are kept when they differ, so a path can match either as the
                // system reports it or in its resolved form.
                const std::string canonical = Kernova::Platform::fileIdentity(dir);
                if (canonical != dir)
                    out.push_back(canonical);
            }
        }
        return out;
    }();
    return folders;
}

bool insideAny(const std::string& path, const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
        if (Kernova::Platform::isSameOrInside(path, folder))
            return true;
    return false;
}

}  // namespace

bool isInRootOwnedSystemFontFolder(const std::string& path)
{
    if (path.empty())
        return false;
    // The path is compared as given first, and resolved only when that finds nothing.
    const auto& folders = rootOwnedSystemFolders();
    if (insideAny(path, folders))
        return true;
    // A link or a ".." elsewhere may still lead into a system folder.
    return insideAny(Kernova::Platform::fileIdentity(path), folders);
}

WindowsFontProtection& WindowsFontProtection::instance()
{
    // The constructor loads the lists, so the first call pays for reading them; the language makes
    // concurrent first calls wait for it.
    static WindowsFontProtection protection;
    return protection;
}

WindowsFontProtection::WindowsFontProtection()
{
    // No other thread can reach the object yet; the lock keeps to the rule that the loaders run
    // with the mutex held.
    std::lock_guard lock(mutex);
    loadLists();
}

WindowsFontProtection::WindowsFontProtection(BuiltInOnly)
{
    std::lock_guard lock(mutex);
    seedBuiltInLists();
    // Marks the lists as complete, so loadLists would return at once and not add the resource to
    // this object.
    loaded = true;
}

std::string WindowsFontProtection::normalizeKey(std::string_view text)
{
    // "  Segoe UI\r\n" becomes "segoe ui". Text made only of blanks moves begin up to end and
    // gives an empty key, which callers must treat as no name. Blanks inside the text are kept as
    // they are.
    std::string key = Kernova::Text::lowerAscii(text);
    std::size_t begin = 0;
    std::size_t end = key.size();
    while (begin < end && isTrimmed(key[begin]))
        ++begin;
    while (end > begin && isTrimmed(key[end - 1]))
        --end;
    return key.substr(begin, end - begin);
}

std::string WindowsFontProtection::fileKey(std::string_view path)
{
    if (path.empty())
        return {};
    // Both separators count on every platform: "C:\Fonts\Arial.TTF" gives "arial.ttf". A path
    // ending in a separator gives an empty key.
    const auto slash = path.find_last_of("/\\");
    return normalizeKey(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void WindowsFontProtection::seedBuiltInLists()
{
    for (const char* family : kBuiltInFamilies)
        protectedFamilies.insert(family);
    for (const char* file : kBuiltInFiles)
        protectedFiles.insert(file);
}

void WindowsFontProtection::loadLists()
{
    if (loaded)
        return;
    seedBuiltInLists();

    // The resource is registered once for the process, however many objects load their lists.
    static std::once_flag resourceOnce;
    std::call_once(resourceOnce, initProtectionResource);
    bool fromResource = false;
    QFile resource(QStringLiteral(":/Data/windows_protected_fonts.json"));
    if (resource.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = resource.readAll();
        try {
            const nlohmann::json doc = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
            // A member that is missing or not an array is passed over, as is any element that is
            // not a string, so one odd entry does not cost the rest of the list. Duplicates of
            // built-in entries vanish in the set.
            auto insertAll = [&](const char* member, std::unordered_set<std::string>& set) {
                const auto it = doc.find(member);
                if (it == doc.end() || !it->is_array())
                    return;
                for (const auto& v : *it)
                    if (v.is_string())
                        set.insert(normalizeKey(v.get_ref<const std::string&>()));
            };
            if (doc.is_object()) {
                insertAll("families", protectedFamilies);
                insertAll("files", protectedFiles);
            }
            logInfo("Loaded " + std::to_string(protectedFamilies.size()) + " protected font families and " +
                    std::to_string(protectedFiles.size()) + " protected font files from embedded Qt resource.");
            // Set once the document has parsed, whatever it holds. The files on disk are therefore
            // tried only when the resource is absent or malformed.
            fromResource = true;
        } catch (const std::exception& e) {
            logWarn(std::string("Failed parsing embedded windows protected fonts json: ") + e.what());
        }
    }
    if (!fromResource) {
        // Tried in order: first relative to the working directory, then relative to the program's
        // own folder. The first regular file found ends the search, even when its text does not
        // parse; the built-in lists then stand alone.
        std::vector<fs::path> candidates = {"Resources/windows_protected_fonts.json",
                                            "../Resources/windows_protected_fonts.json",
                                            "../../Resources/windows_protected_fonts.json"};
        const fs::path exe = Kernova::Platform::executableDirectory();
        if (!exe.empty()) {
            candidates.push_back(exe / "Resources" / "windows_protected_fonts.json");
            candidates.push_back(exe / ".." / "Resources" / "windows_protected_fonts.json");
            candidates.push_back(exe / ".." / ".." / "Resources" / "windows_protected_fonts.json");
        }
        for (const fs::path& candidate : candidates) {
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) {
                std::ifstream in(candidate, std::ios::binary);
                loadFromText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                             candidate.string());
                break;
            }
        }
    }
    loaded = true;
    logInfo("WindowsFontProtection initialized with " + std::to_string(protectedFamilies.size()) +
            " protected families and " + std::to_string(protectedFiles.size()) + " protected files.");
}

bool WindowsFontProtection::loadFromFile(const std::string& path)
{
    // The file is read in full before the mutex is taken, so lookups on other threads do not wait
    // for the disk.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::lock_guard lock(mutex);
    return loadFromText(text, path);
}

// Called with the mutex held.
bool WindowsFontProtection::loadFromText(const std::string& text, const std::string& origin)
{
    // Parsing goes into a local document and the sets are touched only after it succeeds, which is
    // why a malformed file leaves them unchanged. A document that parses but is not an object adds
    // nothing and still returns true.
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        logWarn(std::string("Failed parsing windows protected fonts json: ") + e.what());
        return false;
    }
    if (doc.is_object()) {
        for (const auto& [member, set] :
             {std::pair{"families", &protectedFamilies}, std::pair{"files", &protectedFiles}}) {
            const auto it = doc.find(member);
            if (it == doc.end() || !it->is_array())
                continue;
            for (const auto& v : *it)
                if (v.is_string())
                    set->insert(normalizeKey(v.get_ref<const std::string&>()));
        }
    }
    logInfo("Loaded " + std::to_string(protectedFamilies.size()) + " protected font families and " +
            std::to_string(protectedFiles.size()) + " protected font files from " + origin);
    return true;
}

bool WindowsFontProtection::isProtectedFamily(const std::string& family) const
{
    if (family.empty())
        return false;
    const std::string key = normalizeKey(family);
    if (key.empty())
        return false;
    std::lock_guard lock(mutex);
    // The hash lookup settles exact names; only a miss walks the whole set for a prefix.
    if (protectedFamilies.count(key))
        return true;
    // The space after the prefix keeps the match to whole words. For "arial narrow" the entry
    // "arial" has length 5 and key[5] is a space, so the family is protected; "arialic" has an "i"
    // there and is not matched by that entry.
    for (const std::string& entry : protectedFamilies)
        if (key.size() > entry.size() && key.compare(0, entry.size(), entry) == 0 && key[entry.size()] == ' ')
            return true;
    return false;
}

bool WindowsFontProtection::isProtectedFile(const std::string& path) const
{
    if (path.empty())
        return false;
    const std::string key = fileKey(path);
    if (!key.empty()) {
        // The lock covers the set lookup alone and is released before the folder test below, which
        // may have to query the file system.
        std::lock_guard lock(mutex);
        if (protectedFiles.count(key))
            return true;
    }
    return isInRootOwnedSystemFontFolder(path);
}

bool WindowsFontProtection::isProtected(const std::string& familyName, const std::string& path) const
{
    // Either test is enough: a listed family is protected wherever its file lies, and a file in a
    // system folder is protected whatever its family is called.
    return isProtectedFamily(familyName) || (!path.empty() && isProtectedFile(path));
}

bool WindowsFontProtection::isProtectedQString(const QString& family, const QString& path) const
{
    return isProtected(family.toStdString(), path.toStdString());
}

std::size_t WindowsFontProtection::familyCount() const
{
    std::lock_guard lock(mutex);
    return protectedFamilies.size();
}

std::size_t WindowsFontProtection::fileCount() const
{
    std::lock_guard lock(mutex);
    return protectedFiles.size();
}
