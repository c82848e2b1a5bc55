#include "catalog/filter/FilterClause.h"

#include "catalog/filter/FamilyNameRules.h"
#include "catalog/filter/FolderAvailability.h"
#include "catalog/filter/LicenceFilter.h"
#include "catalog/filter/ScriptRules.h"
#include "fontfile/ColourFontNames.h"

#include <QDir>
#include <QSet>

#include <initializer_list>

using Kernova::SqlCondition;

namespace {

std::string utf8(const QString& s)
{
    return s.toStdString();
}

SqlCondition sql(std::string text)
{
    return {std::move(text), {}};
}

SqlCondition withValue(std::string text, Kernova::SqlValue value)
{
    return {std::move(text), {std::move(value)}};
}

// "column LIKE ? ESCAPE '\'" with `text` matched literally anywhere in it.
SqlCondition containsText(const std::string& column, const QString& text)
{
    return SqlCondition::contains(column, utf8(text));
}

// "column NOT IN (?, …)" over fixed names.
SqlCondition notIn(const std::string& column, std::initializer_list<std::initializer_list<const char*>> lists)
{
    SqlCondition c;
    c.sql = column + " NOT IN (";
    bool first = true;
    for (const auto& list : lists) {
        for (const char* name : list) {
            c.sql += first ? "?" : ", ?";
            c.values.emplace_back(std::string(name));
            first = false;
        }
    }
    c.sql += ")";
    return c;
}

const char* const kGoogleRow =
    "file_path LIKE 'http%' OR file_path LIKE '%google%' OR source = 'google' "
    "OR foundry LIKE '%google%'";

// Any of the words in the column (LIKE ignores the case of ASCII letters,
// as the rules in memory do).
SqlCondition anyWordIn(const std::string& column, std::span<const std::string_view> words)
{
    std::vector<SqlCondition> parts;
    for (const std::string_view word : words)
        parts.push_back(SqlCondition::contains(column, word));
    return SqlCondition::anyOf(parts);
}

// A family the name rules make a dingbat family (namesDingbatFamily).
SqlCondition dingbatFamilyName()
{
    std::vector<SqlCondition> endings;
    for (const std::string_view ending : dingbatFamilyEndings())
        endings.push_back({"family_name LIKE ? ESCAPE '\\'", {"%" + Kernova::escapeLikePattern(ending)}});
    return SqlCondition::anyOf({anyWordIn("family_name", dingbatFamilyWords()), SqlCondition::anyOf(endings)});
}

// Neither a dingbat family by name nor one stored with that class: it has
// letters.
SqlCondition notDingbatFamily()
{
    SqlCondition dingbat = dingbatFamilyName();
    dingbat.sql = "(classification IS NULL OR classification != 8) AND NOT (" + dingbat.sql + ")";
    return dingbat;
}

// The style name of a record, as the rows read it.
const char* const kStyleName =
    "COALESCE(NULLIF(TRIM(style_name), ''), NULLIF(TRIM(postscript_name), ''), '')";

// The column ends in the word.
SqlCondition endsWith(const std::string& column, std::string_view word)
{
    return {column + " LIKE ? ESCAPE '\\'", {"%" + Kernova::escapeLikePattern(word)}};
}

// Monospaced as the rows built from the records read it: the stored class or
// flag, the style's or path's names (inferStyleClasses), or the family's name
// unless it is a dingbat family (familyClassification). Never NULL, so that
// its negation holds for the proportional fonts.
SqlCondition monospaceCondition()
{
    const std::string family = "COALESCE(family_name, '')";
    const std::string path = "COALESCE(file_path, '')";
    const SqlCondition byStyle =
        SqlCondition::anyOf({anyWordIn(kStyleName, monospaceNameWords()), endsWith(kStyleName, "mono")});
    const SqlCondition byPath =
        SqlCondition::allOf({anyWordIn(path, monospacePathWords()), sql(path + " NOT LIKE '%monotype%'")});
    SqlCondition dingbat = dingbatFamilyName();
    dingbat.sql = "NOT (" + dingbat.sql + ")";
    const SqlCondition byFamily = SqlCondition::allOf(
        {SqlCondition::anyOf({anyWordIn(family, monospaceNameWords()), anyWordIn(family, monospaceFamilyWords()),
                              endsWith(family, "mono"),
                              sql(family + " LIKE '%console%' AND " + family + " NOT LIKE '%controller%'")}),
         dingbat});
    return SqlCondition::anyOf({sql("COALESCE(classification, -1) = 5 OR COALESCE(is_monospace, 0) = 1"), byStyle,
                                byPath, byFamily});
}

// The capitals filter as the rows built from the records read it
// (inferStyleClasses and the capitals test of the filter in memory): a
// capitals word in the style name or path, or a casing other than mixed with
// an upper-case casing or a stored capitals class; never a dingbat family.
SqlCondition capitalsCondition()
{
    const std::string casing = "COALESCE(NULLIF(TRIM(casing), ''), 'mixed')";
    const SqlCondition named =
        SqlCondition::anyOf({anyWordIn(kStyleName, capitalsWords()), anyWordIn("file_path", capitalsWords()),
                             sql(casing + " != 'mixed' AND (" + casing + " = 'uppercase' OR prop_case = 1)")});
    return SqlCondition::allOf({named, notDingbatFamily()});
}

// The last component of file_path: what is left once the path up to its last
// '/' is removed.
const char* const kFileName = "replace(file_path, rtrim(file_path, replace(file_path, '/', '')), '')";

// The colour rule of the rows (isColourFont): the stored flag, an SVG font,
// or a family or path that names a colour font.
SqlCondition colourCondition()
{
    SqlCondition known;
    known.sql = "LOWER(TRIM(family_name, ' ' || char(9, 10, 13))) IN (";
    bool first = true;
    for (const std::string_view family : Kernova::knownColourFamilies()) {
        known.sql += first ? "?" : ", ?";
        known.values.emplace_back(std::string(family));
        first = false;
    }
    known.sql += ")";
    return SqlCondition::anyOf({sql("is_color = 1 OR UPPER(format) = 'SVG'"), known,
                                anyWordIn("family_name", Kernova::colourFamilyWords()),
                                anyWordIn(kFileName, Kernova::colourFileNameWords())});
}

SqlCondition viewCondition(const FilterClauseInputs& in, const QStringList& mountPoints)
{
    switch (in.filterMode) {
    case 0:
        if (in.googleFontsEnabled)
            return {};
        // A document without a source is a local font.
        return sql("file_path NOT LIKE 'http%' AND COALESCE(source, '') != 'google'");
    case 3:
        return sql(kGoogleRow);
    case 4:
        return sql("file_path LIKE '%adobe%'");
    case 5:
        return colourCondition();
    case 6:
        return sql("is_variable = 1");
    case 8:
        if (in.activeFolderPath.isEmpty())
            return {};
        if (!isFolderAvailable(in.activeFolderPath, mountPoints))
            return sql("1 = 0");
        return filePathInFolder(in.activeFolderPath);
    case 9:
        return sql("kernova_os_font_path(file_path) = 1");
    case 12:
        return sql("UPPER(format) = 'OTF'");
    default:
        return {};
    }
}

// A class condition that also keeps the rows no classifier decided: their
// class comes from the family name when the rows are built, and the built
// row (the class its card shows) decides whether it is kept.
SqlCondition orUndecided(SqlCondition condition)
{
    condition.sql = "(" + condition.sql + ") OR classification IS NULL OR classification < 0 OR classification > 8";
    return condition;
}

SqlCondition categoryCondition(const QString& category)
{
    const QString t = category.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("all"))
        return {};
    struct Word {
        const char* text;
        const char* condition;
    };
    static const Word words[] = {
        {"serif", "classification = 0"},       {"sans-serif", "classification = 1"},
        {"sans", "classification = 1"},        {"slab serif", "classification = 2"},
        {"slab", "classification = 2"},        {"script", "classification = 3"},
        {"blackletter", "classification = 4"},
        {"handwritten", "classification = 6"}, {"decorative", "classification = 7"},
        {"dingbats & ornaments", "classification = 8"}, {"dingbats", "classification = 8"},
    };
    if (t == QLatin1String("monospace"))
        return orUndecided(monospaceCondition());
    for (const Word& w : words) {
        if (t == QLatin1String(w.text))
            return orUndecided(sql(w.condition));
    }
    return {};
}

