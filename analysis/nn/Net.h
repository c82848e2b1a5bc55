#pragma once

#include "analysis/nn/Layer.h"
#include "analysis/nn/Mat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kernova::nn {

class Extractor;
class ThreadPool;

// A network in ncnn's two files: the .param text (structure) and the .bin
// bytes (weights in layer order). Both are untrusted: every count, name and
// length is checked, and a failed load leaves the network unusable.
class Net {
public:
    Net();
    ~Net();
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;

    // Drops layers, blobs and weights.
    void clear();
    // Threads that split each layer's output channels (1 to 64).
    void setThreads(int threads);
    int threads() const { return threads_; }

    // Parses the structure text: the magic 7767517, the layer and blob counts,
    // then one layer per line, "Type name inputs outputs in... out... k=v...".
    // The text need not end in a zero byte; a zero byte ends it. False with
    // `error` set on failure.
    bool loadParam(std::string_view text, std::string& error);
    // Reads every layer's weights in layer order; the number of bytes
    // consumed, or 0 on failure (`error` set).
    std::size_t loadModel(std::span<const uint8_t> bytes, std::string& error);

    bool ready() const { return paramLoaded_ && modelLoaded_; }
    int findBlob(std::string_view name) const;
    const std::string& blobName(std::size_t index) const { return blobs_.at(index).name; }
    std::size_t layerCount() const { return layers_.size(); }
    std::size_t blobCount() const { return blobs_.size(); }

    // Limits of one forward pass (tests and the fuzz target lower them).
    ForwardOptions limits;
    // The buffers the network's inferences reuse.
    const Workspace& workspace() const { return *workspace_; }

    Extractor createExtractor() const;

private:
    friend class Extractor;
    struct Blob {
        std::string name;
        int producer = -1;
    };

    std::vector<std::unique_ptr<Layer>> layers_;
    std::vector<Blob> blobs_;
    std::unique_ptr<ThreadPool> pool_;
    // Blobs of every inference of this network come from here and go back
    // when the inference ends.
    std::unique_ptr<Workspace> workspace_ = std::make_unique<Workspace>();
    int threads_ = 1;
    bool paramLoaded_ = false;
    bool modelLoaded_ = false;
};

// One inference: blobs given with `input`, computed on demand by `extract`,
// and kept for the extractor's life so later extractions reuse them.
class Extractor {
public:
    explicit Extractor(const Net& net);

    // False when the network has no blob of that name or the matrix is empty.
    bool input(std::string_view blobName, const Mat& mat);
    // Runs the layers the blob depends on; false when the blob is unknown,
    // a needed input was not given or a layer refuses its inputs.
    bool extract(std::string_view blobName, Mat& out);

private:
    const Net& net_;
    std::vector<Mat> blobs_;
    std::size_t heldElements_ = 0;
};

}  // namespace Kernova::nn
