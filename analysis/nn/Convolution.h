#pragma once

#include "analysis/nn/Layer.h"

namespace Kernova::nn {

// 2-D convolution over c × h × w blobs, weights laid out [out][in / group][kh][kw].
// Settings: 0 num_output, 1 kernel_w, 11 kernel_h, 2/12 dilation, 3/13 stride,
// 4 pad_left, 15 pad_right, 14 pad_top, 16 pad_bottom, 18 pad_value,
// 5 bias_term, 6 weight_data_size, 9/10 fused activation; ConvolutionDepthWise
// adds 7 group. A 1-D input with a 1 × 1 kernel (a pooled vector) is taken as
// a fully connected layer whose result is a c × 1 × 1 blob.
class Convolution : public Layer {
public:
    bool loadParam(const ParamDict& pd, std::string& error) override;
    bool loadModel(WeightReader& reader) override;
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;

protected:
    int group_ = 1;

private:
    bool forwardVector(const Mat& input, std::vector<Mat>& out, const ForwardOptions& options) const;
    // Output channels [begin, end) of a 1 × 1, stride 1, ungrouped convolution.
    void pointwiseRange(const Mat& source, Mat& result, std::size_t begin, std::size_t end) const;

    int numOutput_ = 0;
    int kernelW_ = 1, kernelH_ = 1;
    int dilationW_ = 1, dilationH_ = 1;
    int strideW_ = 1, strideH_ = 1;
    int padLeft_ = 0, padRight_ = 0, padTop_ = 0, padBottom_ = 0;
    float padValue_ = 0.0f;
    bool biasTerm_ = false;
    int64_t weightDataSize_ = 0;
    FusedActivation activation_;
    std::vector<float> weights_;
    std::vector<float> bias_;
};

class ConvolutionDepthWise : public Convolution {
public:
    bool loadParam(const ParamDict& pd, std::string& error) override;
};

}  // namespace Kernova::nn
