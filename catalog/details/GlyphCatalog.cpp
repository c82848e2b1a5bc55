/*
 * Turns a font file, or a fixed range table, into glyph records grouped by category, plus the
 * category list that goes with them. scanFontGlyphCatalog reads the character map and then either
 * filters the emoji database against it or stores bare codes and counts, leaving
 * GlyphCatalog::glyphs to make and keep each list on demand. The built-in builders fill their
 * lists at once. A builder that makes its own lists ends in assembleCategoryList, which needs
 * final counts. glyphs() writes to the catalogue, so threads that share one need a lock around it.
 */
#include "catalog/details/GlyphCatalog.h"

#include "catalog/details/CharacterMap.h"
#include "catalog/details/EmojiDatabase.h"
#include "catalog/details/GlyphGroups.h"
#include "catalog/details/LigatureMap.h"
#include "fontfile/SfntTables.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace Kernova {

namespace {

// Text fonts' records carry the rank of an unranked glyph.
constexpr int kUnranked = 999999;

// Makes one glyph's record: U+0041 gives dec 65, hex "0041" and name "LATIN CAPITAL LETTER A". A
// new key belongs at its sorted place among the inserts; elsewhere the result is still right, but
// the end hint misses and the insert searches.
QVariantMap textRecord(uint32_t cp, const QString& group, int gid, bool ranked = false)
{
    // Keys in QMap order, each inserted at the end, so no insert searches.
    QVariantMap r;
    // '_' sorts before the lower-case letters, so this optional key has to come first.
    if (ranked)
        r.insert(r.cend(), QStringLiteral("_rank"), kUnranked);
    r.insert(r.cend(), QStringLiteral("category"), group);
    r.insert(r.cend(), QStringLiteral("char"), codePointText(cp));
    r.insert(r.cend(), QStringLiteral("dec"), int(cp));
    r.insert(r.cend(), QStringLiteral("gid"), gid);
    // Made once because the display name below needs the same digits.
    const QString hex = codePointHex(cp);
    r.insert(r.cend(), QStringLiteral("hex"), hex);
    r.insert(r.cend(), QStringLiteral("name"), glyphDisplayName(cp, group, hex));
    return r;
}

QVariantMap categoryEntry(const QString& name, qsizetype count)
{
    return {{QStringLiteral("id"), categoryIdFor(name)},
            {QStringLiteral("name"), name},
            {QStringLiteral("count"), int(count)}};
}

// Gives an empty string both when the face cannot be opened and when it has no family name, so a
// caller's contains() test is then simply false.
QString familyNameOf(const QString& path, uint32_t faceIndex)
{
    const auto font = openStreamedFontFile(path.toStdString(), faceIndex);
    if (!font)
        return {};
    const auto names = readNameMap(*font);
    const auto it = names.find(NameId::Family);
    return it == names.end() ? QString() : QString::fromStdString(it->second);
}

// Keeps the database entries the font can draw, in database order. An empty database is returned
// as it is, without categories, and a Noto Color Emoji font gets the whole database with no test
// per entry.
GlyphCatalog buildEmojiFontCatalog(const CharacterMap& cmap, const QString& path, uint32_t faceIndex)
{
    const EmojiGlyphCatalog emoji = loadEmojiDatabase();
    if (emoji.glyphsByCategory.isEmpty())
        return emoji;
    // The family lookup opens the file again, so it comes last and runs only when the path does
    // not already match.
    if (path.contains(QLatin1String("NotoColorEmoji"), Qt::CaseInsensitive)
        || path.contains(QLatin1String("Noto Color Emoji"), Qt::CaseInsensitive)
        || familyNameOf(path, faceIndex).contains(QLatin1String("Noto Color Emoji"), Qt::CaseInsensitive))
        return emoji;

    const auto gsub = loadFastGsubData(path, faceIndex);
    const auto glyphFor = [&cmap](uint32_t cp) { return cmap.glyphFor(cp); };
    GlyphCatalog catalog;
    // Creating this key first means a font that supports no entry still has an "All Glyphs" list,
    // with count 0. The reference stays valid while other categories are added, because QMap does
    // not move its values on insert.
    QVariantList& all = catalog.glyphsByCategory[kAllGlyphs];
    for (const QVariant& v : emoji.glyphsByCategory.value(kAllGlyphs)) {
        QVariantMap entry = v.toMap();
        if (!isSequenceSupported(glyphFor, entry.value(QStringLiteral("hex")).toString().trimmed(), gsub))
            continue;
        // Variants are tested one by one after their base entry has passed. If 2 of 5 pass, those
        // 2 are kept; if none do, the flag turns false so that it agrees with the empty list. This
        // comes before the appends below, which store copies of the entry.
        if (entry.value(QStringLiteral("hasVariants")).toBool()) {
            QVariantList kept;
            for (const QVariant& variant : entry.value(QStringLiteral("variants")).toList())
                if (isSequenceSupported(glyphFor, variant.toMap().value(QStringLiteral("hex")).toString(), gsub))
                    kept.append(variant);
            entry.insert(QStringLiteral("variants"), kept);
            entry.insert(QStringLiteral("hasVariants"), !kept.isEmpty());
        }
        catalog.glyphsByCategory[entry.value(QStringLiteral("category")).toString()].append(entry);
        all.append(entry);
    }
    assembleCategoryList(catalog, emojiGroupOrder(), true);
    return catalog;
}

}  // namespace

