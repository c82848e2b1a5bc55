/*
 * Turns library paths into the references a backup stores, and stored references back into plain
 * fields. Writing starts with makeReferenceContext, which gathers catalogue rows, PostScript names
 * and watched folders; makeFontReference then looks a path up there and writes a Google or a local
 * form. Paths are keyed in forward-slash form, so they must be converted the same way when stored
 * and when looked up. The context is only read while references are made, so threads can share
 * one.
 */
#include "backup/FontReference.h"

#include "backup/BackupText.h"
#include "backup/GoogleCatalogIndex.h"
#include "platform/AsciiText.h"
#include "platform/PathKey.h"

#include <algorithm>
#include <array>

namespace Kernova::Backup {

namespace {

// One ASCII letter and a colon: "D:/Fonts" and a bare "D:" pass, "/mnt/d" does not.
// pathBelowFolder then ignores letter case for such paths even where the file system is
// case-sensitive.
bool hasDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

constexpr std::array<std::string_view, 6> kCloudMarkers = {"my drive",  "google drive", "onedrive",
                                                             "dropbox",   "nextcloud",    "iclouddrive"};

// Skips a whole run of separators: "//Fonts/A.ttf" read from 0 gives "Fonts/A.ttf". `from` may
// equal the size, which gives an empty text, but substr throws beyond it.
std::string skipSeparators(const std::string& text, std::size_t from)
{
    while (from < text.size() && (text[from] == '/' || text[from] == '\\'))
        ++from;
    return text.substr(from);
}

}  // namespace

std::vector<std::string> normaliseRoots(const std::vector<std::string>& folders)
{
    std::vector<std::string> roots;
    roots.reserve(folders.size());
    for (const std::string& folder : folders) {
        std::string f = toForwardSlashes(folder);
        // pathBelowFolder expects a separator right after the folder's last character, so
        // "C:/Fonts//" has to become "C:/Fonts". A folder made of slashes alone ends up empty and
        // is dropped.
        while (!f.empty() && f.back() == '/')
            f.pop_back();
        if (!f.empty())
            roots.push_back(std::move(f));
    }
    return roots;
}

// The test runs on a lower-cased copy, so "HTTP" and "Google:" match too. The address and key
// forms must start the path, while the cache name may stand anywhere in it.
bool looksLikeGoogleFontPath(const std::string& path)
{
    const std::string lower = Text::lowerAscii(path);
    return (lower.size() >= 4 && lower.compare(0, 4, "http") == 0) ||
           (lower.size() >= 16 && lower.find("googlefontscache") != std::string::npos) ||
           (lower.size() >= 7 && lower.compare(0, 7, "google:") == 0);
}

bool pathBelowFolder(const std::string& forwardPath, const std::string& folder, std::string& rest)
{
    rest.clear();
    // Equal length means at best the folder itself, which is not below itself; the check also
    // keeps the read of the character after the prefix in range.
    if (folder.empty() || forwardPath.size() <= folder.size())
        return false;
    // A drive letter on either side is enough, so "D:/Fonts/A.ttf" is found below "d:/fonts" even
    // on a system that tells letter case apart.
    const bool fold = Platform::fileSystemFoldsCase() || hasDrive(forwardPath) || hasDrive(folder);
    const std::string_view head = std::string_view(forwardPath).substr(0, folder.size());
    if (fold ? !Text::equalsIgnoringAsciiCase(head, folder) : head != folder)
        return false;
    // Whole components: the folder must end where a separator follows.
    const char next = forwardPath[folder.size()];
    // With folder "/data/Fonts", the path "/data/FontsOld/A.ttf" has "O" here and is turned down.
    // A folder that itself ends in a slash has already closed its component, so any next character
    // will do.
    if (next != '/' && next != '\\' && folder.back() != '/')
        return false;
    rest = skipSeparators(forwardPath, folder.size());
    return true;
}

namespace {

// computeRelativePaths over a path already in its forward-slash form.
RelativePaths relativePathsOfForward(const std::vector<std::string>& watchedFolders, const std::string& forward)
{
    RelativePaths out;
    for (const std::string& folder : watchedFolders) {
        std::string rest;
        // The order of the watched folders matters when they nest: with "/a" listed before "/a/b",
        // the path "/a/b/x.ttf" gives "b/x.ttf".
        if (pathBelowFolder(forward, folder, rest)) {
            out.rel = std::move(rest);  // empty for the folder itself
            break;
        }
    }
    // Cloud markers: whole components, any letter case; the first marker of
    // the fixed order that occurs wins, at its first occurrence.
    const std::string_view view(forward);
    // `best` is both the winning marker's index and the bound of the inner search: later
    // components are tried only against markers of higher rank, so a second occurrence of the same
    // marker cannot replace the first. At zero nothing can improve.
    std::size_t best = kCloudMarkers.size();
    std::size_t bestEnd = std::string::npos;
    std::size_t start = 0;
    while (start <= view.size() && best > 0) {
        const std::size_t slash = view.find('/', start);
        const std::size_t stop = slash == std::string_view::npos ? view.size() : slash;
        const std::string_view component = view.substr(start, stop - start);
        for (std::size_t m = 0; m < best; ++m) {
            // For "/home/u/Dropbox/a/OneDrive/f.ttf", "Dropbox" sets `best` to 3, then "OneDrive"
            // lowers it to 2, and cloudRel becomes "f.ttf".
            if (Text::equalsIgnoringAsciiCase(component, kCloudMarkers[m])) {
                best = m;
                bestEnd = slash;  // npos: the marker is the last component
                break;
            }
        }
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    if (best < kCloudMarkers.size() && bestEnd != std::string::npos)
        out.cloudRel = skipSeparators(forward, bestEnd);
    return out;
}

}  // namespace

RelativePaths computeRelativePaths(const std::vector<std::string>& watchedFolders, const std::string& path)
{
    return relativePathsOfForward(watchedFolders, toForwardSlashes(path));
}

namespace {

// The name a file without a PostScript name is referred to by.
std::string nameFromFamily(const std::string& familyName, const std::string& styleName)
{
    return styleName.empty() ? familyName : familyName + "-" + styleName;
}

LibraryFontInfo libraryInfo(const std::string& path, const std::string& familyName, const std::string& styleName)
{
    LibraryFontInfo info;
    info.familyName = familyName;
    info.styleName = styleName;
    info.fileName = fileNameOf(path);
    info.referenceName = nameFromFamily(familyName, styleName);
    return info;
}

// Takes the row's texts over rather than copying them.
void addIdentity(ReferenceContext& context, FontIdentity row)
{
    LibraryFontInfo info;
    // The file name and the reference name are worked out first, because the lines after them move
    // the family, style and path out of the row.
    info.fileName = fileNameOf(row.filePath);
    info.referenceName = row.postscriptName.empty() ? nameFromFamily(row.familyName, row.styleName)
                                                    : std::move(row.postscriptName);
    info.familyName = std::move(row.familyName);
    info.styleName = std::move(row.styleName);
    std::replace(row.filePath.begin(), row.filePath.end(), '\\', '/');
    context.paths.insert_or_assign(std::move(row.filePath), std::move(info));
}

// Every member a reference may hold; which are written follows its kind.
struct ReferenceFields {
    bool isGoogle = false;
    std::string ps;
    std::string fam;
    std::string style;
    std::string file;
    std::string url;       // Google only
    std::string rel;       // local only, written when not empty
    std::string cloudRel;  // local only, written when not empty
    std::string path;      // local only
};

// Settles the kind first, then fills that kind's members. A local path the catalogue does not know
// is no error: its clues come from the file name.
ReferenceFields describeFontReference(const ReferenceContext& context, const std::string& path)
{
    ReferenceFields ref;
    const std::string forward = toForwardSlashes(path);
    if (looksLikeGoogleFontPath(path)) {
        // Only the form of the path makes a Google reference: a local file
        // that happens to share a catalogue file name keeps its path.
        const GoogleCatalogIndex::Variant* variant = context.google ? context.google->findVariant(forward) : nullptr;
        ref.isGoogle = true;
        ref.file = fileNameOf(forward);
        if (variant) {
            ref.fam = variant->family;
            ref.style = variant->name;
            ref.ps = variant->family + "-" + variant->name;
        } else {
            // Without a catalogue entry the file's base name serves as family and PostScript name,
            // and the style is taken to be "Regular".
            ref.fam = baseNameOf(ref.file);
            ref.style = "Regular";
            ref.ps = baseNameOf(ref.file);
        }
        ref.url = path;
        return ref;
    }
    const auto it = context.paths.find(forward);
    if (it != context.paths.end()) {
        ref.ps = it->second.referenceName;
        ref.fam = it->second.familyName;
        ref.style = it->second.styleName;
        // An entry that came from the PostScript table alone has no file name, family or style, so
        // the file name is derived from the path here.
        ref.file = it->second.fileName.empty() ? fileNameOf(forward) : it->second.fileName;
    } else {
        ref.ps = baseNameOf(forward);
        ref.fam = baseNameOf(forward);
        ref.file = fileNameOf(forward);
    }
    RelativePaths relative = relativePathsOfForward(context.watchedFolders, forward);
    ref.rel = std::move(relative.rel);
    ref.cloudRel = std::move(relative.cloudRel);
    ref.path = forward;
    return ref;
}

}  // namespace

ReferenceContext makeReferenceContext(const std::vector<ReferenceRow>& rows,
                                      const std::unordered_map<std::string, std::string>& pathToPostscript,
                                      const std::vector<std::string>& watchedFolders,
                                      const GoogleCatalogIndex* google)
{
    // One table keyed by the forward-slash form: a path handed in matches a
    // catalogue path when both forward forms are equal, which is what
    // looking up both slash forms of every catalogue path gives.
    ReferenceContext context;
    context.google = google;
    context.paths.reserve(rows.size() + rows.size() / 4);
    for (const ReferenceRow& row : rows)
        context.paths.insert_or_assign(toForwardSlashes(row.path), libraryInfo(row.path, row.familyName, row.styleName));
    // Runs after the rows, so a real PostScript name replaces the family-style name from
    // libraryInfo. A path without a row gets an entry holding just this name; empty names must not
    // overwrite anything.
    for (const auto& [path, ps] : pathToPostscript) {
        if (!ps.empty())
            context.paths[toForwardSlashes(path)].referenceName = ps;
    }
    context.watchedFolders = normaliseRoots(watchedFolders);
    return context;
}

ReferenceContext makeReferenceContext(const std::vector<FontIdentity>& identities,
                                      const std::vector<std::string>& watchedFolders,
                                      const GoogleCatalogIndex* google)
{
    // The explicit copy is a temporary and so selects the rvalue overload, which empties its
    // argument; passing `identities` itself would call this function again without end.
    return makeReferenceContext(std::vector<FontIdentity>(identities), watchedFolders, google);
}

ReferenceContext makeReferenceContext(std::vector<FontIdentity>&& identities,
                                      const std::vector<std::string>& watchedFolders,
                                      const GoogleCatalogIndex* google)
{
    ReferenceContext context;
    context.google = google;
    context.paths.reserve(identities.size() + identities.size() / 4);
    for (FontIdentity& row : identities)
        addIdentity(context, std::move(row));
    identities.clear();
    context.watchedFolders = normaliseRoots(watchedFolders);
    return context;
}

nlohmann::json makeFontReference(const ReferenceContext& context, const std::string& path)
{
    ReferenceFields f = describeFontReference(context, path);
    nlohmann::json ref = nlohmann::json::object();
    ref["ps"] = std::move(f.ps);
    ref["fam"] = std::move(f.fam);
    ref["style"] = std::move(f.style);
    ref["file"] = std::move(f.file);
    if (f.isGoogle) {
        ref["provider"] = "google";
        ref["isGoogle"] = true;
        ref["url"] = std::move(f.url);
        return ref;
    }
    if (!f.rel.empty())
        ref["rel"] = std::move(f.rel);
    if (!f.cloudRel.empty())
        ref["cloudRel"] = std::move(f.cloudRel);
    ref["path"] = std::move(f.path);
    return ref;
}

ReadReference readFontReference(const nlohmann::json& value, const GoogleCatalogIndex* google)
{
    ReadReference out;
    if (value.is_object()) {
        auto text = [&](const char* key, std::string& field) {
            const auto it = value.find(key);
            // A missing member leaves the field empty; a present one must be a string, so even
            // null raises.
            if (it != value.end())
                field = it->get<std::string>();  // raises on another type
        };
        text("ps", out.ps);
        text("fam", out.fam);
        text("style", out.style);
        text("file", out.file);
        text("rel", out.rel);
        text("cloudRel", out.cloudRel);
        text("path", out.path);
        text("url", out.url);
        std::string provider;
        text("provider", provider);
        // The provider settles the question, so isGoogle is not looked at, whatever its type.
        if (provider == "google") {
            out.isGoogle = true;
            return out;
        }
        const auto g = value.find("isGoogle");
        if (g != value.end())
            out.isGoogle = g->get<bool>();
        return out;
    }
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        const bool googleLooking = (s.size() >= 4 && s.compare(0, 4, "http") == 0) ||
                                   (s.size() >= 16 && s.find("GoogleFontsCache") != std::string::npos) ||
                                   (s.size() >= 7 && s.compare(0, 7, "google:") == 0);
        if (googleLooking) {
            out.isGoogle = true;
            out.url = s;
        }
        // The string does not say which clue it is, so it is offered as PostScript name, family
        // and path alike; only a Google-looking one is also the url.
        out.ps = s;
        out.fam = s;
        out.path = s;
        // A legacy string that is a catalogue family name is a Google font.
        if (!out.isGoogle && google && google->hasFamily(Text::lowerAscii(s)))
            out.isGoogle = true;
    }
    return out;
}

}  // namespace Kernova::Backup
