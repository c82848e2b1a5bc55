// The classifier's loading, its blank and confidence tests, class tables and
// auxiliary heads, over small networks whose outputs the test chooses.
#include "analysis/FontClassifier.h"
#include "tests/analysis/NetworkBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace Kernova;
using namespace Kernova::Test;

namespace {

// One output to imitate: the blob name the classifier may look for, and the logits it must read
// there. The number of values becomes the layer's output count, so a test can also produce shapes
// the classifier does not know.
struct Head {
    std::string blob;
    std::vector<float> values;
};

// in -> global pooling -> one fully connected layer per head whose zero
// weights leave only its biases: each head answers exactly `values`.
NetworkBuilder fixedOutputs(const std::vector<Head>& heads, const std::string& inputName = "in0")
{
    NetworkBuilder b;
    // The single channel matters further down: pooling leaves one value, so a head of n outputs
    // needs just n weights.
    b.layer("Input", "input", {}, {inputName}, "0=224 1=224 2=1");
    b.layer("Pooling", "gap", {inputName}, {"pooled"}, "0=1 4=1");
    std::vector<std::string> copies;
    for (std::size_t i = 0; i < heads.size(); ++i)
        copies.push_back("copy" + std::to_string(i));
    b.layer("Split", "split", {"pooled"}, copies);
    for (std::size_t i = 0; i < heads.size(); ++i) {
        const int n = int(heads[i].values.size());
        // Key 0 is the output count, 1 switches the bias on and 2 is the total weight count. Nine
        // values give "0=9 1=1 2=9", that is nine outputs times one input.
        b.layer("InnerProduct", "fc" + std::to_string(i), {copies[i]}, {heads[i].blob},
                "0=" + std::to_string(n) + " 1=1 2=" + std::to_string(n));
        // The weights go in before the biases, as the loader reads them in that order. Zero times
        // the pooled value adds nothing, so the output is the bias alone, whatever the sheet
        // holds.
        b.weights(std::vector<float>(std::size_t(n), 0.0f));
        b.raw(heads[i].values);
    }
    return b;
}

std::unique_ptr<FontClassifier> loaded(const NetworkBuilder& b)
{
    auto c = FontClassifier::create();
    const std::string param = b.param();
    // EXPECT is used because ASSERT needs a function returning void. After a failure the caller
    // still gets a classifier, but one that refuses to classify.
    EXPECT_TRUE(c->loadFromMemory(param, b.bin(), 2));
    return c;
}

// Left half black, right half white: clearly not blank.
std::vector<uint8_t> halfInkedSheet()
{
    // Half the pixels end at 0 and half at 255, so the mean and the standard deviation are both
    // 127.5, far above the blank threshold of 5.
    std::vector<uint8_t> sheet(FontClassifier::kSheetBytes, 255);
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 112; ++x)
            sheet[std::size_t(y) * 224 + std::size_t(x)] = 0;
    return sheet;
}

}  // namespace