SqlCondition licenseCondition(const QString& license)
{
    const QString t = license.trimmed();
    if (t.isEmpty())
        return {};
    // The class is the one the font's classifier stored with the row, as
    // licenceClassPasses reads it.
    const QString cls = licenceClassOfFilter(t);
    if (!cls.isEmpty()) {
        const std::string stored = "COALESCE(NULLIF(license_category, ''), 'unknown')";
        const std::string google = "COALESCE((" + std::string(kGoogleRow) + "), 0)";
        if (cls == QLatin1String("opensource"))
            return withValue("(" + stored + " = ? OR " + google + ")", utf8(cls));
        return withValue("(" + stored + " = ? AND NOT " + google + ")", utf8(cls));
    }
    return containsText("license", t);
}

// The script filter. P is the primary script, L the scripts list as JSON
// text, G the glyph count, H a remote (not yet downloaded) Google row.
SqlCondition scriptCondition(const QString& script)
{
    const QString s = normalizeScriptName(script);
    if (s.isEmpty())
        return {};
    const std::string P = "primary_script";
    const std::string L = "scripts";
    const std::string G = "CAST(glyph_count AS INTEGER)";
    const std::string H = "file_path LIKE 'http%'";
    const auto has = [&](const char* id) { return L + " LIKE '%\"" + id + "\"%'"; };
    const auto notHas = [&](const char* id) { return L + " NOT LIKE '%\"" + id + "\"%'"; };
    // Dingbat families are in no writing system's list (matchesScriptFilter).
    const SqlCondition notSymbol = notDingbatFamily();
    const auto withNotSymbol = [&](SqlCondition c) { return SqlCondition::allOf({std::move(c), notSymbol}); };
    const auto primaryNotIn = [&](std::initializer_list<const char*> ids) {
        std::string list;
        for (const char* id : ids)
            list += (list.empty() ? "'" : ", '") + std::string(id) + "'";
        return "(" + P + " IS NULL OR " + P + " NOT IN (" + list + "))";
    };

    const std::string id = utf8(s);
    if (id == "japanese") {
        SqlCondition names = notIn("family_name", {{"Bullets 4(Japanese)", "Celticmd", "Champagne & Limousines",
                                                    "Xiomara", "Bad Comic", "Cherry Bomb One", "210 가로세로"}});
        std::string text = "((" + P + " = 'japanese' AND (" + G + " >= 1000 OR " + H + ")) OR (" + has("japanese")
                           + " AND " + G + " >= 1200 AND " + primaryNotIn({"korean", "chinese", "cjk"}) + " AND ("
                           + notHas("korean") + " OR " + P + " = 'japanese'))) AND " + names.sql
                           + " AND file_path NOT LIKE '%celticm0%'";
        for (const char* part : {" sc", " tc", " hk", " kr", "hans", "hant"})
            text += " AND LOWER(family_name) NOT LIKE '%" + std::string(part) + "%'";
        for (const char* part : {"微軟", "微软雅黑", "宋体", "SimSun", "SimHei", "KaiTi", "FangSong"})
            text += " AND family_name NOT LIKE '%" + std::string(part) + "%'";
        return withNotSymbol({text, names.values});
    }
    if (id == "chinese")
        return withNotSymbol(sql("((" + P + " IN ('chinese', 'cjk') AND (" + G + " >= 1000 OR " + H + ")) OR ("
                                 + has("chinese") + " AND " + G + " >= 1200))"));
    if (id == "korean")
        return withNotSymbol(sql("((" + P + " = 'korean' AND (" + G + " >= 800 OR " + H + ")) OR (" + has("korean")
                                 + " AND " + G + " >= 1000))"));

    if (const LimitedScriptRule* rule = limitedScriptRule(s)) {
        std::vector<SqlCondition> proofs;
        const std::initializer_list<const char*> own = {rule->id};
        for (const char* word : rule->nameWords.size() > 0 ? rule->nameWords : own) {
            proofs.push_back(SqlCondition::contains("family_name", word));
            proofs.push_back(SqlCondition::contains("file_path", word));
        }
        if (rule->listedGlyphs > 0)
            proofs.push_back(sql(G + " >= " + std::to_string(rule->listedGlyphs)));
        const SqlCondition listProof = SqlCondition::anyOf(proofs);
        std::vector<SqlCondition> parts = {
            {"(" + P + " = '" + rule->id + "' AND (" + G + " >= " + std::to_string(rule->threshold) + " OR " + H
                 + ")) OR (" + has(rule->id) + " AND (" + listProof.sql + "))",
             listProof.values},
            sql(primaryNotIn(rule->excludedPrimaries)),
            notIn("family_name", {commonFamilies(rule->withRobotoFlex), rule->excludedFamilies}),
        };
        for (const char* prefix : rule->excludedPrefixes)
            parts.push_back({"family_name NOT LIKE ? ESCAPE '\\'", {Kernova::escapeLikePattern(prefix) + "%"}});
        parts.push_back(notSymbol);
        return SqlCondition::allOf(parts);
    }

    // Any other id comes from the user's text: bound, and matched literally
    // inside the scripts list.
    const std::string listPattern = "%\"" + Kernova::escapeLikePattern(id) + "\"%";
    // Symbol and emoji fonts are the fonts the symbol words name.
    if (id == "symbol" || id == "emoji")
        return {P + " = ? OR " + L + " LIKE ? ESCAPE '\\'", {id, listPattern}};
    if (id == "latin" || id == "latin_ext")
        return withNotSymbol({P + " = ? OR " + L + " LIKE ? ESCAPE '\\'", {id, listPattern}});
    return withNotSymbol({"((" + P + " = ? AND (" + G + " >= 80 OR " + H + ")) OR (" + L + " LIKE ? ESCAPE '\\' AND "
                              + G + " >= 100))",
                          {id, listPattern}});
}

}  // namespace

