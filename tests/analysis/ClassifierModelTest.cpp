// The network the program carries: it loads from the resources whole, and
// reads the three golden sheets as the training tools' exporter computed
// them (PyTorch over the exported graph, weights rounded to float16).
#include "analysis/FontClassifier.h"
#include "analysis/ModelResources.h"
#include "analysis/nn/Net.h"
#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <span>
#include <string>
#include <vector>

using namespace Kernova;
using Kernova::Test::fixturePath;

namespace {

// Exact size of the weights resource in bytes. Both tests require loadModel to consume this many,
// so exchanging the weight file means updating it here, and NetTest.cpp holds its generated
// network to the same size.
constexpr std::size_t kWeightBytes = 3061644;

QByteArray resource(const char* name)
{
    // A ":/" path opens only once its data is registered with Qt, so this comes before the open on
    // every call and neither test relies on the other having run first.
    initModelResources();
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::span<const uint8_t> bytesOf(const QByteArray& a)
{
    // The span borrows the array's bytes, so the array must outlive it. The tests pass named
    // locals for this reason.
    return {reinterpret_cast<const uint8_t*>(a.constData()), std::size_t(a.size())};
}

// A binary PGM sheet of 224 × 224 as the program writes it.
std::vector<uint8_t> readSheet(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    in >> magic >> w >> h >> maxValue;
    // Extraction stops right after "255". Exactly one separator byte is dropped, because a pixel
    // may itself have the value of a space or line feed, and skipping whitespace would shift the
    // picture.
    in.get();
    // A header field that does not parse leaves a 0 behind, so it is refused here along with
    // sheets of another size or depth.
    if (magic != "P5" || w != 224 || h != 224 || maxValue != 255)
        return {};
    std::vector<uint8_t> pixels(224 * 224);
    in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
    // A short file sets the stream's fail bit and gives an empty vector, which the caller's check
    // for 224 × 224 pixels catches.
    return in ? pixels : std::vector<uint8_t>{};
}

}  // namespace

TEST(ClassifierModel, LoadsFromTheResourcesConsumingEveryWeightByte)
{
    const QByteArray param = resource(":/Models/font_classifier.param");
    const QByteArray weights = resource(":/Models/font_classifier.bin");
    ASSERT_FALSE(param.isEmpty());
    ASSERT_EQ(std::size_t(weights.size()), kWeightBytes);

    nn::Net net;
    std::string error;
    ASSERT_TRUE(net.loadParam(std::string_view(param.constData(), std::size_t(param.size())), error)) << error;
    EXPECT_EQ(net.layerCount(), 134u);
    EXPECT_EQ(net.blobCount(), 149u);
    // loadModel returns the bytes it consumed and 0 on failure, so equality with the full size
    // also shows that nothing is left over.
    EXPECT_EQ(net.loadModel(bytesOf(weights), error), kWeightBytes) << error;

    auto classifier = FontClassifier::create();
    EXPECT_TRUE(classifier->loadFromMemory(std::string_view(param.constData(), std::size_t(param.size())),
                                           bytesOf(weights), 2));
}

TEST(ClassifierModel, GoldenSheetsGiveTheGoldenLogits)
{
    const QByteArray param = resource(":/Models/font_classifier.param");
    const QByteArray weights = resource(":/Models/font_classifier.bin");
    nn::Net net;
    net.setThreads(2);
    std::string error;
    ASSERT_TRUE(net.loadParam(std::string_view(param.constData(), std::size_t(param.size())), error)) << error;
    ASSERT_EQ(net.loadModel(bytesOf(weights), error), kWeightBytes) << error;

    std::ifstream goldenFile(fixturePath("classifier/golden.json"));
    // The object maps a sheet's file name to its nine logits. A missing file makes parse throw,
    // which fails the test.
    const nlohmann::json golden = nlohmann::json::parse(goldenFile);
    ASSERT_EQ(golden.size(), 3u);
    auto classifier = FontClassifier::create();
    ASSERT_TRUE(classifier->loadFromMemory(std::string_view(param.constData(), std::size_t(param.size())),
                                           bytesOf(weights), 2));
    for (const auto& [sheetName, logits] : golden.items()) {
        SCOPED_TRACE(sheetName);
        const std::vector<uint8_t> pixels = readSheet(fixturePath("classifier/" + sheetName));
        ASSERT_EQ(pixels.size(), 224u * 224u);
        nn::Mat input = nn::Mat::fromGrey(pixels.data(), 224, 224);
        // Mean 0 and factor 1/255 bring the grey values to 0..1, so 255 becomes 1.0.
        input.subtractMeanNormalize(0.0f, 1.0f / 255.0f);
        nn::Extractor ex = net.createExtractor();
        ASSERT_TRUE(ex.input("in0", input));
        nn::Mat out;
        ASSERT_TRUE(ex.extract("out0", out));
        ASSERT_EQ(out.w(), 9);
        ASSERT_EQ(logits.size(), 9u);
        std::size_t best = 0;
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_NEAR(out[i], logits[i].get<double>(), 1e-3) << "logit " << i;
            // Strictly greater keeps the lower index on a tie, the same choice the classifier
            // makes for equal maxima.
            if (logits[i].get<double>() > logits[best].get<double>())
                best = i;
        }
        // The classifier itself agrees on the class the golden logits give.
        const ClassificationResult result = classifier->classify(pixels);
        ASSERT_EQ(result.probabilities.size(), 9u);
        // An unsure answer carries classId -1 instead of an index, so the classes are compared
        // from a confidence of 0.2 upwards.
        if (result.confidence >= 0.2f) {
            EXPECT_EQ(result.classId, int(best));
        }
    }
}
