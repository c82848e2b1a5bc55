// The licence filters select a font by the class its classifier stored, so a
// font's card (which shows that class) and the filters agree: first over a
// table of licence texts, then over the fonts installed on this machine.
#include "catalog/filter/FilterClause.h"
#include "db/QueriedColumns.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontInfoJson.h"
#include "fontfile/LicenseClassifier.h"
#include "platform/SystemFontDirectories.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The filter names of the drawer, by the class each one shows.
const std::map<std::string, QString> kFilterOfClass = {
    {"opensource", QStringLiteral("Open Source (OFL)")},
    {"commercial", QStringLiteral("Commercial")},
    {"personal", QStringLiteral("Personal Use Only")},
    {"unknown", QStringLiteral("Unknown")},
};

// Wraps an in-memory library of font rows. add() stores a record and has the queried columns
// filled from it, select() runs one licence filter over the table, and
// expectEachRowInItsClassOnly() compares the ids that come back with the classes the caller noted
// while adding.
class LicenceAgreement {
public:
    LicenceAgreement()
    {
        db.exec("CREATE TABLE fonts (id INTEGER, file_path TEXT, family_name TEXT, format TEXT, is_variable INTEGER, "
                "is_color INTEGER, is_system INTEGER DEFAULT 0, is_monospace INTEGER, classification INTEGER, "
                "prop_weight INTEGER, prop_width INTEGER DEFAULT 1, prop_xheight INTEGER DEFAULT 1, "
                "prop_contrast INTEGER DEFAULT 1, prop_case INTEGER DEFAULT 0, metadata_json TEXT);"
                "CREATE TABLE font_tags (font_path TEXT, tag_id TEXT);");
        // The migration needs the fonts table, so it runs after the CREATE statements. EXPECT is
        // used because googletest's ASSERT macros return from the function and cannot stand in a
        // constructor.
        std::string error;
        EXPECT_TRUE(Kernova::migrateQueriedColumns(db, error)) << error;
    }

