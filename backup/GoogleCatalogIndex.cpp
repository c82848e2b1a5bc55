/*
 * Keeps an in-memory table of the Google Fonts catalogue and answers whether a family exists and
 * which variant an address or file name belongs to. ensureLoaded reads the built-in resource and
 * hands it to loadFromDocument, which fills both tables; lookups before that find nothing. One
 * mutex guards the tables and the loaded flag.
 */
#include "backup/GoogleCatalogIndex.h"

#include "backup/BackupText.h"
#include "platform/AsciiText.h"

#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

namespace Kernova::Backup {

GoogleCatalogIndex& GoogleCatalogIndex::shared()
{
    static GoogleCatalogIndex index;
    return index;
}

std::string GoogleCatalogIndex::unicodeLower(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

void GoogleCatalogIndex::ensureLoaded()
{
    {
        // The lock is released before loading because loadFromDocument takes the same mutex, which
        // is not recursive. Two threads may both read the resource; the second then finds the flag
        // set and adds nothing.
        std::lock_guard lock(m_mutex);
        if (m_loaded)
            return;
    }
    QFile file(QStringLiteral(":/Data/google_fonts_catalog.json"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    loadFromDocument(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool GoogleCatalogIndex::loadFromDocument(std::string_view json)
{
    std::lock_guard lock(m_mutex);
    if (m_loaded)
        return true;
    try {
        const nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end());
        if (!doc.is_array() && !doc.is_object())
            return false;
        auto text = [](const nlohmann::json& object, const char* key, const char* fallback) {
            const auto it = object.find(key);
            return it == object.end() ? std::string(fallback) : it->get<std::string>();
        };
        for (const auto& entry : doc) {
            // Thrown only to reach the handler below, which ends the load with false.
            if (!entry.is_object())
                throw nlohmann::json::other_error::create(501, "catalogue entry is not an object", nullptr);
            const std::string family = text(entry, "family", "");
            if (!family.empty())
                m_families.insert(Text::lowerAscii(family));
            const auto variants = entry.find("variants");
            if (variants == entry.end() || !variants->is_array())
                continue;
            for (const auto& v : *variants) {
                const std::string name = text(v, "name", "Regular");
                for (const char* key : {"url", "upstreamUrl", "fallbackUrl"}) {
                    const std::string address = text(v, key, "");
                    if (address.empty())
                        continue;
                    // Each address is stored twice: as written, and by its lower-cased file name,
                    // so one ending in "Sample-Bold.ttf" is also found under "sample-bold.ttf". On
                    // equal keys the later variant wins.
                    m_variants[address] = Variant{family, name};
                    const std::string fileName = unicodeLower(fileNameOf(toForwardSlashes(address)));
                    if (!fileName.empty())
                        m_variants[fileName] = Variant{family, name};
                }
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    // Set only after the whole document went through, so a failed load can be repeated; entries
    // kept from it are simply overwritten.
    m_loaded = true;
    return true;
}

bool GoogleCatalogIndex::isLoaded() const
{
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

bool GoogleCatalogIndex::hasFamily(const std::string& lowerFamily) const
{
    std::lock_guard lock(m_mutex);
    return m_families.count(lowerFamily) > 0;
}

const GoogleCatalogIndex::Variant* GoogleCatalogIndex::findVariant(const std::string& address) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_variants.find(address);
    if (it == m_variants.end()) {
        // A cached file is no catalogue address and misses the first lookup; its file name,
        // lower-cased exactly as during loading, then finds it.
        const std::string fileName = unicodeLower(fileNameOf(address));
        if (!fileName.empty())
            it = m_variants.find(fileName);
    }
    return it == m_variants.end() ? nullptr : &it->second;
}

}  // namespace Kernova::Backup