// Takes the counts from the lists themselves, so it suits catalogues made whole. A scanned text
// font has no lists yet at this point and must use the overload with counts.
void assembleCategoryList(GlyphCatalog& catalog, const QStringList& order, bool extras)
{
    QMap<QString, qsizetype> counts;
    for (auto it = catalog.glyphsByCategory.cbegin(); it != catalog.glyphsByCategory.cend(); ++it)
        counts.insert(it.key(), it.value().size());
    assembleCategoryList(catalog, counts, order, extras);
}

// Rebuilds both lists from scratch, so calling it again does not add up. Position i in
// `categories` and in `categoryNames` is the same category; the search for the opening category
// relies on that.
void assembleCategoryList(GlyphCatalog& catalog, const QMap<QString, qsizetype>& counts, const QStringList& order,
                          bool extras)
{
    catalog.categories.clear();
    catalog.categoryNames.clear();
    // "All Glyphs" is added without the zero test, so index 0 is taken even in a font with no
    // usable glyph.
    catalog.categories.append(categoryEntry(kAllGlyphs, counts.value(kAllGlyphs)));
    catalog.categoryNames.append(kAllGlyphs);
    // A name missing from `counts` reads as 0 and is skipped. The contains() test keeps the extras
    // pass from repeating "All Glyphs" or a name already placed by `order`.
    const auto add = [&catalog, &counts](const QString& name) {
        const qsizetype count = counts.value(name);
        if (count == 0 || catalog.categoryNames.contains(name))
            return;
        catalog.categories.append(categoryEntry(name, count));
        catalog.categoryNames.append(name);
    };
    for (const QString& name : order)
        add(name);
    // Extras follow in the map's key order. This is how "Syriac", which blockGroupOrder() leaves
    // out, still gets an entry when a font has it.
    if (extras)
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            add(it.key());
    // The studio opens on the category that holds most of the font (the
    // first of equals), not on one that holds a stray character of it.
    qsizetype largest = -1;
    // Starts past "All Glyphs" at index 0. With counts 26, 26 and 10 the strict comparison keeps
    // index 1; with no other category `opens` stays -1 and no entry is marked.
    int opens = -1;
    for (int i = 1; i < catalog.categories.size(); ++i) {
        const qsizetype count = counts.value(catalog.categoryNames.at(i));
        if (count > largest) {
            largest = count;
            opens = i;
        }
    }
    if (opens > 0) {
        // toMap() gives a copy, so the changed entry has to be written back.
        QVariantMap entry = catalog.categories.at(opens).toMap();
        entry.insert(QStringLiteral("opensFirst"), true);
        catalog.categories[opens] = entry;
    }
}

