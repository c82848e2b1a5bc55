/*
 * Turns a finished restore report into two forms: nested Qt variant maps for the views, and plain
 * text for toasts and the clipboard. The report's strings are std::string, so they pass through
 * one conversion helper on their way into either form. Skipped fonts become maps first, and those
 * maps serve both as a part of the full report map and as the input from which the missing fonts'
 * text is written. That makes the map keys a contract between producer and reader inside this
 * file. The functions keep no state and leave the report unchanged.
 */
#include "backup/RestoreReportText.h"

#include "platform/Wording.h"

#include <QStringList>

namespace Kernova::Backup {

namespace {

// fromStdString reads the bytes as UTF-8, so names outside ASCII survive the conversion.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Builds the display name once, so that readers of the map need no fallback rules of their own;
// the raw name fields travel beside it unchanged, even when empty.
QVariantMap missingFontMap(const SkippedFontRecord& r)
{
    // The family decides the branch: "Inter" with "Bold" gives "Inter Bold", and "Inter" without a
    // style gives "Inter". With no family the style is ignored and the PostScript name stands
    // alone, so the name is never empty.
    QString name;
    if (!r.familyName.empty())
        name = r.styleName.empty() ? q(r.familyName) : q(r.familyName) + QLatin1Char(' ') + q(r.styleName);
    else if (!r.postscriptName.empty())
        name = q(r.postscriptName);
    else
        name = QStringLiteral("Unknown Font");
    // Joined into one string below, so a font without tags yields an empty string, which
    // missingFontsText takes as a reason to leave the tags out.
    QStringList tags;
    for (const std::string& t : r.tags)
        tags << q(t);
    QVariantMap m;
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("postscriptName"), q(r.postscriptName));
    m.insert(QStringLiteral("familyName"), q(r.familyName));
    m.insert(QStringLiteral("styleName"), q(r.styleName));
    m.insert(QStringLiteral("collection"), q(r.collection));
    m.insert(QStringLiteral("tags"), tags.join(QStringLiteral(", ")));
    m.insert(QStringLiteral("wasFavorite"), r.wasFavorite);
    return m;
}

}  // namespace

// Keeps the order of skippedItems, which then sets the numbering in missingFontsText when this
// list is passed on to it.
QVariantList missingFontsList(const RestoreReport& report)
{
    QVariantList list;
    for (const SkippedFontRecord& r : report.skippedItems)
        list.append(missingFontMap(r));
    return list;
}

QVariantMap restoreReportMap(const RestoreReport& r)
{
    QVariantMap m;
    m.insert(QStringLiteral("success"), r.success);
    m.insert(QStringLiteral("totalMapped"), r.totalMapped);
    m.insert(QStringLiteral("skippedCount"), r.skippedCount);
    m.insert(QStringLiteral("fontsConnected"), r.fontsConnected);
    m.insert(QStringLiteral("fontsMissing"), r.fontsMissing);
    m.insert(QStringLiteral("favoritesAwaitingFiles"), r.favoritesAwaitingFiles);
    m.insert(QStringLiteral("reportFilePath"), q(r.reportFilePath));
    m.insert(QStringLiteral("collectionsRestored"), r.collectionsRestored);
    m.insert(QStringLiteral("collectionFontsSynced"), r.collectionFontsSynced);
    m.insert(QStringLiteral("tagsRestored"), r.tagsRestored);
    m.insert(QStringLiteral("tagFontsSynced"), r.tagFontsSynced);
    m.insert(QStringLiteral("favoritesRestored"), r.favoritesRestored);
    m.insert(QStringLiteral("favoriteFamiliesRestored"), r.favoriteFamiliesRestored);
    m.insert(QStringLiteral("notesRestored"), r.notesRestored);
    m.insert(QStringLiteral("licensesRestored"), r.licensesRestored);
    m.insert(QStringLiteral("styleOverridesRestored"), r.styleOverridesRestored);
    // The nested lists hold maps rather than structs, so a reader can reach each field by key
    // without knowing the C++ types. An empty source still inserts an empty list, so the key is
    // present either way.
    QVariantList collections;
    for (const SyncedCollectionSummary& c : r.syncedCollections) {
        collections.append(QVariantMap{{QStringLiteral("id"), q(c.id)},
                                       {QStringLiteral("name"), q(c.name)},
                                       {QStringLiteral("fontCount"), c.fontCount}});
    }
    m.insert(QStringLiteral("syncedCollections"), collections);
    QVariantList tags;
    for (const SyncedTagSummary& t : r.syncedTags) {
        tags.append(QVariantMap{{QStringLiteral("id"), q(t.id)},
                                {QStringLiteral("name"), q(t.name)},
                                {QStringLiteral("fontCount"), t.fontCount},
                                {QStringLiteral("isCustom"), t.isCustom}});
    }
    m.insert(QStringLiteral("syncedTags"), tags);
    m.insert(QStringLiteral("skippedItems"), missingFontsList(r));
    return m;
}

