/*
 * Multiplies the flattened input by a weight matrix, adds a bias and applies the fused activation.
 * loadParam has to come before loadModel, which reads weights and then biases in the sizes it set,
 * and forward needs both. Output values do not depend on each other, so they are split into ranges
 * that write separate parts of the result.
 */
#include "analysis/nn/InnerProduct.h"

namespace Kernova::nn {

bool InnerProduct::loadParam(const ParamDict& pd, std::string& error)
{
    numOutput_ = pd.getInt(0, 0);
    biasTerm_ = pd.getInt(1, 0) != 0;
    weightDataSize_ = pd.getInt(2, 0);
    if (numOutput_ < 1 || weightDataSize_ < 1 || weightDataSize_ % numOutput_ != 0) {
        error = "layer " + name + ": output count does not divide the weight size";
        return false;
    }
    if (pd.getInt(8, 0) != 0) {
        error = "layer " + name + ": quantised weights are not supported";
        return false;
    }
    return activation_.load(pd, 9, 10, error);
}

bool InnerProduct::loadModel(WeightReader& reader)
{
    if (!reader.readFlagged(uint64_t(weightDataSize_), weights_))
        return false;
    if (biasTerm_)
        return reader.readRaw(uint64_t(numOutput_), bias_);
    // Zero biases let forward add bias_[o] in both cases.
    bias_.assign(std::size_t(numOutput_), 0.0f);
    return true;
}

bool InnerProduct::forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const
{
    const Mat& input = in.at(0);
    // With 100 outputs and 51200 weights, the input must hold 512 values; only its total counts,
    // not its shape.
    const int64_t perOutput = weightDataSize_ / numOutput_;
    if (input.empty() || int64_t(input.total()) != perOutput)
        return false;
    Mat result = createLimited1(numOutput_, options, true);
    if (result.empty())
        return false;
    const float* x = input.data();
    forRange(options, std::size_t(numOutput_), [&](std::size_t begin, std::size_t end) {
        for (std::size_t o = begin; o < end; ++o) {
            const float* w = weights_.data() + o * std::size_t(perOutput);
            float sum = 0.0f;
            for (int64_t i = 0; i < perOutput; ++i)
                sum += w[i] * x[i];
            result[o] = sum + bias_[o];
        }
        // This runs inside the range, so each value is activated once, after its sum is finished.
        activation_.apply(result.data() + begin, end - begin);
    });
    out.assign(1, result);
    return true;
}

}  // namespace Kernova::nn