SqlCondition filePathInFolder(const QString& folder)
{
    std::string self = utf8(QDir::cleanPath(folder));
    while (self.size() > 1 && self.back() == '/')
        self.pop_back();
    // Below the folder: from "folder/" up to (not including) "folder0", '0'
    // following '/' in byte order; compared exactly, so the case counts.
    return {"(file_path >= ? AND file_path < ?) OR file_path = ?", {self + "/", self + "0", self}};
}

SqlCondition buildFilterCondition(const FilterClauseInputs& in, const QStringList& mountPoints)
{
    std::vector<SqlCondition> parts;
    parts.push_back(viewCondition(in, mountPoints));

    if (in.filterMode != 8) {
        QSet<QString> excluded;
        for (const QString& folder : in.watchedFolders) {
            const QString p = QDir::cleanPath(folder);
            if (p.isEmpty() || p == QLatin1String(".") || excluded.contains(p))
                continue;
            if (isFolderAvailable(p, mountPoints))
                continue;
            excluded.insert(p);
            SqlCondition inside = filePathInFolder(p);
            parts.push_back({"NOT (" + inside.sql + ")", inside.values});
        }
    }

    if (in.classification >= 0)
        parts.push_back(orUndecided(in.classification == 5 ? monospaceCondition()
                                                            : withValue("classification = ?", int64_t(in.classification))));
    parts.push_back(categoryCondition(in.categoryFilter));

    if (in.weight >= 0)
        parts.push_back(withValue("prop_weight = ? OR is_variable = 1", int64_t(in.weight)));
    if (in.width >= 0)
        parts.push_back(withValue("prop_width = ? OR is_variable = 1", int64_t(in.width)));
    if (in.xHeight >= 0)
        parts.push_back(withValue("prop_xheight = ?", int64_t(in.xHeight)));
    if (in.contrast >= 0)
        parts.push_back(withValue("prop_contrast = ?", int64_t(in.contrast)));
    if (in.caseFilter == 1)
        parts.push_back(capitalsCondition());
    else if (in.caseFilter >= 0)
        parts.push_back(withValue("prop_case = ?", int64_t(in.caseFilter)));
    if (in.monospace == 1) {
        parts.push_back(monospaceCondition());
    } else if (in.monospace >= 0) {
        SqlCondition proportional = monospaceCondition();
        proportional.sql = "NOT (" + proportional.sql + ")";
        parts.push_back(proportional);
    }

    if (!in.designer.trimmed().isEmpty())
        parts.push_back(containsText("designer", in.designer.trimmed()));
    if (!in.foundry.trimmed().isEmpty())
        parts.push_back(SqlCondition::anyOf(
            {containsText("foundry", in.foundry.trimmed()),
             containsText("vendor", in.foundry.trimmed())}));
    parts.push_back(licenseCondition(in.license));

    if (in.isVariable || in.facetVariable)
        parts.push_back(sql("is_variable = 1"));
    if (in.isColor || in.facetColor)
        parts.push_back(colourCondition());
    const bool otf = in.isOtf || in.facetOpenType;
    if (otf && in.isTtf)
        parts.push_back(sql("UPPER(format) IN ('OTF', 'TTF')"));
    else if (otf)
        parts.push_back(sql("UPPER(format) = 'OTF'"));
    else if (in.isTtf)
        parts.push_back(sql("UPPER(format) = 'TTF'"));
    if (in.facetMonospace)
        parts.push_back(monospaceCondition());

    parts.push_back(scriptCondition(in.script));
    if (in.minGlyphs > 0)
        parts.push_back(
            withValue("CAST(glyph_count AS INTEGER) >= ?", int64_t(in.minGlyphs)));
    for (const QString& tag : in.tags)
        parts.push_back(withValue("file_path IN (SELECT font_path FROM font_tags WHERE tag_id = ?)", utf8(tag)));
    return SqlCondition::allOf(parts);
}
