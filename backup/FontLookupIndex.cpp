/*
 * Finds the font file that a backup's reference means on this computer. An index holds the
 * catalogue's rows and seven hash tables over them; a table is built by the first lookup that
 * needs it and is only read afterwards. resolveFontReference goes through the clues from the most
 * exact to the loosest, trying relative paths on the disk before the tables, and returns the first
 * hit. Keys must be folded in the same way when a table is built and when it is searched, so a
 * change to one side needs the same change to the other.
 */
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
#include <mutex>
#include <system_error>

namespace Kernova::Backup {

namespace {

// emplace leaves an existing entry alone, so the earliest row in catalogue order holds the key.
// Empty keys are dropped, as find() does not look them up either.
void keepFirst(std::unordered_map<std::string, std::string>& table, std::string key, const std::string& path)
{
    if (!key.empty())
        table.emplace(std::move(key), path);
}

// Assignment overwrites, so the latest row holds the key.
void takeLast(std::unordered_map<std::string, std::string>& table, std::string key, const std::string& path)
{
    if (!key.empty())
        table[std::move(key)] = path;
}

// "D:/Fonts/A.ttf" becomes "/Fonts/A.ttf", which lets a path match whatever drive letter it was
// saved with. Text without a colon in second place is returned unchanged.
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
    // Compares whole components, so "a/../b" is refused at its second part while "a/..b" passes.
    // `start` may equal the size: after a final slash one empty part is looked at, and the loop
    // ends.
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
    // Roots are tried in their stored order, and one that fails a test only passes the search on
    // to the next.
    for (const std::string& root : index.roots()) {
        const std::string candidate = root + "/" + rel;
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec))
            continue;
        // Root and file are both resolved before they are compared. A link inside the root that
        // leads elsewhere would pass a comparison of the plain texts, and a root that is itself a
        // link would wrongly fail against a resolved file.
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
        // The index's own opensAsFont, when set, takes the place of the FreeType test. It comes
        // last because it has to open the file.
        const bool opens = index.opensAsFont ? index.opensAsFont(realFile.string()) : fileOpensAsFont(realFile.string());
        if (!opens)
            continue;
        // The path through the root is returned, not the link-resolved one used for the tests.
        return candidate;
    }
    return {};
}

// Owns one FreeType library. `library` stays null when the start-up fails, and fileOpensAsFont
// then answers false.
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
    // One library per thread, since FreeType does not allow a library to be used by several
    // threads at once without locking. It is set up on the thread's first call and released when
    // the thread ends.
    thread_local FreeTypeLibrary ft;
    if (!ft.library)
        return false;
    // Opening face 0 is the whole test; the face is released at once.
    FT_Face face = openFreeTypeFace(ft.library, path, 0);
    if (!face)
        return false;
    FT_Done_Face(face);
    return true;
}

namespace {

using Table = FontLookupIndex::Table;
// Must equal the number of Table values, because each value is used as an index into `built` and
// `maps`.
constexpr std::size_t kTableCount = 7;

}  // namespace

// The catalogue's rows and the tables over them, each filled once, on the
// first lookup in it.
struct FontLookupIndex::Tables {
    std::vector<FontLookupRow> rows;
    // Either empty or parallel to `rows`: entry i is the PostScript name of row i.
    std::vector<std::string> rowPostscripts;
    // Further PostScript names, each with its own path, not tied to a row.
    std::vector<std::pair<std::string, std::string>> postscripts;
    // A once_flag can be neither copied nor moved; holding Tables through a pointer is what lets
    // the index itself be moved.
    std::once_flag built[kTableCount];
    std::unordered_map<std::string, std::string> maps[kTableCount];

    // Plain access that does not build; find() goes through `built` first.
    std::unordered_map<std::string, std::string>& map(Table t) { return maps[static_cast<std::size_t>(t)]; }
    void build(Table t, const std::vector<std::string>& roots);
};

namespace {

// A PostScript name's keys; they win over the style texts.
void addPostscript(std::unordered_map<std::string, std::string>& table, const std::string& ps, const std::string& path)
{
    if (ps.empty() || path.empty())
        return;
    // Stored under the lower-case name and under the normalised one, the two forms that
    // resolveFontReference asks for. Both assignments overwrite what is there.
    table[Text::lowerAscii(ps)] = path;
    const std::string key = normalizeNameKey(ps);
    if (!key.empty())
        table[key] = path;
}

}  // namespace

