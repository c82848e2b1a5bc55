#include "backup/FontLookupIndex.h"

#include "fontfile/FreeTypeFaceFile.h"
#include "backup/BackupText.h"
#include "backup/FontReference.h"
#include "platform/AsciiText.h"
#include "platform/PathKey.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <memory>
#include <system_error>

namespace Kernova::Backup {

namespace {

void keepFirst(std::unordered_map<std::string, std::string>& table, std::string key, const std::string& path)
{
    if (!key.empty())
        table.emplace(std::move(key), path);
}

void takeLast(std::unordered_map<std::string, std::string>& table, std::string key, const std::string& path)
{
    if (!key.empty())
        table[std::move(key)] = path;
}

const std::string* find(const std::unordered_map<std::string, std::string>& table, const std::string& key)
{
    if (key.empty())
        return nullptr;
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

std::string withoutDrive(const std::string& forward)
{
    return forward.size() >= 2 && forward[1] == ':' ? forward.substr(2) : forward;
}

// A relative clue that may be joined to a root: not empty, not absolute, no
// drive, and no "." or ".." component.
bool isSafeRelative(const std::string& rel)
{
    const std::string forward = toForwardSlashes(rel);
    if (forward.empty() || forward.front() == '/' || (forward.size() >= 2 && forward[1] == ':'))
        return false;
    std::size_t start = 0;
    while (start <= forward.size()) {
        const std::size_t end = forward.find('/', start);
        const std::string part = forward.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == ".." || part == ".")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// The file root + "/" + rel when it exists, stays inside the root once links
// are resolved, is a regular file and opens as a font.
std::string probeOnDisk(const FontLookupIndex& index, const std::string& rel)
{
    if (!isSafeRelative(rel))
        return {};
    for (const std::string& root : index.roots) {
        const std::string candidate = root + "/" + rel;
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec))
            continue;
        const std::filesystem::path realRoot = std::filesystem::canonical(root, ec);
        if (ec)
            continue;
        const std::filesystem::path realFile = std::filesystem::canonical(candidate, ec);
        if (ec)
            continue;
        if (!Platform::isSameOrInside(realFile.string(), realRoot.string()) || realFile == realRoot)
            continue;
        if (!std::filesystem::is_regular_file(realFile, ec))
            continue;
        const bool opens = index.opensAsFont ? index.opensAsFont(realFile.string()) : fileOpensAsFont(realFile.string());
        if (!opens)
            continue;
        return candidate;
    }
    return {};
}

struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary() { FT_Init_FreeType(&library); }
    ~FreeTypeLibrary()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

}  // namespace

bool fileOpensAsFont(const std::string& path)
{
    thread_local FreeTypeLibrary ft;
    if (!ft.library)
        return false;
    FT_Face face = openFreeTypeFace(ft.library, path, 0);
    if (!face)
        return false;
    FT_Done_Face(face);
    return true;
}

namespace {

FontLookupIndex startIndex(std::size_t n, const std::vector<std::string>& watchedFolders)
{
    FontLookupIndex index;
    index.roots = normaliseRoots(watchedFolders);
    index.drivelessPathIndex.reserve(n);
    index.relIndex.reserve(n);
    index.cloudIndex.reserve(n / 4);
    index.familyIndex.reserve(n / 2);
    index.nameIndex.reserve(n * 3);
    index.postscriptIndex.reserve(n * 2);
    index.familyStyleIndex.reserve(n * 3);
    return index;
}

// The path, name and family keys of one catalogue file.
void addRow(FontLookupIndex& index, const std::string& p, const std::string& familyName, const std::string& styleName)
{
    const std::string forward = toForwardSlashes(p);

    takeLast(index.drivelessPathIndex, Text::lowerAscii(withoutDrive(forward)), p);

    for (const std::string& root : index.roots) {
        std::string rest;
        if (pathBelowFolder(forward, root, rest)) {
            keepFirst(index.relIndex, Text::lowerAscii(rest), p);
            break;
        }
    }
    const RelativePaths relative = computeRelativePaths({}, forward);
    keepFirst(index.cloudIndex, Text::lowerAscii(relative.cloudRel), p);

    const std::string fileName = fileNameOf(forward);
    const std::string base = baseNameOf(forward);
    takeLast(index.nameIndex, Text::lowerAscii(fileName), p);
    takeLast(index.nameIndex, Text::lowerAscii(base), p);
    takeLast(index.nameIndex, normalizeNameKey(base), p);

    if (!familyName.empty()) {
        const std::string fam = Text::lowerAscii(familyName);
        keepFirst(index.familyIndex, fam, p);
        if (!styleName.empty()) {
            const std::string style = Text::lowerAscii(styleName);
            takeLast(index.familyStyleIndex, fam + "|" + style, p);
            takeLast(index.familyStyleIndex, fam + " " + style, p);
            takeLast(index.familyStyleIndex, normalizeNameKey(familyName + styleName), p);
        }
    }
    if (!styleName.empty()) {
        takeLast(index.postscriptIndex, Text::lowerAscii(styleName), p);
        takeLast(index.postscriptIndex, normalizeNameKey(styleName), p);
    }
}

// A PostScript name's keys; they win over the style texts of addRow.
void addPostscript(FontLookupIndex& index, const std::string& ps, const std::string& path)
{
    if (ps.empty() || path.empty())
        return;
    index.postscriptIndex[Text::lowerAscii(ps)] = path;
    const std::string key = normalizeNameKey(ps);
    if (!key.empty())
        index.postscriptIndex[key] = path;
}

}  // namespace

FontLookupIndex buildFontLookupIndex(const std::vector<FontLookupRow>& rows,
                                     const std::vector<std::string>& watchedFolders,
                                     const std::unordered_map<std::string, std::string>& postscriptToPath)
{
    FontLookupIndex index = startIndex(rows.size(), watchedFolders);
    for (const FontLookupRow& row : rows)
        addRow(index, row.path, row.familyName, row.styleName);
    for (const auto& [ps, path] : postscriptToPath)
        addPostscript(index, ps, path);
    return index;
}

FontLookupIndex buildFontLookupIndex(const std::vector<FontIdentity>& identities,
                                     const std::vector<std::string>& watchedFolders)
{
    FontLookupIndex index = startIndex(identities.size(), watchedFolders);
    for (const FontIdentity& row : identities)
        addRow(index, row.filePath, row.familyName, row.styleName);
    for (const FontIdentity& row : identities)
        addPostscript(index, row.postscriptName, row.filePath);
    return index;
}

std::string resolveFontReference(const FontLookupIndex& index, const ReferenceClues& c)
{
    if (!c.rel.empty()) {
        std::string found = probeOnDisk(index, c.rel);
        if (!found.empty())
            return found;
        if (isSafeRelative(c.rel)) {
            if (const std::string* hit = find(index.relIndex, Text::lowerAscii(toForwardSlashes(c.rel))))
                return *hit;
        }
    }
    if (!c.cloudRel.empty()) {
        std::string found = probeOnDisk(index, c.cloudRel);
        if (!found.empty())
            return found;
        if (isSafeRelative(c.cloudRel)) {
            if (const std::string* hit = find(index.cloudIndex, Text::lowerAscii(toForwardSlashes(c.cloudRel))))
                return *hit;
        }
    }
    if (!c.path.empty()) {
        if (const std::string* hit =
                find(index.drivelessPathIndex, Text::lowerAscii(withoutDrive(toForwardSlashes(c.path)))))
            return *hit;
    }
    if (!c.ps.empty()) {
        for (const std::string& key : {Text::lowerAscii(c.ps), normalizeNameKey(c.ps)}) {
            if (const std::string* hit = find(index.postscriptIndex, key))
                return *hit;
        }
        for (const std::string& key : {Text::lowerAscii(c.ps), normalizeNameKey(c.ps)}) {
            if (const std::string* hit = find(index.nameIndex, key))
                return *hit;
        }
    }
    if (!c.fam.empty() && !c.style.empty()) {
        const std::string fam = Text::lowerAscii(c.fam);
        const std::string style = Text::lowerAscii(c.style);
        for (const std::string& key : {fam + "|" + style, fam + " " + style, normalizeNameKey(c.fam + c.style)}) {
            if (const std::string* hit = find(index.familyStyleIndex, key))
                return *hit;
        }
    }
    if (!c.file.empty()) {
        const std::string base = baseNameOf(c.file);
        for (const std::string& key : {Text::lowerAscii(c.file), Text::lowerAscii(base), normalizeNameKey(base)}) {
            if (const std::string* hit = find(index.nameIndex, key))
                return *hit;
        }
    }
    if (!c.fam.empty()) {
        if (const std::string* hit = find(index.familyIndex, Text::lowerAscii(c.fam)))
            return *hit;
    }
    return {};
}

}  // namespace Kernova::Backup