QString restoredFontsText(const RestoreReport& r)
{
    QString text = Platform::counted(r.fontsConnected, QStringLiteral("font")) + QStringLiteral(" connected");
    // The missing part is added only above zero, so a complete restore reads just "3 fonts
    // connected".
    if (r.fontsMissing > 0)
        text += QStringLiteral(", %1 missing").arg(r.fontsMissing);
    return text;
}

QString restoreReportText(const RestoreReport& r)
{
    const QString rule(50, QLatin1Char('='));
    const QString bullet = QString(QChar(0x2022));
    QString t;
    // Each call ends its line with a newline, so the finished text ends in one too, and
    // line(QString()) produces a blank separator.
    auto line = [&t](const QString& s) { t += s + QLatin1Char('\n'); };
    line(rule);
    line(QStringLiteral("Kernova Library Restore & Sync Report"));
    line(rule);
    line(QStringLiteral("Connected Fonts: %1").arg(r.fontsConnected));
    line(QStringLiteral("Missing Font Files: %1").arg(r.fontsMissing));
    line(QString());
    line(bullet + QStringLiteral(" Collections (%1 restored, %2 font assignments):")
                      .arg(r.collectionsRestored)
                      .arg(r.collectionFontsSynced));
    // The placeholder depends on the list, not on the restored counter above it, so an empty list
    // never leaves a heading with nothing beneath.
    if (r.syncedCollections.empty())
        line(QStringLiteral("  (None)"));
    for (const auto& c : r.syncedCollections)
        line(QStringLiteral("  - %1 (%2)").arg(q(c.name), Platform::counted(c.fontCount, QStringLiteral("font"))));
    line(QString());
    line(bullet + QStringLiteral(" Tags (%1 restored, %2 font assignments):").arg(r.tagsRestored).arg(r.tagFontsSynced));
    if (r.syncedTags.empty())
        line(QStringLiteral("  (None)"));
    for (const auto& g : r.syncedTags)
        line(QStringLiteral("  - %1 (%2)").arg(q(g.name), Platform::counted(g.fontCount, QStringLiteral("font"))) +
             (g.isCustom ? QStringLiteral(" [Custom Tag]") : QString()));
    line(QString());
    line(bullet + QStringLiteral(" Font Notes & Licensing:"));
    line(QStringLiteral("  - Font Notes: %1 restored").arg(r.notesRestored));
    line(QStringLiteral("  - Font Licenses: %1 restored").arg(r.licensesRestored));
    line(QString());
    line(bullet + QStringLiteral(" Favorites & Style Overrides:"));
    // The addition in brackets appears only while some favourites still lack files: 12 favourites
    // with 3 waiting read "12 (3 awaiting their files)".
    line(QStringLiteral("  - Favorite Fonts: %1").arg(r.favoritesRestored) +
         (r.favoritesAwaitingFiles > 0 ? QStringLiteral(" (%1 awaiting their files)").arg(r.favoritesAwaitingFiles)
                                       : QString()));
    line(QStringLiteral("  - Favorite Families: %1").arg(r.favoriteFamiliesRestored));
    line(QStringLiteral("  - Manual Style Overrides: %1").arg(r.styleOverridesRestored));
    line(rule);
    return t;
}

// Reads the keys that missingFontMap writes. A key absent from a map reads as an empty string or
// false, so that detail is simply left out.
QString missingFontsText(const QVariantList& missing)
{
    if (missing.isEmpty())
        return {};
    QString t = QStringLiteral("Missing Fonts List (Kernova):\n") + QString(40, QLatin1Char('-')) + QLatin1Char('\n');
    int number = 1;
    for (const QVariant& v : missing) {
        const QVariantMap m = v.toMap();
        // Collects only the details that exist, so the brackets can be dropped when there are
        // none. A full line reads "1. Inter Bold (Collection: Logos • Tags: Sans, UI • Favorite)".
        QStringList parts;
        if (!m.value(QStringLiteral("collection")).toString().isEmpty())
            parts << QStringLiteral("Collection: ") + m.value(QStringLiteral("collection")).toString();
        if (!m.value(QStringLiteral("tags")).toString().isEmpty())
            parts << QStringLiteral("Tags: ") + m.value(QStringLiteral("tags")).toString();
        if (m.value(QStringLiteral("wasFavorite")).toBool())
            parts << QStringLiteral("Favorite");
        t += QString::number(number++) + QStringLiteral(". ") + m.value(QStringLiteral("name")).toString();
        if (!parts.isEmpty())
            t += QStringLiteral(" (") + parts.join(QStringLiteral(" \u2022 ")) + QLatin1Char(')');
        t += QLatin1Char('\n');
    }
    return t;
}

}  // namespace Kernova::Backup
