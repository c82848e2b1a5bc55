// The designer and foundry directories with their font counts, the name
// suggestions of the filter drawer, the families of one maker for the
// studio, and the collection and tag suggestions under the search field.
#include "catalog/FontCatalogModel.h"

#include "catalog/model/RowKeys.h"
#include "library/organisation/CollectionStore.h"
#include "db/FontDatabase.h"

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Entries whose name holds `text` (any case), in directory order, at most
// `limit` of them (a limit below 1 still gives the first match); a blank
// text gives the first `limit` entries.
QVariantList filterDirectory(const QVariantList& directory, const QString& prefix, int limit)
{
    // Surrounding blanks are dropped first, so a text of spaces counts as blank and takes the
    // unfiltered branch.
    const QString text = prefix.trimmed();
    QVariantList out;
    if (text.isEmpty()) {
        // Here the limit is taken as it is: 0 or a negative value gives an empty list, unlike the
        // search below.
        for (int i = 0; i < directory.size() && i < limit; ++i)
            out.append(directory.at(i));
        return out;
    }
    for (const QVariant& entry : directory) {
        // An entry without a name reads as an empty string, which cannot hold the non-empty text,
        // so it is skipped.
        if (!entry.toMap().value(QStringLiteral("name")).toString().contains(text, Qt::CaseInsensitive))
            continue;
        out.append(entry);
        // The test follows the append, so a limit of 0 is raised to 1 and the loop ends at the
        // first match. With limit 3 it ends at the third.
        if (out.size() >= std::max(limit, 1))
            break;
    }
    return out;
}

}  // namespace

// Turns both query results into a plain name list and a directory of name and count, hands all
// four lists to the view state in one call and then tells the views.
void FontCatalogModel::publishAutocompleteSuggestions(const std::vector<Kernova::AutocompleteEntry>& designers,
                                                      const std::vector<Kernova::AutocompleteEntry>& foundries)
{
    // Names and directory are filled in the same pass, so position i means the same maker in both
    // lists.
    const auto fill = [](const std::vector<Kernova::AutocompleteEntry>& entries, QStringList& names,
                         QVariantList& directory) {
        for (const Kernova::AutocompleteEntry& e : entries) {
            names.append(qs(e.name));
            directory.append(QVariantMap{{QStringLiteral("name"), qs(e.name)}, {QStringLiteral("count"), e.fontCount}});
        }
    };
    QStringList designerNames;
    QVariantList designerDirectory;
    QStringList foundryNames;
    QVariantList foundryDirectory;
    fill(designers, designerNames, designerDirectory);
    fill(foundries, foundryNames, foundryDirectory);
    // The signal comes after the lists are stored, so a slot that reads them at once gets the new
    // ones. The four locals are moved from here and must not be read afterwards.
    viewState.setMakers(std::move(designerNames), std::move(designerDirectory), std::move(foundryNames),
                        std::move(foundryDirectory));
    emit suggestionsChanged();
}

// Runs the query on the calling thread, so the directory is ready when the call returns and the
// caller waits for the database.
void FontCatalogModel::loadAutocompleteSuggestionsSync()
{
    // One query delivers both directories, so the work is skipped only when both are filled; a
    // single empty one has both read again.
    if ((!viewState.designerDirectory().isEmpty() && !viewState.foundryDirectory().isEmpty()) || !services.database)
        return;
    std::vector<Kernova::AutocompleteEntry> designers;
    std::vector<Kernova::AutocompleteEntry> foundries;
    // A failed query publishes nothing: the lists held before stay and no signal goes out.
    if (services.database->getMetadataAutocomplete(designers, foundries))
        publishAutocompleteSuggestions(designers, foundries);
}

// Not const, because the first request may have to load the directory and emit suggestionsChanged
// on the way.
QVariantList FontCatalogModel::getDesignerDirectory()
{
    if (viewState.designerDirectory().isEmpty())
        loadAutocompleteSuggestionsSync();
    return viewState.designerDirectory();
}

QVariantList FontCatalogModel::getFoundryDirectory()
{
    if (viewState.foundryDirectory().isEmpty())
        loadAutocompleteSuggestionsSync();
    return viewState.foundryDirectory();
}

