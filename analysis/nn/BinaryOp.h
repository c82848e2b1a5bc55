#pragma once

#include "analysis/nn/Layer.h"

namespace Kernova::nn {

// Element-wise arithmetic of two blobs, or of one blob and the scalar of
// setting 2 when setting 1 (with_scalar) is set. Settings: 0 op_type
// (0 add, 1 subtract, 2 multiply). Shapes are equal, or one side holds one
// value per channel of the other (c × 1 × 1, or a vector of c values).
class BinaryOp : public Layer {
public:
    bool acceptsCounts(std::size_t inputs, std::size_t outputs) const override;
    bool loadParam(const ParamDict& pd, std::string& error) override;
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;

private:
    int op_ = 0;
    bool withScalar_ = false;
    float scalar_ = 0.0f;
};

}  // namespace Kernova::nn