    // Stores `info` as the library stores a font: its record as the row's document.
    void add(int id, const Kernova::FontInfo& info)
    {
        SQLite::Statement insert(db, "INSERT INTO fonts (id, file_path, family_name, format, metadata_json) "
                                     "VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, id);
        insert.bind(2, info.filePath);
        insert.bind(3, info.familyName);
        insert.bind(4, info.format);
        // The licence class gets no column of its own in this insert. It reaches the table inside
        // this JSON document, so the filters can find it only there or in what
        // fillQueriedColumns() derives from it.
        insert.bind(5, nlohmann::json(info).dump());
        insert.exec();
        Kernova::fillQueriedColumns(db);
    }

    // Returns the ids of the rows that the named filter selects. A filter that yields no condition
    // drops the WHERE and returns every row, so a name the clause builder did not know would show
    // up as too many ids.
    std::set<int> select(const QString& licence)
    {
        FilterClauseInputs in;
        in.license = licence;
        const Kernova::SqlCondition where = buildFilterCondition(in, {QStringLiteral("/")});
        EXPECT_TRUE(where.isWellFormed()) << where.sql;
        SQLite::Statement q(db, "SELECT id FROM fonts" + (where.empty() ? std::string() : " WHERE " + where.sql));
        // Binding starts at 1 because the placeholders of the condition are the query's only
        // parameters.
        Kernova::bindSqlValues(q, 1, where.values);
        std::set<int> ids;
        while (q.executeStep())
            ids.insert(q.getColumn(0).getInt());
        return ids;
    }

    // Every row is selected by the filter of its stored class and by no other.
    void expectEachRowInItsClassOnly(const std::map<int, std::string>& classOfRow, const std::string& where)
    {
        // The loop runs over the filters and not over the rows. A class that no row has gives an
        // empty expected set, so its filter must then select nothing.
        for (const auto& [cls, filter] : kFilterOfClass) {
            std::set<int> expected;
            for (const auto& [id, c] : classOfRow) {
                if (c == cls)
                    expected.insert(id);
            }
            EXPECT_EQ(select(filter), expected) << where << ": filter " << filter.toStdString();
        }
    }

    // Each instance opens its own empty database, which vanishes with it, so the two tests cannot
    // see each other's rows.
    SQLite::Database db{":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};
};

TEST(FilterLicenceAgreement, TableOfLicenceTexts)
{
    struct Case {
        const char* name;
        const char* license;
        const char* copyright;
        const char* expected;
    };
    // Texts a second word list once read differently: "mit" inside a name,
    // "google" or "system" in a copyright line, "sil" inside a word.
    const std::vector<Case> cases = {
        {"SIL OFL", "This Font Software is licensed under the SIL Open Font License, Version 1.1.", "", "opensource"},
        {"Apache", "Licensed under the Apache License, Version 2.0", "", "opensource"},
        {"MIT", "MIT License", "", "opensource"},
        {"GPL", "GNU General Public License v3", "", "opensource"},
        {"public domain", "Released into the public domain", "", "opensource"},
        {"personal use", "Free for personal use only", "", "personal"},
        {"demo", "Demo font, not for commercial use", "", "personal"},
        {"EULA", "End User License Agreement applies", "", "commercial"},
        {"a name with mit inside", "All rights reserved", "Copyright Smith Type Foundry", "commercial"},
        {"google in the copyright", "Proprietary", "Copyright 2010 Google Inc. All rights reserved", "commercial"},
        {"sil inside a word", "Resilient Type licence", "", "commercial"},
        {"no licence at all", "", "", "unknown"},
    };
    LicenceAgreement store;
    std::map<int, std::string> classOfRow;
    int id = 0;
    for (const Case& c : cases) {
        Kernova::FontInfo info;
        // The path is numbered one ahead of id because id rises only in the add() call below: the
        // first case becomes 1.ttf and row 1.
        info.filePath = "/home/me/fonts/" + std::to_string(id + 1) + ".ttf";
        info.familyName = c.name;
        info.format = "TTF";
        info.license = c.license;
        info.copyright = c.copyright;
        info.licenseCategory = Kernova::classifyLicenseCategory(info.license, info.licenseUrl, info.copyright,
                                                                false, false, 0);
        EXPECT_EQ(info.licenseCategory, c.expected) << c.name;
        store.add(++id, info);
        // Notes the class that was stored, not c.expected. A wrong classification thus fails once,
        // above, and the filter comparison still tests agreement with the stored class.
        classOfRow[id] = info.licenseCategory;
    }
    store.expectEachRowInItsClassOnly(classOfRow, "licence table");
}

TEST(FilterLicenceAgreement, InstalledFonts)
{
    LicenceAgreement store;
    std::map<int, std::string> classOfRow;
    int id = 0;
    for (const std::string& dir : Kernova::Platform::systemFontDirectories()) {
        std::error_code ec;
        // The error_code overloads end the walk of a missing or unreadable directory instead of
        // throwing. The limit of 600 counts stored fonts, not files visited, and holds across all
        // directories because id is not reset between them.
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator() && id < 600; it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            // The comparison is exact, so a collection or a mixed-case ending such as .Ttf is
            // passed over.
            const std::string ext = it->path().extension().string();
            if (ext != ".ttf" && ext != ".otf" && ext != ".TTF" && ext != ".OTF")
                continue;
            Kernova::FontInfo info;
            if (!parseFontFile(it->path().string(), info))
                continue;
            // Installed fonts are neither Google rows nor remote ones.
            if (info.filePath.find("google") != std::string::npos || info.source == "google"
                || info.foundry.find("oogle") != std::string::npos)
                continue;
            store.add(++id, info);
            // info is new for each file, so this class is the one parseFontFile() put there. The
            // test does not judge whether it is right, only whether the filters agree with it.
            classOfRow[id] = info.licenseCategory;
        }
    }
    // Without any row each filter would match its empty set and the test would pass without having
    // compared anything, so it is skipped.
    if (classOfRow.empty())
        GTEST_SKIP() << "no installed fonts to read";
    store.expectEachRowInItsClassOnly(classOfRow, "installed fonts");
}

}  // namespace
