/*
 * Computes max or average pooling on each channel of a three-dimensional blob, over the whole
 * plane or over a sliding window. loadParam bounds the settings, and forward relies on that when
 * it divides by the strides. Windows are placed in input coordinates and clipped to the input, so
 * padding is never read as data; it only shifts the windows and can enlarge the divisor of an
 * average.
 */
#include "analysis/nn/Pooling.h"

#include <algorithm>
#include <limits>

namespace Kernova::nn {

bool Pooling::loadParam(const ParamDict& pd, std::string& error)
{
    type_ = pd.getInt(0, 0);
    kernelW_ = pd.getInt(1, 0);
    // Height, right, top and bottom settings fall back on their counterparts, so kernel 3 and pad
    // 1 alone describe a 3x3 window with a pad of 1 on all four sides.
    kernelH_ = pd.getInt(11, kernelW_);
    strideW_ = pd.getInt(2, 1);
    strideH_ = pd.getInt(12, strideW_);
    padLeft_ = pd.getInt(3, 0);
    padRight_ = pd.getInt(14, padLeft_);
    padTop_ = pd.getInt(13, padLeft_);
    padBottom_ = pd.getInt(15, padTop_);
    global_ = pd.getInt(4, 0) != 0;
    padMode_ = pd.getInt(5, 0);
    countIncludePad_ = pd.getInt(6, 0) != 0;
    if (type_ != 0 && type_ != 1) {
        error = "layer " + name + ": unsupported pooling type";
        return false;
    }
    if (pd.getInt(7, 0) != 0) {
        error = "layer " + name + ": adaptive pooling is not supported";
        return false;
    }
    // Global pooling uses no kernel, stride or padding, so those stay unchecked. Otherwise a
    // kernel must be given, since its default of 0 fails the check below.
    if (global_)
        return true;
    const auto ok = [](int v, int lo) { return v >= lo && v <= 255; };
    if (!ok(kernelW_, 1) || !ok(kernelH_, 1) || !ok(strideW_, 1) || !ok(strideH_, 1) || !ok(padLeft_, 0) ||
        !ok(padRight_, 0) || !ok(padTop_, 0) || !ok(padBottom_, 0) || (padMode_ != 0 && padMode_ != 1)) {
        error = "layer " + name + ": unsupported pooling kernel, stride, padding or mode";
        return false;
    }
    return true;
}

bool Pooling::forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const
{
    const Mat& input = in.at(0);
    if (input.empty() || input.dims() != 3)
        return false;
    const int w = input.w(), h = input.h(), channels = input.c();
    const std::size_t plane = input.planeSize();
    if (global_) {
        Mat result = createLimited1(channels, options, true);
        if (result.empty())
            return false;
        // The plane has at least one element because an empty input was refused, so neither the
        // division nor max_element meets an empty range.
        for (int ch = 0; ch < channels; ++ch) {
            const float* src = input.channel(ch);
            if (type_ == 1) {
                float sum = 0.0f;
                for (std::size_t i = 0; i < plane; ++i)
                    sum += src[i];
                result[std::size_t(ch)] = sum / float(plane);
            } else {
                result[std::size_t(ch)] = *std::max_element(src, src + plane);
            }
        }
        out.assign(1, result);
        return true;
    }

    // The padded extent, with the tail that lets the last window fit in mode 0.
    int64_t paddedW = int64_t(w) + padLeft_ + padRight_;
    int64_t paddedH = int64_t(h) + padTop_ + padBottom_;
    // This has to come before the remainders and output sizes, which assume that at least one
    // window fits.
    if (paddedW < kernelW_ || paddedH < kernelH_)
        return false;
    // For width 6, kernel 3, stride 2 and no padding, the remainder is 1, so the width grows to 7
    // and gives 3 windows; mode 1 gives 2.
    if (padMode_ == 0) {
        const int64_t tailW = (paddedW - kernelW_) % strideW_;
        const int64_t tailH = (paddedH - kernelH_) % strideH_;
        paddedW += tailW ? strideW_ - tailW : 0;
        paddedH += tailH ? strideH_ - tailH : 0;
    }
    const int64_t outW = (paddedW - kernelW_) / strideW_ + 1;
    const int64_t outH = (paddedH - kernelH_) / strideH_ + 1;
    Mat result = createLimited3(outW, outH, channels, options, true);
    if (result.empty())
        return false;
    for (int ch = 0; ch < channels; ++ch) {
        const float* src = input.channel(ch);
        float* dst = result.channel(ch);
        for (int64_t oy = 0; oy < outH; ++oy) {
            for (int64_t ox = 0; ox < outW; ++ox) {
                // Window in input coordinates; explicit padding may count for
                // averages, the tail never does.
                const int64_t x0 = ox * strideW_ - padLeft_, y0 = oy * strideH_ - padTop_;
                // With kernel 3 and left pad 1, the first window starts at -1 and is clipped to
                // columns 0 and 1.
                const int64_t xa = std::max<int64_t>(x0, 0), xb = std::min<int64_t>(x0 + kernelW_, w);
                const int64_t ya = std::max<int64_t>(y0, 0), yb = std::min<int64_t>(y0 + kernelH_, h);
                // The maximum starts at the lowest finite float, so that channels of negative
                // values pool correctly.
                float value = type_ == 0 ? -std::numeric_limits<float>::max() : 0.0f;
                for (int64_t y = ya; y < yb; ++y)
                    for (int64_t x = xa; x < xb; ++x)
                        value = type_ == 0 ? std::max(value, src[y * w + x]) : value + src[y * w + x];
                if (type_ == 1) {
                    int64_t count = (xb - xa) * (yb - ya);
                    if (countIncludePad_) {
                        // The explicit padding bounds the window here instead of the input. In the
                        // example with kernel 3 and left pad 1 this counts 3 columns, not 2. A
                        // window that reaches into the tail is cut at w + padRight_.
                        const int64_t px = std::min<int64_t>(x0 + kernelW_, int64_t(w) + padRight_) - std::max<int64_t>(x0, -padLeft_);
                        const int64_t py = std::min<int64_t>(y0 + kernelH_, int64_t(h) + padBottom_) - std::max<int64_t>(y0, -padTop_);
                        count = std::max<int64_t>(px, 0) * std::max<int64_t>(py, 0);
                    }
                    value = count > 0 ? value / float(count) : 0.0f;
                } else if (xa >= xb || ya >= yb) {
                    // Without this the starting value of the maximum would end up in the output.
                    value = 0.0f;  // a window wholly in the padding
                }
                dst[oy * outW + ox] = value;
            }
        }
    }
    out.assign(1, result);
    return true;
}

}  // namespace Kernova::nn
