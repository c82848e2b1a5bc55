/*
 * Computes 2-D convolutions, grouped or not. loadParam must run first, since loadModel sizes its
 * reads from the settings and forward checks input shapes against them. forward sends a vector to
 * forwardVector, pads a 3-D blob, then runs either pointwiseRange or the general loop nest. Work
 * is split by output channel, so ranges write separate parts of the result and only read the
 * source and weights. Each output value starts from its bias, gathers its weighted inputs and goes
 * through the fused activation last.
 */
#include "analysis/nn/Convolution.h"

#include <algorithm>
#include <cstring>

namespace Kernova::nn {

namespace {

// Kernel, stride and dilation from 1 to this; padding from 0 to this.
constexpr int kMaxGeometry = 255;

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// A copy of `input` with `value` around it; the input itself when there is no padding.
Mat padded(const Mat& input, int left, int right, int top, int bottom, float value, const ForwardOptions& options)
{
    // No new matrix is built here, so the result may share the caller's buffer and must only be
    // read.
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
        return input;
    // Filled here, border and all: a buffer from the workspace holds an
    // earlier inference's values.
    Mat out = createLimited3(int64_t(input.w()) + left + right, int64_t(input.h()) + top + bottom, input.c(), options,
                             true);
    if (out.empty())
        return {};
    const int w = input.w();
    const int outW = out.w();
    for (int ch = 0; ch < input.c(); ++ch) {
        float* dst = out.channel(ch);
        std::fill(dst, dst + out.planeSize(), value);
        const float* src = input.channel(ch);
        // Rows are copied one at a time because padded rows are longer: with width 4 and one
        // column added on each side, input row 0 below one row of top padding starts at 1 × 6 + 1
        // = 7.
        for (int y = 0; y < input.h(); ++y)
            std::memcpy(dst + std::size_t(y + top) * outW + left, src + std::size_t(y) * w, std::size_t(w) * sizeof(float));
    }
    return out;
}

}  // namespace

bool Convolution::loadParam(const ParamDict& pd, std::string& error)
{
    numOutput_ = pd.getInt(0, 0);
    kernelW_ = pd.getInt(1, 0);
    // Unset settings fall back in a chain, so the order of these reads matters: height follows
    // width, right and top padding follow the left, and bottom follows the top. Setting 4 alone at
    // 1 pads all four sides by 1.
    kernelH_ = pd.getInt(11, kernelW_);
    dilationW_ = pd.getInt(2, 1);
    dilationH_ = pd.getInt(12, dilationW_);
    strideW_ = pd.getInt(3, 1);
    strideH_ = pd.getInt(13, strideW_);
    padLeft_ = pd.getInt(4, 0);
    padRight_ = pd.getInt(15, padLeft_);
    padTop_ = pd.getInt(14, padLeft_);
    padBottom_ = pd.getInt(16, padTop_);
    padValue_ = pd.getFloat(18, 0.0f);
    biasTerm_ = pd.getInt(5, 0) != 0;
    weightDataSize_ = pd.getInt(6, 0);
    if (numOutput_ < 1 || weightDataSize_ < 1 || group_ < 1 || numOutput_ % group_ != 0) {
        error = "layer " + name + ": output count, weight size or group out of range";
        return false;
    }
    if (!inRange(kernelW_, 1, kMaxGeometry) || !inRange(kernelH_, 1, kMaxGeometry) ||
        !inRange(dilationW_, 1, kMaxGeometry) || !inRange(dilationH_, 1, kMaxGeometry) ||
        !inRange(strideW_, 1, kMaxGeometry) || !inRange(strideH_, 1, kMaxGeometry) ||
        !inRange(padLeft_, 0, kMaxGeometry) || !inRange(padRight_, 0, kMaxGeometry) ||
        !inRange(padTop_, 0, kMaxGeometry) || !inRange(padBottom_, 0, kMaxGeometry)) {
        error = "layer " + name + ": unsupported kernel, stride, dilation or padding";
        return false;
    }
    // The weights must split evenly into [out][in / group][kh][kw].
    if (weightDataSize_ % (int64_t(numOutput_) * kernelW_ * kernelH_) != 0) {
        error = "layer " + name + ": weight size does not match the output count and kernel";
        return false;
    }
    if (pd.getInt(8, 0) != 0 || pd.getInt(19, 0) != 0) {
        error = "layer " + name + ": quantised or dynamic weights are not supported";
        return false;
    }
    return activation_.load(pd, 9, 10, error);
}

bool ConvolutionDepthWise::loadParam(const ParamDict& pd, std::string& error)
{
    // The base method divides the output count by group_, so the group has to be set before it
    // runs.
    group_ = pd.getInt(7, 1);
    return Convolution::loadParam(pd, error);
}

bool Convolution::loadModel(WeightReader& reader)
{
    if (!reader.readFlagged(uint64_t(weightDataSize_), weights_))
        return false;
    if (biasTerm_)
        return reader.readRaw(uint64_t(numOutput_), bias_);
    // Zeros take the place of absent biases, so the forward code can use bias_[o] without a test.
    bias_.assign(std::size_t(numOutput_), 0.0f);
    return true;
}

bool Convolution::forwardVector(const Mat& input, std::vector<Mat>& out, const ForwardOptions& options) const
{
    // loadParam made the weight size a multiple of the output count, so this division is exact,
    // and the input must hold exactly that many values.
    const int64_t perOutput = weightDataSize_ / numOutput_;
    if (group_ != 1 || kernelW_ != 1 || kernelH_ != 1 || int64_t(input.total()) != perOutput)
        return false;
    Mat result = createLimited3(1, 1, numOutput_, options, true);
    if (result.empty())
        return false;
    const float* x = input.data();
    forRange(options, std::size_t(numOutput_), [&](std::size_t begin, std::size_t end) {
        for (std::size_t o = begin; o < end; ++o) {
            const float* w = weights_.data() + o * std::size_t(perOutput);
            float sum = bias_[o];
            for (int64_t i = 0; i < perOutput; ++i)
                sum += w[i] * x[i];
            result[o] = sum;
        }
        activation_.apply(result.data() + begin, end - begin);
    });
    out.assign(1, result);
    return true;
}

void Convolution::pointwiseRange(const Mat& source, Mat& result, std::size_t begin, std::size_t end) const
{
    // Four output channels at a time share each read of an input channel;
    // the plane is walked in tiles that stay in the cache across inputs.
    constexpr std::size_t kTile = 1024;
    // A plane of 2500 values is walked as tiles of 1024, 1024 and 452. Within each tile, a range
    // of 10 channels runs as two groups of four and then two single channels.
    const std::size_t plane = result.planeSize();
    const std::size_t inputs = std::size_t(source.c());
    for (std::size_t t0 = 0; t0 < plane; t0 += kTile) {
        const std::size_t n = std::min(kTile, plane - t0);
        std::size_t o = begin;
        for (; o + 4 <= end; o += 4) {
            float* __restrict d0 = result.channel(int(o)) + t0;
            float* __restrict d1 = result.channel(int(o + 1)) + t0;
            float* __restrict d2 = result.channel(int(o + 2)) + t0;
            float* __restrict d3 = result.channel(int(o + 3)) + t0;
            // The result buffer is uninitialised, so the bias fill must come before the first
            // addition.
            std::fill(d0, d0 + n, bias_[o]);
            std::fill(d1, d1 + n, bias_[o + 1]);
            std::fill(d2, d2 + n, bias_[o + 2]);
            std::fill(d3, d3 + n, bias_[o + 3]);
            const float* w0 = weights_.data() + o * inputs;
            const float* w1 = w0 + inputs;
            const float* w2 = w1 + inputs;
            const float* w3 = w2 + inputs;
            for (std::size_t i = 0; i < inputs; ++i) {
                const float* __restrict s = source.channel(int(i)) + t0;
                const float a = w0[i], b = w1[i], c = w2[i], d = w3[i];
                for (std::size_t p = 0; p < n; ++p) {
                    const float v = s[p];
                    d0[p] += a * v;
                    d1[p] += b * v;
                    d2[p] += c * v;
                    d3[p] += d * v;
                }
            }
        }
        for (; o < end; ++o) {
            float* __restrict d = result.channel(int(o)) + t0;
            std::fill(d, d + n, bias_[o]);
            const float* w = weights_.data() + o * inputs;
            for (std::size_t i = 0; i < inputs; ++i) {
                const float* __restrict s = source.channel(int(i)) + t0;
                const float a = w[i];
                for (std::size_t p = 0; p < n; ++p)
                    d[p] += a * s[p];
            }
        }
    }
    // The activation waits until the sums are complete, since it is not linear and cannot be
    // applied to partial sums.
    for (std::size_t o = begin; o < end; ++o)
        activation_.apply(result.channel(int(o)), plane);
}

bool Convolution::forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const
{
    const Mat& input = in.at(0);
    if (input.empty())
        return false;
    if (input.dims() == 1)
        return forwardVector(input, out, options);
    if (input.dims() != 3)
        return false;
    const int channels = input.c();
    // The input channel count is known only now, so the full weight size is checked here: 16
    // outputs, a 3 × 3 kernel and 432 weights need 3 input channels per group. The weight offsets
    // below depend on this match.
    const int64_t inPerGroup = channels / group_;
    if (channels % group_ != 0 ||
        inPerGroup * numOutput_ * kernelW_ * kernelH_ != weightDataSize_)
        return false;

    const Mat source = padded(input, padLeft_, padRight_, padTop_, padBottom_, padValue_, options);
    if (source.empty())
        return false;
    // The extent is the span of source that a dilated kernel covers: kernel 3 with dilation 2
    // gives 2 × 2 + 1 = 5. A source smaller than this has no valid position and is refused.
    const int64_t extentW = int64_t(dilationW_) * (kernelW_ - 1) + 1;
    const int64_t extentH = int64_t(dilationH_) * (kernelH_ - 1) + 1;
    if (source.w() < extentW || source.h() < extentH)
        return false;
    // The division rounds down, dropping a last step that would overrun the source: width 226,
    // extent 3 and stride 2 give 223 / 2 + 1 = 112.
    const int outW = int((source.w() - extentW) / strideW_ + 1);
    const int outH = int((source.h() - extentH) / strideH_ + 1);
    // Each weight is used once per output position, so this product is the number of
    // multiply-adds. It is checked before the result is allocated.
    if (uint64_t(outW) * uint64_t(outH) * weights_.size() > options.maxOperations)
        return false;
    Mat result = createLimited3(outW, outH, numOutput_, options, true);
    if (result.empty())
        return false;

    const int outPerGroup = numOutput_ / group_;
    const std::size_t plane = result.planeSize();
    const int srcW = source.w();
    const bool pointwise = kernelW_ == 1 && kernelH_ == 1 && strideW_ == 1 && strideH_ == 1;
    const int kernelArea = kernelW_ * kernelH_;

    if (pointwise && group_ == 1) {
        forRange(options, std::size_t(numOutput_), [&](std::size_t begin, std::size_t end) {
            pointwiseRange(source, result, begin, end);
        });
        out.assign(1, result);
        return true;
    }

    forRange(options, std::size_t(numOutput_), [&](std::size_t begin, std::size_t end) {
        for (std::size_t o = begin; o < end; ++o) {
            float* __restrict dst = result.channel(int(o));
            std::fill(dst, dst + plane, bias_[o]);
            // With 8 outputs in 4 groups, outPerGroup is 2, so output channel 5 belongs to group 2
            // and reads only that group's input channels.
            const int g = int(o) / outPerGroup;
            const float* kernel = weights_.data() + o * std::size_t(inPerGroup) * kernelArea;
            for (int64_t i = 0; i < inPerGroup; ++i) {
                const float* __restrict src = source.channel(int(g * inPerGroup + i));
                const float* k = kernel + i * kernelArea;
                // Grouped 1 × 1 kernels come here: at stride 1 the source and result planes are
                // the same size, so one index serves both.
                if (pointwise) {
                    const float weight = k[0];
                    for (std::size_t p = 0; p < plane; ++p)
                        dst[p] += weight * src[p];
                    continue;
                }
                for (int ky = 0; ky < kernelH_; ++ky) {
                    for (int kx = 0; kx < kernelW_; ++kx) {
                        const float weight = k[ky * kernelW_ + kx];
                        for (int y = 0; y < outH; ++y) {
                            // One weight is applied to the whole output plane at a time. Output
                            // row 1 with vertical stride 2, kernel row 2 and dilation 1 reads
                            // source row 1 × 2 + 2 × 1 = 4. The sizes of outW and outH keep the
                            // last read inside the source.
                            const float* __restrict row = src + std::size_t(y * strideH_ + ky * dilationH_) * srcW + kx * dilationW_;
                            float* __restrict outRow = dst + std::size_t(y) * outW;
                            if (strideW_ == 1) {
                                for (int x = 0; x < outW; ++x)
                                    outRow[x] += weight * row[x];
                            } else {
                                for (int x = 0; x < outW; ++x)
                                    outRow[x] += weight * row[x * strideW_];
                            }
                        }
                    }
                }
            }
            activation_.apply(dst, plane);
        }
    });
    out.assign(1, result);
    return true;
}

}  // namespace Kernova::nn
