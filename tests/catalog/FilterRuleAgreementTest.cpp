// A view selects the same families whether it is read from the database (its
// SQL condition) or filtered in memory from the rows already held, and a
// family the Colour view selects is one whose card says it is a colour font.
#include "catalog/filter/FilterClause.h"
#include "db/QueriedColumns.h"
#include "catalog/filter/FilterState.h"
#include "catalog/filter/RowBuilder.h"
#include "catalog/filter/RowFilter.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

// The tables of fonts name only the fields they set; the others keep their
// defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

void capitalsOnly(FilterClauseInputs& in)
{
    in.caseFilter = 1;
}

void capitalsOnly(RowFilterInputs& in)
{
    in.snapshot.caseFilter = 1;
}

void monospace(FilterClauseInputs& in, int value)
{
    in.monospace = value;
}

void monospace(RowFilterInputs& in, int value)
{
    in.snapshot.monospace = value;
}

struct Font {
    std::string family;
    std::string path;
    std::string format = "TTF";
    bool isColor = false;
    std::string primaryScript = "latin";
    std::vector<std::string> scripts = {"latin"};
    int glyphs = 300;
    std::string licenceClass;  // as the licence classifier stored it
    std::string style = "Regular";
    std::string casing;  // as the parser stored it; empty reads as "mixed"
    int propCase = 0;
};

class BothFilters {
public:
    explicit BothFilters(const std::vector<Font>& fonts)
    {
        db.exec("CREATE TABLE fonts (id INTEGER, file_path TEXT, family_name TEXT, format TEXT, is_variable INTEGER "
                "DEFAULT 0, is_color INTEGER, is_system INTEGER DEFAULT 0, is_monospace INTEGER DEFAULT 0, "
                "classification INTEGER DEFAULT -1, prop_weight INTEGER DEFAULT 1, prop_width INTEGER DEFAULT 1, "
                "prop_xheight INTEGER DEFAULT 1, prop_contrast INTEGER DEFAULT 1, prop_case INTEGER DEFAULT 0, "
                "casing TEXT, postscript_name TEXT, metadata_json TEXT);"
                "CREATE TABLE font_tags (font_path TEXT, tag_id TEXT);");
        std::vector<Kernova::DbFontRecord> records;
        for (const Font& f : fonts) {
            SQLite::Statement insert(db, "INSERT INTO fonts (file_path, family_name, format, is_color, metadata_json, "
                                         "casing, prop_case) VALUES (?, ?, ?, ?, ?, ?, ?)");
            insert.bind(1, f.path);
            insert.bind(2, f.family);
            insert.bind(3, f.format);
            insert.bind(4, f.isColor ? 1 : 0);
            nlohmann::json document{{"primaryScript", f.primaryScript}, {"scripts", f.scripts}, {"glyphCount", f.glyphs}};
            if (!f.licenceClass.empty())
                document["licenseCategory"] = f.licenceClass;
            document["styleName"] = f.style;
            insert.bind(5, document.dump());
            insert.bind(6, f.casing);
            insert.bind(7, f.propCase);
            insert.exec();
            Kernova::DbFontRecord r;
            r.familyName = f.family;
            r.filePath = f.path;
            r.styleName = f.style;
            r.casing = f.casing;
            r.propCase = f.propCase;
            r.format = f.format;
            r.isColor = f.isColor;
            r.primaryScript = f.primaryScript;
            r.glyphCount = f.glyphs;
            r.licenseCategory = f.licenceClass;
            records.push_back(r);
        }
        std::string error;
        EXPECT_TRUE(Kernova::migrateQueriedColumns(db, error)) << error;
        rows = groupRecordsIntoRows(records, {}, {}, QStringLiteral("preview"), 1, nullptr, -1, false, {});
        for (FontItem& row : rows) {
            for (const Font& f : fonts) {
                if (row.family == QString::fromStdString(f.family)) {
                    for (const std::string& s : f.scripts)
                        row.scripts.append(QString::fromStdString(s));
                }
            }
        }
    }

    std::set<std::string> fromDatabase(const FilterClauseInputs& in)
    {
        const Kernova::SqlCondition where = buildFilterCondition(in, {QStringLiteral("/")});
        EXPECT_TRUE(where.isWellFormed()) << where.sql;
        SQLite::Statement q(db, "SELECT family_name FROM fonts" + (where.empty() ? std::string() : " WHERE " + where.sql));
        Kernova::bindSqlValues(q, 1, where.values);
        std::set<std::string> families;
        while (q.executeStep())
            families.insert(q.getColumn(0).getString());
        return families;
    }

    std::set<std::string> inMemory(const RowFilterInputs& in) const
    {
        std::set<std::string> families;
        for (const FontItem& row : filterLibraryRows(rows, false, in, true))
            families.insert(row.family.toStdString());
        return families;
    }

