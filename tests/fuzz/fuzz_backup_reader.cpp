// The portable backup reader over hostile bytes: the container, the JSON
// with its limits, the typed records with every font reference, and the
// resolution of each reference against a small lookup index.
#include "backup/BackupContainer.h"
#include "backup/BackupJson.h"
#include "backup/BackupRecords.h"
#include "backup/FontLookupIndex.h"
#include "backup/FontReference.h"
#include "backup/GoogleCatalogIndex.h"

#include <cstdlib>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace Kernova::Backup;

namespace {

const GoogleCatalogIndex& google()
{
    static GoogleCatalogIndex index;
    static const bool loaded = index.loadFromDocument(
        R"([{"family":"Roboto","variants":[{"name":"Bold","url":"https://fonts.gstatic.com/Roboto-Bold.ttf"}]}])");
    (void)loaded;
    return index;
}

const FontLookupIndex& lookup()
{
    static const FontLookupIndex index = [] {
        FontLookupIndex i = buildFontLookupIndex({{"/lib/Brand/A.otf", "Brand", "Bold"}, {"C:/x/B.ttf", "B", ""}},
                                                 {"/nonexistent-fuzz-root"}, {{"Brand-Bold", "/lib/Brand/A.otf"}});
        i.opensAsFont = [](const std::string&) { return false; };
        return i;
    }();
    return index;
}

const ReferenceContext& context()
{
    static const ReferenceContext c = makeReferenceContext(
        std::vector<Kernova::FontIdentity>{{"/lib/Brand/A.otf", "Brand", "Bold", "Brand-Bold"}}, {"/lib"}, &google());
    return c;
}

// A hostile path written back as a reference: a valid document, or the
// writer's refusal of text that is not UTF-8.
void writeBack(const std::string& path)
{
    std::string dumped;
    try {
        dumped = writeBackupJson(makeFontReference(context(), path), false);
    } catch (const nlohmann::json::type_error&) {
        return;
    }
    if (nlohmann::json::parse(dumped, nullptr, false).is_discarded())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string json;
    if (unpackBackupBytes(bytes, json) == ContainerStatus::Corrupted)
        return 0;
    nlohmann::json doc;
    std::string error;
    if (!parseBackupJson(json, doc, error))
        return 0;
    BackupRecords records;
    if (!readBackupRecords(doc, &google(), records, error))
        return 0;
    auto resolve = [](const ReadReference& r) {
        writeBack(r.path);
        if (!r.isGoogle)
            (void)resolveFontReference(lookup(), {r.ps, r.fam, r.style, r.file, r.rel, r.cloudRel, r.path});
    };
    for (const auto& c : records.collections)
        for (const auto& r : c.fonts)
            resolve(r);
    for (const auto& t : records.tags)
        for (const auto& r : t.fonts)
            resolve(r);
    for (const auto& r : records.favoriteFonts)
        resolve(r);
    (void)writeBackupJson(doc, false);
    return 0;
}
