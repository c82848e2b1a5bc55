/*
 * Turns a JSON emoji list into entries grouped by category and keeps the result for the process.
 * The parser works in two passes, first splitting the items into bases and skin-tone variants,
 * then hanging each variant on its base, so a variant may precede its base in the document.
 * EmojiDatabase picks the file, parses it on the first load and returns copies from then on until
 * reset() is called. Its mutex is held through the read, so threads that arrive together wait for
 * one read instead of each starting their own.
 */
#include "catalog/details/EmojiDatabase.h"

#include "catalog/details/GlyphGroups.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <mutex>

// The database is compiled into this static library; its resources are
// registered on first use.
static void registerEmojiResource()
{
    // The macro declares a function in the scope it is used in and does not link from inside a
    // namespace, so this wrapper must stay outside Kernova.
    Q_INIT_RESOURCE(details);
}

namespace Kernova {

namespace {

struct SkinTone {
    // Compared as text with the parts of a sequence, so only upper-case hex is recognised: "1f3fb"
    // would not count as a tone.
    const char* modifier;
    const char* name;
    const char* swatch;
};

constexpr SkinTone kDefaultTone{"", "Default", "#FFCC4D"};
constexpr SkinTone kSkinTones[] = {
    {"1F3FB", "Light", "#FADCBC"},       {"1F3FC", "Medium-Light", "#E0BB95"}, {"1F3FD", "Medium", "#BF8F68"},
    {"1F3FE", "Medium-Dark", "#9B643D"}, {"1F3FF", "Dark", "#594539"},
};

// An item waiting between the two passes. For a variant, key is the sequence without its tones and
// baseName the name before the colon, so both can be looked up among the bases.
struct Pending {
    QVariantMap entry;
    QString key;
    QString baseName;
    bool variant = false;
    QString swatch;
    QString tone;
};

QString text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

}  // namespace

EmojiGlyphCatalog parseEmojiDatabase(const QByteArray& json)
{
    EmojiGlyphCatalog catalog;
    catalog.stamp = 0;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return catalog;
    // From here the document counts as read, even with no items; load() takes stamp 0 as the sign
    // of a failed parse.
    catalog.stamp = 1;
    const QJsonObject root = doc.object();
    const QJsonArray items = root.value(QLatin1String("items")).toArray();
    const bool universal = root.value(QLatin1String("metadata"))
                               .toObject()
                               .value(QLatin1String("database"))
                               .toString()
                               .contains(QLatin1String("Universal"), Qt::CaseInsensitive);

    std::vector<Pending> bases, variants;
    QHash<QString, qsizetype> byKey, byName;
    int accepted = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QString status = text(item, "status").trimmed();
        // Only a database that calls itself universal is filtered: an "unqualified" item is
        // dropped there, and an item without a status is kept.
        if (universal && !status.isEmpty() && status != QLatin1String("fully-qualified")
            && status != QLatin1String("component"))
            continue;
        QString category = text(item, "category").trimmed();
        if (category.isEmpty() || category == QLatin1String("Noto / Unmatched"))
            category = QStringLiteral("Symbols");
        const QString sequence = text(item, "sequence").trimmed();
        const QString cldr = text(item, "cldr_short_name").trimmed();
        QString name = text(item, "name").trimmed();
        if (name.isEmpty())
            name = cldr;
        if (name.isEmpty()) {
            const QString unicode = text(item, "unicode");
            // An item without names is called after its category and code, for instance "Symbols
            // (2728)".
            name = QStringLiteral("%1 (%2)").arg(category, unicode.isEmpty() ? sequence : unicode);
        }
        QStringList keywords;
        for (const QJsonValue& k : item.value(QLatin1String("keywords")).toArray())
            if (const QString w = k.toString().trimmed(); !w.isEmpty())
                keywords.append(w);

        // The sequence "1F44B 1F3FD" splits into two parts; the second sets the tone to Medium and
        // withoutTones keeps "1F44B".
        const QStringList parts = sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        SkinTone tone = kDefaultTone;
        bool toned = false;
        QStringList withoutTones;
        for (const QString& part : parts) {
            bool isTone = false;
            for (const SkinTone& t : kSkinTones)
                if (part == QLatin1String(t.modifier)) {
                    // With several tones in one sequence the last one wins, while all of them are
                    // left out of withoutTones.
                    tone = t;
                    toned = isTone = true;
                }
            if (!isTone)
                withoutTones.append(part);
        }

        bool ok = false;
        const uint32_t first = parts.isEmpty() ? 0 : parts.first().toUInt(&ok, 16);
        QVariantMap entry;
        entry.insert(QStringLiteral("char"), text(item, "emoji"));
        entry.insert(QStringLiteral("hex"), sequence);
        // Only the first code point counts: "1F468 200D 1F469" gives 128104. An empty sequence or
        // one that is not hex gives 0.
        entry.insert(QStringLiteral("dec"), ok ? int(first) : 0);
        entry.insert(QStringLiteral("category"), category);
        entry.insert(QStringLiteral("subcategory"), text(item, "subcategory").trimmed());
        entry.insert(QStringLiteral("name"), name);
        if (!cldr.isEmpty())
            entry.insert(QStringLiteral("cldr_name"), cldr);
        if (!keywords.isEmpty())
            entry.insert(QStringLiteral("keywords"), keywords);
        // The gid counts skipped items too, the rank only accepted ones: if the first item is
        // dropped, the second gets gid 2 and rank 0.
        entry.insert(QStringLiteral("gid"), int(i + 1));
        entry.insert(QStringLiteral("_rank"), accepted++);

        Pending p{entry, {}, {}, false, QLatin1String(tone.swatch), QLatin1String(tone.name)};
        // A tone standing alone is an emoji of its own and stays a base; without the size test it
        // would become a variant with an empty key.
        if (toned && parts.size() > 1) {
            p.variant = true;
            p.key = withoutTones.join(QLatin1Char(' '));
            const qsizetype colon = name.indexOf(QLatin1Char(':'));
            p.baseName = (colon > 0 ? name.left(colon) : name).trimmed().toLower();
            variants.push_back(std::move(p));
        } else {
            p.key = sequence;
            p.baseName = name.trimmed().toLower();
            // Positions are stored because bases still grows, which can move its entries. When two
            // bases share a key or a name, the later one takes the lookup, though both stay in the
            // list.
            byKey.insert(p.key, qsizetype(bases.size()));
            byName.insert(p.baseName, qsizetype(bases.size()));
            bases.push_back(std::move(p));
        }
    }

