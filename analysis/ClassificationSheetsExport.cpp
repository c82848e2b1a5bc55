#include "analysis/ClassificationSheetsExport.h"

#include "fontfile/FreeTypeFaceFile.h"
#include "analysis/ClassificationDecision.h"
#include "analysis/ClassificationPass.h"
#include "analysis/FontClassifier.h"
#include "analysis/ClassificationSheet.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FontPropertyExtractor.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>
#include <vector>

namespace Kernova {

namespace {

// A list longer than this is not a list of font paths.
constexpr std::uintmax_t kMaxListBytes = 64u << 20;

bool readList(const std::string& path, std::vector<std::string>& paths)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxListBytes || ec)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            paths.push_back(line);
    }
    return !in.bad();
}

bool writePgm(const std::filesystem::path& path, const std::vector<uint8_t>& sheet)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P5\n" << kSheetSide << ' ' << kSheetSide << "\n255\n";
    out.write(reinterpret_cast<const char*>(sheet.data()), std::streamsize(sheet.size()));
    out.close();
    return bool(out);
}

nlohmann::json propertiesJson(const FontProperties& p)
{
    return {
        {"weightBucket", p.weightBucket},
        {"usWeightClass", p.weightClass},
        {"widthBucket", p.widthBucket},
        {"usWidthClass", p.widthClass},
        {"isFixedPitch", p.isMonospace},
        {"xHeightClass", p.xHeightBucket},
        {"xHeightRatio", p.xHeightRatio},
        {"contrastClass", p.contrastBucket},
        {"caseClass", p.caseBucket},
        {"hasUppercase", p.hasUppercase},
        {"hasDistinctLowercase", p.hasDistinctLowercase},
        {"categoryGuess", p.categoryHint},
        {"categoryGuessConfidence", p.categoryConfidence},
    };
}

// The family name FreeType reads from face 0 (typographic family first),
// empty when the file does not open.
std::string familyName(FT_Library library, const std::string& path)
{
    FT_Face face = openFreeTypeFace(library, path, 0);
    if (!face)
        return {};
    std::string family = face->family_name ? face->family_name : "";
    FT_Done_Face(face);
    return family;
}

struct FreeType {
    FT_Library library = nullptr;
    FreeType() { FT_Init_FreeType(&library); }
    ~FreeType() { FT_Done_FreeType(library); }
};

}  // namespace

int exportClassificationSheets(const std::string& listFile, const std::string& outFolder, std::ostream& err)
{
    std::vector<std::string> paths;
    if (!readList(listFile, paths)) {
        err << "classification sheets: cannot read the list " << listFile << '\n';
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path folder(outFolder);
    std::filesystem::create_directories(folder, ec);
    std::ofstream lines(folder / "sheets.jsonl", std::ios::binary | std::ios::trunc);
    if (!lines) {
        err << "classification sheets: cannot write into " << outFolder << '\n';
        return 2;
    }
    const FreeType freeType;
    if (!freeType.library) {
        err << "classification sheets: FreeType did not start\n";
        return 2;
    }
    // The network the program carries: its answer goes beside the rules', so
    // that the tools weigh the program's own inference.
    const auto classifier = FontClassifier::create();
    const bool network = loadClassificationNetwork(*classifier, 2);
    bool complete = true;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::vector<uint8_t> sheet;
        bool hasLatinLetters = false, monospaceByAdvance = false;
        const bool rendered = renderClassificationSheet(freeType.library, paths[i], sheet, hasLatinLetters, monospaceByAdvance);
        FontProperties properties;
        const bool propertiesOk = FontPropertyExtractor::extractFromFile(paths[i], properties);
        if (rendered && !writePgm(folder / (std::to_string(i + 1) + ".pgm"), sheet)) {
            err << "classification sheets: cannot write the sheet of " << paths[i] << '\n';
            complete = false;
        }
        // The decision the rules reach without a network: the seed of a label.
        const std::string family = familyName(freeType.library, paths[i]);
        ClassificationEvidence evidence;
        evidence.rendered = rendered;
        evidence.hasLatinLetters = hasLatinLetters;
        evidence.monospaceByAdvance = monospaceByAdvance;
        evidence.propertiesOk = propertiesOk;
        evidence.properties = properties;
        evidence.family = QString::fromUtf8(family.c_str()).toLower();
        evidence.path = QString::fromUtf8(paths[i].c_str()).toLower();
        // The script the catalogue would store for the font.
        FontInfo info;
        if (parseFontFile(paths[i], info))
            evidence.primaryScript = QString::fromStdString(info.primaryScript).toLower();
        const ClassificationDecision rules = decideClassification(evidence);
        nlohmann::json line = {
            {"path", paths[i]},
            {"family", family},
            {"rulesClass", rules.classification},
            {"rulesConfidence", rules.categoryConf},
            {"rulesSource", rules.categorySource},
            // The rules' class rests on the font's own evidence (a class word,
            // its file's data, fixed pitch, symbols), not on their fallback.
            {"rulesOwnEvidence", rules.ownEvidence},
            {"primaryScript", evidence.primaryScript.toStdString()},
            {"rendered", rendered},
            {"hasLatinLetters", hasLatinLetters},
            {"monospaceByAdvance", monospaceByAdvance},
            {"propertiesOk", propertiesOk},
        };
        line.update(propertiesJson(properties));
        // As in a pass, the network is asked only about a sheet with Latin letters.
        if (network && rendered && hasLatinLetters)
            line["networkProbabilities"] = classifier->classify(sheet).probabilities;
        // Paths need not be UTF-8; such bytes are replaced rather than refused.
        lines << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    lines.close();
    if (!lines) {
        err << "classification sheets: cannot write " << (folder / "sheets.jsonl").string() << '\n';
        return 2;
    }
    return complete ? 0 : 2;
}

}  // namespace Kernova
