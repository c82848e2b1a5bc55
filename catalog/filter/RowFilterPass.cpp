/*
 * Turns one set of filter inputs into prepared values and tests single rows against them. The
 * constructor folds and splits the texts once, so the row tests that run afterwards only read the
 * result. A search goes through rowAnswersSearch, which first asks the row about each word and
 * then asks the styles about the words left over. The maker, format, facet and set tests stand
 * apart from the search and need only the raw inputs or plain values.
 */
#include "catalog/filter/RowFilterPass.h"

#include "catalog/filter/LicenceFilter.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowInference.h"
#include "catalog/filter/ScriptRules.h"
#include "db/SearchRule.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace RowFilterPass {

// The inputs are held by reference, and the collection lists below point at path sets inside them.
// The inputs must therefore outlive this object and stay unchanged while it is in use.
Prepared::Prepared(const RowFilterInputs& inputs) : in(inputs)
{
    search = in.searchText.trimmed().toLower();
    category = in.categoryText.trimmed().toLower();
    // Tested after trimming and lower-casing, so " All " also switches the category filter off.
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
    licenceText = in.license.trimmed();
    licenceClass = licenceClassOfFilter(licenceText);
    styleWordsOnly = isQueryOnlyStyleWords(search);
    if (!search.isEmpty()) {
        // Both vectors run parallel to `words` and stay empty without a search; namesBeyondFiles
        // is then false.
        wordCollections.resize(static_cast<size_t>(words.size()));
        wordBeyondFiles.assign(static_cast<size_t>(words.size()), 0);
        for (const RowFilterInputs::NamedPaths& c : in.collections) {
            // The whole search text is matched here, while the loop below matches word by word.
            // For "work fonts", a collection named "Fonts for work" is listed under both words but
            // not in searchCollections.
            if (has(c.name, search))
                searchCollections.append(&c.paths);
            // A collection without paths cannot list a file, so it must not set wordBeyondFiles
            // and cause needless lookups.
            if (c.paths.isEmpty())
                continue;
            for (qsizetype i = 0; i < words.size(); ++i) {
                if (has(c.name, words.at(i))) {
                    wordCollections[static_cast<size_t>(i)].append(&c.paths);
                    wordBeyondFiles[static_cast<size_t>(i)] = 1;
                }
            }
        }
        // The tag names, each once: a word no tag name holds needs no
        // look at a file's tags.
        QSet<QString> tagNames;
        for (const QStringList& names : in.tagNamesByPath)
            for (const QString& name : names)
                tagNames.insert(name);
        for (const QString& name : std::as_const(tagNames)) {
            for (qsizetype i = 0; i < words.size(); ++i) {
                if (has(name, words.at(i)))
                    wordBeyondFiles[static_cast<size_t>(i)] = 1;
            }
        }
        namesBeyondFiles = std::any_of(wordBeyondFiles.cbegin(), wordBeyondFiles.cend(), [](char b) { return b; });
    }
}

QString postscriptText(const FontItem& row, const FontStyleItem& style)
{
    if (!style.postscriptName.isEmpty())
        return style.postscriptName;
    // Family "Open Sans" with style "Bold Italic" gives "OpenSans-BoldItalic".
    QString text = row.family;
    text.remove(QLatin1Char(' '));
    text += QLatin1Char('-');
    text += QString(style.styleName).remove(QLatin1Char(' '));
    return text;
}

bool holdsWholeWordText(const QString& text, const QString& word)
{
    if (text.isEmpty() || word.isEmpty())
        return false;
    // Named locals keep the UTF-8 bytes alive while the string views passed below refer to them.
    const QByteArray t = text.toCaseFolded().toUtf8();
    const QByteArray w = word.toCaseFolded().toUtf8();
    return Kernova::holdsWholeWord(std::string_view(t.constData(), static_cast<size_t>(t.size())),
                                   std::string_view(w.constData(), static_cast<size_t>(w.size())));
}