TEST(FontClassifier, ClassTablesAndConfidence)
{
    struct Case {
        const char* name;
        std::vector<float> logits;
        int classId;
        const char* label;
        const char* message;
    };
    // The number of outputs selects the class table. The nine and eight cases keep the index as
    // class, while ten maps index 9 to class 8 and five maps index 4 to class 7. Nine equal logits
    // give 1/9 each, about 0.11, which is below the confidence floor; two fives among zeros give
    // about 0.49 each and pass.
    const Case cases[] = {
        {"uniform over nine", std::vector<float>(9, 0.0f), -1, "Unknown / Non-Font",
         "Low confidence: Image may not contain distinct font letterforms."},
        {"equal maxima take the lower index", {0, 5, 5, 0, 0, 0, 0, 0, 0}, 1, "Sans-Serif", "Classification successful."},
        {"nine, largest at 8", {0, 0, 0, 0, 0, 0, 0, 0, 9}, 8, "Dingbats & Ornaments", "Classification successful."},
        {"eight, largest at 4", {0, 0, 0, 0, 9, 0, 0, 0}, 4, "Blackletter", "Classification successful."},
        {"ten, largest at 9", {0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, 8, "Dingbats & Ornaments", "Classification successful."},
        {"ten, largest at 7", {0, 0, 0, 0, 0, 0, 0, 9, 0, 0}, 7, "Decorative", "Classification successful."},
        {"five, largest at 4", {0, 0, 0, 0, 9}, 7, "Display / Decorative", "Classification successful."},
        {"five, largest at 3", {0, 0, 0, 9, 0}, 3, "Script / Handwritten", "Classification successful."},
        {"seven values", {0, 0, 0, 0, 0, 0, 9}, -1, "", "Unexpected model output tensor shape."},
    };
    const auto sheet = halfInkedSheet();
    for (const Case& c : cases) {
        auto classifier = loaded(fixedOutputs({{"out0", c.logits}}));
        const ClassificationResult r = classifier->classify(sheet);
        EXPECT_EQ(r.classId, c.classId) << c.name;
        EXPECT_EQ(r.label, c.label) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        // Seven outputs fit no class table, so the result has no probabilities and the checks on
        // their sum and on the time do not apply.
        if (c.logits.size() == 7) {
            EXPECT_TRUE(r.probabilities.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(r.probabilities.size(), c.logits.size()) << c.name;
        float sum = 0;
        for (const float p : r.probabilities)
            sum += p;
        EXPECT_NEAR(sum, 1.0f, 1e-5) << c.name;
        EXPECT_GT(r.inferenceMs, 0.0) << c.name;
    }
    // Softmax depends on the differences between logits, so nine threes give the same 1/9 as nine
    // zeros.
    auto uniform = loaded(fixedOutputs({{"out0", std::vector<float>(9, 3.0f)}}));
    const ClassificationResult r = uniform->classify(sheet);
    EXPECT_NEAR(r.confidence, 1.0f / 9.0f, 1e-6);
    EXPECT_EQ(r.probabilities.size(), 9u) << "probabilities are kept below the floor";
}

TEST(FontClassifier, BlankSheetsAndRefusedBuffers)
{
    // The network favours class 1 strongly for any sheet, so an answer other than 1 below comes
    // from the checks made on the buffer.
    auto classifier = loaded(fixedOutputs({{"out0", {0, 9, 0, 0, 0, 0, 0, 0, 0}}}));
    const std::vector<uint8_t> white(FontClassifier::kSheetBytes, 255);
    ClassificationResult r = classifier->classify(white);
    EXPECT_EQ(r.label, "Unknown / Blank");
    EXPECT_EQ(r.message, "Blank image: No visible font strokes or text detected.");
    EXPECT_EQ(r.classId, -1);
    EXPECT_EQ(r.inferenceMs, 0.0) << "no inference for a blank sheet";
    EXPECT_TRUE(r.probabilities.empty());

    // Faint strokes below a standard deviation of 5 count as blank too; stronger ones do not.
    std::vector<uint8_t> faint = white;
    // Every second pixel becomes 246 and the rest stay 255: the mean is 250.5 and each pixel lies
    // 4.5 from it. The pixel count is even, so the split is exact.
    for (std::size_t i = 0; i < faint.size(); i += 2)
        faint[i] = 246;  // deviation 4.5
    EXPECT_EQ(classifier->classify(faint).label, "Unknown / Blank");
    for (std::size_t i = 0; i < faint.size(); i += 2)
        faint[i] = 244;  // deviation 5.5
    EXPECT_EQ(classifier->classify(faint).classId, 1);

    const std::vector<uint8_t> sheet = halfInkedSheet();
    const std::string refused = "Model not loaded or invalid input buffer.";
    // The length must match exactly. One byte short, no bytes and one byte too many get the same
    // message as a classifier without a model.
    EXPECT_EQ(classifier->classify(std::span<const uint8_t>(sheet.data(), sheet.size() - 1)).message, refused);
    EXPECT_EQ(classifier->classify(std::span<const uint8_t>()).message, refused);
    std::vector<uint8_t> larger = sheet;
    larger.push_back(0);
    EXPECT_EQ(classifier->classify(larger).message, refused);
    EXPECT_EQ(FontClassifier::create()->classify(sheet).message, refused) << "not loaded";
}

TEST(FontClassifier, OtherBlobNamesAndAuxiliaryHeads)
{
    const auto sheet = halfInkedSheet();
    const std::vector<float> logits = {0, 0, 6, 0, 0, 0, 0, 0, 0};
    // The two networks differ in blob names alone, "in0" and "out0" against "input" and "output".
    // Equal logits pass through the same arithmetic, so the probabilities can be compared exactly
    // below.
    auto plain = loaded(fixedOutputs({{"out0", logits}}));
    auto renamed = loaded(fixedOutputs({{"output", logits}}, "input"));
    const ClassificationResult a = plain->classify(sheet);
    const ClassificationResult b = renamed->classify(sheet);
    EXPECT_EQ(a.classId, 2);
    EXPECT_EQ(b.classId, a.classId);
    EXPECT_EQ(b.label, "Slab Serif");
    EXPECT_EQ(b.probabilities, a.probabilities);
    EXPECT_FALSE(a.hasAuxiliary);
    EXPECT_EQ(a.auxWeight, -1);

    // A genre head, a weight head of only two values, and the other heads by name or number.
    auto heads = loaded(fixedOutputs({
        {"out_genre", logits},
        {"out_weight", {0, 1}},
        {"out2", {0, 0, 1}},
        {"out_contrast", {2, 2, 1}},
        {"out4", {0, 1, 0}},
        {"out_case", {0, 1}},
        {"out6", {1}},
    }));
    // An auxiliary answer is the index of its head's largest value, so out2 with {0, 0, 1} gives
    // width 2, and -1 stands for a head that gave no answer. Two values are too few for the weight
    // head, so hasAuxiliary stays false although four other heads were read; a caller has to check
    // those fields for -1 themselves.
    const ClassificationResult r = heads->classify(sheet);
    EXPECT_EQ(r.classId, 2);
    EXPECT_FALSE(r.hasAuxiliary) << "only the weight head sets it";
    EXPECT_EQ(r.auxWeight, -1);
    EXPECT_EQ(r.auxWidth, 2);
    EXPECT_EQ(r.auxContrast, 0) << "the first of equal maxima";
    EXPECT_EQ(r.auxXHeight, 1);
    EXPECT_EQ(r.auxCase, 1);
    EXPECT_EQ(r.auxMono, -1) << "a monospace head needs two values";

    // With three values the weight head is accepted, here under its number instead of its name,
    // and the flag goes up.
    auto weighted = loaded(fixedOutputs({{"out0", logits}, {"out1", {0, 0, 3}}}));
    const ClassificationResult w = weighted->classify(sheet);
    EXPECT_TRUE(w.hasAuxiliary);
    EXPECT_EQ(w.auxWeight, 2);
}

TEST(FontClassifier, LoadFailuresAreReportedOnTheErrorStream)
{
    // The sound network that each case below damages in one place.
    const NetworkBuilder good = fixedOutputs({{"out0", std::vector<float>(9, 0.0f)}});
    const std::string param = good.param();
    struct Case {
        const char* name;
        std::string param;
        std::vector<uint8_t> bin;
        const char* line;
    };
    std::vector<uint8_t> badFlag = good.bin();
    // The layers ahead of the fully connected one have no weights, so byte 0 belongs to the flag
    // in front of its weight array.
    badFlag[0] = 2;
    std::string unknown = param;
    unknown.replace(unknown.find("Pooling"), 7, "Reshape");
    // The first two cases fail on the structure and the last two on the weights. Code 0 matches
    // Net::loadModel, which reports 0 bytes consumed on failure.
    const Case cases[] = {
        {"wrong magic", "7767516" + param.substr(7), good.bin(), "[FontClassifier] Failed to load param from memory (code: -1)\n"},
        {"unknown layer type", unknown, good.bin(), "[FontClassifier] layer type Reshape is not supported\n"},
        {"unknown weight flag", param, badFlag, "[FontClassifier] Failed to load bin from memory (code: 0)\n"},
        {"truncated weights", param, {good.bin().begin(), good.bin().end() - 1}, "(code: 0)"},
    };
    for (const Case& c : cases) {
        auto classifier = FontClassifier::create();
        // Just one capture of the stream can be active at a time, so it is ended before the next
        // case starts another.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(classifier->loadFromMemory(c.param, c.bin, 1)) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        // Searching for the line instead of comparing the whole text tolerates further output on
        // the stream.
        EXPECT_NE(err.find(c.line), std::string::npos) << c.name << ": " << err;
        EXPECT_FALSE(classifier->isLoaded());
        EXPECT_EQ(classifier->classify(halfInkedSheet()).message, "Model not loaded or invalid input buffer.");
    }

    // A failed load after a good one leaves the classifier unusable.
    auto classifier = loaded(good);
    ASSERT_TRUE(classifier->isLoaded());
    testing::internal::CaptureStderr();
    // The structure is sound and the weights are not. The earlier model is gone after this, so a
    // caller who wants to fall back on it must load into a second classifier.
    EXPECT_FALSE(classifier->loadFromMemory(param, badFlag, 1));
    // The text is not needed, but the call ends the capture and restores the stream.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(classifier->isLoaded());
    EXPECT_FALSE(classifier->loadFromMemory(std::string_view(), good.bin(), 1)) << "no structure pointer";
}

TEST(FontClassifier, LoadsFromFiles)
{
    const NetworkBuilder b = fixedOutputs({{"out0", {0, 0, 0, 7, 0, 0, 0, 0, 0}}});
    const auto dir = makeTempDir("classifier-files");
    const std::string paramPath = (dir / "net.param").string(), binPath = (dir / "net.bin").string();
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before it is loaded.
    std::ofstream(paramPath) << b.param();
    // Binary mode keeps the weights intact on Windows, where text mode would turn a 0x0A byte into
    // two bytes.
    std::ofstream(binPath, std::ios::binary).write(reinterpret_cast<const char*>(b.bin().data()), std::streamsize(b.bin().size()));

    auto classifier = FontClassifier::create();
    ASSERT_TRUE(classifier->loadFromFile(paramPath, binPath, 2));
    EXPECT_EQ(classifier->classify(halfInkedSheet()).classId, 3);

    testing::internal::CaptureStderr();
    // First the structure file is missing, then the weights. The classifier was loaded before, so
    // the final check also shows that failed file loads leave it unloaded.
    EXPECT_FALSE(classifier->loadFromFile((dir / "missing.param").string(), binPath, 2));
    EXPECT_FALSE(classifier->loadFromFile(paramPath, (dir / "missing.bin").string(), 2));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[FontClassifier] Failed to load param: " + (dir / "missing.param").string() + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[FontClassifier] Failed to load bin: " + (dir / "missing.bin").string() + "\n"), std::string::npos) << err;
    EXPECT_FALSE(classifier->isLoaded());
}

TEST(FontClassifier, ClassifierStructureRunsOnASheet)
{
    const GeneratedNetwork g = makeClassifierNetwork(3);
    auto classifier = FontClassifier::create();
    ASSERT_TRUE(classifier->loadFromMemory(g.param, g.weights, 2));
    const ClassificationResult r = classifier->classify(halfInkedSheet());
    EXPECT_EQ(r.probabilities.size(), 9u);
    EXPECT_GT(r.inferenceMs, 0.0);
    // The largest of nine probabilities that sum to 1 is at least 1/9, so this holds whichever
    // class the generated weights favour.
    EXPECT_GE(r.confidence, 1.0f / 9.0f);
}

TEST(FontClassifier, SoftmaxIsStableForLargeValues)
{
    nn::Mat m = nn::Mat::create1(3);
    // A direct exp(1000) overflows to infinity, and infinity divided by infinity is not a number.
    // Measured from the largest value the exponents are 0, 0 and -2000, which give 1/2, 1/2 and 0.
    m[0] = 1000.0f;
    m[1] = 1000.0f;
    m[2] = -1000.0f;
    const std::vector<float> p = FontClassifier::softmax(m);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[0], 0.5f);
    EXPECT_FLOAT_EQ(p[1], 0.5f);
    EXPECT_FLOAT_EQ(p[2], 0.0f);
    // A blob without values gives an empty list, with no maximum sought and no sum divided by.
    EXPECT_TRUE(FontClassifier::softmax(nn::Mat()).empty());
}
