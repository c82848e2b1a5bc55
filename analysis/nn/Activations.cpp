/*
 * Element-wise activation layers: each reads its constants once in loadParam, and forward applies
 * its formula to every element of the first input through one shared helper. forward changes no
 * layer state, and it fails on an empty input or a failed allocation.
 */
#include "analysis/nn/Activations.h"

#include <algorithm>

namespace Kernova::nn {

namespace {

// A new matrix of the input's shape holding f of every element.
template <typename F>
bool mapElements(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options, F f)
{
    const Mat& input = in.at(0);
    if (input.empty())
        return false;
    Mat result = Mat::uninitialisedLike(input, options.workspace);
    // An empty result means the allocation failed; out is left as it was.
    if (result.empty())
        return false;
    const float* src = input.data();
    float* dst = result.data();
    const std::size_t n = input.total();
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = f(src[i]);
    out.assign(1, result);
    return true;
}

}  // namespace

bool ReLU::loadParam(const ParamDict& pd, std::string&)
{
    slope_ = pd.getFloat(0, 0.0f);
    return true;
}

bool ReLU::forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const
{
    const float slope = slope_;
    // With a slope of 0.1, -2 becomes -0.2; the default slope of 0 gives the plain form.
    return mapElements(in, out, options, [slope](float x) { return x > 0.0f ? x : x * slope; });
}

bool HardSwish::loadParam(const ParamDict& pd, std::string&)
{
    alpha_ = pd.getFloat(0, 0.2f);
    beta_ = pd.getFloat(1, 0.5f);
    return true;
}

bool HardSwish::forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const
{
    const float a = alpha_, b = beta_;
    // With 0.2 and 0.5 the factor is 0 up to -2.5 and 1 from 2.5 on; x = 1 gives 0.7.
    return mapElements(in, out, options, [a, b](float x) { return x * std::clamp(x * a + b, 0.0f, 1.0f); });
}

bool HardSigmoid::loadParam(const ParamDict& pd, std::string&)
{
    alpha_ = pd.getFloat(0, 0.2f);
    beta_ = pd.getFloat(1, 0.5f);
    return true;
}

bool HardSigmoid::forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const
{
    const float a = alpha_, b = beta_;
    // The same ramp without the factor x, so results stay within 0 to 1: with the defaults, x = 2
    // gives 0.9.
    return mapElements(in, out, options, [a, b](float x) { return std::clamp(x * a + b, 0.0f, 1.0f); });
}

}  // namespace Kernova::nn
