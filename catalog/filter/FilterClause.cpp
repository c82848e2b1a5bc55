#include "catalog/filter/FilterClause.h"

#include "catalog/filter/FolderAvailability.h"
#include "catalog/filter/ScriptRules.h"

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

const std::initializer_list<const char*> kCommonNine = {
    "Arial", "Arial Unicode MS", "Calibri", "Times New Roman", "Tahoma", "Segoe UI", "Courier New",
    "Lucida Sans Unicode", "Microsoft Sans Serif"};
const std::initializer_list<const char*> kRobotoFlex = {"Roboto Flex"};

const char* const kGoogleRow =
    "file_path LIKE 'http%' OR file_path LIKE '%google%' OR json_extract(metadata_json, '$.source') = 'google' "
    "OR json_extract(metadata_json, '$.foundry') LIKE '%google%'";

const char* const kColorView =
    "is_color = 1 OR UPPER(format) = 'SVG' OR file_path LIKE '%color%' OR file_path LIKE '%-svg%' "
    "OR file_path LIKE '%\\_svg%' ESCAPE '\\' OR family_name LIKE '%color%' OR family_name LIKE '%svg%'";

const char* const kMonospace = "classification = 5 OR is_monospace = 1";

SqlCondition viewCondition(const FilterClauseInputs& in, const QStringList& mountPoints)
{
    switch (in.filterMode) {
    case 0:
        if (in.googleFontsEnabled)
            return {};
        // A document without a source is a local font.
        return sql("file_path NOT LIKE 'http%' AND COALESCE(json_extract(metadata_json, '$.source'), '') != 'google'");
    case 3:
        return sql(kGoogleRow);
    case 4:
        return sql("file_path LIKE '%adobe%'");
    case 5:
        return sql(kColorView);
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
        {"blackletter", "classification = 4"}, {"monospace", kMonospace},
        {"handwritten", "classification = 6"}, {"decorative", "classification = 7"},
        {"dingbats & ornaments", "classification = 8"}, {"dingbats", "classification = 8"},
    };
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
    // The class is the one the font's classifier stored with the row
    // (fontfile/LicenseClassifier), the same class the font cards show; a
    // Google row not yet downloaded is open source, as the classifier has it.
    const auto has = [&](const char* word) { return t.contains(QLatin1String(word), Qt::CaseInsensitive); };
    const std::string category = "json_extract(metadata_json, '$.licenseCategory')";
    const std::string google = "COALESCE((" + std::string(kGoogleRow) + "), 0)";
    if (has("Open Source") || has("OFL"))
        return sql("(" + category + " = 'opensource' OR " + google + ")");
    if (has("Commercial"))
        return sql("(" + category + " = 'commercial' AND NOT " + google + ")");
    if (has("Personal"))
        return sql("(" + category + " = 'personal' AND NOT " + google + ")");
    if (has("Unknown"))
        return sql("(COALESCE(" + category + ", 'unknown') = 'unknown' AND NOT " + google + ")");
    return containsText("json_extract(metadata_json, '$.license')", t);
}

