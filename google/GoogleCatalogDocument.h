#pragma once

// The Google Fonts catalogue document and the metadata reply, read from
// untrusted bytes. Plain C++ (no Qt), so the parser can be fuzzed alone.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Kernova::Google {

struct GoogleStyleEntry {
    std::string styleName = "Regular";
    std::string filePath;   // download address, or the local copy once downloaded
    std::string remoteUrl;  // second address of the same file
    std::string localPath;  // a local copy, when one was found
    bool isDownloaded = false;
};

// One catalogue family, with the values a catalogue row takes.
struct GoogleFamilyEntry {
    int fontId = 0;
    std::string family;
    std::string subfamily;
    std::string format = "TTF";
    int glyphCount = 0;
    std::string filePath;
    std::string localPath;
    std::string remoteUrl;
    std::string category;
    int classification = -1;
    bool isMonospace = false;
    bool isVariable = false;
    bool isColor = false;
    bool isDownloaded = false;
    std::string foundry = "Google Fonts";
    int styleCount = 1;
    std::vector<GoogleStyleEntry> styles;
    std::string casing = "mixed";
    std::string primaryScript = "latin";
    std::string nativeSampleText;
    std::string previewText;
    std::vector<std::string> scripts;
    std::string version;
    std::string lastModified;
};

// What the reader needs from the rest of the program.
struct GoogleCatalogContext {
    std::string rawPrefix;  // repository tree on the raw-file host, without scheme
    std::string cdnPrefix;  // the same tree on the CDN mirror, without scheme
    // An address from the document moved onto the configured hosts.
    std::function<std::string(const std::string&)> rebase;
    // True for an address the program may fetch; other values count as absent.
    std::function<bool(const std::string&)> isAllowedUrl;
    // The script of a family name, empty when no keyword matches.
    std::function<std::string(std::string_view)> detectScript;
    // A usable local copy (url, alternateUrl, family, style), empty when none.
    std::function<std::string(const std::string&, const std::string&, const std::string&, const std::string&)> localCopy;
};

// The variable-font document: the lower-cased family names it lists, and of
// each its own address and axis tags.
struct VariableFamily {
    std::string family;
    std::string downloadUrl;
    std::vector<std::string> tags;
};
struct VariableFamilies {
    std::vector<std::pair<std::string, VariableFamily>> entries;  // sorted by key
    const VariableFamily* find(const std::string& key) const;
};
VariableFamilies parseVariableFamilies(std::string_view json);

struct CatalogReadResult {
    bool parsed = false;  // false: the document is not JSON (no rows)
    bool complete = false;  // false: a malformed entry ended the reading early
    std::vector<GoogleFamilyEntry> rows;
};

// Builds the rows of a catalogue document. An entry that is not an object or
// holds a key of the wrong type ends the reading; the rows before it stay.
CatalogReadResult readGoogleCatalog(std::string_view json, const VariableFamilies& variable,
                                    const GoogleCatalogContext& context);

// The trimmed, lower-cased family names of the document; nothing when it is
// not JSON.
std::optional<std::vector<std::string>> catalogFamilyNames(std::string_view json);

// Catalogue tasks of the offline download, one Regular per family. Entries
// that are not objects, lack a family or hold keys of the wrong type are
// counted in `skipped` and left out; the others are all returned.
struct CatalogDownloadTask {
    std::string family;
    std::string url;
    std::string alternateUrl;
};
std::vector<CatalogDownloadTask> catalogDownloadTasks(std::string_view json, bool* readable = nullptr,
                                                     std::size_t* skipped = nullptr);

// The number of families in a metadata reply (`familyMetadataList` under an
// object root, after an optional ")]}'" guard line); nothing otherwise.
std::optional<std::size_t> countMetadataFamilies(std::string_view json);

// A new catalogue document from a metadata reply: families already in
// `currentCatalog` keep their entries; new ones get repository addresses
// below `cdnRoot` ("https://<cdn>/gh/google/fonts@main/"). Nothing when the
// reply is not a metadata document.
std::optional<std::string> catalogFromMetadata(std::string_view metadata, std::string_view currentCatalog,
                                               const std::string& cdnRoot);

std::string trimmed(std::string_view text);

// Largest document the readers accept.
inline constexpr std::size_t kMaxDocumentBytes = 64u * 1024 * 1024;

}  // namespace Kernova::Google
