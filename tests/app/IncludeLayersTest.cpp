// Which folder of the program may include which. Every `#include "x/..."` of
// the product sources is an edge from the folder of the including file to the
// folder of the included one; an edge the table below does not hold fails.
//
// A folder sits on a layer and includes folders of lower layers. An edge
// between two folders of one layer is a sideways edge: the table gives its
// reason, and no two folders include each other. The catalogue's subfolders
// are folders of their own here; the members of its list model
// (FontCatalogModel*.cpp, wherever they live) and the headers at the top of
// catalog/ are the catalogue's shell, above its subfolders.
#include "tests/app/SourceTree.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Kernova::Test::productSources;

// One permitted include direction, from the Unit that holds it to the folder named here. An entry
// with just a name, such as {"platform"}, leaves reason and only empty, which is the form required
// for an edge to a lower layer.
struct Edge {
    std::string_view to;
    // Empty for an edge down; why, for a sideways edge.
    std::string_view reason = {};
    // For a sideways edge, the only headers it may include (none: any).
    std::vector<std::string_view> only = {};
};

// One folder of the table. The name is its path below the source root and must match what unitOf
// returns, or the folder's files are reported as not in the table. Layers are only compared with
// each other: lower, equal or higher.
struct Unit {
    std::string_view name;
    int layer;
    std::vector<Edge> mayInclude;
};

