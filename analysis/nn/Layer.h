#pragma once

#include "analysis/nn/Mat.h"
#include "analysis/nn/ParamDict.h"
#include "analysis/nn/WeightReader.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kernova::nn {

class ThreadPool;

// What a forward pass may use: the threads that split output channels and
// the largest blob a layer may make.
struct ForwardOptions {
    ThreadPool* pool = nullptr;
    std::size_t maxElements = Mat::kMaxElements;
    uint64_t maxOperations = uint64_t(1) << 36;  // multiply-adds one layer may do
    std::size_t maxHeldElements = std::size_t(1) << 27;  // all blobs one extractor keeps (512 MiB)
    Workspace* workspace = nullptr;  // where outputs written whole come from; none: the allocator
};

// One layer of a network. The network reads its settings, then its weights,
// and runs it once every input blob exists. A layer never writes into its
// inputs and checks their shapes against its weights before it computes.
class Layer {
public:
    virtual ~Layer() = default;

    std::string type;
    std::string name;
    std::vector<int> bottoms;  // input blob indices
    std::vector<int> tops;     // output blob indices

    // Whether the layer takes `inputs` blobs and gives `outputs`.
    virtual bool acceptsCounts(std::size_t inputs, std::size_t outputs) const { return inputs == 1 && outputs == 1; }
    virtual bool loadParam(const ParamDict& pd, std::string& error) { return true; }
    virtual bool loadModel(WeightReader& reader) { return true; }
    // Computes `out` (one matrix per output blob) from `in`; false when an
    // input's shape does not fit or a result would be too large.
    virtual bool forward(const std::vector<Mat>& in, std::vector<Mat>& out, const ForwardOptions& options) const = 0;
};

// A new layer of the named type, or null for a type this engine does not run.
std::unique_ptr<Layer> createLayer(std::string_view type);

// The activation a convolution or fully connected layer applies to its
// output: 0 none, 1 ReLU, 6 HardSwish with its two parameters.
struct FusedActivation {
    int type = 0;
    float alpha = 0.0f;
    float beta = 0.0f;

    bool load(const ParamDict& pd, int typeKey, int paramsKey, std::string& error);
    void apply(float* values, std::size_t count) const;
};

// A result matrix of w × h × c within the pass's limit; empty when it would exceed it.
// An output within the limits: zero-filled, or, for an output its layer
// writes whole (`writtenWhole`), uninitialised and from the workspace.
Mat createLimited3(int64_t w, int64_t h, int64_t c, const ForwardOptions& options, bool writtenWhole = false);
Mat createLimited1(int64_t w, const ForwardOptions& options, bool writtenWhole = false);

// Runs fn over [0, count) on the pass's threads (or inline without any).
void forRange(const ForwardOptions& options, std::size_t count, const std::function<void(std::size_t, std::size_t)>& fn);

}  // namespace Kernova::nn