    // Both filters, given the same setting, select `expected`.
    template <typename Set>
    void expectBothSelect(const Set& set, const std::set<std::string>& expected, const char* name)
    {
        FilterClauseInputs sqlIn;
        set(sqlIn);
        RowFilterInputs memoryIn;
        set(memoryIn);
        EXPECT_EQ(fromDatabase(sqlIn), expected) << name << ", from the database";
        EXPECT_EQ(inMemory(memoryIn), expected) << name << ", in memory";
    }

    std::set<std::string> cardsSayingColour() const
    {
        std::set<std::string> families;
        for (const FontItem& row : rows) {
            if (row.isColor)
                families.insert(row.family.toStdString());
        }
        return families;
    }

    SQLite::Database db{":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};
    QList<FontItem> rows;
};

// Each family of the table is one the two filters once judged differently.
TEST(FilterRuleAgreement, TheColourViewSelectsTheFamiliesWhoseCardsSayColour)
{
    const std::vector<Font> fonts = {
        {"Nabla", "/home/me/fonts/Nabla.ttf"},                  // known colour family; tables not read
        {"Honk", "/home/me/fonts/Honk-Regular.ttf"},            // the same
        {"Trajan SVG", "/home/me/fonts/TrajanSVG.otf", "OTF"},  // "svg" in the family alone names no colour font
        {"Bixa", "/home/me/fonts/Bixa-SVG.otf", "OTF"},         // an SVG-in-OpenType file named so
        {"Gilbert", "/home/me/fonts/Gilbert_svg.otf", "OTF"},
        {"Plain", "/home/me/fonts/Plain.ttf"},
        {"Tinted", "/home/me/fonts/Tinted.ttf", "TTF", true},  // the tables said so
        {"Vector", "/home/me/fonts/Vector.svg", "SVG"},
        {"Bungee Color", "/home/me/fonts/BungeeColor.ttf"},
        {"Folder Kept", "/home/me/color-fonts/Kept.ttf"},  // a folder's name says nothing of its fonts
    };
    BothFilters filters(fonts);
    const std::set<std::string> colour = {"Nabla", "Honk", "Bixa", "Gilbert", "Tinted", "Vector", "Bungee Color"};
    EXPECT_EQ(filters.cardsSayingColour(), colour);

    filters.expectBothSelect([](auto& in) { in.filterMode = ColorView; }, colour, "the Colour view");
    filters.expectBothSelect([](auto& in) { in.facetColor = true; }, colour, "the colour facet");
}

TEST(FilterRuleAgreement, ScriptFiltersSelectTheSameFamiliesFromTheDatabaseAndInMemory)
{
    const std::vector<Font> fonts = {
        {"Noto Sans Symbols", "/f/NotoSansSymbols.ttf", "TTF", false, "latin", {"latin", "symbol"}, 900},
        {"Wingdings Latin", "/f/wl.ttf", "TTF", false, "latin", {"latin"}, 200},
        {"Lora", "/f/Lora.ttf", "TTF", false, "latin", {"latin", "cyrillic"}, 300},
        // A symbol font with few glyphs: the symbol filter shows every font
        // whose primary script is "symbol".
        {"Pi Marks", "/f/PiMarks.ttf", "TTF", false, "symbol", {"symbol"}, 40},
        {"Frank Ruhl Libre", "/f/FrankRuhl.ttf", "TTF", false, "hebrew", {"hebrew", "latin"}, 400},
        {"Linux Libertine Initials", "/f/LinLibertineI.ttf", "TTF", false, "hebrew", {"hebrew", "latin"}, 400},
        {"Shiru Hebrew", "/f/ShiruHebrew.ttf", "TTF", false, "bengali", {"bengali", "hebrew"}, 400},
        {"Rubik Mono", "/f/RubikMono.ttf", "TTF", false, "syriac", {"syriac"}, 400},
        {"Estrangelo Edessa", "/f/estre.ttf", "TTF", false, "latin", {"latin", "syriac"}, 300},
        {"Noto Sans Tamil", "/f/NotoSansTamil.ttf", "TTF", false, "tamil", {"tamil", "syriac"}, 300},
        {"Plex Cyrillic", "/f/plex.ttf", "TTF", false, "latin", {"latin", "cyrillic"}, 450},
        // An icon font whose name says so and nothing else.
        {"Font Awesome 6 Free", "/f/fa.otf", "OTF", false, "latin", {"latin"}, 2000},
        // Runic is a writing system, not an ornament.
        {"Noto Sans Runic", "/f/NotoSansRunic.ttf", "TTF", false, "runic", {"runic"}, 120},
    };
    BothFilters filters(fonts);
    struct Case {
        const char* script;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Latin", {"Lora", "Frank Ruhl Libre", "Linux Libertine Initials", "Estrangelo Edessa", "Plex Cyrillic"}},
        {"symbol", {"Noto Sans Symbols", "Pi Marks"}},
        {"Hebrew", {"Frank Ruhl Libre"}},
        {"syriac", {"Estrangelo Edessa"}},
        {"Cyrillic", {"Plex Cyrillic"}},
        {"runic", {"Noto Sans Runic"}},
    };
    for (const Case& c : cases)
        filters.expectBothSelect([&](auto& in) { in.script = QString::fromLatin1(c.script); }, c.expected, c.script);
}

// The capitals filter: what the row builder makes of the stored class, the
// casing and the capitals words, and no dingbat family.
TEST(FilterRuleAgreement, TheCapitalsFilterSelectsTheSameFamiliesFromTheDatabaseAndInMemory)
{
    const auto font = [](const char* family, const char* style, const char* casing, int propCase) {
        Font f{family, std::string("/f/") + family + ".ttf"};
        f.style = style;
        f.casing = casing;
        f.propCase = propCase;
        return f;
    };
    BothFilters filters({
        font("Stored Mixed", "Regular", "", 1),  // a mixed casing undoes a stored capitals class
        font("Titled", "Titling", "mixed", 0),   // a capitals word in the style name
        font("Upper", "Regular", "uppercase", 0),
        font("Upper Stored", "Regular", "uppercase", 1),
        font("Lower", "Regular", "mixed", 0),
        font("Awesome Icons", "Regular", "uppercase", 1),  // a dingbat family has no capitals
    });
    filters.expectBothSelect([](auto& in) { capitalsOnly(in); }, {"Titled", "Upper", "Upper Stored"}, "capitals");
}

// Monospaced by the stored flag, or by the names the rows read: the
// database once read the flag and the class alone.
TEST(FilterRuleAgreement, MonospaceFiltersSelectTheSameFamiliesFromTheDatabaseAndInMemory)
{
    const auto font = [](const char* family, const char* path, const char* style) {
        Font f{family, path};
        f.style = style;
        return f;
    };
    BothFilters filters({
        font("Fira Mono", "/f/FiraMono.ttf", "Regular"),
        font("Plex", "/f/Plex-Regular.ttf", "Mono"),  // a style named so
        font("Courier Prime", "/f/CourierPrime.ttf", "Regular"),
        font("Typewriter Sans", "/f/TypewriterSans.ttf", "Regular"),
        font("Gamma", "/f/mono/Gamma.ttf", "Regular"),                   // its folder says so
        font("Monotype Corsiva", "/f/Monotype_Mono/Corsiva.ttf", "Regular"),  // no path of Monotype's
        font("Mono Icons", "/f/MonoIcons.ttf", "Regular"),               // a dingbat family
        font("Lora", "/f/Lora.ttf", "Regular"),
    });
    const std::set<std::string> mono = {"Fira Mono", "Plex", "Courier Prime", "Typewriter Sans", "Gamma"};
    filters.expectBothSelect([](auto& in) { in.facetMonospace = true; }, mono, "the monospace facet");
    filters.expectBothSelect([](auto& in) { monospace(in, 1); }, mono, "monospaced");
    filters.expectBothSelect([](auto& in) { monospace(in, 0); }, {"Monotype Corsiva", "Mono Icons", "Lora"},
                             "proportional");
}

// The filter in memory (a view of held rows) once read a licence text the
// rows never carry, and dropped every font that was not from Google.
TEST(FilterRuleAgreement, LicenceFiltersSelectTheSameFamiliesFromTheDatabaseAndInMemory)
{
    const auto font = [](const char* family, const char* path, const char* cls) {
        Font f{family, path};
        f.licenceClass = cls;
        return f;
    };
    BothFilters filters({font("Libre", "/f/Libre.ttf", "opensource"), font("Sold", "/f/Sold.otf", "commercial"),
                         font("Home", "/f/Home.ttf", "personal"), font("Nameless", "/f/Nameless.ttf", ""),
                         font("Asked", "/f/Asked.ttf", "unknown"),
                         font("Served", "https://fonts.example/Served.ttf", "commercial")});
    struct Case {
        const char* filter;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Open Source (OFL)", {"Libre", "Served"}},
        {"Commercial", {"Sold"}},
        {"Personal Use Only", {"Home"}},
        {"Unknown", {"Nameless", "Asked"}},
    };
    for (const Case& c : cases)
        filters.expectBothSelect([&](auto& in) { in.license = QString::fromLatin1(c.filter); }, c.expected, c.filter);
}

}  // namespace
