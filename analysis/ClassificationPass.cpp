/*
 * Loads the classification network, collects the evidence about single fonts, and settles the
 * classes of a family's styles together. The steps share no state here: the caller carries the
 * classifier, the sheet buffer and the evidence from one to the next. A null classifier leaves the
 * network's answer empty, and the decision then rests on the other evidence. The family step takes
 * its styles in one call because they vote on a common class.
 */
#include "analysis/ClassificationPass.h"

#include "analysis/ClassificationSheet.h"
#include "analysis/FontClassifier.h"
#include "analysis/ModelResources.h"
#include "platform/Logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace Kernova {
namespace {

// On false, bytes keeps its former content.
bool readResource(const QString& name, QByteArray& bytes)
{
    QFile file(name);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

}  // namespace

bool loadClassificationNetwork(FontClassifier& classifier, int threads)
{
    initModelResources();
    QByteArray param, weights;
    // A failure at any step of this chain falls through to the folders on disk. The classifier
    // gets views into the two buffers, which end with this function.
    if (readResource(QStringLiteral(":/Models/font_classifier.param"), param)
        && readResource(QStringLiteral(":/Models/font_classifier.bin"), weights)
        && classifier.loadFromMemory(std::string_view(param.constData(), std::size_t(param.size())),
                                     std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(weights.constData()),
                                                              std::size_t(weights.size())),
                                     threads)) {
        logInfo("FontClassificationWorker: Visual AI CNN model loaded successfully from embedded binary resource "
                "(:/Models).");
        return true;
    }
    const QString base = QCoreApplication::applicationDirPath();
    for (const QString& folder : {base + QStringLiteral("/Models"), base + QStringLiteral("/Models/8class"),
                                  base + QStringLiteral("/../Models")}) {
        const QString paramPath = folder + QStringLiteral("/font_classifier.param");
        const QString binPath = folder + QStringLiteral("/font_classifier.bin");
        if (!QFileInfo::exists(paramPath) || !QFileInfo::exists(binPath))
            continue;
        if (classifier.loadFromFile(paramPath.toStdString(), binPath.toStdString(), threads)) {
            logInfo("FontClassificationWorker: Visual AI CNN model loaded successfully from disk: "
                    + paramPath.toStdString());
            return true;
        }
        // The first folder holding both files settles the search: if they do not load, later
        // folders are not tried.
        logError("FontClassificationWorker: Failed to load NCNN model weights from disk: " + paramPath.toStdString());
        return false;
    }
    logWarn("FontClassificationWorker: NCNN model files (font_classifier.param/.bin) not found.");
    return false;
}

ClassificationEvidence gatherClassificationEvidence(FT_Library library, FontClassifier* classifier,
                                                    const FontToClassify& font, std::vector<uint8_t>& sheet)
{
    ClassificationEvidence evidence;
    evidence.propertiesOk = FontPropertyExtractor::extractFromFile(font.filePath, evidence.properties);
    // The sheet buffer may still hold the previous font's picture when nothing is drawn, so the
    // network is asked only after checking that this font rendered.
    if (library)
        evidence.rendered = renderClassificationSheet(library, font.filePath, sheet, evidence.hasLatinLetters,
                                                      evidence.monospaceByAdvance);
    evidence.family = QString::fromStdString(font.familyName).toLower();
    evidence.path = QString::fromStdString(font.filePath).toLower();
    evidence.primaryScript = QString::fromStdString(font.primaryScript).toLower();
    // A sheet without Latin letters tells the network nothing.
    if (classifier && evidence.rendered && evidence.hasLatinLetters)
        evidence.network = classifier->classify(sheet);
    return evidence;
}

std::vector<ClassificationDecision> decideFamilyClassification(const std::vector<ClassificationEvidence>& styles)
{
    std::vector<ClassificationDecision> decisions;
    decisions.reserve(styles.size());
    for (const ClassificationEvidence& e : styles)
        decisions.push_back(decideClassification(e));

    // The family's class: the one most of its styles get from their own
    // evidence, else from the network; ties go to the surer sum. Fixed pitch
    // and symbols are facts of one file, not the family's design class.
    struct Vote {
        int styles = 0;
        float confidence = 0.0f;
    };
    // Returns -1 when no style may vote. With classes 0 (0.6) and 2 (0.95) from one style each,
    // the counts tie and 2 wins on confidence. On a full tie the lower code stays, since the map
    // runs in ascending order and the comparison is strict.
    const auto familyClass = [&](bool ownOnly) {
        std::map<int, Vote> votes;
        for (const ClassificationDecision& d : decisions)
            if (d.classification >= 0 && d.classification != 5 && d.classification != 8
                && (d.ownEvidence || !ownOnly)) {
                ++votes[d.classification].styles;
                votes[d.classification].confidence += d.categoryConf;
            }
        int best = -1;
        Vote top;
        for (const auto& [code, vote] : votes)
            if (vote.styles > top.styles || (vote.styles == top.styles && vote.confidence > top.confidence)) {
                best = code;
                top = vote;
            }
        return best;
    };
    // Own evidence outranks numbers: one style with its own class 2 outvotes five that have class
    // 0 from the network alone.
    int shared = familyClass(true);
    if (shared < 0)
        shared = familyClass(false);
    // Nobody voted, as with an empty family or one holding only -1, 5 and 8, so each style keeps
    // its own decision.
    if (shared < 0)
        return decisions;
    // A class of -1 is a decision too and is not overwritten by the family's.
    for (ClassificationDecision& d : decisions)
        if (!d.ownEvidence && d.classification != shared && d.classification != -1) {
            d.classification = shared;
            d.isMonospace = d.isMonospace || shared == 5;
            d.categorySource = 2;
        }
    return decisions;
}

}  // namespace Kernova