// Makes a list on the first request and serves it from the map afterwards. An unknown name returns
// an empty list and is not stored, so stray filters do not grow the map.
QVariantList GlyphCatalog::glyphs(const QString& category)
{
    // With no scanned codes there is nothing to make records from, so the map's answer is final.
    if (scanned.empty() || glyphsByCategory.contains(category))
        return glyphsByCategory.value(category);
    QVariantList list;
    if (category == kAllGlyphs) {
        const std::size_t count = std::min<std::size_t>(scanned.size(), kMaxAllGlyphs);
        list.reserve(qsizetype(count));
        for (std::size_t i = 0; i < count; ++i) {
            const ScannedGlyph& g = scanned[i];
            list.append(textRecord(g.codePoint, glyphGroupName(g.group), g.glyph, true));
        }
    } else {
        // Turns the name back into the group number stored with each code. The loop runs to
        // kSyriacGroup inclusive, since that group lies past the end of blockGroupOrder().
        int group = -1;
        for (int i = 0; i <= kSyriacGroup && group < 0; ++i)
            if (glyphGroupName(i) == category)
                group = i;
        if (group < 0)
            return {};
        // The first codes' records are those of "All Glyphs" when it is made.
        const QString& name = glyphGroupName(group);
        // Empty when "All Glyphs" has not been made yet; every record is then built here.
        const QVariantList all = glyphsByCategory.value(kAllGlyphs);
        for (std::size_t i = 0; i < scanned.size(); ++i) {
            const ScannedGlyph& g = scanned[i];
            if (g.group != group)
                continue;
            // Record i of "All Glyphs" is made from scanned[i], so the same index finds it. With
            // 12000 codes, 0 to 9999 can share those records and 10000 to 11999 get new ones; a
            // category list has no cap of its own.
            if (i < std::size_t(all.size()))
                list.append(all.at(qsizetype(i)));
            else
                list.append(textRecord(g.codePoint, name, g.glyph, true));
        }
    }
    glyphsByCategory.insert(category, list);
    return list;
}

// Each early return hands back a catalogue with no categories. A missing or unreadable maxp does
// not stop the scan: the glyph count passed on is then 0.
GlyphCatalog scanFontGlyphCatalog(const QString& path, bool treatAsEmoji, uint32_t faceIndex)
{
    // Only the directory, maxp and cmap are read, not the whole file.
    GlyphCatalog catalog;
    const auto font = openStreamedFontFile(path.toStdString(), faceIndex);
    if (!font)
        return catalog;
    const auto cmapBytes = font->readTable(makeTag("cmap"));
    if (!cmapBytes)
        return catalog;
    uint32_t glyphCount = 0;
    if (const auto maxpBytes = font->readTable(makeTag("maxp")))
        if (const auto maxp = MaxpTable::from(ByteReader(*maxpBytes)))
            glyphCount = maxp->numGlyphs();
    const auto cmap = CharacterMap::fromTable(ByteReader(*cmapBytes), glyphCount);
    if (!cmap)
        return catalog;

    // Glyph 0 means unmapped. A font with U+1F600 but no "A" is taken as an emoji font even
    // without the caller's flag; one that has both stays a text font.
    if (treatAsEmoji || (cmap->glyphFor(0x1F600) != 0 && cmap->glyphFor(0x41) == 0))
        return buildEmojiFontCatalog(*cmap, path, faceIndex);

    // Groups are counted here; their records are made when first asked for.
    std::array<qsizetype, kSyriacGroup + 1> perGroup{};
    catalog.scanned.reserve(cmap->entries().size());
    for (const auto& [cp, gid] : cmap->entries()) {
        // Leaves out control codes, the zero width joiner and the text and emoji variation
        // selectors, which have no picture of their own. They are dropped before counting, so
        // counts and lists agree.
        if (cp <= 0x1F || cp == 0x7F || cp == 0x200D || cp == 0xFE0E || cp == 0xFE0F)
            continue;
        const int group = glyphGroupIndexForCodePoint(cp);
        // Group numbers run from 0 to 22, so they fit the one-byte field.
        catalog.scanned.push_back({cp, gid, uint8_t(group)});
        ++perGroup[group];
    }
    QMap<QString, qsizetype> counts;
    // Capped just as glyphs() caps the list, so the number shown equals the number of records.
    counts.insert(kAllGlyphs, std::min<qsizetype>(qsizetype(catalog.scanned.size()), kMaxAllGlyphs));
    for (int group = 0; group <= kSyriacGroup; ++group)
        if (perGroup[group] != 0)
            counts.insert(glyphGroupName(group), perGroup[group]);
    assembleCategoryList(catalog, counts, blockGroupOrder(), true);
    return catalog;
}

// Stands in when there is no font file. `gid` is a running number from 1, not a real glyph index:
// "A" is 1, "Z" is 26, "a" is 27. The records carry no "_rank".
GlyphCatalog builtInTextCatalog()
{
    static const std::pair<uint32_t, uint32_t> ranges[] = {
        {0x41, 0x5A}, {0x61, 0x7A}, {0x30, 0x39}, {0x21, 0x2F},  {0x3A, 0x40},
        {0x5B, 0x60}, {0x7B, 0x7E}, {0xA0, 0xFF}, {0x100, 0x17F},
    };
    GlyphCatalog catalog;
    QVariantList& all = catalog.glyphsByCategory[kAllGlyphs];
    for (const auto& [first, last] : ranges)
        for (uint32_t cp = first; cp <= last; ++cp) {
            const QString group = glyphCategoryForCodePoint(cp);
            const QVariantMap record = textRecord(cp, group, int(all.size()) + 1);
            catalog.glyphsByCategory[group].append(record);
            all.append(record);
        }
    // All these ranges fall into the first 12 block groups, so nothing is lost without extras.
    assembleCategoryList(catalog, builtInTextOrder(), false);
    return catalog;
}

