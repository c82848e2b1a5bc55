#pragma once

#include "analysis/nn/Layer.h"

namespace Kernova::nn {

// Max (0) or average (1) pooling. Settings: 0 pooling_type, 1 kernel_w,
// 11 kernel_h, 2 stride_w, 12 stride_h, 3 pad_left, 14 pad_right, 13 pad_top,
// 15 pad_bottom, 4 global_pooling, 5 pad_mode (0 adds a tail so the last
// window fits, as rounding up does; 1 valid), 6 avgpool_count_include_pad.
// Global pooling gives a vector of one value per channel.
class Pooling : public Layer {
public:
    bool loadParam(const ParamDict& pd, std::string& error) override;
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;

private:
    int type_ = 0;
    int kernelW_ = 1, kernelH_ = 1;
    int strideW_ = 1, strideH_ = 1;
    int padLeft_ = 0, padRight_ = 0, padTop_ = 0, padBottom_ = 0;
    bool global_ = false;
    int padMode_ = 0;
    bool countIncludePad_ = false;
};

}  // namespace Kernova::nn
