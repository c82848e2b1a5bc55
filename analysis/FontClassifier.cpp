/*
 * Turns a grey sample sheet into a style class with a neural network. A load reads the structure
 * first and the weights second, and only when both succeed does classify() accept work. classify()
 * then refuses wrong or blank input, runs the network, converts the main output to probabilities,
 * picks a class and finally reads the optional style heads. Refusals come back as a result with
 * classId -1 and a message, not as an exception.
 */
#include "analysis/FontClassifier.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace Kernova {

namespace {

// Files larger than these are not a classifier's structure or weights.
constexpr std::uintmax_t kMaxParamBytes = 16u << 20;
constexpr std::uintmax_t kMaxBinBytes = 256u << 20;

void logLine(const std::string& text)
{
    std::fprintf(stderr, "[FontClassifier] %s\n", text.c_str());
}

bool readFile(const std::string& path, std::uintmax_t limit, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || std::uintmax_t(size) > limit)
        return false;
    in.seekg(0, std::ios::beg);
    out.resize(std::size_t(size));
    in.read(out.data(), size);
    // A short read sets the stream's fail state, so success means that the full measured size
    // arrived.
    return bool(in) || in.gcount() == size;
}

// Indexed by classId, so the order of the entries is part of the class numbering.
const char* const kNineLabels[9] = {"Serif",     "Sans-Serif",  "Slab Serif", "Script",
                                    "Blackletter", "Monospace", "Handwritten", "Decorative",
                                    "Dingbats & Ornaments"};

// classId and label of index k of an output of w values.
void applyClassTable(int w, int k, ClassificationResult& r)
{
    // The caller must pass a known width and 0 <= k < w. Of five values, index 4 becomes class 7
    // while 0 to 3 keep their numbers, and the labels come from the five-class table; of ten
    // values, index 9 becomes class 8.
    if (w == 5) {
        static const char* const kFive[5] = {"Serif", "Sans-Serif", "Slab Serif", "Script / Handwritten",
                                             "Display / Decorative"};
        r.classId = k == 4 ? 7 : k;
        r.label = kFive[k];
        return;
    }
    // 8, 9 and 10 values share the labels; 10's last two both mean ornaments.
    r.classId = k >= 8 ? 8 : k;
    r.label = kNineLabels[r.classId];
}

// Index of the first strictly largest of the first w values, -1 when empty.
int argmax(const nn::Mat& m)
{
    if (m.empty() || m.w() <= 0)
        return -1;
    // Works on raw outputs, since softmax would not change their order. The values 0.4, 0.4, 0.1
    // give 0.
    int best = 0;
    for (int i = 1; i < m.w(); ++i)
        if (m[std::size_t(i)] > m[std::size_t(best)])
            best = i;
    return best;
}

}  // namespace

std::unique_ptr<FontClassifier> FontClassifier::create()
{
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<FontClassifier>(new FontClassifier());
}

void FontClassifier::prepare(int numThreads)
{
    // The old network goes before anything new is read, so a failed load leaves the classifier
    // unloaded and not on its former model.
    network_.clear();
    network_.setThreads(numThreads);
    loaded_ = false;
}