// The script filter. P is the primary script, L the scripts list as JSON
// text, G the glyph count, H a remote (not yet downloaded) Google row.
SqlCondition scriptCondition(const QString& script)
{
    const QString s = normalizeScriptName(script);
    if (s.isEmpty())
        return {};
    const std::string P = "json_extract(metadata_json, '$.primaryScript')";
    const std::string L = "json_extract(metadata_json, '$.scripts')";
    const std::string G = "CAST(json_extract(metadata_json, '$.glyphCount') AS INTEGER)";
    const std::string H = "file_path LIKE 'http%'";
    const auto has = [&](const char* id) { return L + " LIKE '%\"" + id + "\"%'"; };
    const auto notHas = [&](const char* id) { return L + " NOT LIKE '%\"" + id + "\"%'"; };
    const std::string X3 =
        "(family_name NOT LIKE '%Dingbat%' AND family_name NOT LIKE '%Symbol%' AND family_name NOT LIKE '%Ornament%')";
    const std::string X5 =
        "(family_name NOT LIKE '%Dingbat%' AND family_name NOT LIKE '%Symbol%' AND family_name NOT LIKE "
        "'%Ornament%' AND family_name NOT LIKE '%Wingdings%' AND family_name NOT LIKE '%Webdings%')";
    const auto nameOrPath = [&](const char* word) {
        return "LOWER(family_name) LIKE '%" + std::string(word) + "%' OR file_path LIKE '%" + word + "%'";
    };
    const auto primaryNotIn = [&](const char* list) { return "(" + P + " IS NULL OR " + P + " NOT IN (" + list + "))"; };

    const std::string id = utf8(s);
    if (id == "japanese") {
        SqlCondition names = notIn("family_name", {{"Bullets 4(Japanese)", "Celticmd", "Champagne & Limousines",
                                                    "Xiomara", "Bad Comic", "Cherry Bomb One", "210 가로세로"}});
        std::string text = "((" + P + " = 'japanese' AND (" + G + " >= 1000 OR " + H + ")) OR (" + has("japanese")
                           + " AND " + G + " >= 1200 AND " + primaryNotIn("'korean', 'chinese', 'cjk'") + " AND ("
                           + notHas("korean") + " OR " + P + " = 'japanese'))) AND " + X5 + " AND " + names.sql
                           + " AND file_path NOT LIKE '%celticm0%'";
        for (const char* part : {" sc", " tc", " hk", " kr", "hans", "hant"})
            text += " AND LOWER(family_name) NOT LIKE '%" + std::string(part) + "%'";
        for (const char* part : {"微軟", "微软雅黑", "宋体", "SimSun", "SimHei", "KaiTi", "FangSong"})
            text += " AND family_name NOT LIKE '%" + std::string(part) + "%'";
        return {text, names.values};
    }
    if (id == "chinese")
        return sql("((" + P + " IN ('chinese', 'cjk') AND (" + G + " >= 1000 OR " + H + ")) OR (" + has("chinese")
                   + " AND " + G + " >= 1200)) AND " + X3);
    if (id == "korean")
        return sql("((" + P + " = 'korean' AND (" + G + " >= 800 OR " + H + ")) OR (" + has("korean") + " AND " + G
                   + " >= 1000)) AND " + X3);

    struct Limited {
        const char* id;
        int threshold;
        const char* excludedPrimaries;
        bool withRobotoFlex;
    };
    static const Limited limited[] = {
        {"arabic", 150, "'hebrew', 'japanese', 'chinese', 'cjk', 'korean', 'thai', 'devanagari', 'greek', 'cyrillic', 'syriac'", true},
        {"cyrillic", 150, "'arabic', 'hebrew', 'japanese', 'chinese', 'korean', 'thai', 'syriac'", false},
        {"thai", 100, "'arabic', 'hebrew', 'japanese', 'chinese', 'korean', 'cyrillic', 'greek', 'syriac'", false},
        {"greek", 120, "'arabic', 'hebrew', 'japanese', 'chinese', 'korean', 'thai', 'syriac'", false},
        {"hebrew", 100, "'arabic', 'japanese', 'chinese', 'cjk', 'korean', 'thai', 'devanagari', 'bengali', 'tamil', 'telugu', 'syriac'", true},
        {"syriac", 40, "'arabic', 'hebrew', 'japanese', 'chinese', 'cjk', 'korean', 'thai', 'devanagari', 'bengali', 'tamil', 'telugu', 'cyrillic', 'greek'", true},
    };
    for (const Limited& rule : limited) {
        if (id != rule.id)
            continue;
        std::string listProof = nameOrPath(rule.id);
        if (id == "cyrillic")
            listProof += " OR " + G + " >= 400";
        if (id == "syriac")
            listProof = "LOWER(family_name) LIKE '%syriac%' OR LOWER(family_name) LIKE '%estrangelo%' OR "
                        "LOWER(family_name) LIKE '%idiqlat%' OR LOWER(family_name) LIKE '%ramsina%' OR "
                        "file_path LIKE '%syriac%'";
        SqlCondition names = id == "hebrew"
                                 ? notIn("family_name", {{"Amatic SC", "Arimo", "Bona Nova", "Bona Nova SC", "Cardo",
                                                          "Cousine", "Fredoka", "Google Sans", "Libertinus Serif",
                                                          "Lunasima", "M PLUS 1p", "M PLUS Rounded 1c", "Open Sans",
                                                          "Tinos", "Andra"},
                                                         kCommonNine, kRobotoFlex,
                                                         {"Linux Libertine Initials", "BN BenWitch Project",
                                                          "BN Niv 5000"}})
                             : rule.withRobotoFlex ? notIn("family_name", {kCommonNine, kRobotoFlex})
                                                   : notIn("family_name", {kCommonNine});
        std::string text = "((" + P + " = '" + rule.id + "' AND (" + G + " >= " + std::to_string(rule.threshold)
                           + " OR " + H + ")) OR (" + has(rule.id) + " AND (" + listProof + "))) AND "
                           + primaryNotIn(rule.excludedPrimaries) + " AND " + names.sql;
        if (id == "hebrew")
            text += " AND family_name NOT LIKE 'Rubik%'";
        if (id == "syriac")
            text += " AND family_name NOT LIKE 'Google Sans%'";
        text += " AND " + X3;
        return {text, names.values};
    }

    // Any other id comes from the user's text: bound, and matched literally
    // inside the scripts list.
    const std::string listPattern = "%\"" + Kernova::escapeLikePattern(id) + "\"%";
    if (id == "latin" || id == "latin_ext")
        return {P + " = ? OR " + L + " LIKE ? ESCAPE '\\'", {id, listPattern}};
    return {"((" + P + " = ? AND (" + G + " >= 80 OR " + H + ")) OR (" + L + " LIKE ? ESCAPE '\\' AND " + G
                + " >= 100)) AND " + X5,
            {id, listPattern}};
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
        parts.push_back(orUndecided(in.classification == 5 ? sql(kMonospace)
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
        parts.push_back(sql("prop_case = 1 AND classification != 8 AND family_name NOT LIKE '%emoji%' AND "
                            "family_name NOT LIKE '%mdl2%' AND family_name NOT LIKE '%symbol%' AND family_name NOT "
                            "LIKE '%dingbat%' AND family_name NOT LIKE '%wingdings%' AND family_name NOT LIKE "
                            "'%webdings%'"));
    else if (in.caseFilter >= 0)
        parts.push_back(withValue("prop_case = ?", int64_t(in.caseFilter)));
    if (in.monospace == 1)
        parts.push_back(sql(kMonospace));
    else if (in.monospace >= 0)
        parts.push_back(sql("is_monospace = 0 AND (classification != 5 OR classification IS NULL)"));

    if (!in.designer.trimmed().isEmpty())
        parts.push_back(containsText("json_extract(metadata_json, '$.designer')", in.designer.trimmed()));
    if (!in.foundry.trimmed().isEmpty())
        parts.push_back(SqlCondition::anyOf(
            {containsText("json_extract(metadata_json, '$.foundry')", in.foundry.trimmed()),
             containsText("json_extract(metadata_json, '$.vendor')", in.foundry.trimmed())}));
    parts.push_back(licenseCondition(in.license));

    if (in.isVariable || in.facetVariable)
        parts.push_back(sql("is_variable = 1"));
    if (in.isColor || in.facetColor)
        parts.push_back(sql(kColorView));
    const bool otf = in.isOtf || in.facetOpenType;
    if (otf && in.isTtf)
        parts.push_back(sql("UPPER(format) IN ('OTF', 'TTF')"));
    else if (otf)
        parts.push_back(sql("UPPER(format) = 'OTF'"));
    else if (in.isTtf)
        parts.push_back(sql("UPPER(format) = 'TTF'"));
    if (in.facetMonospace)
        parts.push_back(sql(kMonospace));

    parts.push_back(scriptCondition(in.script));
    if (in.minGlyphs > 0)
        parts.push_back(
            withValue("CAST(json_extract(metadata_json, '$.glyphCount') AS INTEGER) >= ?", int64_t(in.minGlyphs)));
    for (const QString& tag : in.tags)
        parts.push_back(withValue("file_path IN (SELECT font_path FROM font_tags WHERE tag_id = ?)", utf8(tag)));
    return SqlCondition::allOf(parts);
}