// Each table takes the rows in catalogue order; where two rows give one key,
// the table keeps the first or the last, as it always has.
void FontLookupIndex::Tables::build(Table t, const std::vector<std::string>& roots)
{
    std::unordered_map<std::string, std::string>& table = map(t);
    const std::size_t n = rows.size();
    switch (t) {
    case Table::Rel:
        table.reserve(n);
        for (const FontLookupRow& row : rows) {
            const std::string forward = toForwardSlashes(row.path);
            // The first root that holds the path supplies the key, and the break keeps a row to
            // one key. With nested roots, their order therefore decides which relative path is
            // stored.
            for (const std::string& root : roots) {
                std::string rest;
                if (pathBelowFolder(forward, root, rest)) {
                    keepFirst(table, Text::lowerAscii(rest), row.path);
                    break;
                }
            }
        }
        break;
    case Table::Cloud:
        table.reserve(n / 4);
        // No roots are passed, since only the cloud part is wanted here. A row without one gives
        // an empty key, which keepFirst drops.
        for (const FontLookupRow& row : rows)
            keepFirst(table, Text::lowerAscii(computeRelativePaths({}, toForwardSlashes(row.path)).cloudRel), row.path);
        break;
    case Table::DrivelessPath:
        table.reserve(n);
        // "D:\Fonts\A.ttf" is stored as "/fonts/a.ttf", so the same folders on another drive, or
        // in other letter case, still match.
        for (const FontLookupRow& row : rows)
            takeLast(table, Text::lowerAscii(withoutDrive(toForwardSlashes(row.path))), row.path);
        break;
    case Table::Postscript:
        table.reserve(n * 2);
        // The three passes must stay in this order because later ones overwrite: style names
        // first, then the rows' PostScript names, then the separate pairs. A style text such as
        // "Bold" thus gives way to a PostScript name with the same key.
        for (const FontLookupRow& row : rows) {
            if (!row.styleName.empty()) {
                takeLast(table, Text::lowerAscii(row.styleName), row.path);
                takeLast(table, normalizeNameKey(row.styleName), row.path);
            }
        }
        // Both bounds are needed, as rowPostscripts is empty when the index was built from a map.
        for (std::size_t i = 0; i < rowPostscripts.size() && i < n; ++i)
            addPostscript(table, rowPostscripts[i], rows[i].path);
        for (const auto& [ps, path] : postscripts)
            addPostscript(table, ps, path);
        break;
    case Table::Name:
        table.reserve(n * 3);
        // Each file is entered under its full name, its base name and the normalised base name.
        // All three share one table, so a later row can take over a key that came from another
        // form of an earlier row's name.
        for (const FontLookupRow& row : rows) {
            const std::string forward = toForwardSlashes(row.path);
            const std::string base = baseNameOf(forward);
            takeLast(table, Text::lowerAscii(fileNameOf(forward)), row.path);
            takeLast(table, Text::lowerAscii(base), row.path);
            takeLast(table, normalizeNameKey(base), row.path);
        }
        break;
    case Table::FamilyStyle:
        table.reserve(n * 3);
        for (const FontLookupRow& row : rows) {
            // A row lacking either name is skipped: a key like "sans|" would stand for no
            // particular style.
            if (row.familyName.empty() || row.styleName.empty())
                continue;
            const std::string fam = Text::lowerAscii(row.familyName);
            const std::string style = Text::lowerAscii(row.styleName);
            // Family "Sans" with style "Bold" gives "sans|bold" and "sans bold", and a third key
            // normalised from "SansBold".
            takeLast(table, fam + "|" + style, row.path);
            takeLast(table, fam + " " + style, row.path);
            takeLast(table, normalizeNameKey(row.familyName + row.styleName), row.path);
        }
        break;
    case Table::Family:
        table.reserve(n / 2);
        // The first row of a family stands for it, whatever its style.
        for (const FontLookupRow& row : rows) {
            if (!row.familyName.empty())
                keepFirst(table, Text::lowerAscii(row.familyName), row.path);
        }
        break;
    }
}

// An index without rows or roots: its lookups find nothing, but it can be used like any other.
FontLookupIndex::FontLookupIndex() : m_tables(std::make_unique<Tables>()) {}

// Only stores its input. The tables are filled later from these rows, so the rows stay in memory
// as long as the index does.
FontLookupIndex::FontLookupIndex(std::vector<FontLookupRow> rows, std::vector<std::string> rowPostscripts,
                                 std::vector<std::pair<std::string, std::string>> postscripts,
                                 const std::vector<std::string>& watchedFolders)
    : m_roots(normaliseRoots(watchedFolders)), m_tables(std::make_unique<Tables>())
{
    m_tables->rows = std::move(rows);
    m_tables->rowPostscripts = std::move(rowPostscripts);
    m_tables->postscripts = std::move(postscripts);
}

// Defaulted here, where Tables is a complete type, as the unique_ptr needs for destroying it. A
// moved-from index has no tables, and find() then returns null.
FontLookupIndex::FontLookupIndex(FontLookupIndex&&) noexcept = default;
FontLookupIndex& FontLookupIndex::operator=(FontLookupIndex&&) noexcept = default;
FontLookupIndex::~FontLookupIndex() = default;

