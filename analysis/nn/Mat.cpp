#include "analysis/nn/Mat.h"

namespace Kernova::nn {

Mat Mat::make(int dims, int w, int h, int c)
{
    if (w <= 0 || h <= 0 || c <= 0)
        return {};
    const uint64_t count = uint64_t(w) * uint64_t(h) * uint64_t(c);
    if (count > kMaxElements)
        return {};
    Mat m;
    m.data_ = std::shared_ptr<float[]>(new float[count]());
    m.dims_ = dims;
    m.w_ = w;
    m.h_ = h;
    m.c_ = c;
    return m;
}

Mat Mat::create1(int w) { return make(1, w, 1, 1); }
Mat Mat::create2(int w, int h) { return make(2, w, h, 1); }
Mat Mat::create3(int w, int h, int c) { return make(3, w, h, c); }

Mat Mat::fromGrey(const uint8_t* pixels, int w, int h)
{
    Mat m = create3(w, h, 1);
    if (m.empty() || !pixels)
        return {};
    const std::size_t n = m.total();
    for (std::size_t i = 0; i < n; ++i)
        m.data_[i] = float(pixels[i]);
    return m;
}

Mat Mat::reshaped1(int w) const
{
    if (empty() || w <= 0 || std::size_t(w) != total())
        return {};
    Mat m = *this;
    m.dims_ = 1;
    m.w_ = w;
    m.h_ = 1;
    m.c_ = 1;
    return m;
}

Mat Mat::reshaped3(int w, int h, int c) const
{
    if (empty() || w <= 0 || h <= 0 || c <= 0 || uint64_t(w) * uint64_t(h) * uint64_t(c) != total())
        return {};
    Mat m = *this;
    m.dims_ = 3;
    m.w_ = w;
    m.h_ = h;
    m.c_ = c;
    return m;
}

void Mat::subtractMeanNormalize(float mean, float norm)
{
    const std::size_t n = total();
    float* p = data_.get();
    for (std::size_t i = 0; i < n; ++i)
        p[i] = (p[i] - mean) * norm;
}

}  // namespace Kernova::nn
