#pragma once

#include "analysis/nn/Layer.h"

namespace Kernova::nn {

// A fully connected layer over all values of its input, giving a vector.
// Settings: 0 num_output, 1 bias_term, 2 weight_data_size, 9/10 fused activation.
// Weights are laid out [out][in].
class InnerProduct : public Layer {
public:
    bool loadParam(const ParamDict& pd, std::string& error) override;
    bool loadModel(WeightReader& reader) override;
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;

private:
    int numOutput_ = 0;
    bool biasTerm_ = false;
    int64_t weightDataSize_ = 0;
    FusedActivation activation_;
    std::vector<float> weights_;
    std::vector<float> bias_;
};

}  // namespace Kernova::nn