// Lowest layer first; the top-level CMakeLists.txt adds the folders in this
// order.
const std::vector<Unit>& layerTable()
{
    // Built once and kept for the whole run, so the pointers that findUnit and findEdge return
    // into it stay valid. Position matters as well as the layer number: a folder must stand after
    // the folders it includes, even those on its own layer, so catalog/systemfonts stands before
    // catalog/filter.
    static const std::vector<Unit> table = {
        {"platform", 0, {}},
        {"fontfile", 1, {{"platform"}}},
        {"library/import", 1, {{"platform"}}},
        {"db", 2, {{"platform"}, {"fontfile"}}},
        {"library/organisation", 2, {{"platform"}, {"fontfile"}}},
        {"updater", 2, {{"platform"}, {"library/import"}}},
        {"library", 3, {{"platform"}, {"fontfile"}, {"db"}, {"library/import"}}},
        {"google", 3, {{"platform"}, {"fontfile"}, {"db"}}},
        {"render", 4, {{"platform"}, {"fontfile"}, {"db"}, {"google"}}},
        {"activation", 4, {{"platform"}, {"fontfile"}, {"db"}, {"library"}}},
        {"matcher/engine", 5, {{"platform"}, {"fontfile"}, {"db"}, {"render"}}},
        {"doctor", 5, {{"platform"}, {"fontfile"}, {"db"}, {"library"}, {"google"}, {"render"}, {"activation"}}},
        {"connectors", 5, {{"platform"}, {"fontfile"}, {"db"}, {"library/import"}, {"activation"}}},
        {"backup", 5, {{"platform"}, {"fontfile"}, {"db"}, {"library/organisation"}, {"library"}, {"google"}}},
        {"print", 5, {{"platform"}, {"fontfile"}, {"render"}}},
        {"analysis", 6, {{"platform"}, {"fontfile"}, {"db"}, {"render"}, {"matcher/engine"}}},
        {"matcher", 6, {{"platform"}, {"fontfile"}, {"db"}, {"google"}, {"render"}, {"matcher/engine"}}},
        // The catalogue's subsystems.
        {"catalog/model", 7,
         {{"platform"},
          {"fontfile"},
          {"db"},
          {"library/organisation"},
          {"activation"}}},
        {"catalog/systemfonts", 7,
         {{"platform"}, {"fontfile"}, {"db"}, {"library/import"}, {"library"}, {"activation"},
          {"catalog/model", "the rows of the system fonts"}}},
        {"catalog/details", 7,
         {{"platform"}, {"fontfile"}, {"render"},
          {"catalog/model", "the files a face is read from", {"catalog/model/FaceFiles.h"}}}},
        {"catalog/filter", 7,
         {{"platform"},
          {"fontfile"},
          {"db"},
          {"google"},
          {"analysis"},
          {"catalog/model",
           "filters and sorts the model's rows (FontItem, ShownRows, row keys); the loader reads them from the "
           "database under a filter snapshot"},
          {"catalog/systemfonts", "the row builder leaves the hidden system fonts out",
           {"catalog/systemfonts/HiddenSystemFonts.h"}}}},
        {"catalog/folders", 7, {{"platform"}, {"fontfile"}, {"db"}, {"library"}}},
        {"catalog/import", 7, {{"platform"}, {"library/organisation"}, {"library"}}},
        {"catalog/organisation", 7,
         {{"platform"},
          {"fontfile"},
          {"db"},
          {"library/organisation"},
          {"activation"},
          {"catalog/model", "the Favourites and recently used views load model rows"},
          {"catalog/filter", "tags from the filter's name rules; the usage views sort by use"}}},
        {"catalog/google", 7, {{"db"}, {"google"}, {"catalog/model", "Google rows are model rows"}}},
        {"catalog/views", 7, {{"platform"}, {"catalog/model", "the selection is over the shown rows"}}},
        {"catalog/activation", 7,
         {{"platform"},
          {"db"},
          {"google"},
          {"activation"},
          {"catalog/model", "an activation changes the rows of the row store"},
          {"catalog/filter", "a family run reads its families' rows with the loader",
           {"catalog/filter/CatalogLoader.h"}},
          {"catalog/views", "a batch acts on the selected rows", {"catalog/views/CatalogSelection.h"}}}},
        {"catalog/detailsmodel", 7,
         {{"platform"},
          {"google"},
          {"catalog/details", "the detail rows come from the glyph, feature and file engines"},
          {"catalog/model", "the details of a model row"}}},
        // The catalogue's list model and the settings controller.
        {"catalog", 8,
         {{"platform"}, {"fontfile"}, {"db"}, {"library/import"}, {"library/organisation"}, {"library"}, {"google"},
          {"render"}, {"activation"}, {"analysis"}, {"catalog/details"}, {"catalog/folders"}, {"catalog/import"},
          {"catalog/model"}, {"catalog/filter"}, {"catalog/systemfonts"}, {"catalog/organisation"}, {"catalog/google"},
          {"catalog/views"}, {"catalog/activation"}, {"catalog/detailsmodel"}}},
        {"settings", 8,
         {{"platform"},
          {"db"},
          {"library/organisation"},
          {"library"},
          {"render"},
          {"activation"},
          {"backup"},
          {"analysis"},
          {"catalog", "the switch of the Google Fonts catalogue, an interface the list model implements",
           {"catalog/GoogleFontsSwitch.h"}}}},
        // The composition root builds and links everything below it.
        {"app", 9,
         {{"platform"}, {"fontfile"}, {"db"}, {"updater"}, {"library/organisation"}, {"library"}, {"google"},
          {"render"}, {"activation"}, {"matcher/engine"}, {"doctor"}, {"connectors"}, {"backup"}, {"print"},
          {"analysis"}, {"matcher"}, {"catalog/model"}, {"catalog/folders"}, {"catalog/organisation"}, {"catalog/details"},
          {"catalog"}, {"settings"}}},
    };
    return table;
}

// The folder a file belongs to, as the table names folders.
std::string unitOf(const std::string& path, bool includingFile)
{
    // Splits off the first two folder names. For "catalog/model/FaceFiles.h" the slashes are at 7
    // and 13, so top is "catalog" and sub is "model". A file directly in its top folder has no
    // second slash and gets an empty sub.
    const size_t slash = path.find('/');
    const std::string top = path.substr(0, slash);
    const size_t second = slash == std::string::npos ? std::string::npos : path.find('/', slash + 1);
    const std::string sub = second == std::string::npos ? std::string() : path.substr(slash + 1, second - slash - 1);
    if (top == "catalog") {
        const std::string name = path.substr(path.rfind('/') + 1);
        // Applies to the including side only: a FontCatalogModel source in catalog/filter has the
        // edges of "catalog", while a header of that name included from there still counts as
        // catalog/filter. Comparing rfind from position 0 with 0 tests for a prefix.
        if (includingFile && name.rfind("FontCatalogModel", 0) == 0)
            return "catalog";
        return sub.empty() ? "catalog" : "catalog/" + sub;
    }
    // These three nested folders are units of their own. Elsewhere outside catalog a deeper folder
    // counts as its top folder, so a new nested unit needs a case here as well as a row in the
    // table.
    if ((top == "matcher" && sub == "engine") || (top == "library" && (sub == "import" || sub == "organisation")))
        return top + "/" + sub;
    return top;
}