// Filters only the directory already held and starts no load, so the result is empty until
// suggestions have been published.
QVariantList FontCatalogModel::getFilteredDesignerSuggestions(const QString& prefix, int limit) const
{
    return filterDirectory(viewState.designerDirectory(), prefix, limit);
}

QVariantList FontCatalogModel::getFilteredFoundrySuggestions(const QString& prefix, int limit) const
{
    return filterDirectory(viewState.foundryDirectory(), prefix, limit);
}

namespace {

// Shared by the designer and foundry lookups, which differ only in `field`. A blank name, no
// database and a failed query all give an empty list, so a caller cannot tell them apart.
QVariantList familiesByMaker(const FontCatalogModel& model, Kernova::FontDatabase* db, CollectionStore& store,
                             const char* field, const QString& name, int limit)
{
    QVariantList out;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !db)
        return out;
    std::vector<Kernova::FontFamilySummary> summaries;
    if (!db->getFontsByMetadataField(field, trimmed.toStdString(), summaries, limit))
        return out;
    for (const Kernova::FontFamilySummary& f : summaries) {
        const QString path = qs(f.filePath);
        QStringList styles;
        for (const std::string& s : f.styleNames)
            styles.append(qs(s));
        // The favourite and activated marks are asked of the store and the model for the summary's
        // one file path at call time. They do not follow later changes; the caller has to ask
        // again.
        out.append(QVariantMap{
            {QStringLiteral("family"), qs(f.familyName)},
            {QStringLiteral("subfamily"), qs(f.postscriptName)},
            {QStringLiteral("format"), qs(f.format)},
            {QStringLiteral("filePath"), path},
            {QStringLiteral("fileUrl"), fontUrlFromPath(path).toString()},
            {QStringLiteral("classification"), f.classification},
            {QStringLiteral("glyphCount"), f.glyphCount},
            {QStringLiteral("styleCount"), f.styleCount},
            {QStringLiteral("isVariable"), f.isVariable},
            {QStringLiteral("isColor"), f.isColor},
            {QStringLiteral("isFavorite"), store.isFavorite(f.filePath)},
            {QStringLiteral("isActivated"), model.isPathActivated(path)},
            {QStringLiteral("catalogIndex"), -1},
            {QStringLiteral("styles"), styles},
        });
    }
    return out;
}

}  // namespace

QVariantList FontCatalogModel::getFontsByDesigner(const QString& designer, int limit) const
{
    return familiesByMaker(*this, services.database, organisationStore(), "designer", designer, limit);
}

QVariantList FontCatalogModel::getFontsByFoundry(const QString& foundry, int limit) const
{
    return familiesByMaker(*this, services.database, organisationStore(), "foundry", foundry, limit);
}

// A blank query returns a map with hasMatches alone, without the collections and tags keys, so
// callers should test hasMatches before reading the lists.
QVariantMap FontCatalogModel::getSearchSuggestions(const QString& query) const
{
    constexpr int kMaxPerKind = 4;
    const QString text = query.trimmed();
    if (text.isEmpty())
        return {{QStringLiteral("hasMatches"), false}};
    QVariantList collections;
    for (const CollectionRecord& c : organisationStore().getCollections()) {
        const QString name = qs(c.name);
        if (!name.contains(text, Qt::CaseInsensitive))
            continue;
        collections.append(QVariantMap{{QStringLiteral("id"), qs(c.id)},
                                       {QStringLiteral("name"), name},
                                       {QStringLiteral("color"), qs(c.color)},
                                       {QStringLiteral("count"), static_cast<int>(c.fonts.size())}});
        // Collections are taken in the store's order and the scan ends at the fourth match; a
        // better match further on is not looked for.
        if (collections.size() >= kMaxPerKind)
            break;
    }
    QVariantList tags;
    for (const QVariant& entry : userTags()) {
        if (!entry.toMap().value(QStringLiteral("name")).toString().contains(text, Qt::CaseInsensitive))
            continue;
        // The tag's map is passed on as userTags() built it, so a key added there appears here
        // too.
        tags.append(entry);
        if (tags.size() >= kMaxPerKind)
            break;
    }
    const bool any = !collections.isEmpty() || !tags.isEmpty();
    return {{QStringLiteral("collections"), collections},
            {QStringLiteral("tags"), tags},
            {QStringLiteral("hasMatches"), any}};
}
