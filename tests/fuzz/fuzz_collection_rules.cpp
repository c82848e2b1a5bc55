// The smart-rules text of config.json over hostile bytes: the verbatim
// reading keeps what it reads stable (reading its own output gives it
// back), every collection's rules read back the same from a document the
// store writes with them, and nothing crashes or hangs.
#include "library/organisation/CollectionJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace CollectionJson;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> verbatim = verbatimJson(text)) {
        if (!nlohmann::json::accept(*verbatim) || verbatimJson(*verbatim) != verbatim)
            std::abort();
    }
    const std::vector<std::string> rules = verbatimCollectionRules(text);
    for (const std::string& r : rules)
        if (!r.empty() && verbatimJson(r) != r)
            std::abort();

    // The input as one collection's rules text, written as the store writes
    // it and read back.
    RulesSlots writer;
    QJsonObject collection;
    collection["name"] = QStringLiteral("x");
    collection["rules"] = writer.value(std::string(text));
    QJsonArray list;
    list.append(collection);
    QJsonObject root;
    root["collections"] = list;
    const std::string written = writer.fill(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!nlohmann::json::accept(written))
        std::abort();
    const std::vector<std::string> back = verbatimCollectionRules(written);
    if (back.size() != 1)
        std::abort();
    const std::optional<std::string> expected = verbatimJson(text);
    if (expected && back[0] != *expected)
        std::abort();
    return 0;
}