// Compares whole names, so "catalog" does not find "catalog/model". Returns null for a folder the
// table does not list, and callers report that as a fault.
const Unit* findUnit(std::string_view name)
{
    for (const Unit& unit : layerTable())
        if (unit.name == name)
            return &unit;
    return nullptr;
}

// Null means that the table does not permit the include. If a folder were listed twice for one
// unit, the first entry would decide, with its reason and its header list.
const Edge* findEdge(const Unit& from, std::string_view to)
{
    for (const Edge& edge : from.mayInclude)
        if (edge.to == to)
            return &edge;
    return nullptr;
}

// Takes just the first folder name of an include path. It separates the program's own headers,
// which need an edge, from quoted headers of libraries, which don't.
bool isProductFolder(const std::string& top)
{
    for (const std::string& folder : Kernova::Test::productFolders())
        if (folder == top)
            return true;
    return false;
}

// Collects all offending includes into one text and checks it at the end, so a single run shows
// the whole list with file and line.
TEST(IncludeLayers, EveryIncludeOfTheProgramIsAnEdgeOfTheTable)
{
    // Matches quoted includes, with optional spaces around the hash, and captures the path between
    // the quotes. Since the hash must come first on the line, an include behind comment slashes is
    // not matched, nor is one in angle brackets.
    static const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::ostringstream outside;
    int edges = 0;
    for (const auto& file : productSources()) {
        const std::string from = unitOf(file.path, true);
        const Unit* unit = findUnit(from);
        // Without a row there are no edges to compare with, so the file is reported once and its
        // includes are skipped.
        if (!unit) {
            outside << "  " << file.path << ": its folder " << from << " is not in the layer table\n";
            continue;
        }
        std::istringstream lines(file.text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            const std::string target = m[1].str();
            // A bare header name gives no folder to judge.
            if (target.find('/') == std::string::npos)
                continue;
            const std::string top = target.substr(0, target.find('/'));
            // Tested ahead of isProductFolder, which would otherwise let these includes pass
            // silently as a library's if the product folders don't list them.
            if (top == "tests" || top == "bench") {
                outside << "  " << file.path << ":" << number << ": includes " << target << " of the tests\n";
                continue;
            }
            if (!isProductFolder(top))
                continue;  // a library's own folder (nlohmann/, QtCore/ ...)
            // The target is judged by its folder alone, hence false here and true for the
            // including file above.
            const std::string to = unitOf(target, false);
            if (to == from)
                continue;
            // Counts include lines that cross folders, not distinct pairs, and does so before the
            // lookup, so forbidden ones count too.
            ++edges;
            const Edge* edge = findEdge(*unit, to);
            if (!edge) {
                outside << "  " << file.path << ":" << number << ": " << from << " -> " << to << " (" << target
                        << ")\n";
                continue;
            }
            // An empty list permits any header of the folder. Otherwise the path must equal an
            // entry exactly as written in the include: catalog/details may include
            // "catalog/model/FaceFiles.h" but no other header of catalog/model.
            if (!edge->only.empty()) {
                bool listed = false;
                for (std::string_view header : edge->only)
                    listed = listed || header == target;
                if (!listed)
                    outside << "  " << file.path << ":" << number << ": " << from << " -> " << to << " allows only "
                            << "the headers it names, not " << target << "\n";
            }
        }
    }
    // Guards against an empty pass: if the scan found no sources or the pattern stopped matching,
    // the list of offenders would be empty too.
    EXPECT_GT(edges, 500) << "the scan found the includes of the program";
    EXPECT_EQ(outside.str(), "") << "edges outside the layer table (tests/app/IncludeLayersTest.cpp):\n"
                                 << outside.str();
}

