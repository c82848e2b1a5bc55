#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kernova::nn {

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

    // A matrix of the shape of `shape` whose elements are not set: for a
    // result that writes every element. Empty when `shape` is.
    static Mat uninitializedLike(const Mat& shape);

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
    static Mat make(int dims, int w, int h, int c, bool zeroed);

    std::shared_ptr<float[]> data_;
    int dims_ = 0;
    int w_ = 0;
    int h_ = 0;
    int c_ = 0;
};

}  // namespace Kernova::nn
