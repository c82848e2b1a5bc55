// libFuzzer target for the one-pass reader of a list row's metadata values.
// A row's document may come from a restored backup or a hand-edited
// catalogue. Whatever the reader takes must read exactly as SQLite's JSON
// functions read it (SQLite is the reference here): the document is valid
// JSON to SQLite, and each value the reader gives is the one json_extract
// gives, of the same type; an absent value is one SQLite finds absent or
// null. A document the reader leaves to SQLite is never a fault.
#include "db/ListRowFields.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

sqlite3* reference()
{
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        if (sqlite3_open(":memory:", &opened) != SQLITE_OK)
            std::abort();
        return opened;
    }();
    return db;
}

struct Reading {
    std::string type;  // json_type: "" when SQL NULL (absent)
    std::string text;
    int64_t integer = 0;
};

Reading readBySqlite(std::string_view document, const char* path)
{
    static sqlite3_stmt* st = [] {
        sqlite3_stmt* made = nullptr;
        if (sqlite3_prepare_v2(reference(), "SELECT json_type(?1, ?2), json_extract(?1, ?2);", -1, &made, nullptr)
            != SQLITE_OK)
            std::abort();
        return made;
    }();
    Reading out;
    sqlite3_bind_text(st, 1, document.data(), static_cast<int>(document.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, path, -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_ROW)
        std::abort();  // the reader took a document SQLite cannot read
    if (const unsigned char* type = sqlite3_column_text(st, 0))
        out.type = reinterpret_cast<const char*>(type);
    if (const unsigned char* text = sqlite3_column_text(st, 1))
        out.text.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    out.integer = sqlite3_column_int64(st, 1);
    sqlite3_reset(st);
    return out;
}

void expectText(std::string_view document, const char* path, const std::optional<std::string_view>& value)
{
    const Reading r = readBySqlite(document, path);
    if (!value) {
        if (!r.type.empty() && r.type != "null")
            std::abort();
        return;
    }
    if (r.type != "text" || r.text != *value)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    Kernova::ListRowFields fields;
    if (!Kernova::ListRowFields::read(document, fields))
        return 0;
    expectText(document, "$.styleName", fields.styleName);
    expectText(document, "$.version", fields.version);
    expectText(document, "$.primaryScript", fields.primaryScript);
    expectText(document, "$.licenseCategory", fields.licenseCategory);
    expectText(document, "$.source", fields.source);
    expectText(document, "$.designer", fields.designer);
    expectText(document, "$.foundry", fields.foundry);
    const Reading glyphs = readBySqlite(document, "$.glyphCount");
    if (fields.glyphCount) {
        if (glyphs.type != "integer" || glyphs.integer != *fields.glyphCount)
            std::abort();
    } else if (!glyphs.type.empty() && glyphs.type != "null") {
        std::abort();
    }
    return 0;
}
