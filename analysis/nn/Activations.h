#pragma once

#include "analysis/nn/Layer.h"

namespace Kernova::nn {

// Element-wise layers. ReLU: 0 slope (0 by default). HardSwish:
// x · clamp(αx + β, 0, 1); HardSigmoid: clamp(αx + β, 0, 1); both with
// 0 alpha (0.2 by default) and 1 beta (0.5 by default).
class ReLU : public Layer {
public:
    bool loadParam(const ParamDict& pd, std::string& error) override;
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;

private:
    float slope_ = 0.0f;
};

class HardSwish : public Layer {
public:
    bool loadParam(const ParamDict& pd, std::string& error) override;
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;

private:
    float alpha_ = 0.2f;
    float beta_ = 0.5f;
};

class HardSigmoid : public Layer {
public:
    bool loadParam(const ParamDict& pd, std::string& error) override;
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;

private:
    float alpha_ = 0.2f;
    float beta_ = 0.5f;
};

}  // namespace Kernova::nn