GlyphCatalog builtInEmojiCatalog(const GlyphCatalog& emojiCatalog)
{
    if (!emojiCatalog.glyphsByCategory.isEmpty())
        return emojiCatalog;
    struct Row {
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    };
    // Row order sets only the order inside the lists. The category comes from
    // emojiGroupForCodePoint(), so moving a range to another row does not change its group.
    static const std::vector<Row> rows = {
        {{{0x1F600, 0x1F64F}}},
        {{{0x1F910, 0x1F92F}}},
        {{{0x1F970, 0x1F978}}},
        {{{0x2764, 0x2764}, {0x1F48B, 0x1F48B}, {0x1F4A5, 0x1F4A6}, {0x1F4A8, 0x1F4A8}, {0x1F4AF, 0x1F4AF},
          {0x1F4A9, 0x1F4A9}, {0x1F480, 0x1F480}, {0x1F47B, 0x1F47B}, {0x1F47D, 0x1F47D}, {0x1F916, 0x1F916}}},
        {{{0x1F440, 0x1F450}}},
        {{{0x1F466, 0x1F478}}},
        {{{0x1F918, 0x1F91F}}},
        {{{0x1F930, 0x1F939}}},
        {{{0x270A, 0x270D}}},
        {{{0x1F400, 0x1F43E}}},
        {{{0x1F980, 0x1F9AE}}},
        {{{0x1F330, 0x1F343}}},
        {{{0x1F311, 0x1F31F}}},
        {{{0x2600, 0x2602}, {0x2614, 0x2614}, {0x26A1, 0x26A1}, {0x26C4, 0x26C5}}},
        {{{0x1F344, 0x1F37E}}},
        {{{0x1F950, 0x1F96F}}},
        {{{0x1F680, 0x1F6C5}}},
        {{{0x1F3D4, 0x1F3EF}}},
        {{{0x2708, 0x2708}, {0x26F5, 0x26F5}, {0x26FD, 0x26FD}}},
        {{{0x1F380, 0x1F393}}},
        {{{0x1F3C2, 0x1F3CC}}},
        {{{0x1F3AE, 0x1F3B4}}},
        {{{0x26BD, 0x26BE}, {0x26F3, 0x26F3}, {0x1F3A8, 0x1F3A8}}},
        {{{0x1F4BB, 0x1F4D9}}},
        {{{0x1F50A, 0x1F52E}}},
        {{{0x1F451, 0x1F462}}},
        {{{0x1F4A1, 0x1F4A1}, {0x1F4B0, 0x1F4B0}, {0x1F4B5, 0x1F4B5}, {0x1F4F7, 0x1F4F9}, {0x1F4FD, 0x1F4FD},
          {0x1F511, 0x1F512}, {0x231A, 0x231A}}},
        {{{0x1F7E0, 0x1F7EB}}},
        {{{0x26A0, 0x26A0}, {0x26D4, 0x26D4}, {0x2705, 0x2705}, {0x274C, 0x274C}, {0x274E, 0x274E},
          {0x2753, 0x2753}, {0x2757, 0x2757}, {0x2190, 0x2193}, {0x1F51F, 0x1F524}}},
        {{{0x1F3C1, 0x1F3C1}, {0x1F6A9, 0x1F6A9}, {0x1F38C, 0x1F38C}, {0x1F3F3, 0x1F3F4}}},
    };
    GlyphCatalog catalog;
    QVariantList& all = catalog.glyphsByCategory[kAllGlyphs];
    for (const Row& row : rows)
        for (const auto& [first, last] : row.ranges)
            for (uint32_t cp = first; cp <= last; ++cp) {
                const QString group = emojiGroupForCodePoint(cp);
                const QVariantMap record = textRecord(cp, group, int(all.size()) + 1);
                catalog.glyphsByCategory[group].append(record);
                all.append(record);
            }
    assembleCategoryList(catalog, emojiGroupOrder(), false);
    return catalog;
}

}  // namespace Kernova