bool FontClassifier::loadFromFile(const std::string& paramPath, const std::string& binPath, int numThreads)
{
    prepare(numThreads);
    std::string text, error;
    // When the file itself cannot be read, error is still empty and only the line with the path is
    // logged.
    if (!readFile(paramPath, kMaxParamBytes, text) || !network_.loadParam(text, error)) {
        if (!error.empty())
            logLine(error);
        logLine("Failed to load param: " + paramPath);
        network_.clear();
        return false;
    }
    std::string bytes;
    if (!readFile(binPath, kMaxBinBytes, bytes) ||
        network_.loadModel({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, error) == 0) {
        if (!error.empty())
            logLine(error);
        logLine("Failed to load bin: " + binPath);
        network_.clear();
        return false;
    }
    loaded_ = true;
    return true;
}

bool FontClassifier::loadFromMemory(std::string_view paramText, std::span<const uint8_t> weights, int numThreads)
{
    // Returns before prepare(), so a network loaded earlier stays usable after this refusal.
    if (!paramText.data() || !weights.data())
        return false;
    prepare(numThreads);
    std::string error;
    if (!network_.loadParam(paramText, error)) {
        logLine(error);
        logLine("Failed to load param from memory (code: -1)");
        network_.clear();
        return false;
    }
    const std::size_t consumed = network_.loadModel(weights, error);
    if (consumed == 0) {
        logLine(error);
        logLine("Failed to load bin from memory (code: 0)");
        network_.clear();
        return false;
    }
    loaded_ = true;
    return true;
}

std::vector<float> FontClassifier::softmax(const nn::Mat& output)
{
    std::vector<float> p;
    if (output.empty() || output.w() <= 0)
        return p;
    const std::size_t w = std::size_t(output.w());
    // Subtracting the largest value keeps every exponent at or below zero, so exp cannot overflow,
    // and its own term is 1, so the sum cannot be zero. The outputs 1000 and 1000 become 1 and 1,
    // then 0.5 each.
    float largest = output[0];
    for (std::size_t i = 1; i < w; ++i)
        largest = std::max(largest, output[i]);
    p.resize(w);
    float sum = 0.0f;
    for (std::size_t i = 0; i < w; ++i) {
        p[i] = std::exp(output[i] - largest);
        sum += p[i];
    }
    for (float& v : p)
        v /= sum;
    return p;
}

ClassificationResult FontClassifier::classify(std::span<const uint8_t> pixels)
{
    ClassificationResult r;
    if (!loaded_ || !pixels.data() || pixels.size() != kSheetBytes) {
        r.message = "Model not loaded or invalid input buffer.";
        return r;
    }

    // A sheet without strokes is not worth an inference.
    float mean = 0.0f;
    for (const uint8_t v : pixels)
        mean += float(v);
    mean /= float(kSheetBytes);
    float variance = 0.0f;
    for (const uint8_t v : pixels) {
        const float d = float(v) - mean;
        variance += d * d;
    }
    // The test is the standard deviation of the grey values. On a pure white sheet 19 black pixels
    // give about 4.96 and count as blank, while 20 give about 5.09 and go on to the network.
    if (std::sqrt(variance / float(kSheetBytes)) < 5.0f) {
        r.label = "Unknown / Blank";
        r.message = "Blank image: No visible font strokes or text detected.";
        return r;
    }

    const auto start = std::chrono::steady_clock::now();
    nn::Mat input = nn::Mat::fromGrey(pixels.data(), inputSize_, inputSize_);
    input.subtractMeanNormalize(mean_, norm_);
    nn::Extractor extractor = network_.createExtractor();
    if (!extractor.input("in0", input))
        extractor.input("input", input);
    nn::Mat output;
    if (!extractor.extract("out0", output) && !extractor.extract("out_genre", output))
        extractor.extract("output", output);
    r.inferenceMs = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) / 1e6;

    const int w = output.empty() ? 0 : output.w();
    // Only the widths that applyClassTable can map are accepted; an empty output counts as width 0
    // and is refused here.
    if (w != 8 && w != 9 && w != 10 && w != 5) {
        r.message = "Unexpected model output tensor shape.";
        return r;
    }
    r.probabilities = softmax(output);
    // If the outputs contain NaN, no comparison succeeds, best stays 0 and the result falls into
    // the low-confidence case.
    int k = 0;
    float best = 0.0f;
    for (std::size_t i = 0; i < r.probabilities.size(); ++i) {
        if (r.probabilities[i] > best) {
            best = r.probabilities[i];
            k = int(i);
        }
    }
    r.confidence = best;
    // Eight equal probabilities of 0.125 are rejected here, whereas the largest of five is about
    // 0.2 or more by arithmetic. The probabilities and the confidence stay filled in either way.
    if (best < 0.2f) {
        r.classId = -1;
        r.label = "Unknown / Non-Font";
        r.message = "Low confidence: Image may not contain distinct font letterforms.";
    } else {
        applyClassTable(w, k, r);
        r.message = "Classification successful.";
    }

    // Optional heads, each by its name and then by its number.
    struct Head {
        const char* name;
        const char* number;
        int minValues;  // more values than this are needed
        int* field;
    };
    const Head heads[] = {
        {"out_weight", "out1", 2, &r.auxWeight}, {"out_width", "out2", 2, &r.auxWidth},
        {"out_contrast", "out3", 2, &r.auxContrast}, {"out_xheight", "out4", 2, &r.auxXHeight},
        {"out_case", "out5", 1, &r.auxCase}, {"out_mono", "out6", 1, &r.auxMono},
    };
    for (const Head& head : heads) {
        nn::Mat m;
        if (!extractor.extract(head.name, m) && !extractor.extract(head.number, m))
            continue;
        // A minimum of 2 asks for at least three values. A missing or narrower head leaves its
        // field at -1.
        if (m.w() > head.minValues) {
            *head.field = argmax(m);
            // Only the weight head sets the flag, so the other fields can hold answers while it is
            // false.
            if (head.field == &r.auxWeight)
                r.hasAuxiliary = true;
        }
    }
    return r;
}

}  // namespace Kernova