bool rowHoldsWord(const FontItem& row, const Prepared& p, int i)
{
    const QString& w = p.words.at(i);
    return has(row.family, w) || has(row.category, w) || holdsWholeWordText(row.designer, w)
           || holdsWholeWordText(row.foundry, w);
}

bool styleHoldsWord(const FontItem& row, const FontStyleItem& style, const Prepared& p, int i)
{
    const QString& w = p.words.at(i);
    if (has(style.styleName, w) || has(postscriptText(row, style), w))
        return true;
    // Leaves before the path key is built, which spares that work for words that no tag or
    // collection name holds.
    if (!p.namesBeyondFiles || !p.wordBeyondFiles[static_cast<size_t>(i)])
        return false;
    // A style without a file of its own is looked up under the file of its row.
    const QString key = rowPathKey(style.filePath.isEmpty() ? row.filePath : style.filePath);
    const auto tags = p.in.tagNamesByPath.constFind(key);
    if (tags != p.in.tagNamesByPath.cend()
        && std::any_of(tags->cbegin(), tags->cend(), [&](const QString& name) { return has(name, w); }))
        return true;
    const auto& collections = p.wordCollections[static_cast<size_t>(i)];
    return std::any_of(collections.cbegin(), collections.cend(), [&](const QSet<QString>* paths) {
        return paths->contains(key) || paths->contains(style.filePath);
    });
}

bool rowAnswersSearch(const FontItem& row, const Prepared& p)
{
    if (p.words.isEmpty())
        return true;
    // Words the row itself does not hold. One single style must hold them all: with "roboto bold
    // italic" and family "Roboto", separate styles "Bold" and "Italic" do not add up to a match,
    // but a style "Bold Italic" does.
    std::vector<int> missing;
    for (qsizetype i = 0; i < p.words.size(); ++i) {
        if (!rowHoldsWord(row, p, static_cast<int>(i)))
            missing.push_back(static_cast<int>(i));
    }
    if (missing.empty())
        return true;
    const auto answers = [&](const FontStyleItem& s) {
        return std::all_of(missing.cbegin(), missing.cend(), [&](int i) { return styleHoldsWord(row, s, p, i); });
    };
    if (row.styles.isEmpty()) {
        FontStyleItem own;
        own.styleName = row.subfamily.isEmpty() ? QStringLiteral("Regular") : row.subfamily;
        own.filePath = row.filePath;
        return answers(own);
    }
    return std::any_of(row.styles.cbegin(), row.styles.cend(), answers);
}

bool makersPass(const FontItem& row, const RowFilterInputs& in)
{
    // Any part of the name matches here, unlike the search, which wants whole words of designers
    // and foundries.
    return (in.designer.isEmpty() || has(row.designer, in.designer))
           && (in.foundry.isEmpty() || has(row.foundry, in.foundry));
}

bool formatFiltersPass(const QString& styleFormat, const QString& rowFormat, bool otf, bool ttf)
{
    // Neither flag set means no restriction, and both set means either format will do. The row's
    // format counts too, so a TTF style in a row marked OTF passes the OTF filter.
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
    // False for a row without styles, which leaves the decision to the row's own fields.
    return std::any_of(row.styles.cbegin(), row.styles.cend(), test);
}

}  // namespace

// Switched-on facets are combined with "and", yet each is tested separately: one style may supply
// the variable flag and another the monospace flag.
bool facetsPass(const FontItem& row, const RowFilterInputs& in)
{
    if (in.facetVariable && !(row.isVariable || anyStyle(row, [](const FontStyleItem& s) { return s.isVariable; })))
        return false;
    if (in.facetColor) {
        // The word "color" anywhere in the path counts, folder names included, as it does in the
        // family name.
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
    // The path as given is tried first, so the key is computed only when that lookup fails. An
    // empty path is never a member.
    return !path.isEmpty() && (set.contains(path) || set.contains(rowPathKey(path)));
}

}  // namespace RowFilterPass
