#pragma once

#include "analysis/nn/Net.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kernova {

// The answer of the style-classification network for one sample sheet.
struct ClassificationResult {
    int classId = -1;                  // FontClassificationCode; -1 when no class was decided
    std::string label;                 // the class's label, or the reason for none
    float confidence = 0.0f;           // the largest probability
    std::vector<float> probabilities;  // softmax of the main output
    double inferenceMs = 0.0;          // input conversion to the end of the main extraction
    std::string message;
    bool hasAuxiliary = false;         // the weight head answered
    int auxWeight = -1;
    int auxWidth = -1;
    int auxContrast = -1;
    int auxXHeight = -1;
    int auxCase = -1;
    int auxMono = -1;
};

// Runs the classification network on the CPU over the 224 × 224 grey sample
// sheet of one font (see ClassificationSheet.h). Load failures are written to
// the standard error stream as "[FontClassifier] ..." lines. One classifier
// belongs to the thread that made it.
class FontClassifier {
public:
    static constexpr int kInputSize = 224;
    static constexpr std::size_t kSheetBytes = std::size_t(kInputSize) * kInputSize;

    static std::unique_ptr<FontClassifier> create();

    // The structure and weight files (UTF-8 paths).
    bool loadFromFile(const std::string& paramPath, const std::string& binPath, int numThreads);
    // The structure text and the weight bytes; neither needs a terminating
    // zero byte. False at once when either has no data pointer.
    bool loadFromMemory(std::string_view paramText, std::span<const uint8_t> weights, int numThreads);

    bool isLoaded() const { return loaded_; }

    // `pixels` must be exactly kSheetBytes grey bytes, row by row; anything
    // else is refused like a missing buffer.
    ClassificationResult classify(std::span<const uint8_t> pixels);

    // Stable softmax over the w values of a network output.
    static std::vector<float> softmax(const nn::Mat& output);

private:
    FontClassifier() = default;
    void prepare(int numThreads);

    nn::Net network_;
    bool loaded_ = false;
    int inputSize_ = kInputSize;
    float mean_ = 0.0f;
    float norm_ = 1.0f / 255.0f;
};

}  // namespace Kernova