    for (Pending& v : variants) {
        qsizetype base = byKey.value(v.key, -1);
        // The name helps where the sequences differ by more than the tone: "261D 1F3FB" reduces to
        // "261D", which misses a base written "261D FE0F", but the name before the colon can still
        // match.
        if (base < 0)
            base = byName.value(v.baseName, -1);
        // A variant without a base becomes an entry of its own at the end. It is not added to the
        // lookups, so further tones of the same missing base stand alone too.
        if (base < 0) {
            v.variant = false;
            bases.push_back(std::move(v));
            continue;
        }
        QVariantMap variant;
        variant.insert(QStringLiteral("char"), v.entry.value(QStringLiteral("char")));
        variant.insert(QStringLiteral("hex"), v.entry.value(QStringLiteral("hex")));
        variant.insert(QStringLiteral("name"), v.entry.value(QStringLiteral("name")));
        variant.insert(QStringLiteral("swatchColor"), v.swatch);
        variant.insert(QStringLiteral("toneName"), v.tone);
        QVariantMap& target = bases[std::size_t(base)].entry;
        // The list inside the map is a value, so it is copied out, extended and put back;
        // appending to the copy alone would change nothing.
        QVariantList list = target.value(QStringLiteral("variants")).toList();
        list.append(variant);
        target.insert(QStringLiteral("variants"), list);
        target.insert(QStringLiteral("hasVariants"), true);
    }

    QVariantList& all = catalog.glyphsByCategory[kAllGlyphs];
    for (Pending& b : bases) {
        // The key is missing only where no variant was attached. Filling in both keys gives all
        // entries the same shape.
        if (!b.entry.contains(QStringLiteral("hasVariants"))) {
            b.entry.insert(QStringLiteral("hasVariants"), false);
            b.entry.insert(QStringLiteral("variants"), QVariantList());
        }
        all.append(b.entry);
        catalog.glyphsByCategory[b.entry.value(QStringLiteral("category")).toString()].append(b.entry);
    }
    assembleCategoryList(catalog, emojiGroupOrder(), true);
    return catalog;
}

EmojiDatabase::EmojiDatabase(QStringList candidates) : m_candidates(std::move(candidates))
{
    m_catalog.stamp = 0;
}

QStringList EmojiDatabase::defaultCandidates()
{
    // applicationDirPath() needs an application object; without one only the built-in resource
    // remains as a candidate.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    QStringList list;
    if (!dir.isEmpty())
        list << dir + QStringLiteral("/Resources/Data/emoji_universal_database.json")
             << dir + QStringLiteral("/emoji_universal_database.json")
             << dir + QStringLiteral("/Resources/Data/noto_color_emoji_unicode.json")
             << dir + QStringLiteral("/noto_color_emoji_unicode.json");
    // The database the program carries, when none lies beside it.
    static std::once_flag once;
    // The ":/" path exists only once the resource is registered, so this must run before load()
    // looks for it. Calls from several threads register it once.
    std::call_once(once, registerEmojiResource);
    list << QStringLiteral(":/Data/emoji_universal_database.json");
    return list;
}

EmojiGlyphCatalog EmojiDatabase::load()
{
    std::lock_guard lock(m_mutex);
    if (m_armed) {
        // Cleared before the search, so a missing or unreadable file is not tried again on each
        // call but only after reset().
        m_armed = false;
        for (const QString& candidate : m_candidates) {
            if (!QFileInfo(candidate).isFile())
                continue;
            QFile file(candidate);
            if (file.open(QIODevice::ReadOnly)) {
                ++m_loads;
                const int64_t previousStamp = m_catalog.stamp;
                m_catalog = parseEmojiDatabase(file.readAll());
                // A failed parse still replaces the catalogue with an empty one, but the earlier
                // stamp is carried over.
                if (m_catalog.stamp == 0)
                    m_catalog.stamp = previousStamp;
            }
            // The first existing file ends the search even if it cannot be opened or parsed; later
            // candidates are for missing files only.
            break;
        }
    }
    return m_catalog;
}

void EmojiDatabase::reset()
{
    // Only the contents go; stamp and load count stay, and the file is not read until the next
    // load().
    std::lock_guard lock(m_mutex);
    m_catalog.categories.clear();
    m_catalog.categoryNames.clear();
    m_catalog.glyphsByCategory.clear();
    m_armed = true;
}

int EmojiDatabase::loadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_loads;
}

EmojiDatabase& emojiDatabase()
{
    static EmojiDatabase database(EmojiDatabase::defaultCandidates());
    return database;
}

}  // namespace Kernova