const std::string* FontLookupIndex::find(Table table, const std::string& key) const
{
    if (key.empty() || !m_tables)
        return nullptr;
    Tables& tables = *m_tables;
    // call_once lets several threads search one index: the first builds the table while others
    // wanting the same one wait, and different tables can be built side by side. Once built, a
    // table is not changed, so the reads below need no lock. The returned pointer leads into the
    // table and must not outlive it.
    std::call_once(tables.built[static_cast<std::size_t>(table)], [&] { tables.build(table, m_roots); });
    const std::unordered_map<std::string, std::string>& map = tables.map(table);
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

FontLookupIndex buildFontLookupIndex(const std::vector<FontLookupRow>& rows,
                                     const std::vector<std::string>& watchedFolders,
                                     const std::unordered_map<std::string, std::string>& postscriptToPath)
{
    // The names from the map go in as separate pairs, so they may name paths that no row has.
    return FontLookupIndex(rows, {}, {postscriptToPath.begin(), postscriptToPath.end()}, watchedFolders);
}

FontLookupIndex buildFontLookupIndex(const std::vector<FontIdentity>& identities,
                                     const std::vector<std::string>& watchedFolders)
{
    std::vector<FontLookupRow> rows;
    std::vector<std::string> postscripts;
    rows.reserve(identities.size());
    postscripts.reserve(identities.size());
    // Both lists grow together, also for an empty PostScript name; skipping one would shift all
    // later names to the wrong rows.
    for (const FontIdentity& row : identities) {
        rows.push_back({row.filePath, row.familyName, row.styleName});
        postscripts.push_back(row.postscriptName);
    }
    return FontLookupIndex(std::move(rows), std::move(postscripts), {}, watchedFolders);
}

// Returns an empty string when no clue matches. An empty clue is passed over, and one that finds
// nothing leaves the decision to the next.
std::string resolveFontReference(const FontLookupIndex& index, const ReferenceClues& c)
{
    if (!c.rel.empty()) {
        // The disk comes first, so a file that the catalogue does not list yet can be found. The
        // table then helps where only letter case differs, as its keys are lower-case.
        std::string found = probeOnDisk(index, c.rel);
        if (!found.empty())
            return found;
        if (isSafeRelative(c.rel)) {
            if (const std::string* hit = index.find(Table::Rel, Text::lowerAscii(toForwardSlashes(c.rel))))
                return *hit;
        }
    }
    if (!c.cloudRel.empty()) {
        std::string found = probeOnDisk(index, c.cloudRel);
        if (!found.empty())
            return found;
        // Checked again because an empty probe result does not tell a refused path from a file
        // that was not found.
        if (isSafeRelative(c.cloudRel)) {
            if (const std::string* hit = index.find(Table::Cloud, Text::lowerAscii(toForwardSlashes(c.cloudRel))))
                return *hit;
        }
    }
    if (!c.path.empty()) {
        // The old absolute path is looked up only in the catalogue and never opened, so it can
        // lead only to a listed font.
        if (const std::string* hit =
                index.find(Table::DrivelessPath, Text::lowerAscii(withoutDrive(toForwardSlashes(c.path)))))
            return *hit;
    }
    if (!c.ps.empty()) {
        // The lower-case name is tried before the normalised one, so the closer spelling wins when
        // both have entries.
        for (const std::string& key : {Text::lowerAscii(c.ps), normalizeNameKey(c.ps)}) {
            if (const std::string* hit = index.find(Table::Postscript, key))
                return *hit;
        }
        // Next the PostScript name is tried as a file name, which helps when a font file is named
        // after it and the catalogue lacks the PostScript name itself.
        for (const std::string& key : {Text::lowerAscii(c.ps), normalizeNameKey(c.ps)}) {
            if (const std::string* hit = index.find(Table::Name, key))
                return *hit;
        }
    }
    // Needs both names, as the table holds only rows that have both. The keys are made as in
    // build(), the separated forms before the normalised one.
    if (!c.fam.empty() && !c.style.empty()) {
        const std::string fam = Text::lowerAscii(c.fam);
        const std::string style = Text::lowerAscii(c.style);
        for (const std::string& key : {fam + "|" + style, fam + " " + style, normalizeNameKey(c.fam + c.style)}) {
            if (const std::string* hit = index.find(Table::FamilyStyle, key))
                return *hit;
        }
    }
    if (!c.file.empty()) {
        const std::string base = baseNameOf(c.file);
        // From the full file name to the normalised base name, each step looser than the one
        // before.
        for (const std::string& key : {Text::lowerAscii(c.file), Text::lowerAscii(base), normalizeNameKey(base)}) {
            if (const std::string* hit = index.find(Table::Name, key))
                return *hit;
        }
    }
    // The last resort: the right family, but possibly another style, which is why it comes after
    // all the other clues.
    if (!c.fam.empty()) {
        if (const std::string* hit = index.find(Table::Family, Text::lowerAscii(c.fam)))
            return *hit;
    }
    return {};
}

}  // namespace Kernova::Backup