// Checks the table against itself and the source tree without reading any includes, so a bad row
// fails here even if no source uses it.
TEST(IncludeLayers, TheTableGoesDownOrSidewaysWithAReasonAndNeverBothWays)
{
    std::ostringstream faults;
    std::set<std::string_view> seen;
    for (const Unit& unit : layerTable()) {
        // The name goes into seen before its edges are checked, so seen holds this folder and
        // those listed above it.
        if (!seen.insert(unit.name).second)
            faults << "  " << unit.name << " is listed twice\n";
        if (!std::filesystem::is_directory(Kernova::Test::sourceRoot() / std::string(unit.name)))
            faults << "  " << unit.name << " is no folder of the tree\n";
        for (const Edge& edge : unit.mayInclude) {
            const Unit* to = findUnit(edge.to);
            if (!to) {
                faults << "  " << unit.name << " -> " << edge.to << ": no such folder in the table\n";
                continue;
            }
            const Edge* back = findEdge(*to, unit.name);
            // Since edges must point to folders listed earlier, longer include cycles through
            // three or more folders are ruled out as well, which the check of pairs below would
            // miss.
            if (!seen.count(edge.to))
                faults << "  " << unit.name << " -> " << edge.to << ": the folder it includes comes later\n";
            if (to->layer > unit.layer)
                faults << "  " << unit.name << " -> " << edge.to << " goes up a layer\n";
            // On an equal layer a reason is required: catalog/views and catalog/model are both on
            // 7. On a lower layer both a reason and a header list are refused, so moving a folder
            // to another layer means revising the edges to and from it.
            if (to->layer == unit.layer && edge.reason.empty())
                faults << "  " << unit.name << " -> " << edge.to << " is sideways without a reason\n";
            if (to->layer < unit.layer && (!edge.reason.empty() || !edge.only.empty()))
                faults << "  " << unit.name << " -> " << edge.to << " goes down and needs no reason\n";
            // Such a pair is reported from both sides. An edge from a folder to itself is caught
            // here too, because the lookup finds that same edge.
            if (back)
                faults << "  " << unit.name << " <-> " << edge.to << " include each other\n";
        }
    }
    EXPECT_EQ(faults.str(), "") << faults.str();
}

// The top-level CMakeLists.txt adds the folders lowest layer first: each
// folder comes after every folder the table lets it include.
TEST(IncludeLayers, TheBuildAddsTheFoldersLowestLayerFirst)
{
    const std::string cmake = Kernova::Test::readTextFile(Kernova::Test::sourceRoot() / "CMakeLists.txt");
    // The capture runs over line breaks up to the first closing parenthesis, so the list itself
    // must not contain one.
    static const std::regex list(R"re(set\(KERNOVA_SUBSYSTEMS([^)]*)\))re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(cmake, m, list)) << "the list of subsystem folders";
    std::map<std::string, int> position;
    std::istringstream words(m[1].str());
    std::string word;
    // Words are split at white space and numbered from 0 in the order of the list; for a repeated
    // name the last position counts.
    for (int i = 0; words >> word; ++i)
        position[word] = i;
    // A subfolder is added with its folder, unless the list names it.
    const auto folderOf = [&](std::string_view unit) {
        // If the list names "library/import", that entry is used; if not, the unit takes the
        // position of "library". A name without a slash comes back whole, as substr then runs to
        // the end.
        const std::string name(unit);
        return position.count(name) ? name : name.substr(0, name.find('/'));
    };
    std::ostringstream faults;
    for (const Unit& unit : layerTable()) {
        const std::string from = folderOf(unit.name);
        if (!position.count(from)) {
            faults << "  " << from << " is not in KERNOVA_SUBSYSTEMS\n";
            continue;
        }
        for (const Edge& edge : unit.mayInclude) {
            const std::string to = folderOf(edge.to);
            // Two units added through the same folder have no order between them and are skipped.
            // The count test keeps the subscript from inserting a missing folder at position 0;
            // that folder is reported when its own row is reached.
            if (to != from && position.count(to) && position[to] > position[from])
                faults << "  " << from << " comes before " << to << ", which it includes\n";
        }
    }
    EXPECT_EQ(faults.str(), "") << faults.str();
}

}  // namespace
