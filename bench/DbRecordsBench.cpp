// Times the whole-catalogue reads and the backup of a generated catalogue:
// the category counters, the fast summary, the suggestion rebuild, a name
// lookup that falls through to the loose tiers, a backup and its restore.
// Usage: bench_db_records [--json] [--count N]
#include "db/FontDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

bool g_json = false;

void measure(const char* name, const std::function<std::size_t()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    const std::size_t rows = fn();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (g_json)
        std::printf("{\"bench\":\"db_records\",\"name\":\"%s\",\"ms\":%.2f,\"rows\":%zu}\n", name, ms, rows);
    else
        std::printf("%-34s %10.2f ms  (%zu rows)\n", name, ms, rows);
}

std::vector<Kernova::CachedFontEntry> generate(int count)
{
    static const char* const names[] = {"Open", "Noto", "Roboto", "Source", "Fira", "Libre", "Work", "Inter"};
    static const char* const styles[] = {"Regular", "Bold", "Italic", "Light", "Medium", "Black", "Thin", "SemiBold"};
    static const char* const foundries[] = {"Google", "Adobe Systems Inc.", "Monotype Imaging", "The Type Co."};
    std::vector<Kernova::CachedFontEntry> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& f = out[static_cast<std::size_t>(i)].info;
        const int family = i / 8;
        const std::string name = std::string(names[family % 8]) + " " + std::to_string(family);
        const char* style = styles[i % 8];
        f.filePath = (family % 10 == 0 ? "/usr/share/fonts/truetype/" : "/home/user/fonts/") +
                     std::to_string(family % 97) + "/" + name + "-" + style + ".ttf";
        f.familyName = name;
        f.styleName = style;
        f.fullName = name + " " + style;
        f.postscriptName = name + "-" + style;
        f.designer = "Designer " + std::to_string(family % 400);
        f.foundry = foundries[family % 4];
        f.format = (i % 3) ? "TTF" : "OTF";
        f.isSystem = family % 10 == 0;
        f.isVariable = family % 5 == 0;
        out[static_cast<std::size_t>(i)].lastWriteTime = 1700000000 + i;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 100000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json")
            g_json = true;
        else if (a == "--count" && i + 1 < argc)
            count = std::atoi(argv[++i]);
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "kernova-bench-dbrec-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        return 1;
    const std::filesystem::path dir = tmpl;
    {
        Kernova::FontDatabase db(dir);
        if (!db.initialize() || !db.putBatch(generate(count)))
            return 1;
        measure("getCatalogCategoryCounts", [&] {
            return static_cast<std::size_t>(db.getCatalogCategoryCounts().totalFonts);
        });
        measure("getFastCatalogSummary (all)", [&] { return db.getFastCatalogSummary(-1, 0).size(); });
        measure("rebuildMetadataAutocomplete", [&] { return static_cast<std::size_t>(db.rebuildMetadataAutocomplete()); });
        measure("findFontsByName (loose tiers)", [&] { return db.findFontsByName("Zzz Display", "", 10).size(); });
        measure("findFontsByName (family)", [&] { return db.findFontsByName("Inter 7 Bold", "", 10).size(); });
        std::string error;
        const std::string backup = (dir / "bench backup.db").string();
        measure("backupDatabase", [&] { return static_cast<std::size_t>(db.backupDatabase(backup, error)); });
        measure("restoreDatabaseFromFile", [&] {
            return static_cast<std::size_t>(db.restoreDatabaseFromFile(backup, error));
        });
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
