#include "catalog/filter/RowFilterPass.h"

#include "catalog/filter/LicenceFilter.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowInference.h"
#include "catalog/filter/ScriptRules.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace RowFilterPass {

Prepared::Prepared(const RowFilterInputs& inputs) : in(inputs)
{
    search = in.searchText.trimmed().toLower();
    category = in.categoryText.trimmed().toLower();
    categoryActive = !category.isEmpty() && category != QLatin1String("all");
    foldedCategory = FoldedText(category);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    words = search.split(blanks, Qt::SkipEmptyParts);
    foldedWords.reserve(static_cast<size_t>(words.size()));
    for (const QString& w : words)
        foldedWords.emplace_back(w);
    const QString s = in.script.trimmed();
    if (!s.isEmpty())
        script = normalizeScriptName(s);
    licenceClass = licenceClassOfFilter(in.license.trimmed());
    styleWordsOnly = isQueryOnlyStyleWords(search);
    if (!search.isEmpty()) {
        for (const RowFilterInputs::NamedPaths& c : in.collections) {
            if (has(c.name, search))
                searchCollections.append(&c.paths);
        }
    }
}

bool formatFiltersPass(const QString& styleFormat, const QString& rowFormat, bool otf, bool ttf)
{
    if (!otf && !ttf)
        return true;
    const auto is = [&](QLatin1String f) { return styleFormat == f || rowFormat == f; };
    if (otf && ttf)
        return is(QLatin1String("OTF")) || is(QLatin1String("TTF"));
    return otf ? is(QLatin1String("OTF")) : is(QLatin1String("TTF"));
}

namespace {

bool anyStyle(const FontItem& row, const std::function<bool(const FontStyleItem&)>& test)
{
    return std::any_of(row.styles.cbegin(), row.styles.cend(), test);
}

}  // namespace

bool facetsPass(const FontItem& row, const RowFilterInputs& in)
{
    if (in.facetVariable && !(row.isVariable || anyStyle(row, [](const FontStyleItem& s) { return s.isVariable; })))
        return false;
    if (in.facetColor) {
        const bool ok = row.isColor || row.format == QLatin1String("SVG") || has(row.filePath, QLatin1String("color"))
                        || has(row.family, QLatin1String("color")) || anyStyle(row, [](const FontStyleItem& s) {
                               return s.isColor || s.format == QLatin1String("SVG")
                                      || has(s.filePath, QLatin1String("color"));
                           });
        if (!ok)
            return false;
    }
    if (in.facetOpenType
        && !(row.format == QLatin1String("OTF") || row.isOpenType || anyStyle(row, [](const FontStyleItem& s) {
                 return s.format == QLatin1String("OTF") || s.isOpenType;
             })))
        return false;
    if (in.facetMonospace
        && !(row.isMonospace || classOf(row.classification) == 5
             || anyStyle(row, [](const FontStyleItem& s) { return s.isMonospace; })))
        return false;
    return true;
}

bool inSet(const QSet<QString>& set, const QString& path)
{
    return !path.isEmpty() && (set.contains(path) || set.contains(rowPathKey(path)));
}

}  // namespace RowFilterPass
