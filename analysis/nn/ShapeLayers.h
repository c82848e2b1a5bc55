#pragma once

#include "analysis/nn/Layer.h"

namespace Kernova::nn {

// The layers that only route or reshape blobs.

// The network's input: no inputs, one output blob that the caller fills
// (settings 0 w, 1 h, 2 c describe it and are not enforced).
class Input : public Layer {
public:
    bool acceptsCounts(std::size_t inputs, std::size_t outputs) const override { return inputs == 0 && outputs == 1; }
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;
};

// One blob handed to several consumers (shared, not copied).
class Split : public Layer {
public:
    bool acceptsCounts(std::size_t inputs, std::size_t outputs) const override { return inputs == 1 && outputs >= 1; }
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;
};

// Any blob as a vector of all its values.
class Flatten : public Layer {
public:
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;
};

// At inference the input scaled by setting 0 (1 by default, nothing to do).
class Dropout : public Layer {
public:
    bool loadParam(const ParamDict& pd, std::string& error) override;
    bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const override;

private:
    float scale_ = 1.0f;
};

}  // namespace Kernova::nn
