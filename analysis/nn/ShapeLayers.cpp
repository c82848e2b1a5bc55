/*
 * Implements layers without weights that pass on, reshape or scale a blob. Split, Flatten and an
 * unscaled Dropout share the input's data, which relies on layers never writing into their inputs.
 */
#include "analysis/nn/ShapeLayers.h"

namespace Kernova::nn {

bool Input::forward(const std::vector<Mat>&, std::vector<Mat>&, const ForwardOptions&) const
{
    return false;  // an input blob comes from the caller; without it there is nothing to compute
}

bool Split::forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions&) const
{
    if (in.at(0).empty())
        return false;
    // The extractor expects one result for each top.
    out.assign(tops.size(), in[0]);
    return true;
}

bool Flatten::forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions&) const
{
    const Mat& input = in.at(0);
    // A width is an int, so a larger total would not survive the cast below.
    if (input.empty() || input.total() > std::size_t(INT32_MAX))
        return false;
    out.assign(1, input.reshaped1(int(input.total())));
    return true;
}

bool Dropout::loadParam(const ParamDict& pd, std::string&)
{
    scale_ = pd.getFloat(0, 1.0f);
    return true;
}

bool Dropout::forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions&) const
{
    const Mat& input = in.at(0);
    if (input.empty())
        return false;
    // The exact comparison is sound because the default, and a setting written "1", both give
    // exactly 1.0f.
    if (scale_ == 1.0f) {
        out.assign(1, input);
        return true;
    }
    Mat result = input.dims() == 1 ? Mat::create1(input.w())
                 : input.dims() == 2 ? Mat::create2(input.w(), input.h())
                                     : Mat::create3(input.w(), input.h(), input.c());
    if (result.empty())
        return false;
    for (std::size_t i = 0; i < input.total(); ++i)
        result[i] = input[i] * scale_;
    out.assign(1, result);
    return true;
}

}  // namespace Kernova::nn
