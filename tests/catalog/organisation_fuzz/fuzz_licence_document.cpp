// libFuzzer target for the notes and licence document: font_licenses.json
// as the store reads it (a restored backup may carry any bytes), and the
// licence link check over the same bytes as text.
//
// Whatever the document accepts it must write so that it reads back the
// same; a link that is allowed must be an http, https or mailto address.
//
// Built by tests/catalog/organisation_fuzz/build.sh; not part of the normal build.

#include "library/organisation/LicenceDocument.h"
#include "tests/catalog/organisation_fuzz/FuzzScratch.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& folder()
{
    return FuzzScratch::folder("licence-fuzz");
}

using FuzzScratch::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path file = folder() / "font_licenses.json";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder(), ec))
        fs::remove(entry.path(), ec);
    std::ofstream(file, std::ios::binary) << bytes;

    LicenceDocument doc(file);
    if (doc.load()) {
        for (auto it = doc.records().begin(); it != doc.records().end(); ++it) {
            const auto found = doc.find(it.key(), QString());
            check(found.has_value() == it.value().isObject());
        }
        // Records as the store keeps them: normalised, then written and read back.
        LicenceDocument kept(file);
        for (auto it = doc.records().begin(); it != doc.records().end(); ++it)
            if (it.value().isObject())
                kept.put(it.key(), QString(), it.value().toObject());
        check(kept.save());
        LicenceDocument again(file);
        check(again.load());
        check(again.records() == kept.records());
    } else {
        // The unreadable file was kept aside, never left to be overwritten.
        check(!fs::exists(file));
    }

    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const LicenceDocument::Link link = LicenceDocument::licenceLink(text);
    if (link.allowed) {
        const QString scheme = QUrl(link.url).scheme().toLower();
        check(scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
    }
    return 0;
}
