#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Kernova::nn {

// Buffers of finished inferences kept for the next ones: a blob taken from
// a workspace goes back to it when its last holder lets it go, so a pass
// over many fonts asks the allocator for each blob size once. (With large
// blocks handed back to the system at once, every fresh blob would be
// mapped, zero-filled and unmapped again.) Thread-safe; a buffer outliving
// its workspace is simply freed.
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // `count` floats, uninitialised.
    std::shared_ptr<float[]> take(std::size_t count);
    // Buffers kept for reuse now, and how many were made new (tests, benchmarks).
    std::size_t keptBuffers() const;
    std::size_t buffersMade() const;

    // At most this many floats are kept (64 MiB).
    static constexpr std::size_t kMaxKeptElements = std::size_t(1) << 24;

    struct Pool;

private:
    std::shared_ptr<Pool> pool_;
};

// A blob of floats: `dims` 1 (w), 2 (w, h) or 3 (w, h, c), channel-major,
// rows of w inside a channel. A copy shares the data; layers never write
// into a matrix they were given, so shared blobs (a split's outputs) stay intact.
class Mat {
public:
    Mat() = default;
    // A 1-, 2- or 3-dimensional matrix of zeros; empty when a size is not
    // positive or the element count exceeds what a blob may hold.
    static Mat create1(int w);
    static Mat create2(int w, int h);
    static Mat create3(int w, int h, int c);
    // The same shapes for an output its layer writes whole: not zero-filled,
    // and from `workspace` when one is given.
    static Mat uninitialised1(int w, Workspace* workspace);
    static Mat uninitialised2(int w, int h, Workspace* workspace);
    static Mat uninitialised3(int w, int h, int c, Workspace* workspace);
    // An uninitialised matrix of the shape of `like` (empty when `like` is).
    static Mat uninitialisedLike(const Mat& like, Workspace* workspace);

    // One channel of 8-bit grey pixels, row by row, as floats (value, not scaled).
    static Mat fromGrey(const uint8_t* pixels, int w, int h);

    bool empty() const { return !data_ || total() == 0; }
    int dims() const { return dims_; }
    int w() const { return w_; }
    int h() const { return h_; }
    int c() const { return c_; }
    std::size_t planeSize() const { return std::size_t(w_) * std::size_t(h_); }
    std::size_t total() const { return planeSize() * std::size_t(c_); }

    float* data() { return data_.get(); }
    const float* data() const { return data_.get(); }
    float* channel(int i) { return data_.get() + planeSize() * std::size_t(i); }
    const float* channel(int i) const { return data_.get() + planeSize() * std::size_t(i); }
    float& operator[](std::size_t i) { return data_.get()[i]; }
    float operator[](std::size_t i) const { return data_.get()[i]; }

    // The same data under another shape of the same element count.
    Mat reshaped1(int w) const;
    Mat reshaped3(int w, int h, int c) const;

    // pixel = (pixel - mean) * norm for every element.
    void subtractMeanNormalize(float mean, float norm);

    // The largest element count a blob may have (64 Mi floats, 256 MiB).
    static constexpr std::size_t kMaxElements = std::size_t(1) << 26;

private:
    static Mat make(int dims, int w, int h, int c, bool zeroed, Workspace* workspace);

    std::shared_ptr<float[]> data_;
    int dims_ = 0;
    int w_ = 0;
    int h_ = 0;
    int c_ = 0;
};

}  // namespace Kernova::nn
