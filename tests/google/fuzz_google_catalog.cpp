// libFuzzer target for the Google Fonts documents read from the network or
// the data folder: the catalogue (rows, family names, offline tasks), the
// variable-font list, and the metadata reply with its conversion into a
// catalogue. Whatever a conversion writes must read back as a catalogue.

#include "google/GoogleCatalogDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace Kernova::Google;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GoogleCatalogContext ctx;
    ctx.rawPrefix = "raw.example/google/fonts/main/";
    ctx.cdnPrefix = "cdn.example/gh/google/fonts@main/";
    ctx.isAllowedUrl = [](const std::string& url) { return url.rfind("https://raw.example/", 0) == 0; };
    // Some styles have a local copy, so rows take theirs from the style they show.
    ctx.localCopy = [](const std::string& url, const std::string&, const std::string& family,
                       const std::string& style) {
        return (family.size() + style.size()) % 3 == 0 && !url.empty() ? "/cache/" + style + ".ttf" : std::string();
    };
    const VariableFamilies variable = parseVariableFamilies(text);
    const CatalogReadResult rows = readGoogleCatalog(text, variable, ctx);
    for (const auto& row : rows.rows)
        if (row.family.empty() || row.fontId < 1 || (row.isDownloaded && row.filePath != row.localPath))
            std::abort();
    (void)catalogFamilyNames(text);
    (void)catalogDownloadTasks(text);
    (void)countMetadataFamilies(text);
    if (const auto converted = catalogFromMetadata(text, text, "https://cdn.example/gh/google/fonts@main/")) {
        const CatalogReadResult again = readGoogleCatalog(*converted, variable, ctx);
        if (!again.parsed)
            std::abort();
    }
    return 0;
}
